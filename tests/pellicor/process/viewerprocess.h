#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <csignal>

// The real viewer as a process, and what can be seen of it from outside:
// its control file and the files it holds open.
namespace viewerprocess {

// The files a process has open, by their local paths.
inline QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        files.append(QFile::symLinkTarget(fds.filePath(fd)));
    return files;
}

// Waits (the event loop running) until the process holds a file open.
inline bool holdsOpen(qint64 pid, const QString& localPath, int ms = 20000)
{
    const QString canonical = QFileInfo(localPath).canonicalFilePath();
    return QTest::qWaitFor([&] { return openFiles(pid).contains(canonical); }, ms);
}

// The processor time a process has used so far, in clock ticks; -1 when it
// cannot be read.
inline qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: state, then utime and stime at 12 and 13.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 14)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

// Whether a process has its own handler for a signal (its SigCgt mask).
inline bool catches(qint64 pid, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}

// Waits until a process has settled: it handles SIGTERM itself, and for
// quietMs it has used (next to) no processor time, as a program does that
// waits for its user. The handler is waited for first, as a process starved
// of the processor on a loaded machine also uses none.
inline bool settles(qint64 pid, int quietMs = 600, int ms = 30000)
{
    QElapsedTimer total;
    total.start();
    while (!catches(pid, SIGTERM)) {
        if (total.elapsed() >= ms || cpuTicks(pid) < 0)
            return false;
        QThread::msleep(20);
    }
    qint64 last = cpuTicks(pid);
    QElapsedTimer quiet;
    quiet.start();
    while (total.elapsed() < ms) {
        QThread::msleep(50);
        const qint64 now = cpuTicks(pid);
        if (now < 0)
            return false;
        if (now - last > 1) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            return true;
        }
    }
    return false;
}

// Asks a process to end as the session's end does, and waits for it.
inline bool terminate(QProcess& process, int ms = 20000)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    return process.waitForFinished(ms);
}

}  // namespace viewerprocess
