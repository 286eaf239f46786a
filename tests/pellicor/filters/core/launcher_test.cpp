// The launcher starts in the order asked, off the window's thread, and hands
// each outcome back in that order on its own thread.
#include "pellicor/filters/core/launcher.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>

using pellicor::filters::CommandLauncher;
using platform::process::Request;
using platform::process::Started;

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

TEST(LauncherTest, WhatWasAskedForStillStartsWhenTheLauncherGoes)
{
    std::mutex mutex;
    int starts = 0;
    platform::process::setInterceptor([&](const Request&) -> std::optional<Started> {
        const std::lock_guard lock(mutex);
        ++starts;
        return Started{true, 1, {}};
    });
    int outcomes = 0;
    {
        CommandLauncher launcher;
        for (int i = 0; i < 20; ++i)
            launcher.launch({QStringLiteral("prog")}, [&](const Started&) { ++outcomes; });
    }
    platform::process::setInterceptor(nullptr);
    EXPECT_EQ(starts, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, 0);  // nothing is handed back to a launcher that is gone
}

TEST(LauncherTest, OnceTheProgramEndsNothingQueuedStarts)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    bool firstUnderWay = false;
    int starts = 0;
    platform::process::setInterceptor([&](const Request&) -> std::optional<Started> {
        std::unique_lock lock(mutex);
        ++starts;
        firstUnderWay = true;
        released.notify_all();
        // The first start takes until the program has been told to end.
        released.wait(lock, [&] { return release; });
        return Started{true, 1, {}};
    });
    int outcomes = 0;
    {
        CommandLauncher launcher;
        for (int i = 0; i < 50; ++i)
            launcher.launch({QStringLiteral("prog")}, [&](const Started&) { ++outcomes; });
        {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return firstUnderWay; });
        }
        CommandLauncher::endAll();
        EXPECT_TRUE(CommandLauncher::ending());
        {
            const std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        // Asked for after the end: not even queued.
        launcher.launch({QStringLiteral("late")}, [&](const Started&) { ++outcomes; });
    }
    platform::process::setInterceptor(nullptr);
    CommandLauncher::resumeAll();
    EXPECT_EQ(starts, 1);  // the start under way, and no other
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, 0);
}
