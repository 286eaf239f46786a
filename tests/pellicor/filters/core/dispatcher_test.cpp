// The dispatcher over new text, with the recorder program as every filter's
// command: what it starts, how often, with what, and what the rows show.
#include "pellicor/filters/core/dispatcher.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "pellicor/filters/recorder/recording.h"
#include "pellicor/filters/recorder/startgate.h"
#include "platform/core/quote.h"

using namespace pellicor::filters;

namespace {

// Noon of the day on which row() schedules by default, so an ordinary pass falls inside the
// schedule. Tests pass this time in and shift it, so no result depends on the machine's clock.
const QDateTime Now(QDate(2026, 12, 14), QTime(12, 0, 0));

// Each test fills the rows, passes text to the dispatcher and checks up to three things: the
// PassResult at once, the rows once the outcomes are back, and what the recorder processes wrote.
// The members are built in the order declared, so the directory comes before the recording and the
// rows before the dispatcher that points to them.
class DispatcherTest : public ::testing::Test {
protected:
    // The record file lies in the temporary directory, so the recording can only be built once
    // that directory exists.
    DispatcherTest() : recording(dir.filePath(QStringLiteral("record.jsonl"))) {}
    // What a test asked for has started before the next test begins.
    ~DispatcherTest() override { EXPECT_TRUE(StartGate::waitUntilAllStarted()); }

    // A row whose command is the recorder with the given arguments; its
    // schedule is the day of Now unless given.
    FilterRow row(const QString& filter, const QString& arguments = QStringLiteral("%%"),
                  const QString& subCharacters = QStringLiteral("%%"),
                  const QDateTime& start = QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
                  const QDateTime& end = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59))) const
    {
        return recorderRow(recording, filter, arguments, subCharacters, start, end);
    }

    // New text at the end of the followed text.
    PassResult append(const QString& text, const QDateTime& now = Now)
    {
        // The text joins the followed text before the pass, because positions count from the start
        // of everything followed and the line source must already hold the new characters.
        followed += text;
        return dispatcher.appended(text, lineOf(followed), now);
    }

    // The line of a position of a text, up to its end.
    static LineSource lineOf(const QString& text)
    {
        // The lambda keeps its own QString, so it answers from the text as it was when lineOf was
        // called, even if the followed text grows later.
        return [text](qint64 position) {
            // Without an earlier newline lastIndexOf gives -1, and adding one makes the line begin
            // at 0. With newlines at 13, 18 and 44, position 22 gives a line from 19 up to 44.
            const qsizetype first = text.lastIndexOf(QLatin1Char('\n'), position) + 1;
            qsizetype end = text.indexOf(QLatin1Char('\n'), position);
            if (end < 0)
                end = text.size();
            // The end is exclusive and the newline is not part of the line. A last line without a
            // newline ends where the text ends.
            return LineOf{first, end, text.mid(first, end - first)};
        };
    }

    // Lets the outcomes of every start asked for come back.
    bool settle() { return QTest::qWaitFor([&] { return dispatcher.launcher().pending() == 0; }, 10000); }

    static QList<qint64> positions(const PassResult& result)
    {
        QList<qint64> list;
        for (const Occurrence& occurrence : result.occurrences)
            list << occurrence.position;
        return list;
    }

    QTemporaryDir dir;
    Recording recording;
    FilterRows rows;
    // Built with a pointer to the rows, so the rows are declared first and outlive it.
    FilterDispatcher dispatcher{&rows};
    QString followed;
};

}  // namespace

