// Starting Windows command lines: the command interpreter's console opens a
// terminal running wincmd; other programs start with their arguments.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "envguard.h"
#include "platform/core/capabilities.h"
#include "platform/core/commandline.h"
#include "platform/core/settings.h"

namespace process = platform::process;

namespace {

class CommandLine : public testing::Test {
protected:
    // The interceptor from record() captures this fixture, so it is removed in the destructor
    // body, while seen still exists.
    ~CommandLine() override { process::setInterceptor(nullptr); }

    // Once this is called, a start is logged in seen and answered with a ready success, so the
    // programs named in the cases need not exist. Tests that leave it out go through the real
    // start.
    void record()
    {
        process::setInterceptor([this](const process::Request& request) -> std::optional<process::Started> {
            seen.append(request);
            return process::Started{true, 77, {}};
        });
    }

    QList<process::Request> seen;
    EnvGuard env;
    QTemporaryDir dir;
};

TEST_F(CommandLine, ConsolesOpenATerminalRunningWincmd)
{
    env.set("QUORVANE_TERMINAL", "my-terminal");
    record();
    // In the console cases the leading cmd is dropped whatever its letter case, and the rest,
    // split at spaces, follows -e and the wincmd path. In the last case the quoted path stays one
    // argument and loses its quotes.
    const struct {
        const char* line;
        process::Kind kind;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"cmd /T:71 /K tracert 10.0.0.5", process::Kind::Console, "my-terminal",
         {"-e", platform::settings::wincmdPath(), "/T:71", "/K", "tracert", "10.0.0.5"}},
        {"CMD.EXE /K nslookup -debug [::1]", process::Kind::Console, "my-terminal",
         {"-e", platform::settings::wincmdPath(), "/K", "nslookup", "-debug", "[::1]"}},
        {R"(notepad.exe "Z:\tmp\a b.hosts")", process::Kind::Program, "notepad.exe", {R"(Z:\tmp\a b.hosts)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        seen.clear();
        EXPECT_TRUE(process::startCommandLine(QString::fromLatin1(c.line)).ok);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].kind, c.kind);
        EXPECT_EQ(seen[0].program, c.program);
        EXPECT_EQ(seen[0].arguments, c.arguments);
    }
}

TEST_F(CommandLine, AMissingTerminalIsReportedByItsSetting)
{
    // Nothing is created at this path and record() is not called, so the start itself has to fail.
    // The error must name both the variable and the path.
    env.set("QUORVANE_TERMINAL", QFile::encodeName(dir.path() + "/no-terminal"));
    const process::Started started = process::startCommandLine("cmd /K tracert 127.0.0.1");
    EXPECT_FALSE(started.ok);
    EXPECT_TRUE(started.error.contains("QUORVANE_TERMINAL")) << started.error.toStdString();
    EXPECT_TRUE(started.error.contains("no-terminal")) << started.error.toStdString();
}

TEST_F(CommandLine, TheTerminalRunsTheConsoleCommand)
{
    // A terminal that runs what follows -e, with nothing typed, into a file.
    const QString terminal = dir.path() + "/terminal";
    const QString output = dir.path() + "/screen.txt";
    QFile script(terminal);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The shift drops -e, and "$@" runs the remaining words unchanged. Output goes to a .part file
    // that is renamed once the command has ended, so the loop below sees screen.txt only when it
    // is complete.
    script.write("#!/bin/sh\nshift\n\"$@\" </dev/null >\"" + QFile::encodeName(output) + ".part\" 2>&1\nmv \"" +
                 QFile::encodeName(output) + ".part\" \"" + QFile::encodeName(output) + "\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.set("QUORVANE_TERMINAL", QFile::encodeName(terminal));

    ASSERT_TRUE(process::startCommandLine("cmd /T:71 /K echo opened").ok);
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms for up to 30 s; after a timeout the open below fails the test.
    while (!QFile::exists(output) && timer.elapsed() < 30000)
        QThread::msleep(20);
    QFile screen(output);
    ASSERT_TRUE(screen.open(QIODevice::ReadOnly));
    EXPECT_TRUE(screen.readAll().startsWith("opened\r\n"));
}

TEST(Capabilities, NetstatNamesExecutablesWhenOwnersCanBeFound)
{
    EXPECT_TRUE(platform::capabilities::netstatNamesExecutables());
}

}  // namespace
