#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include "quorvane/support/modquorvane.h"

// Quorvane hands its logs to the first viewer ("Pellicor.exe") of the user
// that it finds. Another test run on this machine may have one for a moment;
// this waits until none runs, and says false when one keeps running.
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
