// The launcher starts in the order asked, off the window's thread, and hands
// each outcome back in that order on its own thread; its queue holds what a
// start needs, in bounded memory; it never waits for its queue when it goes.
#include "pellicor/filters/core/launcher.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

#include "pellicor/filters/recorder/startgate.h"

using pellicor::filters::CommandLauncher;
using pellicor::filters::FilterCommand;
using platform::process::Request;
using platform::process::Started;

namespace {

std::shared_ptr<const FilterCommand> command(const QStringList& words, const QString& subCharacters = {})
{
    return std::make_shared<const FilterCommand>(FilterCommand{words, subCharacters});
}

}  // namespace

TEST(LauncherTest, StartsInOrderAwayFromTheCallerAndHandsBackInOrder)
{
    std::mutex mutex;
    QStringList startedPrograms;
    QList<Qt::HANDLE> startThreads;
    platform::process::setInterceptor([&](const Request& request) -> std::optional<Started> {
        const std::lock_guard lock(mutex);
        startedPrograms << request.program + QLatin1Char(' ') + request.arguments.join(QLatin1Char('|'));
        startThreads << QThread::currentThreadId();
        const bool fails = request.program == QStringLiteral("missing");
        return Started{!fails, fails ? -1 : 100 + startedPrograms.size(), fails ? QStringLiteral("not found") : QString()};
    });

    QStringList outcomes;
    {
        CommandLauncher launcher;
        for (int i = 0; i < 50; ++i) {
            const QString program = i == 7 ? QStringLiteral("missing") : QStringLiteral("prog");
            launcher.launch({program, QString::number(i), QStringLiteral("a b")}, [&, i](const Started& started) {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                outcomes << QStringLiteral("%1:%2").arg(i).arg(started.ok ? started.pid : -1);
            });
        }
        EXPECT_EQ(launcher.pending(), 50);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.pending() == 0; }, 10000));
    }
    platform::process::setInterceptor(nullptr);

    ASSERT_EQ(startedPrograms.size(), 50);
    ASSERT_EQ(outcomes.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(startedPrograms.at(i), QStringLiteral("%1 %2|a b").arg(i == 7 ? "missing" : "prog").arg(i));
        EXPECT_EQ(outcomes.at(i), QStringLiteral("%1:%2").arg(i).arg(i == 7 ? -1 : 101 + i));
        EXPECT_NE(startThreads.at(i), QThread::currentThreadId());
    }
}

// The hits of one line make one run: its command is built when its turn
// comes, with the line in place of the substitution text, and starts once a hit.
TEST(LauncherTest, ARunStartsOnceForEachHitWithItsLine)
{
    StartGate gate(StartGate::Then::Answer);
    gate.open();
    QStringList outcomes;
    CommandLauncher launcher;
    const auto notify = command({QStringLiteral("notify"), QStringLiteral("--line=%%"), QStringLiteral("%%x")},
                                QStringLiteral("%%"));
    launcher.launch(notify, QStringLiteral("disk full"), 3, [&](const Started& started) {
        outcomes << QStringLiteral("a%1").arg(started.pid);
    });
    launcher.launch(notify, QStringLiteral("net down"), 1, [&](const Started&) { outcomes << QStringLiteral("b"); });
    launcher.launch(command({QStringLiteral("plain"), QStringLiteral("%%")}), QStringLiteral("ignored"), 2,
                    [&](const Started&) { outcomes << QStringLiteral("c"); });
    EXPECT_EQ(launcher.pending(), 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.pending() == 0; }, 10000));
    EXPECT_EQ(outcomes, (QStringList{"a1001", "a1002", "a1003", "b", "c", "c"}));
    QStringList made;
    for (const Request& request : gate.requests())
        made << request.program + QLatin1Char(' ') + request.arguments.join(QLatin1Char('|'));
    EXPECT_EQ(made, (QStringList{"notify --line=disk full|disk fullx", "notify --line=disk full|disk fullx",
                                 "notify --line=disk full|disk fullx", "notify --line=net down|net downx",
                                 "plain %%", "plain %%"}));
}

