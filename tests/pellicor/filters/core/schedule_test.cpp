/*
 * Runs a table of schedules against fixed moments and checks which ScheduleState scheduleState
 * gives for each. The moment is passed in with the two bounds, so no row depends on the clock of
 * the machine. Each row stands alone, and the loop shares no state between them.
 */
#include "pellicor/filters/core/schedule.h"

#include <gtest/gtest.h>

using pellicor::filters::ScheduleState;
using pellicor::filters::scheduleState;

TEST(ScheduleTest, WhereAMomentStandsAgainstASchedule)
{
    // Builds a local time in December 2026. The day must be 1 to 31: another would make an invalid
    // QDateTime, the same kind of value the unreadable rows pass on purpose.
    const auto at = [](int day, int h, int m, int s, int ms = 0) {
        return QDateTime(QDate(2026, 12, day), QTime(h, m, s, ms));
    };
    // Rows are filled by position, and start, end and now share one type, so a swapped pair still
    // compiles. The end counts through its whole second: 23:59:59.999 is Inside an end of
    // 23:59:59, and 00:00:00 the next day is Past.
    const struct {
        const char* name;
        QDateTime start, end, now;
        ScheduleState expected;
    } cases[] = {
        // A day's schedule: before, on both bounds, inside, after.
        {"before", at(14, 0, 0, 0), at(14, 23, 59, 59), at(13, 23, 59, 59), ScheduleState::Future},
        {"on the start", at(14, 0, 0, 0), at(14, 23, 59, 59), at(14, 0, 0, 0), ScheduleState::Inside},
        {"inside", at(14, 0, 0, 0), at(14, 23, 59, 59), at(14, 12, 0, 0), ScheduleState::Inside},
        {"on the end, within its second", at(14, 0, 0, 0), at(14, 23, 59, 59), at(14, 23, 59, 59, 999),
         ScheduleState::Inside},
        {"after", at(14, 0, 0, 0), at(14, 23, 59, 59), at(15, 0, 0, 0), ScheduleState::Past},
        // Across midnight: 22:00 to 02:00 the next day.
        {"across midnight, before", at(14, 22, 0, 0), at(15, 2, 0, 0), at(14, 21, 59, 59), ScheduleState::Future},
        {"across midnight, late", at(14, 22, 0, 0), at(15, 2, 0, 0), at(14, 23, 59, 59), ScheduleState::Inside},
        {"across midnight, midnight", at(14, 22, 0, 0), at(15, 2, 0, 0), at(15, 0, 0, 0), ScheduleState::Inside},
        {"across midnight, early", at(14, 22, 0, 0), at(15, 2, 0, 0), at(15, 1, 59, 59), ScheduleState::Inside},
        {"across midnight, after", at(14, 22, 0, 0), at(15, 2, 0, 1), at(15, 2, 0, 2), ScheduleState::Past},
        // The end before the start: searched between the two, both included.
        {"reversed, before", at(15, 2, 0, 0), at(14, 22, 0, 0), at(14, 21, 0, 0), ScheduleState::Future},
        {"reversed, inside", at(15, 2, 0, 0), at(14, 22, 0, 0), at(14, 23, 0, 0), ScheduleState::Inside},
        {"reversed, after", at(15, 2, 0, 0), at(14, 22, 0, 0), at(15, 3, 0, 0), ScheduleState::Past},
        // Equal bounds: always.
        {"equal, before", at(14, 9, 0, 0), at(14, 9, 0, 0), at(1, 0, 0, 0), ScheduleState::Inside},
        {"equal, after", at(14, 9, 0, 0), at(14, 9, 0, 0), at(31, 0, 0, 0), ScheduleState::Inside},
        // A bound that could not be read.
        {"no start", QDateTime(), at(14, 9, 0, 0), at(14, 9, 0, 0), ScheduleState::Unreadable},
        {"no end", at(14, 9, 0, 0), QDateTime(), at(14, 9, 0, 0), ScheduleState::Unreadable},
    };
    for (const auto& c : cases) {
        // Every row fails at the same source line, so the name tells which one did.
        SCOPED_TRACE(c.name);
        // EXPECT, not ASSERT, lets the later rows run after a mismatch.
        EXPECT_EQ(scheduleState(c.start, c.end, c.now), c.expected);
    }
}
