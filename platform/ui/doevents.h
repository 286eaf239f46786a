#pragma once

class QWidget;

namespace platform::ui {

// Yields to the event loop: processes the events that are pending, once.
void DoEvents();

enum class MousePointer { Default, Hourglass, ArrowHourglass };

// Sets the mouse pointer shown over a window (and its children).
void setMousePointer(QWidget* window, MousePointer pointer);
MousePointer mousePointer(const QWidget* window);

}  // namespace platform::ui
