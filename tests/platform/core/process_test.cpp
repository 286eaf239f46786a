#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/process.h"

namespace process = platform::process;
using process::Kind;
using process::Request;
using process::Started;

namespace {

// The contents of a file once it holds a whole line, or what it holds when the
// deadline has passed.
QByteArray waitForLine(const QString& path, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QByteArray contents = TempWorld::readFile(path);
        if (contents.endsWith('\n') || deadline.hasExpired())
            return contents;
        QThread::msleep(10);
    }
}

Request shell(const QString& script, const QString& folder, const QStringList& more = {})
{
    Request request;
    request.kind = Kind::Batch;
    request.program = "/bin/sh";
    request.arguments = QStringList{"-c", script, "sh"} + more;
    request.workingFolder = folder;
    request.hidden = true;
    return request;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { process::setInterceptor(nullptr); }
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ProcessTest, StartsAHiddenProcessInItsWorkingFolder)
{
    const Started started = process::start(shell("echo x > out.txt", dir_.path()));
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    EXPECT_GT(started.pid, 0);
    EXPECT_EQ(waitForLine(path("out.txt")), "x\n");
}

TEST_F(ProcessTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    const QString tricky = "a  b; touch pwned $(touch pwned2) 'q' \"d\" *";
    const Started started = process::start(shell("printf '%s|%s\\n' \"$1\" \"$2\" > out.txt", dir_.path(),
                                                 {tricky, ""}));
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    EXPECT_EQ(waitForLine(path("out.txt")), (tricky + "|\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(path("pwned")));
    EXPECT_FALSE(QFileInfo::exists(path("pwned2")));
}

TEST_F(ProcessTest, AHiddenProcessReadsAndWritesTheNullDevice)
{
    const Started started = process::start(
        shell("{ readlink /proc/self/fd/0; readlink /proc/self/fd/2; } > out.txt; echo done >> out.txt", dir_.path()));
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    const QDeadlineTimer deadline(30000);
    while (!TempWorld::readFile(path("out.txt")).endsWith("done\n") && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(TempWorld::readFile(path("out.txt")), "/dev/null\n/dev/null\ndone\n");
}

TEST_F(ProcessTest, AStartedProcessIsNotLeftAsOurChild)
{
    // Any start but a hidden batch run (which is reaped, see below).
    Request request = shell("echo x > out.txt", dir_.path());
    request.kind = Kind::Program;
    const Started started = process::start(request);
    ASSERT_TRUE(started.ok);
    waitForLine(path("out.txt"));
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(started.pid), &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, AFailedStartSaysWhy)
{
    const struct {
        const char* program;
        const char* folder;
        const char* says;
    } cases[] = {
        {"/nonexistent/program", "", "/nonexistent/program"},
        {"no-such-program-on-the-path", "", "no-such-program-on-the-path"},
        {"", "", "No program"},
        {"/bin/sh", "/nonexistent/folder", "/nonexistent/folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Request request;
        request.program = c.program;
        request.workingFolder = c.folder;
        const Started started = process::start(request);
        EXPECT_FALSE(started.ok);
        EXPECT_TRUE(started.error.contains(c.says)) << started.error.toStdString();
    }
}

// The Windows tools without a counterpart here are refused by name, even
// when a program of that name is on the path: it would be another program.
TEST_F(ProcessTest, WindowsToolsWithoutACounterpartAreNotStarted)
{
    const QString marker = path("ran.txt");
    for (const char* name : {"mmc", "msinfo32"}) {
        TempWorld::writeFile(path(name), "#!/bin/sh\necho ran > " + marker.toUtf8() + "\n");
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EnvGuard env;
    env.set("PATH", QFile::encodeName(dir_.path()) + ":" + qgetenv("PATH"));

    const struct {
        const char* program;
        const char* tool;
    } cases[] = {
        {"mmc", "The Microsoft Management Console"},
        {"MMC.EXE", "The Microsoft Management Console"},
        {"msinfo32", "System Information"},
        {"c:\\program files\\common files\\microsoft shared\\msinfo\\MSINFO32.EXE", "System Information"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Request request;
        request.program = c.program;
        request.arguments = {"/computer", "\\\\ATLAS"};
        const Started started = process::start(request);
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.error, QString("Cannot start %1: %2 is a Windows tool that has no counterpart on this system.")
                                     .arg(c.program, c.tool));
    }
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(ProcessTest, TheInterceptorSeesEveryRequestAndMayAnswerForIt)
{
    QList<Request> seen;
    process::setInterceptor([&seen](const Request& request) -> std::optional<Started> {
        seen.append(request);
        if (request.kind == Kind::Console)
            return Started{true, 4242, {}};
        return std::nullopt;
    });

    Request console;
    console.kind = Kind::Console;
    console.program = "x-terminal-emulator";
    console.arguments = {"-e", "wincmd"};
    const Started answered = process::start(console);
    EXPECT_TRUE(answered.ok);
    EXPECT_EQ(answered.pid, 4242);

    // Passed on: really started.
    const Started started = process::start(shell("echo y > out.txt", dir_.path()));
    ASSERT_TRUE(started.ok);
    EXPECT_NE(started.pid, 4242);
    EXPECT_EQ(waitForLine(path("out.txt")), "y\n");

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].kind, Kind::Console);
    EXPECT_EQ(seen[0].arguments, QStringList({"-e", "wincmd"}));
    EXPECT_EQ(seen[1].kind, Kind::Batch);
    EXPECT_TRUE(seen[1].hidden);

    process::setInterceptor(nullptr);
    const Started real = process::start(shell("echo z > z.txt", dir_.path()));
    EXPECT_TRUE(real.ok);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(waitForLine(path("z.txt")), "z\n");
}

TEST_F(ProcessTest, AHiddenBatchRunThatHasEndedIsReapedByTheNextStart)
{
    // A batch run is spawned as a child of this program: once it has ended,
    // the next start reaps it, and no zombie is left in the process table.
    const Started first = process::start(shell("exit 0", dir_.path()));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QDeadlineTimer deadline(30000);
    while (process::isRunning(first.pid) && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(process::isRunning(first.pid));
    const Started second = process::start(shell("echo y > y.txt", dir_.path()));
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(first.pid)));
    EXPECT_EQ(waitForLine(path("y.txt")), "y\n");
}

TEST_F(ProcessTest, EndTreeEndsAStartedProcessAndTheProcessesItStarted)
{
    // The shell starts a sleeper, writes both ids, and waits.
    const Started started =
        process::start(shell("sleep 30 & echo $$ $! > ids.txt; wait", dir_.path()));
    ASSERT_TRUE(started.ok);
    const QList<QByteArray> ids = waitForLine(path("ids.txt")).trimmed().split(' ');
    ASSERT_EQ(ids.size(), 2);
    const qint64 child = ids[1].toLongLong();
    ASSERT_TRUE(process::isRunning(started.pid));
    ASSERT_TRUE(process::isRunning(child));

    QString error;
    EXPECT_TRUE(process::endTree(started.pid, &error)) << error.toStdString();
    EXPECT_FALSE(process::isRunning(started.pid));
    // The child is gone too (it may take a moment after its parent).
    const QDeadlineTimer deadline(5000);
    while (process::isRunning(child) && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_FALSE(process::isRunning(child));

    // A process that has ended already needs nothing more.
    EXPECT_TRUE(process::endTree(started.pid, &error));
}

TEST_F(ProcessTest, EndTreeLeavesProcessesItDidNotStartAlone)
{
    // Our own process, and one that answered through the interceptor (its
    // number may be any process's) are not ended.
    QString error;
    EXPECT_FALSE(process::endTree(QCoreApplication::applicationPid(), &error));
    EXPECT_TRUE(error.contains("not started by this program")) << error.toStdString();
    process::setInterceptor([](const Request&) { return std::optional<Started>(Started{true, 1, {}}); });
    const Started answered = process::start(shell("true", dir_.path()));
    process::setInterceptor(nullptr);
    EXPECT_FALSE(process::endTree(answered.pid, &error));
    EXPECT_TRUE(process::isRunning(QCoreApplication::applicationPid()));
}

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    const struct {
        const char* line;
        QStringList arguments;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\t c  ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unterminated text", {"unterminated text"}},
        {"\\\"a", {"\"a"}},                      // \"    a literal quote
        {"\\\\\"a b\"", {"\\a b"}},              // \\"   one backslash, the quote groups
        {"\\\\\\\"a", {"\\\"a"}},                // \\\"  one backslash and a literal quote
        {"\\\\\\\\\"x\"", {"\\\\x"}},            // \\\\" two backslashes, the quote groups
        {"a\\\\b c\\d e\\", {"a\\\\b", "c\\d", "e\\"}},  // backslashes before no quote are literal
        {"C:\\Program Files\\x.exe", {"C:\\Program", "Files\\x.exe"}},
        {"\"C:\\Program Files\\dir\\\\\" /s", {"C:\\Program Files\\dir\\", "/s"}},
        {"ping -t \"host name\"", {"ping", "-t", "host name"}},
        {"say \"he said \\\"hi\\\"\"", {"say", "he said \"hi\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(process::splitCommandLine(c.line), c.arguments);
    }
}

TEST(ProcessIds, ListOurOwnProcessesAscending)
{
    const QList<qint64> ids = process::processIds();
    EXPECT_TRUE(ids.contains(QCoreApplication::applicationPid()));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    if (::geteuid() != 0) {
        EXPECT_FALSE(ids.contains(1)) << "the init process is not ours";
    }
}

TEST(Modules, OfOurOwnProcessStartWithTheExecutable)
{
    const std::optional<QStringList> modules = process::modules(QCoreApplication::applicationPid());
    ASSERT_TRUE(modules);
    ASSERT_GE(modules->size(), 2);
    EXPECT_EQ(modules->first(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(modules->count(modules->first()), 1);

    bool qtCore = false;
    for (qsizetype i = 1; i < modules->size(); ++i) {
        const QString& module = modules->at(i);
        SCOPED_TRACE(module.toStdString());
        EXPECT_TRUE(module.startsWith('/'));
        const QString name = QFileInfo(module).fileName();
        EXPECT_TRUE(name.endsWith(".so") || name.contains(".so."));
        EXPECT_EQ(modules->count(module), 1);
        qtCore = qtCore || name.startsWith("libQt6Core.so");
    }
    EXPECT_TRUE(qtCore);
}

TEST(Modules, OfAProcessThatDoesNotExistHaveNoValue)
{
    EXPECT_FALSE(process::modules(0));
    EXPECT_FALSE(process::modules(-5));
    EXPECT_FALSE(process::modules(qint64(1) << 40));
}

TEST(WindowsName, OwnProgramsCarryTheirWindowsNames)
{
    const struct {
        const char* local;
        const char* windows;
    } cases[] = {
        {"/opt/q/bin/pellicor", "Pellicor.exe"},
        {"/opt/q/bin/quorvane", "Quorvane.exe"},
        {"quorvane", "Quorvane.exe"},
        {"/opt/q/bin/wincmd", "cmd.exe"},
        {"/opt/q/bin/Pellicor", "Pellicor"},
        {"/opt/q/bin/pellicor.sh", "pellicor.sh"},
        {"/usr/bin/xterm", "xterm"},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", "libc.so.6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(process::windowsName(c.local), c.windows) << c.local;
}

TEST(EndProgram, EndsAtOnceWithTheCodeAfterFlushingOutput)
{
    // The child is a fork of this process, so it writes to the same file.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const QString file = dir.path() + "/buffered.txt";
    EXPECT_EXIT(
        {
            std::FILE* out = std::fopen(file.toLocal8Bit().constData(), "w");
            std::fputs("kept", out);
            process::endProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(TempWorld::readFile(file), "kept");
}
