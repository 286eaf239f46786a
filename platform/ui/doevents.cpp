/*
 * Keeps windows alive during long work by processing pending events between slices of it, and sets
 * or reads the wait pointer of a window.
 */
#include "platform/ui/doevents.h"

#include <QCoreApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace platform::ui {

void DoEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SlicedYield::operator()()
{
    if (!due())
        return;
    DoEvents();
    // Restarted after the events, so the time they take does not count towards the next slice.
    last_.restart();
}

bool WaitWithEvents(int timeoutMs, int sliceMs, const std::function<bool(int ms)>& slice)
{
    // At least 1, or the loop would never advance. A timeout of 60 in slices of 25 waits 25, 25
    // and 10.
    const int step = std::max(1, sliceMs);
    for (int waited = 0; waited < timeoutMs; waited += step) {
        const int ms = std::min(step, timeoutMs - waited);
        bool ended = false;
        if (slice)
            ended = slice(ms);
        else
            QThread::msleep(static_cast<unsigned long>(ms));
        DoEvents();
        if (ended)
            return true;
    }
    return false;
}

void setMousePointer(QWidget* window, MousePointer pointer)
{
    if (!window)
        return;
    switch (pointer) {
    case MousePointer::Default: window->unsetCursor(); break;
    case MousePointer::Hourglass: window->setCursor(Qt::WaitCursor); break;
    case MousePointer::ArrowHourglass: window->setCursor(Qt::BusyCursor); break;
    }
}

MousePointer mousePointer(const QWidget* window)
{
    // cursor() also reports a pointer inherited from a parent; the attribute tells whether this
    // window has its own.
    if (!window || !window->testAttribute(Qt::WA_SetCursor))
        return MousePointer::Default;
    switch (window->cursor().shape()) {
    case Qt::WaitCursor: return MousePointer::Hourglass;
    case Qt::BusyCursor: return MousePointer::ArrowHourglass;
    default: return MousePointer::Default;
    }
}

}  // namespace platform::ui
