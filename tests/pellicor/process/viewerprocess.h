#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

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

// Asks a process to end as the session's end does, and waits for it.
inline bool terminate(QProcess& process, int ms = 20000)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    return process.waitForFinished(ms);
}

}  // namespace viewerprocess
