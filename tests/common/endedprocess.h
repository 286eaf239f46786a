#pragma once

#include <QProcess>
#include <QString>

// The number of a process that has just ended (and been reaped), as a
// viewer that ended without removing its files would have left it; -1 when
// none could be started.
inline qint64 idOfAnEndedProcess()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    if (!ended.waitForStarted())
        return -1;
    const qint64 pid = ended.processId();
    if (!ended.waitForFinished())
        return -1;
    return pid;
}