// Every hit makes a start of its own, even two on one line, and the command gets the line without
// its outer blanks.
TEST_F(DispatcherTest, EachOccurrenceStartsTheCommandOnceWithItsLine)
{
    rows.append(row(QStringLiteral("ERROR")));
    const PassResult result = append(QStringLiteral("  ERROR one  \nfine\nan ERROR two, ERROR three\n"));
    // The first line takes 0 to 12 and its newline 13, "fine" takes 14 to 17 and its newline 18.
    // The third line thus begins at 19, which puts its two hits at 22 and 33.
    EXPECT_EQ(positions(result), (QList<qint64>{2, 22, 33}));
    ASSERT_TRUE(settle());
    // settle() only tells that the outcomes of the starts are back. The recorder is a process of
    // its own and may write later, so its record needs a wait too.
    ASSERT_TRUE(recording.waitFor(3));
    // Sorted, because processes started one after another may write their records in another
    // order.
    EXPECT_EQ(recording.sortedStarts(), (QList<QStringList>{{"ERROR one"},
                                                            {"an ERROR two, ERROR three"},
                                                            {"an ERROR two, ERROR three"}}));
    EXPECT_EQ(rows.at(0).count, 3);
    EXPECT_EQ(rows.at(0).text(CountColumn), QStringLiteral("3"));
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), StartedText);
    EXPECT_EQ(rows.at(0).image(), RowImage::Tick);
    EXPECT_EQ(rows.at(0).lastUpdated, Now);
    EXPECT_TRUE(result.reports.isEmpty());
}

// The net line comes first in the text but belongs to the second row: a count follows the row that
// matched, not the place of the hit in the text.
TEST_F(DispatcherTest, RowsActInTheirOrderAndEachCountsItsOwn)
{
    rows.append(row(QStringLiteral("disk"), QStringLiteral("one %%")));
    rows.append(row(QStringLiteral("net"), QStringLiteral("two %%")));
    append(QStringLiteral("net down\ndisk full\ndisk gone\n"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(recording.waitFor(3));
    EXPECT_EQ(recording.sortedStarts(),
              (QList<QStringList>{{"one", "disk full"}, {"one", "disk gone"}, {"two", "net down"}}));
    EXPECT_EQ(rows.at(0).count, 2);
    EXPECT_EQ(rows.at(1).count, 1);
}

// After a hit the search goes on behind it: "aaaa" gives 0 and 2, while "aaa" leaves a single
// character after the hit at 0. The dot and the brackets stand for themselves, so "a.c" passes
// over "abc" and is found at 4.
TEST_F(DispatcherTest, MatchesAreLiteralWithCaseAndNeverOverlap)
{
    const struct {
        const char* filter;
        const char* text;
        QList<qint64> positions;
    } cases[] = {
        {"Error", "error ERROR Error", {12}},
        {"erv", "server", {1}},
        {"aa", "aaaa", {0, 2}},
        {"aa", "aaa", {0}},
        {"a.c", "abc a.c", {4}},
        {"(x)*", "x (x)* x", {2}},
        {"ü€", "aü€b", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // A table and dispatcher for each case make positions start at 0 again and keep the end of
        // one text from joining the next.
        FilterRows table;
        FilterDispatcher alone(&table);
        // With no substitution characters the line goes nowhere into the command, which is why
        // these passes can give an empty line source.
        FilterRow made = row(QString::fromUtf8(c.filter), QStringLiteral("x"), QString());
        table.append(made);
        EXPECT_EQ(positions(alone.appended(QString::fromUtf8(c.text), {}, Now)), c.positions);
        // The outcomes come back while this case's table and dispatcher still exist, before the
        // next round builds new ones.
        EXPECT_TRUE(QTest::qWaitFor([&] { return alone.launcher().pending() == 0; }, 10000));
    }
}

// However the text arrives, each occurrence is found once, and what was
// searched is not searched again.
TEST_F(DispatcherTest, AnOccurrenceSplitAcrossReadsIsFoundOnce)
{
    const QString text = QStringLiteral("xx ERROR yy ERROR");
    // The cuts run from 0 to 17, so either part may be empty. At cut 5 the parts are "xx ER" and
    // "ROR yy ERROR", and the second pass must report 3, a position before its own text.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        FilterRows table;
        FilterDispatcher alone(&table);
        table.append(row(QStringLiteral("ERROR"), QStringLiteral("x"), QString()));
        QList<qint64> found = positions(alone.appended(text.left(cut), {}, Now));
        found += positions(alone.appended(text.mid(cut), {}, Now));
        // One more character after the whole text shows that a hit ending exactly at the end of a
        // read is not found a second time.
        found += positions(alone.appended(QStringLiteral("z"), {}, Now));
        EXPECT_EQ(found, (QList<qint64>{3, 12}));
        EXPECT_EQ(table.at(0).count, 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return alone.launcher().pending() == 0; }, 10000));
    }

    // Not overlapping across reads either: "aaa" then "a" holds two of "aa".
    rows.append(row(QStringLiteral("aa"), QStringLiteral("x"), QString()));
    QList<qint64> found = positions(append(QStringLiteral("aaa")));
    found += positions(append(QStringLiteral("a")));
    // The first read uses up characters 0 and 1 for its hit. Character 2 is free and joins the new
    // one at 3, so the second hit begins at 2.
    EXPECT_EQ(found, (QList<qint64>{0, 2}));
    ASSERT_TRUE(settle());
}

