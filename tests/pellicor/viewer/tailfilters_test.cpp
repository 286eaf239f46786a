// The filters of a tail window at work: a real file grown by the writer
// program, the recorder program as every filter's command, and what the
// window shows (marks, counts, statuses, panels).
#include <algorithm>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/recorder/recording.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicorfixture.h"
#include "platform/core/process.h"

using namespace pellicor::filters;
using pellicor::viewer::TailPane;
namespace msg = platform::ui::msg;

namespace {

class TailFiltersTest : public PellicorTest {
protected:
    TailFiltersTest() : recording(local(QStringLiteral("record.jsonl"))) {}

    // A row that starts the recorder with these arguments ("%%" stands for
    // the line), searching from yesterday to tomorrow unless told.
    FilterRow row(const QString& filter, const QString& arguments = QStringLiteral("%%"),
                  const QString& subCharacters = QStringLiteral("%%"),
                  const QDateTime& start = QDateTime::currentDateTime().addDays(-1),
                  const QDateTime& end = QDateTime::currentDateTime().addDays(1)) const
    {
        return recorderRow(recording, filter, arguments, subCharacters, start, end);
    }

    // A window following an existing log, with these filters.
    frmTarvik* follow(const QByteArray& content, const QList<FilterRow>& rows)
    {
        TempWorld::writeFile(log, content);
        frmTarvik* window = open(log);
        if (window) {
            for (const FilterRow& made : rows)
                window->pane()->filterRows().append(made);
            // The first tick has read to the end.
            waitFor([&] { return panel(window, 2).startsWith(QStringLiteral("Last Modified: ")); });
        }
        return window;
    }

    // Appends these pieces to the log, each read by a tick of its own.
    void grow(const QList<QByteArray>& pieces)
    {
        QStringList steps;
        for (const QByteArray& piece : pieces)
            steps << QStringLiteral("append:") + hex(piece) << QStringLiteral("sleep:%1").arg(Poll * 6);
        write(log, steps);
    }

    static const FilterRow& rowOf(const frmTarvik* window, qsizetype index)
    {
        return window->pane()->filterRows().at(index);
    }

    // Every character of the view's text from..from+length is marked as an occurrence.
    static bool marked(const frmTarvik* window, qint64 from, qint64 length)
    {
        for (qint64 at = from; at < from + length; ++at) {
            const QTextCharFormat format = window->pane()->lstLog->charFormat(at);
            if (!(format.fontWeight() >= QFont::Bold && format.fontItalic() && format.fontUnderline() &&
                  format.foreground().color() == QColor(255, 0, 0)))
                return false;
        }
        return true;
    }

    QString log = local(QStringLiteral("app.log"));
    Recording recording;
};

}  // namespace

TEST_F(TailFiltersTest, EachOccurrenceInNewTextStartsItsRowsCommandOnceWithItsLine)
{
    // The shown end of the file holds an occurrence: the first load runs no filter.
    frmTarvik* window = follow("old ERROR line\r\n", {row(QStringLiteral("ERROR")), row(QStringLiteral("disk"))});
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->pane()->StatusBar1->panelVisible(3));

    // One read with three lines: two occurrences of row 1, one of row 2.
    grow({"10:01 ERROR one\r\n10:02 fine\r\n10:03   disk full \r\n10:04 ERROR two ERROR\r\n"});
    ASSERT_TRUE(recording.waitFor(4));
    EXPECT_EQ(recording.sortedStarts(),
              (QList<QStringList>{{"10:01 ERROR one"}, {"10:03   disk full"}, {"10:04 ERROR two ERROR"},
                                  {"10:04 ERROR two ERROR"}}));
    EXPECT_EQ(rowOf(window, 0).text(CountColumn), QStringLiteral("3"));
    EXPECT_EQ(rowOf(window, 1).text(CountColumn), QStringLiteral("1"));
    EXPECT_EQ(window->pane()->filtersVectored(), 4);
    ASSERT_TRUE(waitFor([&] { return rowOf(window, 0).text(CommandStatusColumn) == StartedText; }));
    EXPECT_FALSE(rowOf(window, 0).text(LastUpdatedColumn).isEmpty());

    // The occurrences are marked in the view; the panels tell of the activity.
    const QString shown = text(window);
    for (const QString& filter : {QStringLiteral("ERROR"), QStringLiteral("disk")}) {
        for (qsizetype at = shown.indexOf(filter, shown.indexOf(QStringLiteral("10:01"))); at >= 0;
             at = shown.indexOf(filter, at + 1)) {
            SCOPED_TRACE(at);
            EXPECT_TRUE(marked(window, at, filter.size()));
        }
    }
    EXPECT_FALSE(marked(window, shown.indexOf(QStringLiteral("ERROR")), 5));  // the first load's
    EXPECT_TRUE(window->pane()->StatusBar1->panelVisible(3));
    ASSERT_TRUE(waitFor([&] { return panel(window, 1).contains(QStringLiteral("Filters Vectored: 4    ")); }));

    // Later ticks search only what is new: nothing starts twice.
    grow({"10:05 quiet\r\n", "10:06 ERROR three\r\n"});
    ASSERT_TRUE(recording.waitFor(5));
    EXPECT_EQ(recording.starts().last(), QStringList{"10:06 ERROR three"});
    EXPECT_EQ(rowOf(window, 0).count, 4);
}