// A launcher that goes (its window closes) does not wait for its queue: what
// it was asked for goes on starting in the background, and hands nothing back.
TEST(LauncherTest, ALauncherThatGoesDoesNotWaitAndWhatItWasAskedForStillStarts)
{
    int outcomes = 0;
    {
        StartGate gate(StartGate::Then::Answer);
        {
            CommandLauncher launcher;
            for (int i = 0; i < 20; ++i)
                launcher.launch({QStringLiteral("prog")}, [&](const Started&) { ++outcomes; });
            launcher.launch(command({QStringLiteral("prog")}), {}, 30, [&](const Started&) { ++outcomes; });
            ASSERT_TRUE(gate.waitHeld(1));
        }
        // Gone while its first start is still held.
        EXPECT_EQ(gate.entered(), 1);
        EXPECT_EQ(CommandLauncher::unstarted(), 50);
        gate.open();
        ASSERT_TRUE(StartGate::waitUntilAllStarted());
        EXPECT_EQ(gate.entered(), 50);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, 0);  // nothing is handed back to a launcher that is gone
}

// Once the program ends, nothing queued starts anywhere: not in a launcher
// that lives, nor in one that is gone; the start under way is the last.
TEST(LauncherTest, OnceTheProgramEndsNothingQueuedStarts)
{
    int outcomes = 0;
    {
        StartGate gate(StartGate::Then::Answer);
        CommandLauncher living;
        {
            CommandLauncher gone;
            for (int i = 0; i < 50; ++i) {
                living.launch({QStringLiteral("prog")}, [&](const Started&) { ++outcomes; });
                gone.launch({QStringLiteral("prog")}, [&](const Started&) { ++outcomes; });
            }
            living.launch(command({QStringLiteral("prog")}), {}, 100, [&](const Started&) { ++outcomes; });
            ASSERT_TRUE(gate.waitHeld(2));
        }
        CommandLauncher::endAll();
        EXPECT_TRUE(CommandLauncher::ending());
        EXPECT_EQ(CommandLauncher::queuedBytes(), 0);
        gate.open();
        // Asked for after the end: not even queued.
        living.launch({QStringLiteral("late")}, [&](const Started&) { ++outcomes; });
        ASSERT_TRUE(StartGate::waitUntilAllStarted());
        EXPECT_EQ(gate.entered(), 2);  // the start under way in each, and no other
        CommandLauncher::resumeAll();
        // What was dropped stays dropped; what is asked for now starts.
        living.launch({QStringLiteral("again")}, [&](const Started&) { ++outcomes; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes == 2; }, 10000));
        EXPECT_EQ(living.pending(), 0);
        EXPECT_EQ(gate.entered(), 3);
    }
}

// What waits holds a line once for all the hits on it, and the program's
// queues are bounded in bytes: at the bound a launcher that holds starts is
// full (its window waits with reading), one that holds none is not.
TEST(LauncherTest, TheQueuesHoldALineOnceAndAreBoundedInBytes)
{
    constexpr qint64 Bound = 4 << 20;
    CommandLauncher::setQueueBound(Bound);
    StartGate gate(StartGate::Then::Answer);
    CommandLauncher busy;
    CommandLauncher idle;
    const auto notify = command({QStringLiteral("notify"), QStringLiteral("%%")}, QStringLiteral("%%"));
    const QString line(100 * 1024, QLatin1Char('x'));
    const qint64 lineBytes = line.size() * qint64(sizeof(QChar));
    // The first run is taken at once and held; its line is no longer queued.
    busy.launch(notify, QStringLiteral("first"), 1, CommandLauncher::Outcome());
    ASSERT_TRUE(gate.waitHeld(1));
    EXPECT_LT(CommandLauncher::queuedBytes(), 1024);

    // 200 starts of one line, in runs of one: the line is held once.
    for (int i = 0; i < 200; ++i)
        busy.launch(notify, line, 1, CommandLauncher::Outcome());
    EXPECT_GE(CommandLauncher::queuedBytes(), lineBytes);
    EXPECT_LT(CommandLauncher::queuedBytes(), lineBytes + 200 * 512);
    EXPECT_FALSE(busy.full());

    // Lines of their own fill the queues to their bound.
    const qint64 lines = Bound / lineBytes + 1;
    for (qint64 i = 0; i < lines; ++i) {
        const QString own = QString(line).replace(0, 12, QString::number(i).rightJustified(12));
        busy.launch(notify, own, 1, CommandLauncher::Outcome());
    }
    EXPECT_GE(CommandLauncher::queuedBytes(), Bound);
    EXPECT_TRUE(busy.full());
    EXPECT_FALSE(idle.full());

    gate.open();
    ASSERT_TRUE(StartGate::waitUntilAllStarted());
    EXPECT_EQ(gate.entered(), 1 + 200 + lines);
    EXPECT_EQ(CommandLauncher::queuedBytes(), 0);
    EXPECT_FALSE(busy.full());
    CommandLauncher::setQueueBound(CommandLauncher::QueueBound);
}