TEST_F(DispatcherTest, TheLineOfAnOccurrenceSplitAcrossReadsIsWhole)
{
    // The filter itself is split between the two reads, so the hit is complete only in the second
    // pass, and its line begins in the text of the first.
    rows.append(row(QStringLiteral("disk full")));
    append(QStringLiteral("first\nnode7: disk"));
    append(QStringLiteral(" full on /var\nnext"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"node7: disk full on /var"}}));
}

TEST_F(DispatcherTest, TextThatNoFilterSearchesStillJoinsTheNext)
{
    rows.append(row(QStringLiteral("ERROR"), QStringLiteral("x"), QString()));
    // The skipped text is not searched, so its ERROR at 0 is not reported, but it still moves the
    // position on and its last characters can begin a hit.
    dispatcher.skipped(QStringLiteral("ERROR in the first load, then ER"));
    // skipped() does not go through append(), so the followed text is set by hand to keep
    // positions and lines in step.
    followed = QStringLiteral("ERROR in the first load, then ER");
    const PassResult result = append(QStringLiteral("ROR"));
    // The skipped text is 32 characters long and ends in "ER" at 30 and 31, so the hit begins at
    // 30, before the new text.
    EXPECT_EQ(positions(result), (QList<qint64>{30}));
    EXPECT_EQ(rows.at(0).count, 1);
    ASSERT_TRUE(settle());
}

// A line is read once in a pass, however many hits of however many rows it
// holds; the starts of its hits wait holding it once, and each gets it whole.
TEST_F(DispatcherTest, ALineIsReadOnceAPassAndItsHitsShareIt)
{
    rows.append(row(QStringLiteral("ERR"), QStringLiteral("a %%")));
    rows.append(row(QStringLiteral("WARN"), QStringLiteral("b %%")));
    rows.append(row(QStringLiteral("ERR"), QStringLiteral("c"), QString()));
    QString busy = QStringLiteral("{\"events\":[");
    for (int i = 0; i < 200; ++i)
        busy += QStringLiteral("{\"level\":\"ERR\",\"n\":%1,\"also\":\"WARN\"},").arg(i);
    busy += QStringLiteral("]}");
    const QString text = QStringLiteral("first ERR\n") + busy + QStringLiteral("\n");
    followed += text;
    int reads = 0;
    const LineSource whole = lineOf(followed);
    const LineSource counted = [&](qint64 position) {
        ++reads;
        return whole(position);
    };

    // The gate must stand before the pass: it holds the first start, so the queue can be measured
    // before it drains.
    StartGate gate(StartGate::Then::Answer);
    const PassResult result = dispatcher.appended(text, counted, Now);
    // Rows 0 and 2 hit the short line once and the long one 200 times each; row 1 finds its WARN
    // only in the long line.
    EXPECT_EQ(result.occurrences.size(), 201 + 200 + 201);
    // Two lines hold all 602 hits, so the source is asked twice, not once a hit or once a row.
    EXPECT_EQ(reads, 2);
    // The first start is under way; the rest wait with the long line held once.
    ASSERT_TRUE(gate.waitHeld(1));
    // The bound is one copy of the long line at two bytes a character, plus 2048 for everything
    // else. A copy for each hit would be far beyond it.
    EXPECT_LT(CommandLauncher::queuedBytes(), busy.size() * qint64(sizeof(QChar)) + 2048);

    gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(gate.entered(), 201 + 200 + 201);
    QList<QStringList> made;
    for (const platform::process::Request& request : gate.requests())
        made << request.arguments.mid(1);  // after the recorder's record file
    // The gate counts every start but keeps only a limited number of requests. Those kept all come
    // from row 0, which acts first, so every one after the first carries the long line.
    EXPECT_EQ(made.size(), StartGate::KeptRequests);
    EXPECT_EQ(made.at(0), (QStringList{"a", "first ERR"}));
    for (qsizetype k = 1; k < made.size(); ++k)
        EXPECT_EQ(made.at(k), (QStringList{"a", busy})) << k;
    EXPECT_EQ(rows.at(0).count, 201);
    EXPECT_EQ(rows.at(1).count, 200);
    EXPECT_EQ(rows.at(2).count, 201);
}