TEST_F(TailFiltersTest, AnOccurrenceSplitAcrossReadsStartsOnceWithItsWholeLine)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("CRITICAL"), QStringLiteral("[%%]"))});
    ASSERT_TRUE(window);
    // The string, and its line, arrive in three reads.
    grow({"11:00 CRI", "TIC", "AL pump stopped\r\n11:01 next\r\n"});
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"[11:00 CRITICAL pump stopped]"}}));
    EXPECT_EQ(rowOf(window, 0).count, 1);
    const QString shown = text(window);
    EXPECT_TRUE(marked(window, shown.indexOf(QStringLiteral("CRITICAL")), 8));
    // Nothing more arrives later for it.
    grow({"11:02 x\r\n"});
    EXPECT_FALSE(QTest::qWaitFor([&] { return recording.starts().size() > 1; }, 300));
}

TEST_F(TailFiltersTest, AHostileLineReachesTheProgramAsOneArgumentUnchanged)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("ALERT"), QStringLiteral("--line=%% last"))});
    ASSERT_TRUE(window);
    const QString pwned = local(QStringLiteral("pwned"));
    const QStringList lines = {
        QStringLiteral("ALERT \"quoted \" \\\"escaped\\\" C:\\dir\\ \\\\\\\""),
        QStringLiteral("ALERT & touch %1 | touch %1 ; touch %1 && echo x > %1").arg(pwned),
        QStringLiteral("ALERT $(touch %1) `touch %1` ${HOME} %PATH% %% \t tab").arg(pwned),
    };
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += "  " + line.toUtf8() + " \r\n";
    grow({bytes});
    ASSERT_TRUE(recording.waitFor(lines.size()));
    QList<QStringList> expected;
    for (const QString& line : lines)
        expected << QStringList{QStringLiteral("--line=") + line, QStringLiteral("last")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recording.sortedStarts(), expected);
    EXPECT_FALSE(QFile::exists(pwned));
}

TEST_F(TailFiltersTest, ALineWithNulBytesReachesTheProgramWholeWithBlanksForThem)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("ALERT"), QStringLiteral("[%%]"))});
    ASSERT_TRUE(window);
    grow({QByteArray("10:00 ALERT pump\0stopped\0\0at 3\r\n10:01 next\r\n", 44)});
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"[10:00 ALERT pump stopped  at 3]"}}));
}

