// What the filters' queued commands cost a tail window: many hits in one long
// line hold the line once, not once a hit, and each command still gets the
// line; what waits in the queues is bounded, and at the bound the window
// waits with reading and loses nothing.
#include <QFile>
#include <QTimer>
#include <limits>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/core/launcher.h"
#include "pellicor/filters/recorder/recording.h"
#include "pellicor/filters/recorder/startgate.h"
#include "pellicor/viewer/pellicorfixture.h"
#include "platform/core/linestore.h"
#include "platform/core/process.h"
#include "platform/ui/logview.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count (its header is not shipped with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace pellicor::filters;

namespace {

// The bytes the process has allocated and not freed.
qint64 liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

class QueueMemoryTest : public PellicorTest {
protected:
    QueueMemoryTest() : recording(local(QStringLiteral("record.jsonl")))
    {
        TempWorld::writeFile(log, "start\r\n");
        window = open(log);
    }
    ~QueueMemoryTest() override { CommandLauncher::setQueueBound(CommandLauncher::QueueBound); }

    // A row whose command is the recorder given the line.
    FilterRow recorder(const QString& filter) const
    {
        return recorderRow(recording, filter, QStringLiteral("%%"), QStringLiteral("%%"),
                           QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime().addDays(1));
    }

    // Appends bytes to the log in one write, as a logger does.
    void append(const QByteArray& bytes) const
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Short lines, each with one hit of HIT, numbered from 0.
    static QByteArray numberedHits(int lines)
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += "HIT " + QByteArray::number(i).rightJustified(5, '0') + "\r\n";
        return text;
    }

    // With the starts held, the queues reach their bound and go beyond it by
    // no more than one piece of the filters' while the window ticks on; once
    // the starts go, every hit starts once, in the order of the lines.
    void expectBoundHeldThenEveryHitStartsInOrder(StartGate& gate, qint64 bound, int lines)
    {
        ASSERT_TRUE(waitFor([&] { return CommandLauncher::queuedBytes() >= bound; }, 60000));
        int ticks = 0;
        QObject::connect(window->pane()->Poller, &QTimer::timeout, window->pane(), [&] { ++ticks; });
        ASSERT_TRUE(waitFor([&] { return ticks >= 5; }, 60000));
        // A start of a short line waiting costs well under 512 bytes.
        constexpr qint64 Piece = pellicor::viewer::TailPane::FilterPieceLines * 512;
        EXPECT_LE(CommandLauncher::queuedBytes(), bound + Piece);

        gate.open();
        ASSERT_TRUE(waitFor([&] { return window->pane()->filterRows().at(0).count == lines; }, 120000));
        ASSERT_TRUE(StartGate::waitUntilAllStarted(120000));
        EXPECT_EQ(CommandLauncher::queuedBytes(), 0);
        ASSERT_EQ(gate.entered(), lines);
        const QList<platform::process::Request> requests = gate.requests();
        ASSERT_EQ(requests.size(), lines);
        for (int i = 0; i < lines; ++i)
            ASSERT_EQ(requests[i].arguments,
                      (QStringList{recording.file(), "HIT " + QString::number(i).rightJustified(5, QLatin1Char('0'))}))
                << i;
    }

    const QString log = local(QStringLiteral("app.log"));
    Recording recording;
    frmTarvik* window = nullptr;
};

}  // namespace

// A JSON line of 140 KB holding ERR 40 times: the window reads the line once
// and the 40 starts hold it once while they wait, so the memory grows by a
// few copies of the line (in the view, as read, as it waits, as its command),
// not by a copy for each hit. Every command gets the line, cut to the room of
// one argument: the first one really (the recorder program), the others as
// the process seam sees them.
TEST_F(QueueMemoryTest, ManyHitsInALongLineHoldTheLineOnceWhileTheirStartsWait)
{
    ASSERT_TRUE(window);
    window->pane()->filterRows().append(recorder(QStringLiteral("ERR")));
    constexpr int Hits = 40;
    QByteArray line = "{\"events\":[";
    for (int i = 0; i < Hits; ++i)
        line += "{\"level\":\"ERR\",\"n\":" + QByteArray::number(i) + ",\"text\":\"" + QByteArray(3500, '.') + "\"},";
    line += "{}]}";
    const qsizetype room = platform::process::argumentRoom().perArgument;
    ASSERT_GT(line.size(), room);

    StartGate gate(StartGate::Then::Start, 1);
    const qint64 before = liveHeapBytes();
    append(line + "\r\n");
    ASSERT_TRUE(waitFor([&] { return window->pane()->filterRows().at(0).count == Hits; }, 60000));
    // All queued, the first start under way.
    ASSERT_TRUE(gate.waitHeld(1));
    const qint64 grown = liveHeapBytes() - before;
    // A copy for each hit would be 40 copies (80 with the built commands).
    EXPECT_LT(grown, 16 * line.size()) << grown << " bytes for a line of " << line.size();

    gate.open();
    ASSERT_TRUE(StartGate::waitUntilAllStarted());
    ASSERT_EQ(gate.entered(), Hits);
    const QString expected = QString::fromLatin1(line.left(room));
    for (const platform::process::Request& request : gate.requests())
        ASSERT_EQ(request.arguments, (QStringList{recording.file(), expected}));
    ASSERT_TRUE(recording.waitFor(1, 60000));
    EXPECT_EQ(recording.starts().front(), QStringList{expected});
}

