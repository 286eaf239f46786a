/*
 * Judges a moment against two bounds given in either order: an invalid bound is turned away first,
 * then the three moments lose their fraction of a second and are compared.
 */
#include "pellicor/filters/core/schedule.h"

namespace pellicor::filters {

namespace {

QDateTime toSecond(const QDateTime& moment)
{
    QDateTime whole = moment;
    // With an end of 17:00:00, a now of 17:00:00.900 is cut to 17:00:00 and so still counts as
    // inside.
    whole.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    return whole;
}

}  // namespace

ScheduleState scheduleState(const QDateTime& start, const QDateTime& end, const QDateTime& now)
{
    if (!start.isValid() || !end.isValid())
        return ScheduleState::Unreadable;
    const QDateTime from = toSecond(start);
    const QDateTime to = toSecond(end);
    const QDateTime at = toSecond(now);
    if (from == to)
        return ScheduleState::Inside;
    const QDateTime& first = from < to ? from : to;
    const QDateTime& last = from < to ? to : from;
    // The test for the future is made first.
    if (first > at)
        return ScheduleState::Future;
    if (last < at)
        return ScheduleState::Past;
    return ScheduleState::Inside;
}

}  // namespace pellicor::filters
