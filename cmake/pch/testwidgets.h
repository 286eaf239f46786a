// Precompiled for the tests on Qt Widgets.
#include "qtwidgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