// A line longer than the view lays out in one row is still one line: the
// view holds it as the file has it, each occurrence is marked where it
// stands, and its command gets the whole line, wherever the occurrence is
// and however the line's rows fall; a line longer than an argument can be
// is cut only to the room the system gives an argument.
TEST_F(TailFiltersTest, ALongLineReachesTheCommandWholeWhereverItsOccurrenceStands)
{
    frmTarvik* window = follow("head\r\n", {row(QStringLiteral("NEEDLE"), QStringLiteral("[%%]"))});
    ASSERT_TRUE(window);
    const QList<QByteArray> lines = {
        "NEEDLE at the start" + QByteArray(2123 - 19, 's'),
        QByteArray(2123 - 17, 'e') + "at the end NEEDLE",
        QByteArray(2045, 'a') + " NEEDLE tail",
        "TICK " + QByteArray(200 * 1024, 'm') + " NEEDLE end200K",
    };
    QByteArray content;
    for (const QByteArray& line : lines)
        content += line + "\r\n";
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(content), content.size());
    }
    ASSERT_TRUE(recording.waitFor(lines.size(), 20000));

    // Whole lines, the last one cut to what one argument can hold (its
    // closing NUL included).
    const qsizetype room = platform::process::argumentRoom().perArgument;
    QList<QStringList> expectedStarts;
    for (const QByteArray& line : lines)
        expectedStarts << QStringList{QLatin1Char('[') + QString::fromLatin1(line.left(room - 2)) + QLatin1Char(']')};
    EXPECT_EQ(expectedStarts.last().front().size(), room);
    std::sort(expectedStarts.begin(), expectedStarts.end());
    const QList<QStringList> starts = recording.sortedStarts();
    ASSERT_EQ(starts.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(starts.at(i).size(), 1);
        EXPECT_EQ(starts.at(i).front().size(), expectedStarts.at(i).front().size());
        EXPECT_EQ(starts.at(i), expectedStarts.at(i));
    }

    // The view holds the file's text; the marks stand on the occurrences.
    const QString expected =
        QStringLiteral("head\n") + QString::fromLatin1(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ASSERT_TRUE(waitFor([&] { return text(window) == expected; }));
    qsizetype found = 0;
    for (qsizetype at = expected.indexOf(QStringLiteral("NEEDLE")); at >= 0;
         at = expected.indexOf(QStringLiteral("NEEDLE"), at + 1), ++found) {
        SCOPED_TRACE(at);
        EXPECT_TRUE(marked(window, at, 6));
    }
    EXPECT_EQ(found, lines.size());
    EXPECT_EQ(rowOf(window, 0).count, lines.size());
    EXPECT_EQ(window->pane()->lstLog->lines().lineCount(), lines.size() + 2);
}

// A line whose start ends one read and whose rest begins the next still
// reaches the command whole.
TEST_F(TailFiltersTest, ALineSplitBetweenTwoReadsReachesTheCommandWhole)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("NEEDLE"), QStringLiteral("[%%]"))});
    ASSERT_TRUE(window);
    QByteArray content;
    while (content.size() < TailPane::TickSlice - 200)
        content += QByteArray(98, '.') + "\r\n";
    content += QByteArray(TailPane::TickSlice - 100 - content.size(), '-') + "\r\n";
    const QByteArray line = "NEEDLE " + QByteArray(5000, 'n') + " end";
    content += line + "\r\nlast\r\n";
    // Written whole while the window waits, so that the first read ends
    // inside the line, after the occurrence.
    window->pane()->Poller->stop();
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(content), content.size());
    }
    window->pane()->restartPoller();
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{QLatin1Char('[') + QString::fromLatin1(line) + QLatin1Char(']')}}));
    ASSERT_TRUE(waitFor([&] { return text(window).endsWith(QStringLiteral("\nlast\n")); }));
    EXPECT_TRUE(marked(window, text(window).indexOf(QStringLiteral("NEEDLE")), 6));
}

// A tick that reads a line its writer has written only up to just past an
// occurrence: the command waits for the line's rest and gets it whole. A
// line that stays without its end goes as it is.
TEST_F(TailFiltersTest, ALineReadWhileItIsWrittenReachesTheCommandWhole)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("NEEDLE"), QStringLiteral("[%%]"))});
    ASSERT_TRUE(window);
    const auto append = [this](const QByteArray& bytes) {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    TailPane* pane = window->pane();
    pane->Poller->stop();
    append("10:00 start NEEDLE and ");
    pane->Poller_Timer();  // reads the line so far
    append("the rest of it\r\n");
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"[10:00 start NEEDLE and the rest of it]"}}));

    append("10:01 open NEEDLE line");
    ASSERT_TRUE(recording.waitFor(2));
    EXPECT_EQ(recording.starts().last(), QStringList{"[10:01 open NEEDLE line]"});
    EXPECT_EQ(rowOf(window, 0).count, 2);
}

