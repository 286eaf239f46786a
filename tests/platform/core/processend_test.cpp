// A process that this program started detached (it is no child of the
// program) known by its handle: its end as the shell pipe waits for it, and
// its standard error kept in memory.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "platform/core/process.h"
#include "platform/core/processend.h"
#include "platform/core/settings.h"

namespace {

using platform::process::ErrorOutput;
using platform::process::Started;

// wincmd started hidden on a command line, as the shell pipe starts it.
Started startWincmd(const QStringList& arguments)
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
    const Started quick = startWincmd({QStringLiteral("ver")});
    ASSERT_TRUE(quick.ok) << quick.error.toStdString();
    ASSERT_TRUE(quick.handle);
    EXPECT_EQ(quick.handle->pid(), quick.pid);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(quick.handle->waitForEnd(60000));
    EXPECT_LT(clock.elapsed(), 60000) << "woken by the end, not by the time";
    EXPECT_TRUE(quick.handle->ended()) << "and it stays ended";
    // Nothing is sent to a process that has ended, whatever has its number now.
    errno = 0;
    EXPECT_FALSE(quick.handle->signal(SIGKILL));
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(platform::process::startedIds().contains(quick.pid));
}

TEST(ProcessEndTest, WhileTheProcessRunsTheWaitRunsOut)
{
    // A listing that answers only after a minute.
    TempWorld world;
    world.addDomain(QStringLiteral("SLOW"), 0, 60000);
    const Started slow = startWincmd({QStringLiteral("net"), QStringLiteral("view"), QStringLiteral("/domain:SLOW")});
    ASSERT_TRUE(slow.ok) << slow.error.toStdString();
    EXPECT_FALSE(slow.handle->waitForEnd(200));
    EXPECT_FALSE(slow.handle->ended());
    EXPECT_TRUE(platform::process::startedIds().contains(slow.pid));
    QString error;
    ASSERT_TRUE(platform::process::endTree(*slow.handle, &error)) << error.toStdString();
    EXPECT_TRUE(slow.handle->waitForEnd(60000));
    EXPECT_FALSE(platform::process::startedIds().contains(slow.pid));
}

// What a hidden process writes to its standard error is kept, up to the
// bound, and the process is never held up by it.
TEST(ProcessEndTest, TheErrorOutputKeepsWhatTheProcessSaysUpToItsBound)
{
    QTemporaryDir dir;
    const struct {
        const char* why;
        const char* script;
        QString starts;  // what the kept text starts with
        qint64 size;     // its size
    } cases[] = {
        {"a message", "echo 'There is not enough space on the disk.' >&2; echo tail >&2", 
         QStringLiteral("There is not enough space on the disk.\ntail\n"), 44},
        {"nothing", "true", QString(), 0},
        {"a megabyte: the bound holds, the writer goes on",
         "echo first >&2; head -c 1000000 /dev/zero | tr '\\0' x >&2; echo last >&2", QStringLiteral("first\nxxx"),
         ErrorOutput::Bound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorOutput errors;
        ASSERT_GE(errors.descriptor(), 0);
        platform::process::Request request;
        request.kind = platform::process::Kind::Batch;
        request.program = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QString::fromLatin1(c.script)};
        request.workingFolder = dir.path();
        request.hidden = true;
        request.standardError = errors.descriptor();
        const Started started = platform::process::start(request);
        ASSERT_TRUE(started.ok) << started.error.toStdString();
        ASSERT_TRUE(started.handle->waitForEnd(60000));
        const QString text = errors.text();
        EXPECT_TRUE(text.startsWith(c.starts)) << text.left(100).toStdString();
        EXPECT_EQ(text.size(), c.size);
    }
}

}  // namespace
