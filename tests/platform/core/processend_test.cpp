// Waiting for the end of a process that this program started detached (it
// is no child of the program), as the shell pipe waits for its batch.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "platform/core/process.h"
#include "platform/core/processend.h"
#include "platform/core/settings.h"

namespace {

using platform::process::EndWaiter;

// wincmd started hidden on a command line, as the shell pipe starts it.
platform::process::Started startWincmd(const QStringList& arguments)
{
    platform::process::Request request;
    request.kind = platform::process::Kind::Batch;
    request.program = platform::settings::wincmdPath();
    request.arguments = arguments;
    request.hidden = true;
    return platform::process::start(request);
}

TEST(ProcessEndTest, TheWaitEndsWhenTheProcessEnds)
{
    TempWorld world;
    world.addDomain(QStringLiteral("CORP"));
    const platform::process::Started quick = startWincmd({QStringLiteral("ver")});
    ASSERT_TRUE(quick.ok) << quick.error.toStdString();
    EndWaiter waiter(quick.pid);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waiter.wait(60000));
    EXPECT_LT(clock.elapsed(), 60000) << "woken by the end, not by the time";
    EXPECT_FALSE(platform::process::isRunning(quick.pid));
    EXPECT_TRUE(waiter.wait(0)) << "and it stays ended";
}

TEST(ProcessEndTest, WhileTheProcessRunsTheWaitRunsOut)
{
    // A listing that answers only after a minute.
    TempWorld world;
    world.addDomain(QStringLiteral("SLOW"), 0, 60000);
    const platform::process::Started slow =
        startWincmd({QStringLiteral("net"), QStringLiteral("view"), QStringLiteral("/domain:SLOW")});
    ASSERT_TRUE(slow.ok) << slow.error.toStdString();
    EndWaiter waiter(slow.pid);
    EXPECT_FALSE(waiter.wait(200));
    EXPECT_TRUE(platform::process::isRunning(slow.pid));
    ASSERT_TRUE(platform::process::endTree(slow.pid, nullptr));
    EXPECT_TRUE(waiter.wait(60000));
}

TEST(ProcessEndTest, AProcessThatIsGoneOrNeverRanHasEnded)
{
    for (const qint64 pid : {qint64(-1), qint64(0), qint64(999999999)}) {
        EndWaiter waiter(pid);
        EXPECT_TRUE(waiter.wait(0)) << pid;
    }
}

}  // namespace