// The words of the command are fixed before the line goes in, so quotes, backslashes and shell
// characters in it stay text. The third line holds "%%" itself, which is not replaced again.
TEST_F(DispatcherTest, HostileLinesReachTheProgramAsOneArgumentUnchanged)
{
    rows.append(row(QStringLiteral("ALERT"), QStringLiteral("before %% after")));
    const QStringList lines = {
        QStringLiteral("ALERT \"quoted\" \\\"escaped\\\" C:\\dir\\"),
        QStringLiteral("ALERT & del *.* | more ; rm -rf ~ > out"),
        QStringLiteral("ALERT $(touch pwned) `id` ${HOME} %PATH% %%"),
        QStringLiteral("ALERT \\\\\\\" trailing \\"),
    };
    for (const QString& line : lines)
        append(QStringLiteral("   ") + line + QStringLiteral("  \n"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(recording.waitFor(lines.size()));
    QList<QStringList> expected;
    for (const QString& line : lines)
        expected << QStringList{"before", line, "after"};
    // sortedStarts() gives the starts in sorted order, so the expected list is sorted the same way
    // before they are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recording.sortedStarts(), expected);
    // The file would appear if a shell had run the touch in the third line.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

// Both ends of the schedule belong to it: the row searches at 00:00:00 and at 23:59:59, and one
// second outside either it shows the future or past text instead.
TEST_F(DispatcherTest, OutsideTheScheduleARowReportsItAndSearchesNothing)
{
    const QDateTime dayStart(QDate(2026, 12, 14), QTime(0, 0));
    const QDateTime dayEnd(QDate(2026, 12, 14), QTime(23, 59, 59));
    rows.append(row(QStringLiteral("hit"), QStringLiteral("x"), QString(), dayStart, dayEnd));

    // The text holds no hit, yet the row gets its status and time: the schedule is looked at in
    // every pass.
    append(QStringLiteral("nothing\n"), dayStart.addSecs(-1));
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), FutureText);
    EXPECT_EQ(rows.at(0).image(), RowImage::Clock);
    EXPECT_EQ(rows.at(0).lastUpdated, dayStart.addSecs(-1));

    // Text passed while the row does not search is never searched.
    EXPECT_TRUE(append(QStringLiteral("hit early\n"), dayStart.addSecs(-1)).occurrences.isEmpty());
    EXPECT_TRUE(append(QStringLiteral("none\n"), dayStart).occurrences.isEmpty());
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), WaitingText);

    EXPECT_EQ(append(QStringLiteral("hit\n"), dayEnd).occurrences.size(), 1);
    // The started status comes with the outcome, so it can be checked only after settling.
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), StartedText);

    EXPECT_TRUE(append(QStringLiteral("hit late\n"), dayEnd.addSecs(1)).occurrences.isEmpty());
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), PastText);
    EXPECT_EQ(rows.at(0).count, 1);  // the count stays
    EXPECT_EQ(rows.at(0).image(), RowImage::Clock);
}

