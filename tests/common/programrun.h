#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Quorvane started as a process, as a scheduler or a shell would start an
// unattended run: beside the test executable, without a display.
struct ProgramRun {
    int status = -1;      // the exit status; -1 when the program crashed or did not end
    QByteArray errors;    // what it wrote on its standard error
};

// openFiles, when not 0, is the limit of open files the program starts with,
// as `ulimit -n` sets it for the processes a shell starts.
ProgramRun runQuorvane(const QStringList& arguments, const QString& workingFolder, int openFiles = 0);

class QProcess;
// The same, started and left running.
void startQuorvane(QProcess& process, const QStringList& arguments, const QString& workingFolder);

// The entries of an event log file (lines "time TAB program TAB type TAB
// text") as "type|text".
QStringList eventEntries(const QStringList& eventLogLines);
