#pragma once

#include <QDateTime>

namespace pellicor::filters {

// Where a moment stands against a filter's schedule.
enum class ScheduleState {
    Inside,      // the filter searches
    Future,      // the schedule has not begun
    Past,        // the schedule is over
    Unreadable,  // a bound is missing or no date-time: the filter cannot be judged
};

// The schedule test, to the second. With the end after the start the filter
// searches from start to end; with the end before the start, from end to
// start; with both equal, always. Both bounds count as inside.
ScheduleState scheduleState(const QDateTime& start, const QDateTime& end, const QDateTime& now);

}  // namespace pellicor::filters