// The queues at their bound: the window reads no more of its file while its
// starts wait, however often it ticks, and once they have room it reads on;
// every hit's command starts.
TEST_F(QueueMemoryTest, AtTheQueuesBoundTheWindowWaitsWithReadingAndLosesNothing)
{
    ASSERT_TRUE(window);
    constexpr qint64 Bound = 1 << 20;
    CommandLauncher::setQueueBound(Bound);
    window->pane()->filterRows().append(recorder(QStringLiteral("HIT")));
    // Lines of 20,000 characters of their own (40 KB as they wait): the bound
    // holds about 26 of them, a read about 52.
    constexpr int Lines = 100;
    QByteArray lines;
    for (int i = 0; i < Lines; ++i)
        lines += "HIT " + QByteArray::number(i).rightJustified(3, '0') + " " + QByteArray(20000, 'x') + "\r\n";
    lines += "THE END\r\n";

    StartGate gate(StartGate::Then::Answer);
    append(lines);
    ASSERT_TRUE(waitFor([] { return CommandLauncher::queuedBytes() >= Bound; }, 60000));
    const qint64 shown = window->pane()->lstLog->textLength();
    const qint64 found = window->pane()->filterRows().at(0).count;
    ASSERT_LT(found, Lines);
    // Five ticks of the window at the bound.
    int ticks = 0;
    QObject::connect(window->pane()->Poller, &QTimer::timeout, window->pane(), [&] { ++ticks; });
    ASSERT_TRUE(waitFor([&] { return ticks >= 5; }, 60000));
    EXPECT_EQ(window->pane()->lstLog->textLength(), shown);
    EXPECT_EQ(window->pane()->filterRows().at(0).count, found);
    // At most one read beyond the bound.
    EXPECT_LT(CommandLauncher::queuedBytes(), Bound + 4 * pellicor::viewer::TailPane::TickSlice);

    gate.open();
    const platform::LineStore& shownLines = window->pane()->lstLog->lines();
    ASSERT_TRUE(waitFor([&] { return shownLines.lineText(shownLines.lineCount() - 2) == QStringLiteral("THE END"); },
                        60000));
    // The filters may still be behind with what the view shows.
    ASSERT_TRUE(waitFor([&] { return window->pane()->filterRows().at(0).count == Lines; }, 60000));
    ASSERT_TRUE(StartGate::waitUntilAllStarted());
    EXPECT_EQ(window->pane()->filterRows().at(0).count, Lines);
    EXPECT_EQ(gate.entered(), Lines);
    EXPECT_EQ(CommandLauncher::queuedBytes(), 0);
}

// One read of many short lines, each with a hit: each line is a start of its
// own, some hundred bytes as it waits, so that the read is worth many times
// the queues' bound. The filters take the read piece by piece and stop at the
// bound; the rest waits and goes once the starts have room.
TEST_F(QueueMemoryTest, ManyShortLinesWithHitsInOneReadStopAtTheBound)
{
    ASSERT_TRUE(window);
    constexpr qint64 Bound = 1 << 20;
    CommandLauncher::setQueueBound(Bound);
    window->pane()->filterRows().append(recorder(QStringLiteral("HIT")));
    constexpr int Lines = 20000;  // 220 KB: one read, 6 MB of waiting starts
    StartGate gate(StartGate::Then::Answer, std::numeric_limits<int>::max(), Lines);
    append(numberedHits(Lines) + "THE END\r\n");
    expectBoundHeldThenEveryHitStartsInOrder(gate, Bound, Lines);
}

// Reprocess over a selection of the same lines takes the same road.
TEST_F(QueueMemoryTest, ReprocessOfManyShortLinesWithHitsStopsAtTheBound)
{
    ASSERT_TRUE(window);
    constexpr qint64 Bound = 1 << 20;
    CommandLauncher::setQueueBound(Bound);
    constexpr int Lines = 20000;
    append(numberedHits(Lines) + "THE END\r\n");
    const platform::LineStore& shownLines = window->pane()->lstLog->lines();
    ASSERT_TRUE(waitFor([&] { return shownLines.lineText(shownLines.lineCount() - 2) == QStringLiteral("THE END"); },
                        60000));
    // What is shown may still wait for the filters (a row added now would
    // take it as new text): the selection is the only road of the hits.
    ASSERT_TRUE(waitFor([&] { return !window->pane()->filtersBehind(); }, 60000));

    window->pane()->filterRows().append(recorder(QStringLiteral("HIT")));
    StartGate gate(StartGate::Then::Answer, std::numeric_limits<int>::max(), Lines);
    platform::ui::LogView* view = window->pane()->lstLog;
    view->setSelStart(0);
    view->setSelLength(int(view->textLength()));
    window->pane()->mnuReprocess_Click();
    expectBoundHeldThenEveryHitStartsInOrder(gate, Bound, Lines);
}
