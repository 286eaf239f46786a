// Precompiled for the tests on Qt Core alone.
#include "qtcore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
