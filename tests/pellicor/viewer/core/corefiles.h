/*
 * Gives tests real files on disk to work on: names inside a temporary folder that QTemporaryDir
 * removes together with the object, and writes that replace or extend a file.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/qtprint.h"

// A temporary folder for one test, with small file helpers.
class TempFolder {
public:
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    QString root() const { return dir_.path(); }

    // An ASSERT that fails here returns from this helper only; the calling test goes on.
    static void write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Truncate)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | mode)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static void append(const QString& path, const QByteArray& bytes) { write(path, bytes, QIODevice::Append); }

private:
    QTemporaryDir dir_;
};
