#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include "common/ownprocesses.h"
#include "quorvane/support/logs.h"

// Quorvane looks for its viewer ("Pellicor.exe") among the user's processes.
// The hand-over tests see only their own (OwnProcesses): this waits until
// none of the viewers a test started earlier runs any more, and says false
// when one keeps running.
inline bool waitUntilNoViewerRuns(int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (modQuorvane::FindProcessId(QStringLiteral("Pellicor.exe")) > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}