// An outcome may show only while nothing newer has set the row's status; otherwise a late start
// would hide that the schedule is over.
TEST_F(DispatcherTest, AStartThatIsOvertakenByALaterStatusDoesNotShow)
{
    rows.append(row(QStringLiteral("hit"), QStringLiteral("x"), QString()));
    append(QStringLiteral("hit\n"));
    // The next pass finds the schedule over before the start's outcome is back.
    append(QStringLiteral("more\n"), Now.addDays(1));
    // Outcomes are handed back through this thread's event loop, which runs only here, so the
    // start's outcome comes after the second pass has set the past status.
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), PastText);
}

TEST_F(DispatcherTest, AnUnreadableScheduleIsReportedOnceAndTheRowSkipped)
{
    FilterRow broken = row(QStringLiteral("hit"), QStringLiteral("broken %%"));
    // One invalid end is enough to make the whole schedule unreadable, though the start is still
    // valid.
    broken.scheduleEnd = QDateTime();
    rows.append(broken);
    rows.append(row(QStringLiteral("hit"), QStringLiteral("fine %%")));

    PassResult first = append(QStringLiteral("hit one\n"));
    ASSERT_EQ(first.reports.size(), 1);
    EXPECT_TRUE(first.reports.at(0).contains(QStringLiteral("\"hit\""))) << first.reports.at(0).toStdString();
    EXPECT_EQ(first.occurrences.size(), 1);
    // An occurrence names its row by index in the table, so the skipped row 0 still counts in the
    // numbering.
    EXPECT_EQ(first.occurrences.at(0).row, 1);
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), UnreadableText);
    EXPECT_EQ(rows.at(0).image(), RowImage::Warning);
    EXPECT_EQ(rows.at(0).count, 0);

    PassResult second = append(QStringLiteral("hit two\n"));
    EXPECT_TRUE(second.reports.isEmpty());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(recording.waitFor(2));
    EXPECT_EQ(recording.sortedStarts(), (QList<QStringList>{{"fine", "hit one"}, {"fine", "hit two"}}));
}

// A filter read from a file may be a megabyte long: the report quotes its
// start, as the configuration reader quotes a line, so that its box is laid
// out at once.
TEST_F(DispatcherTest, TheReportOfAnUnreadableScheduleQuotesAHugeFilterBounded)
{
    const QString filter = QStringLiteral("head") + QString(1 << 20, QLatin1Char('f'));
    // The empty start and end columns leave both dates invalid.
    rows.append(FilterRow::fromSavedColumns(filter, QStringLiteral("x"), QString(), QString(), QString()));
    // The text need not hold the filter, as the schedule is checked before any search.
    const PassResult result = append(QStringLiteral("anything\n"));
    ASSERT_EQ(result.reports.size(), 1);
    const QString& report = result.reports.at(0);
    // The filter has 1048580 characters, so a report that quoted it whole would be far over this
    // bound, which leaves room for the quoted start and the words around it.
    EXPECT_LT(report.size(), 2 * platform::text::QuoteLimit);
    EXPECT_TRUE(report.contains(QStringLiteral("\"") + platform::text::quoteLine(filter) + QStringLiteral("\"")))
        << report.left(200).toStdString();
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), UnreadableText);
}

TEST_F(DispatcherTest, AStartThatFailsIsTheRowsStatusAndTheNextOccurrenceStillStarts)
{
    FilterRow missing = row(QStringLiteral("hit"));
    missing.commandString = dir.filePath(QStringLiteral("no-such-program")) + QStringLiteral(" %%");
    rows.append(missing);
    rows.append(row(QStringLiteral("hit")));
    append(QStringLiteral("hit one\nhit two\n"));
    ASSERT_TRUE(settle());
    // The count is of occurrences found, so both hits count although neither command started.
    EXPECT_EQ(rows.at(0).count, 2);
    EXPECT_EQ(rows.at(0).status, RowStatus::Failed);
    EXPECT_TRUE(rows.at(0).text(CommandStatusColumn).contains(QStringLiteral("no-such-program")))
        << rows.at(0).text(CommandStatusColumn).toStdString();
    EXPECT_EQ(rows.at(0).image(), RowImage::Warning);
    EXPECT_EQ(rows.data(rows.index(0, CommandStatusColumn), FilterRows::FailedRole).toBool(), true);
    // Only the second row's two starts reach the recorder; the missing program writes nothing.
    ASSERT_TRUE(recording.waitFor(2));
    EXPECT_EQ(rows.at(1).text(CommandStatusColumn), StartedText);
}

