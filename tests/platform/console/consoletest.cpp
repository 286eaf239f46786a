/*
 * Runs console commands for the tests and returns output, errors and exit code in one shape. Lines
 * are joined into a batch text, which the interpreter runs inside the test process with both
 * streams caught in memory. The other way starts the wincmd executable as a separate process. If
 * that does not start or end in time, the test is marked failed and the result keeps code -1.
 */
#include "consoletest.h"

#include <QBuffer>
#include <QProcess>
#include <gtest/gtest.h>

#include "platform/console/interpreter.h"
#include "platform/core/settings.h"

ConsoleRun runBatchText(const QByteArray& text)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    platform::console::Interpreter interpreter(out, err);
    ConsoleRun run;
    run.code = interpreter.runBatch(text);
    run.out = out.data();
    run.err = err.data();
    return run;
}

ConsoleRun runLines(const QStringList& lines)
{
    return runBatchText(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

ConsoleRun runWincmd(const QStringList& arguments, int deadlineMs)
{
    QProcess process;
    process.start(platform::settings::wincmdPath(), arguments);
    ConsoleRun run;
    if (!process.waitForStarted(deadlineMs)) {
        ADD_FAILURE() << "wincmd did not start: " << process.errorString().toStdString();
        return run;
    }
    // Nothing is typed: a console that reads its standard input meets its end.
    process.closeWriteChannel();
    if (!process.waitForFinished(deadlineMs)) {
        ADD_FAILURE() << "wincmd did not end in time";
        // The second wait lets the killed process end before its QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // After a crash exitCode() has no meaning, so -1 is reported.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}
