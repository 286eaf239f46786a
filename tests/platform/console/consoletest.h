#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

#include "common/qtprint.h"

// What a run of the interpreter or of wincmd printed, and its exit code.
struct ConsoleRun {
    QByteArray out;
    QByteArray err;
    int code = -1;
};

// Runs a batch file's text through the library's interpreter.
ConsoleRun runBatchText(const QByteArray& text);

// Runs lines (joined with CR LF) through the library's interpreter.
ConsoleRun runLines(const QStringList& lines);

// Runs the wincmd executable with the arguments and waits for it to end
// (fails the test when it does not end within the deadline).
ConsoleRun runWincmd(const QStringList& arguments, int deadlineMs = 60000);

