#pragma once

#include <QElapsedTimer>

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

private:
    QElapsedTimer last_;
    int sliceMs_;
};

enum class MousePointer { Default, Hourglass, ArrowHourglass };

// Sets the mouse pointer shown over a window (and its children).
void setMousePointer(QWidget* window, MousePointer pointer);
MousePointer mousePointer(const QWidget* window);

}  // namespace platform::ui