// Reprocess reads a long line as the new text does: whole.
TEST_F(TailFiltersTest, ReprocessGivesTheCommandTheWholeLongLine)
{
    const QByteArray line = QByteArray(2045, 'a') + " NEEDLE tail";
    frmTarvik* window = follow({}, {});
    ASSERT_TRUE(window);
    grow({"head\r\n" + line + "\r\nlast\r\n"});
    ASSERT_TRUE(waitFor([&] { return text(window).endsWith(QStringLiteral("last\n")); }));
    window->pane()->filterRows().append(row(QStringLiteral("NEEDLE"), QStringLiteral("[%%]")));
    platform::ui::LogView* view = window->pane()->lstLog;
    const qsizetype at = text(window).indexOf(QStringLiteral("NEEDLE"));
    ASSERT_GT(at, 0);
    view->setSelStart(at - 10);
    view->setSelLength(30);
    window->pane()->mnuReprocess_Click();
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{QLatin1Char('[') + QString::fromLatin1(line) + QLatin1Char(']')}}));
}

// A busy log's lines go into the view many at a time, held in few chunks
// (what makes taking them in cheap), and stay lines to everything that reads
// the view: its text, a filter's line, the marks, line numbers and copying.
TEST_F(TailFiltersTest, ManyLinesGoInAsFewParagraphsAndStayLinesToEveryReader)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("ERR"), QStringLiteral("[%%]"))});
    ASSERT_TRUE(window);
    QByteArray content;
    for (int i = 1; i <= 5000; ++i)
        content += "line " + QByteArray::number(i) + (i == 2500 ? "  ERR x " : "") + "\r\n";
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(content), content.size());
    }
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"[line 2500  ERR x]"}}));

    platform::ui::LogView* view = window->pane()->lstLog;
    const QString expected = QString::fromLatin1(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ASSERT_TRUE(waitFor([&] { return text(window) == expected; }));
    EXPECT_LT(view->lines().chunkCount(), 5000 / 10);
    const qsizetype hit = expected.indexOf(QStringLiteral("ERR"));
    EXPECT_TRUE(marked(window, hit, 3));
    EXPECT_EQ(view->lineFromChar(int(hit)), 2499);
    EXPECT_EQ(modTarvik::GetLineText(*view, hit, view->textLength()), QStringLiteral("line 2500  ERR x "));
    const qsizetype from = expected.indexOf(QStringLiteral("line 2499\n"));
    view->setSelStart(int(from));
    view->setSelLength(int(QStringLiteral("line 2499\nline 2500").size()));
    EXPECT_EQ(view->selText(), QStringLiteral("line 2499\nline 2500"));
}

TEST_F(TailFiltersTest, ARowActsOnlyWithinItsSchedule)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const struct {
        const char* name;
        QDateTime start, end;
        bool searched;
        QString status;  // while nothing was found
    } cases[] = {
        {"before it begins", now.addSecs(3600), now.addSecs(7200), false, FutureText},
        {"after it ends", now.addSecs(-7200), now.addSecs(-3600), false, PastText},
        {"inside", now.addSecs(-3600), now.addSecs(3600), true, WaitingText},
        {"across midnight", QDateTime(today.addDays(-1), QTime(22, 0)), QDateTime(today.addDays(1), QTime(2, 0)), true,
         WaitingText},
        {"the end before the start, now between", now.addSecs(3600), now.addSecs(-3600), true, WaitingText},
        {"the end before the start, now outside", now.addSecs(-3600), now.addSecs(-7200), false, PastText},
        {"equal bounds", now.addDays(-30), now.addDays(-30), true, WaitingText},
    };
    QList<FilterRow> rows;
    for (const auto& c : cases)
        rows << row(QString::fromLatin1(c.name), QString::fromLatin1(c.name), QString(), c.start, c.end);
    frmTarvik* window = follow({}, rows);
    ASSERT_TRUE(window);
    grow({"nothing yet\r\n"});
    ASSERT_TRUE(waitFor([&] { return !rowOf(window, 0).text(CommandStatusColumn).isEmpty(); }));
    QByteArray all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowOf(window, &c - cases).text(CommandStatusColumn), c.status);
        all += QByteArray("line with ") + c.name + "\r\n";
    }
    grow({all});
    const qsizetype expected = std::count_if(std::begin(cases), std::end(cases), [](const auto& c) { return c.searched; });
    ASSERT_TRUE(recording.waitFor(expected));
    QStringList started;
    for (const QStringList& arguments : recording.starts())
        started << arguments.join(QLatin1Char(' '));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(started.contains(QString::fromLatin1(c.name)), c.searched);
        EXPECT_EQ(rowOf(window, &c - cases).count, c.searched ? 1 : 0);
    }
}

