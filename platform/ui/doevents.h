#pragma once

#include <QElapsedTimer>
#include <functional>

class QWidget;

namespace platform::ui {

// Yields to the event loop: processes the events that are pending, once.
void DoEvents();

// A loop's yield that yields at most once a slice: the first call yields, a
// later one when the slice has passed since the last yield. A long loop stays
// responsive (repaints, Abort) without spending its time in the event loop.
class SlicedYield {
public:
    explicit SlicedYield(int sliceMs = 25) : sliceMs_(sliceMs) {}
    void operator()();
    // True when the next call yields.
    bool due() const { return !last_.isValid() || last_.elapsed() >= sliceMs_; }

private:
    QElapsedTimer last_;
    int sliceMs_;
};

// Waits up to timeoutMs without freezing the window: the wait is cut into
// slices of at most sliceMs, and the pending events are processed after each
// slice (the window repaints, Abort is seen). slice(ms) waits one slice,
// blocking at most ms, and returns true to end the wait early; without it a
// slice sleeps. Only the slices count towards timeoutMs, not the time the
// events take. True when a slice ended the wait early.
bool WaitWithEvents(int timeoutMs, int sliceMs, const std::function<bool(int ms)>& slice = {});

enum class MousePointer { Default, Hourglass, ArrowHourglass };

// Sets the mouse pointer shown over a window (and its children).
void setMousePointer(QWidget* window, MousePointer pointer);
MousePointer mousePointer(const QWidget* window);

}  // namespace platform::ui
