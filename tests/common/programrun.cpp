/*
 * Starts the quorvane program from the test executable's own folder, collects its exit status and
 * error output, and reduces its event log to comparable entries. runQuorvane prepares the process
 * and leaves the launch to startQuorvane.
 */
#include "common/programrun.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/resource.h>

void startQuorvane(QProcess& process, const QStringList& arguments, const QString& workingFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display and no desktop session (no runtime folder), as under cron.
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(display));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(QCoreApplication::applicationDirPath() + "/quorvane", arguments);
}

ProgramRun runQuorvane(const QStringList& arguments, const QString& workingFolder, int openFiles)
{
    QProcess process;
    if (openFiles > 0) {
        // Runs in the child just before the program is executed, so the test process keeps its own
        // limit. Both soft and hard limits are set, which stops an unprivileged program from
        // raising its own.
        process.setChildProcessModifier([openFiles] {
            const struct rlimit limit {rlim_t(openFiles), rlim_t(openFiles)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    startQuorvane(process, arguments, workingFolder);
    ProgramRun run;
    // Waits up to two minutes; a timeout is a non-fatal failure and the function still returns.
    EXPECT_TRUE(process.waitForFinished(120000)) << "quorvane did not end";
    run.errors = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    return run;
}

QStringList eventEntries(const QStringList& eventLogLines)
{
    QStringList entries;
    for (const QString& line : eventLogLines) {
        const QStringList fields = line.split('\t');
        // Only lines with exactly four fields count: "t", "p", "Error", "full" become
        // "Error|full", while a tab inside the text makes five fields and drops the line.
        if (fields.size() == 4)
            entries << fields[2] + "|" + fields[3];
    }
    return entries;
}