TEST_F(DispatcherTest, AnEmptyFilterStringIsLeftAloneAndAnEmptyPassStillLooks)
{
    rows.append(row(QString()));
    rows.append(row(QStringLiteral("hit")));
    // A copy, so that the row can be compared as a whole later: an empty filter gets no count,
    // status or time from either pass.
    const FilterRow before = rows.at(0);
    EXPECT_TRUE(append(QStringLiteral("hit\n")).occurrences.size() == 1);
    // A pass without text finds nothing but still brings the time of the row with a filter up to
    // date. No line is needed, so the source is empty.
    EXPECT_TRUE(dispatcher.appended(QString(), {}, Now.addSecs(5)).occurrences.isEmpty());
    EXPECT_EQ(rows.at(0), before);
    EXPECT_EQ(rows.at(1).lastUpdated, Now.addSecs(5));
    ASSERT_TRUE(settle());
}

TEST_F(DispatcherTest, ReprocessSearchesAStretchAgain)
{
    rows.append(row(QStringLiteral("hit"), QStringLiteral("x"), QString()));
    append(QStringLiteral("a hit, a hit\n"));
    // The stretch covers 2 to 9, "hit, a h". The hit at 2 fits, the one at 9 has only its first
    // letter inside. The new hit adds to the two already counted.
    const PassResult again = dispatcher.reprocess(QStringView(followed).mid(2, 8), 2, lineOf(followed), Now);
    EXPECT_EQ(positions(again), (QList<qint64>{2}));  // the second hit lies partly outside
    EXPECT_EQ(rows.at(0).count, 3);
    // The new text after it is searched as before.
    EXPECT_EQ(positions(append(QStringLiteral("hit"))), (QList<qint64>{13}));
    ASSERT_TRUE(settle());
}

// A stretch reprocessed in two pieces, each given with what follows it up to
// the longest filter but one character: an occurrence that goes on past its
// piece is found in it, one that begins past it only in the next piece.
TEST_F(DispatcherTest, ReprocessInPiecesFindsEachOccurrenceOnce)
{
    rows.append(row(QStringLiteral("b\nc"), QStringLiteral("x"), QString()));
    rows.append(row(QStringLiteral("c"), QStringLiteral("x"), QString()));
    const QString text = QStringLiteral("ab\ncc\n");
    // The last argument is the length of the piece itself. The longest filter has 3 characters, so
    // the piece of 3 comes with 2 more: the hit at 1 ends in them, while the "c" at 3 and at 4 are
    // left to the next piece.
    const PassResult first = dispatcher.reprocess(QStringView(text).first(5), 0, lineOf(text), Now, 3);
    const PassResult second = dispatcher.reprocess(QStringView(text).sliced(3), 3, lineOf(text), Now, 3);
    EXPECT_EQ(positions(first), (QList<qint64>{1}));
    EXPECT_EQ(positions(second), (QList<qint64>{3, 4}));
    EXPECT_EQ(rows.at(0).count, 1);
    EXPECT_EQ(rows.at(1).count, 2);
    ASSERT_TRUE(settle());
}

TEST_F(DispatcherTest, ARowAddedLaterSearchesOnlyWhatComesAfterIt)
{
    append(QStringLiteral("hit before\nhi"));
    rows.append(row(QStringLiteral("hit"), QStringLiteral("x"), QString()));
    // The "hi" at 11 came before the row was added, so it cannot complete a hit with this "t".
    EXPECT_TRUE(append(QStringLiteral("t\n")).occurrences.isEmpty());
    EXPECT_EQ(positions(append(QStringLiteral("hit\n"))), (QList<qint64>{15}));
    ASSERT_TRUE(settle());
}

