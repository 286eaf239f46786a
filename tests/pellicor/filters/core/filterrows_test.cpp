/*
 * Checks a row of the filter table and the item model that holds the rows. A row is built from
 * five saved texts and gives them back, while its count, status and time belong to the running
 * program and are not saved. The model changes rows through its own methods, and each change is
 * announced by the matching signal, which the tests count with spies.
 */
#include "pellicor/filters/core/filterrows.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellicor::filters;

namespace {

// A row with a readable schedule of one whole day and no substitution characters; its run-time
// part is untouched.
FilterRow row(const QString& filter, const QString& command = QStringLiteral("cmd"))
{
    return FilterRow::fromSavedColumns(filter, command, scheduleText(QDateTime(QDate(2026, 12, 14), QTime(0, 0))),
                                       scheduleText(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59))), QString());
}

}  // namespace

TEST(FilterRowTest, SavedColumnsRoundTripAndRunTimeColumnsStartEmpty)
{
    const FilterRow made = FilterRow::fromSavedColumns(
        {QStringLiteral("Error"), QStringLiteral("notify.exe %%"),
         scheduleText(QDateTime(QDate(2026, 12, 14), QTime(0, 0))),
         scheduleText(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59))), QStringLiteral("%%")});
    EXPECT_EQ(made.scheduleStart, QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(made.scheduleEnd, QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    EXPECT_TRUE(made.hasSchedule());
    // Saving and reading again gives an equal row, so nothing of the saved part is lost in the
    // texts.
    EXPECT_EQ(FilterRow::fromSavedColumns(made.savedColumns()), made);
    // The run-time columns follow the saved ones, and in a row just read they show nothing, not
    // even a zero count.
    for (int c = SavedColumnCount; c < ColumnCount; ++c)
        EXPECT_EQ(made.text(c), QString()) << c;
    // Midnight shows the date alone.
    EXPECT_FALSE(made.text(ScheduleStartColumn).contains(QLatin1Char(':')));
    EXPECT_TRUE(made.text(ScheduleEndColumn).contains(QStringLiteral("23:59:59")));
}

// An empty text and one that is no date both give an invalid time instead of an error. The
// unreadable text is not kept, so its column comes back empty.
TEST(FilterRowTest, UnreadableScheduleIsInvalidAndSavesEmpty)
{
    const FilterRow made = FilterRow::fromSavedColumns(QStringLiteral("x"), QStringLiteral("y"), QString(),
                                                       QStringLiteral("not a date"), QString());
    EXPECT_FALSE(made.scheduleStart.isValid());
    EXPECT_FALSE(made.scheduleEnd.isValid());
    EXPECT_FALSE(made.hasSchedule());
    EXPECT_EQ(made.text(ScheduleEndColumn), QString());
}

TEST(FilterRowTest, RunTimeColumnsAndImage)
{
    FilterRow r = row(QStringLiteral("a"));
    r.count = 40000;  // beyond a 16-bit count
    r.status = RowStatus::Failed;
    r.failure = QStringLiteral("No such file or directory");
    EXPECT_EQ(r.text(CountColumn), QStringLiteral("40000"));
    // For a failed row the status column shows the reason of the failure itself.
    EXPECT_EQ(r.text(CommandStatusColumn), QStringLiteral("No such file or directory"));
    EXPECT_EQ(r.image(), RowImage::Warning);
    // savedPart() drops the count, status and failure, so the row equals one freshly read.
    EXPECT_EQ(r.savedPart(), row(QStringLiteral("a")));
}

TEST(FilterRowsTest, AppendReplaceRemoveAndActivityNotify)
{
    FilterRows rows;
    // The spies are attached before the first change, so their counts take in every signal of the
    // test.
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    rows.append(row(QStringLiteral("one")));
    rows.append(row(QStringLiteral("two")));
    EXPECT_EQ(inserted.count(), 2);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).filterString, QStringLiteral("two"));
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.columnCount(), ColumnCount);

    const QDateTime now = QDateTime::currentDateTime();
    rows.setActivity(1, 3, now, RowStatus::Started);
    // At least one, as the model may announce the changed columns together or in parts.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(rows.data(rows.index(1, CountColumn)).toString(), QStringLiteral("3"));
    EXPECT_EQ(rows.data(rows.index(1, CommandStatusColumn)).toString(), StartedText);
    EXPECT_EQ(rows.data(rows.index(1, 0), FilterRows::ImageRole).toInt(), int(RowImage::Tick));
    EXPECT_EQ(rows.at(1).filterString, QStringLiteral("two"));  // columns 0 to 4 untouched

    // Replacing all rows is one reset, not a removal and insertion for each row, so the other
    // spies keep their counts.
    rows.replaceAll({row(QStringLiteral("three")), row(QStringLiteral("four")), row(QStringLiteral("five"))});
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(rows.size(), 3);
    // Takes out "four", and "five" moves up from index 2 to 1: an index held from before a removal
    // may mean another row.
    rows.removeAt(1);
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).filterString, QStringLiteral("three"));
    EXPECT_EQ(rows.at(1).filterString, QStringLiteral("five"));
    rows.clear();
    EXPECT_TRUE(rows.isEmpty());
}
