#pragma once

#include <QTimer>

// Counts the turns of the event loop while code under test waits: a timer
// without interval ticks each time the pending events are processed. A wait
// that freezes the window lets it tick only before and after the wait; a wait
// cut into slices lets it tick once a slice.
class EventTurns {
public:
    EventTurns();
    EventTurns(const EventTurns&) = delete;
    EventTurns& operator=(const EventTurns&) = delete;

    int count() const { return count_; }

private:
    QTimer timer_;
    int count_ = 0;
};