TEST_F(DispatcherTest, CountsGoBeyondSixteenBits)
{
    FilterRow busy = row(QStringLiteral("hit"), QStringLiteral("x"), QString());
    // Set beforehand to pass 32767, the largest signed 16-bit number, without making that many
    // starts.
    busy.count = 40000;
    busy.status = RowStatus::Started;
    rows.append(busy);
    append(QStringLiteral("hit hit"));
    // No settling is needed first: the pass itself counts the hits, before their starts come back.
    EXPECT_EQ(rows.at(0).text(CountColumn), QStringLiteral("40002"));
    ASSERT_TRUE(settle());
}

TEST_F(DispatcherTest, RowsRemovedWhileTheirStartsArePendingAreLeftAlone)
{
    rows.append(row(QStringLiteral("hit"), QStringLiteral("x"), QString()));
    rows.append(row(QStringLiteral("other"), QStringLiteral("x"), QString()));
    append(QStringLiteral("hit other\n"));
    // The other row moves up to index 0 while both starts are pending. An outcome matched by its
    // old index would land on the wrong row or on none.
    rows.removeAt(0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).filterString, QStringLiteral("other"));
    EXPECT_EQ(rows.at(0).text(CommandStatusColumn), StartedText);
}

// A line longer than the system takes as an argument (128 KiB) still starts
// its command, with the start of the line cut to fit, however often and
// wherever the line goes into the command.
TEST_F(DispatcherTest, ALineTooLongForAnArgumentStartsTheCommandWithItsStart)
{
    const struct {
        const char* name;
        const char* arguments;
        QChar filler;
        int lineArguments;  // how many arguments the line goes into
    } cases[] = {
        {"once", "[%%]", QLatin1Char('x'), 1},
        {"twice in one argument", "%%|%%", QLatin1Char('y'), 1},
        {"in forty arguments", "%% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% "
                               "%% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %% %%",
         QLatin1Char('z'), 40},
        {"characters of two and three bytes", "%%", QChar(0x20AC), 1},
    };
    QString text;
    for (const auto& c : cases) {
        // The index in the table makes each filter unique, "LONG0 " to "LONG3 ", so a case's start
        // can be told from the others.
        const QString filter = QStringLiteral("LONG%1 ").arg(&c - cases);
        rows.append(row(filter, QString::fromLatin1(c.arguments)));
        // The filler alone is 307200 characters, three times as many bytes in UTF-8 for the last
        // case. The ending after it must never reach the command.
        text += filter + QString(300 * 1024, c.filler) + QStringLiteral("\u00e9 end\n");
    }
    append(text);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(recording.waitFor(std::size(cases)));
    const platform::process::ArgumentRoom room = platform::process::argumentRoom();
    const QList<QStringList> starts = recording.starts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype index = &c - cases;
        EXPECT_EQ(rows.at(index).text(CommandStatusColumn), StartedText);
        const QString filter = QStringLiteral("LONG%1 ").arg(index);
        // The recorder processes may write in any order, so each start is looked up by its filter
        // and not by its place.
        const auto start = std::find_if(starts.cbegin(), starts.cend(), [&](const QStringList& arguments) {
            return !arguments.isEmpty() && arguments.front().contains(filter);
        });
        ASSERT_NE(start, starts.cend());
        ASSERT_EQ(start->size(), c.lineArguments);
        for (const QString& argument : *start) {
            // The limit is in bytes, so the argument is measured in UTF-8 and not by its number of
            // characters.
            EXPECT_LE(argument.toUtf8().size(), room.perArgument);
            // The start of the line, whole characters only, as much as fits.
            const QString piece = QString(argument).remove(QLatin1Char('[')).remove(QLatin1Char(']')).section(u'|', 0, 0);
            EXPECT_TRUE(piece.startsWith(filter));
            // Only filler may follow the filter: a character cut in half, or the end of the line,
            // would make the numbers differ.
            EXPECT_TRUE(piece.mid(filter.size()).count(c.filler) == piece.size() - filter.size());
            // The forty arguments share the room of one command, yet each must still hold a good
            // part of the line rather than a few characters.
            EXPECT_GT(piece.size(), 16 * 1024);
        }
    }
}