TEST_F(TailFiltersTest, ARowWhoseScheduleCannotBeReadIsReportedOnceAndSkipped)
{
    // As a configuration file without its End= line leaves a row.
    FilterRow broken = FilterRow::fromSavedColumns(QStringLiteral("boom"), recording.command() + QStringLiteral(" b"),
                                                   QStringLiteral("12/14/2026"), QString(), QString());
    frmTarvik* window = follow({}, {broken, row(QStringLiteral("boom"), QStringLiteral("good"), QString())});
    ASSERT_TRUE(window);
    dialogs.message(QStringLiteral("ProcessFilters: The schedule of the filter \"boom\" cannot be read"), msg::OK,
                    window->windowTitle(), msg::Critical);
    grow({"boom 1\r\n", "boom 2\r\n"});
    ASSERT_TRUE(recording.waitFor(2));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"good"}, {"good"}}));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(rowOf(window, 0).count, 0);
    EXPECT_EQ(rowOf(window, 0).text(CommandStatusColumn), UnreadableText);
    // The window goes on following.
    EXPECT_FALSE(window->pane()->isDisabled());
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" (DISABLED)")));
    EXPECT_TRUE(window->pane()->Poller->isActive() || waitFor([&] { return window->pane()->Poller->isActive(); }));
}

TEST_F(TailFiltersTest, AStartThatFailsIsTheRowsStatusAndCountingGoesOn)
{
    FilterRow missing = row(QStringLiteral("fail"));
    missing.commandString = local(QStringLiteral("no-such-program")) + QStringLiteral(" %%");
    frmTarvik* window = follow({}, {missing, row(QStringLiteral("fail"), QStringLiteral("after"), QString())});
    ASSERT_TRUE(window);
    grow({"fail once\r\nfail twice\r\n"});
    ASSERT_TRUE(recording.waitFor(2));
    ASSERT_TRUE(waitFor([&] { return rowOf(window, 0).status == RowStatus::Failed; }));
    EXPECT_EQ(rowOf(window, 0).count, 2);
    EXPECT_FALSE(rowOf(window, 0).text(CommandStatusColumn).isEmpty());
    EXPECT_NE(rowOf(window, 0).text(CommandStatusColumn), StartedText);
    EXPECT_EQ(window->pane()->filtersVectored(), 4);
}

TEST_F(TailFiltersTest, CountsGoPastSixteenBits)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("tick"), QStringLiteral("x"), QString())});
    ASSERT_TRUE(window);
    window->pane()->filterRows().setActivity(0, 32767, QDateTime::currentDateTime(), RowStatus::Started);
    grow({"tick\r\n"});
    ASSERT_TRUE(recording.waitFor(1));
    EXPECT_EQ(rowOf(window, 0).text(CountColumn), QStringLiteral("32768"));
}

TEST_F(TailFiltersTest, ReprocessRunsTheFiltersAgainOverTheSelection)
{
    frmTarvik* window = follow({}, {row(QStringLiteral("again"), QStringLiteral("%%"))});
    ASSERT_TRUE(window);
    grow({"first again\r\nsecond\r\n"});
    ASSERT_TRUE(recording.waitFor(1));
    // Select the first line and reprocess: it starts again; the second line has nothing.
    const QString shown = text(window);
    platform::ui::LogView* view = window->pane()->lstLog;
    view->setSelStart(int(shown.indexOf(QStringLiteral("first"))));
    view->setSelLength(int(shown.size() - shown.indexOf(QStringLiteral("first"))));
    window->pane()->mnuReprocess_Click();
    ASSERT_TRUE(recording.waitFor(2));
    EXPECT_EQ(recording.starts(), (QList<QStringList>{{"first again"}, {"first again"}}));
    EXPECT_EQ(rowOf(window, 0).count, 2);
    EXPECT_TRUE(panel(window, 1).contains(QStringLiteral("Filters Vectored: 2")));
}
