/*
 * Exercises the starting, watching, listing and ending of processes on the real system, mostly
 * with short /bin/sh scripts whose effects are read back from files. The usual path is that
 * shell() builds a request for the fixture's temporary folder, process::start or startWatched runs
 * it, and the test polls the file the script writes, since the program runs on its own and is not
 * a child to wait for. The interceptor and the lister are settings shared by the whole test
 * program, so tests that set them depend on their being cleared again. The tests at the end check
 * command line splitting, process ids, modules, program names and a flushing exit.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/process.h"
#include "platform/core/processend.h"
#include "procfield.h"

namespace process = platform::process;
using process::Kind;
using process::Request;
using process::Started;

namespace {

// The contents of a file once it holds a whole line, or what it holds when the
// deadline has passed.
QByteArray waitForLine(const QString& path, int timeoutMs = 30000)
{
    // The file is read before the deadline is checked, so it is read at least once even with a
    // timeout of 0. One line end is enough to return: a script that writes several lines must put
    // its file in place by a rename, or the test must wait for the last line itself.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QByteArray contents = TempWorld::readFile(path);
        if (contents.endsWith('\n') || deadline.hasExpired())
            return contents;
        QThread::msleep(10);
    }
}

// The "sh" after the script becomes $0, so the entries of more start at $1: with {"a", "b"} the
// script sees $1 as a and $2 as b. Without it the first entry would be taken for $0 and be missing
// from the arguments.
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
    // This runs after a failed ASSERT too. An interceptor may hold references to locals of the
    // test that set it, which are gone by now, so one left in place would break the next start.
    void TearDown() override
    {
        process::setInterceptor(nullptr);
        process::setLister(nullptr);
    }
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ProcessTest, StartsAHiddenProcessInItsWorkingFolder)
{
    // The script names its file without a folder, so out.txt turns up under dir_ only if the
    // working folder was set before the shell ran.
    const Started started = process::start(shell("echo x > out.txt", dir_.path()));
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    EXPECT_GT(started.pid, 0);
    EXPECT_EQ(waitForLine(path("out.txt")), "x\n");
}

TEST_F(ProcessTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    // Double spaces, quotes, a star, a semicolon and $(...) would each be changed or acted on by a
    // shell that parsed the text. A second parse would also run touch in the working folder, which
    // is why the test looks for the two pwned files there.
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
    // waitForLine would return after the first readlink, so the loop waits for the closing "done"
    // instead. Descriptor 1 is not looked at, because the script itself redirects it to out.txt.
    const QDeadlineTimer deadline(30000);
    while (!TempWorld::readFile(path("out.txt")).endsWith("done\n") && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(TempWorld::readFile(path("out.txt")), "/dev/null\n/dev/null\ndone\n");
}

TEST_F(ProcessTest, AStartedProcessIsNotLeftAsOurChild)
{
    const Started started = process::start(shell("echo x > out.txt", dir_.path()));
    ASSERT_TRUE(started.ok);
    waitForLine(path("out.txt"));
    int status = 0;
    // errno is cleared so that an older ECHILD cannot satisfy the check. For a child that still
    // runs waitpid would give 0, and for one that has ended its id; -1 with ECHILD means there is
    // no such child to collect.
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(started.pid), &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

namespace {
// Atomic because the handler runs in whichever thread forks. It is registered as the prepare
// handler, which runs in the parent before the fork, so the count rises in this process and not in
// the copy.
std::atomic<int> forks{0};
void countFork()
{
    ++forks;
}
}  // namespace

// A start makes no copy of this process (a fork would copy its page tables,
// at a cost that grows with its memory), and the program starts with its
// signals as a new program's: none blocked and none ignored, whatever the
// starting thread blocks or the process ignores.
TEST_F(ProcessTest, AStartCopiesNothingOfThisProcessAndGivesTheProgramPlainSignals)
{
    // A fork handler cannot be taken off again. Registering it once keeps the count right when the
    // test is repeated in the same process, where a second handler would count a fork twice.
    static std::once_flag once;
    std::call_once(once, [] { ::pthread_atfork(countFork, nullptr, nullptr); });
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    // A blocked signal stays blocked and an ignored one stays ignored across an exec, so SIGTERM,
    // SIGUSR1 and SIGUSR2 would show up in the program's status unless the start resets them.
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &previous), 0);
    const int forksBefore = forks;

    // The two lines are written to out.tmp and renamed, so waitForLine finds out.txt either
    // missing or complete, never with the SigBlk line alone.
    const Started started =
        process::start(shell("grep -E '^Sig(Blk|Ign)' /proc/self/status > out.tmp; mv out.tmp out.txt", dir_.path()));

    ::sigaction(SIGUSR2, &previous, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The asserts come after the signal state is put back: a failed ASSERT leaves the test at
    // once, and the tests after it would run with these signals blocked and ignored.
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    EXPECT_EQ(forks, forksBefore);
    // Signals 1 to 31 (the system's own real-time signals above them are its business).
    const QList<QByteArray> masks = waitForLine(path("out.txt")).split('\n');
    ASSERT_GE(masks.size(), 2);
    ASSERT_TRUE(masks.at(0).startsWith("SigBlk:\t") && masks.at(1).startsWith("SigIgn:\t"));
    // "SigBlk:" and its tab are 8 characters, and the rest is a hexadecimal mask in which bit n-1
    // stands for signal n. With the usual Linux numbers, an inherited block of SIGUSR1 (10) and
    // SIGTERM (15) would read 0x200 + 0x4000 = 0x4200. The mask 0x7FFFFFFF keeps bits 0 to 30,
    // which are signals 1 to 31.
    EXPECT_EQ(masks.at(0).mid(8).toULongLong(nullptr, 16) & 0x7FFFFFFF, 0u) << masks.at(0).toStdString();
    EXPECT_EQ(masks.at(1).mid(8).toULongLong(nullptr, 16) & 0x7FFFFFFF, 0u) << masks.at(1).toStdString();
}

TEST_F(ProcessTest, AFailedStartSaysWhy)
{
    // The message must name what was at fault. In the last case the program exists and only the
    // folder is missing, so naming the program would not be enough.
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
        // Without the execute permission a path search would pass these files over, and the
        // refusal would show nothing about a program of that name being found.
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EnvGuard env;
    env.set("PATH", QFile::encodeName(dir_.path()) + ":" + qgetenv("PATH"));

    // The tool is recognised whatever its case, with or without .exe, and behind a Windows folder.
    // The message repeats the program as the caller spelled it, so MMC.EXE stays in capitals
    // there.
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
    // A returned Started becomes the result of start and nothing is run; nullopt lets the real
    // start go on. Both ways are taken below, the first for the console request and the second for
    // the batch one.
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

    // With the interceptor gone the start still works, and seen stays at 2 because nothing records
    // the third request.
    process::setInterceptor(nullptr);
    const Started real = process::start(shell("echo z > z.txt", dir_.path()));
    EXPECT_TRUE(real.ok);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(waitForLine(path("z.txt")), "z\n");
}

TEST_F(ProcessTest, EndTreeEndsAStartedProcessAndTheProcessesItStarted)
{
    // The shell starts a sleeper, writes both ids, and waits.
    const Started started =
        process::start(shell("sleep 30 & echo $$ $! > ids.txt; wait", dir_.path()));
    ASSERT_TRUE(started.ok);
    // $$ is the shell's id and $! that of the sleeper in the background. The shell's wait keeps it
    // alive as the sleeper's parent, so there is a real tree of two to end.
    const QList<QByteArray> ids = waitForLine(path("ids.txt")).trimmed().split(' ');
    ASSERT_EQ(ids.size(), 2);
    const qint64 child = ids[1].toLongLong();
    // Both must be seen running first, or finding them gone after endTree would prove nothing.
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
    // The answer claims a successful start with id 1, a process this program surely did not start.
    // endTree has to go by what was really started, not by what start returned.
    process::setInterceptor([](const Request&) { return std::optional<Started>(Started{true, 1, {}}); });
    const Started answered = process::start(shell("true", dir_.path()));
    process::setInterceptor(nullptr);
    EXPECT_FALSE(process::endTree(answered.pid, &error));
    EXPECT_TRUE(process::isRunning(QCoreApplication::applicationPid()));
}

// A watched start tells how the process ended, though the process is not
// our child; the watch works for a process that outlives a wait, too.
TEST_F(ProcessTest, AWatchedStartTellsHowTheProcessEnded)
{
    // A normal end gives the exit code, and an end by a signal gives 128 plus its number, so kill
    // -9 gives 137. The script with the sleep outlasts many of the 10 ms waits below, which covers
    // waits that run out before the end.
    const struct {
        const char* script;
        std::optional<int> code;
    } cases[] = {
        {"echo ran > \"$1\"", 0},
        {"echo ran > \"$1\"; exit 3", 3},
        {"echo ran > \"$1\"; kill -9 $$", 128 + 9},
        {"sleep 0.3; echo ran > \"$1\"; exit 4", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const QString ran = path("ran.txt");
        // ran.txt is shared by the cases, so it is removed first; otherwise the text of an earlier
        // case could pass for this one's.
        QFile::remove(ran);
        const process::Watched run = process::startWatched(shell(c.script, dir_.path(), {ran}));
        ASSERT_TRUE(run.started.ok) << run.started.error.toStdString();
        ASSERT_TRUE(run.exit);
        // This asks whether there is a value, not whether the code is 0. None is expected before
        // the first wait, even if a short script has already ended.
        EXPECT_FALSE(run.exit->exitCode());
        bool ended = false;
        // Up to 3000 waits of 10 ms give the script about 30 seconds, and the loop stops at the
        // first wait that reports the end.
        for (int slice = 0; slice < 3000 && !ended; ++slice)
            ended = run.exit->wait(10);
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.exit->exitCode(), c.code);
        EXPECT_TRUE(run.exit->wait(0)) << "it stays ended";
        EXPECT_EQ(TempWorld::readFile(ran), "ran\n");
        int status = 0;
        errno = 0;
        EXPECT_EQ(::waitpid(static_cast<pid_t>(run.started.pid), &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(ProcessTest, AWatchedStartRunsTheProgramAsStartDoes)
{
    // Arguments as they are, the working folder, the null device when hidden,
    // a group of its own (which endTree ends).
    const QString tricky = "a  b; $(touch pwned) *";
    // The script writes five lines: its folder, its first argument, what its standard input is,
    // field 5 of its stat entry, which is its process group, and its own id. The sleep then keeps
    // it running for the checks that need a live process.
    const process::Watched run = process::startWatched(
        shell("{ pwd; printf '%s\\n' \"$1\"; readlink /proc/self/fd/0; cut -d' ' -f5 /proc/$$/stat; echo $$; } > out.txt; "
              "sleep 30",
              dir_.path(), {tricky}));
    ASSERT_TRUE(run.started.ok) << run.started.error.toStdString();
    const QDeadlineTimer deadline(30000);
    QStringList lines;
    while (lines.size() < 5 && !deadline.hasExpired()) {
        lines = QString::fromUtf8(TempWorld::readFile(path("out.txt"))).split('\n', Qt::SkipEmptyParts);
        QThread::msleep(10);
    }
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QFileInfo(dir_.path()).canonicalFilePath());
    EXPECT_EQ(lines[1], tricky);
    EXPECT_EQ(lines[2], "/dev/null");
    // A group number equal to the process's own id means that it leads a group of its own, apart
    // from the test program's.
    EXPECT_EQ(lines[3], QString::number(run.started.pid));
    EXPECT_EQ(lines[4], QString::number(run.started.pid));
    EXPECT_FALSE(QFileInfo::exists(path("pwned")));
    // The script is still in its sleep, so a wait of 50 ms must run out and return false.
    EXPECT_FALSE(run.exit->wait(50));
    EXPECT_TRUE(process::startedIds().contains(run.started.pid));

    QString error;
    EXPECT_TRUE(process::endTree(run.started.pid, &error)) << error.toStdString();
    bool ended = false;
    for (int slice = 0; slice < 3000 && !ended; ++slice)
        ended = run.exit->wait(10);
    ASSERT_TRUE(ended);
    // endTree ended the process with SIGKILL, signal 9, so the watch reports 137 and not a code of
    // the script's choosing.
    EXPECT_EQ(run.exit->exitCode(), 128 + 9);
    EXPECT_FALSE(process::startedIds().contains(run.started.pid));
}

TEST_F(ProcessTest, AWatchedStartThatCannotStartOrIsAnsweredForHasNoWatch)
{
    Request missing;
    missing.program = "/nonexistent/program";
    const process::Watched refused = process::startWatched(missing);
    EXPECT_FALSE(refused.started.ok);
    EXPECT_TRUE(refused.started.error.contains("/nonexistent/program")) << refused.started.error.toStdString();
    EXPECT_FALSE(refused.exit);

    QList<Request> seen;
    // An answered start has no process behind it, so there is nothing to watch: the result is ok,
    // but exit stays empty and 4242 is not entered among the started ids. The request must reach
    // the interceptor once, not a second time through an inner start.
    process::setInterceptor([&seen](const Request& request) -> std::optional<Started> {
        seen.append(request);
        return Started{true, 4242, {}};
    });
    const process::Watched answered = process::startWatched(shell("echo x > out.txt", dir_.path()));
    EXPECT_TRUE(answered.started.ok);
    EXPECT_EQ(answered.started.pid, 4242);
    EXPECT_FALSE(answered.exit);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_FALSE(process::startedIds().contains(4242));
}

// Tests see the processes the lister gives, never the user's others.
TEST_F(ProcessTest, TheListerStandsForTheProcessList)
{
    const Started started = process::start(shell("sleep 30", dir_.path()));
    ASSERT_TRUE(started.ok);
    EXPECT_TRUE(process::startedIds().contains(started.pid));

    // With startedIds as the lister, the list holds what this program started but not the program
    // itself, which the real list would include.
    process::setLister([] { return process::startedIds(); });
    EXPECT_TRUE(process::processIds().contains(started.pid));
    EXPECT_FALSE(process::processIds().contains(QCoreApplication::applicationPid()));
    // This list leaves out the sleeping process on purpose. endTree must still find and end it
    // below, which it could not do if it relied on the lister.
    process::setLister([] { return QList<qint64>{7, 9}; });
    EXPECT_EQ(process::processIds(), (QList<qint64>{7, 9}));
    // Ending a tree still looks at the real process list.
    QString error;
    EXPECT_TRUE(process::endTree(started.pid, &error)) << error.toStdString();
    process::setLister(nullptr);
    EXPECT_TRUE(process::processIds().contains(QCoreApplication::applicationPid()));
    EXPECT_FALSE(process::startedIds().contains(started.pid));
}

namespace {

// The read calls this process has made so far.
qint64 readCalls()
{
    // syscr counts the read system calls of the whole process. Fetching it takes a few reads of
    // its own, which end up in the difference the test measures.
    return procField("/proc/self/io", "syscr:");
}

}  // namespace

// Processes that stay up (a filter's message windows, a mail sender) cost a
// later start nothing: it does not look at each of them to learn which
// still run, their handles tell when they end.
TEST_F(ProcessTest, AStartLooksAtNoneOfTheProcessesStartedBefore)
{
    // The limit checked below is 200 / 4 = 50 reads. One read for each process still running would
    // make at least 199, so the limit tells the two apart and leaves room for the reads a start
    // needs anyway.
    constexpr int Running = 200;
    std::vector<Started> running;
    for (int i = 0; i < Running; ++i) {
        // exec puts sleep in the shell's place under the same id, so killing that id later leaves
        // no sleeper behind.
        running.push_back(process::start(shell("exec sleep 600", dir_.path())));
        ASSERT_TRUE(running.back().ok) << running.back().error.toStdString();
    }
    // One of them ends: the next start forgets it.
    ASSERT_TRUE(running.front().handle->signal(SIGKILL));
    // The end has to be complete before the next start, since that start is expected to drop this
    // process from the started ids.
    ASSERT_TRUE(running.front().handle->waitForEnd(60000));

    const qint64 before = readCalls();
    ASSERT_GE(before, 0);
    const Started next = process::start(shell("exec sleep 600", dir_.path()));
    const qint64 reads = readCalls() - before;
    ASSERT_TRUE(next.ok);
    EXPECT_LT(reads, Running / 4) << "a start read something of each process started before";

    const QList<qint64> ids = process::startedIds();
    EXPECT_FALSE(ids.contains(running.front().pid));
    // The loop begins at 1 because the process at 0 was ended above and must be missing from the
    // list.
    for (std::size_t i = 1; i < running.size(); ++i)
        EXPECT_TRUE(ids.contains(running[i].pid));
    EXPECT_TRUE(ids.contains(next.pid));
    running.push_back(next);
    for (const Started& started : running) {
        // The result is not checked, because the first process in the list has already ended and
        // cannot take a signal. waitForEnd returns true for it all the same.
        started.handle->signal(SIGKILL);
        EXPECT_TRUE(started.handle->waitForEnd(60000));
    }
    const QList<qint64> left = process::startedIds();
    for (const Started& started : running)
        EXPECT_FALSE(left.contains(started.pid));
}

// Many processes that stay up: each starts, and this program keeps a handle
// (a descriptor) on no more of them than a quarter of the descriptors it may
// have, so that it is never left without one for its own files.
TEST_F(ProcessTest, TheStartedProcessesTakeABoundedShareOfTheDescriptors)
{
    // Each process reads a pipe that ends when the test lets it go.
    const QByteArray fifo = QFile::encodeName(path("hold"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opening for both reading and writing does not block on Linux while no one else has the pipe
    // open, and it holds a write end, so each cat waits for data. O_CLOEXEC keeps that end out of
    // the started programs; if they inherited it, closing it here would not end the pipe and they
    // would never finish.
    const int hold = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lower = before;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not undo a lower hard limit.
    lower.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    // System is needed besides Files, because descriptors of pipes, sockets and the like lead to
    // no regular file. The descriptor that reading the folder takes is counted in both
    // measurements, so it cancels out.
    const auto descriptors = [] { return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size(); };
    const qsizetype open = descriptors();

    constexpr int Running = 200;
    for (int i = 0; i < Running; ++i) {
        // The returned handle is dropped at the end of each round, so descriptors that stay open
        // are those the process code keeps for itself.
        const Started started = process::start(shell("exec cat hold", dir_.path()));
        ASSERT_TRUE(started.ok) << i << ": " << started.error.toStdString();
    }
    // A quarter of 512 is 128, so of the 200 processes 72 run without being listed as started. The
    // descriptor count may grow by those 128, with 4 to spare for others opened meanwhile.
    EXPECT_EQ(process::startedIds().size(), 512 / 4);
    EXPECT_LE(descriptors(), open + 512 / 4 + 4);
    ::setrlimit(RLIMIT_NOFILE, &before);

    ::close(hold);
    // Closing the last write end lets every cat read the end of the pipe and finish. The list
    // empties only as those ends are noticed, hence the polling.
    const QDeadlineTimer deadline(60000);
    while (!process::startedIds().isEmpty() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(process::startedIds(), QList<qint64>());
}

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    // A blank line gives no arguments, while a pair of quotes gives one empty argument.
    // Backslashes count in pairs only before a quote: in "C:\Program Files\dir\\" /s the two
    // before the quote become one, and the quote closes the group, so /s is an argument of its
    // own.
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
    // adjacent_find sees only neighbours, which is enough to rule out duplicates because the list
    // is sorted.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // Process 1 normally belongs to root, so for root it may well be in the list and the check is
    // left out.
    if (::geteuid() != 0) {
        EXPECT_FALSE(ids.contains(1)) << "the init process is not ours";
    }
}

TEST(Modules, OfOurOwnProcessStartWithTheExecutable)
{
    const std::optional<QStringList> modules = process::modules(QCoreApplication::applicationPid());
    ASSERT_TRUE(modules);
    ASSERT_GE(modules->size(), 2);
    // The path is compared in canonical form, since the program may have been started through a
    // link.
    EXPECT_EQ(modules->first(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(modules->count(modules->first()), 1);

    bool qtCore = false;
    // The executable at 0 is left out because its name need not look like a library's. The others
    // end in .so or carry a version after it, as libc.so.6 does.
    for (qsizetype i = 1; i < modules->size(); ++i) {
        const QString& module = modules->at(i);
        SCOPED_TRACE(module.toStdString());
        EXPECT_TRUE(module.startsWith('/'));
        const QString name = QFileInfo(module).fileName();
        EXPECT_TRUE(name.endsWith(".so") || name.contains(".so."));
        // A library is usually mapped in several pieces, so its path has to be reduced to one
        // entry.
        EXPECT_EQ(modules->count(module), 1);
        // This test uses Qt itself, so its core library must be loaded; finding it shows that the
        // list holds the real libraries.
        qtCore = qtCore || name.startsWith("libQt6Core.so");
    }
    EXPECT_TRUE(qtCore);
}

TEST(Modules, OfAProcessThatDoesNotExistHaveNoValue)
{
    EXPECT_FALSE(process::modules(0));
    EXPECT_FALSE(process::modules(-5));
    // 2 to the power of 40 does not fit a 32-bit process id, and cut down to 32 bits it would
    // become 0. The answer must be no value, which differs from an empty list.
    EXPECT_FALSE(process::modules(qint64(1) << 40));
}

TEST(WindowsName, OwnProgramsCarryTheirWindowsNames)
{
    // Only the last part of the path counts, and it must match exactly: Pellicor with a capital
    // and pellicor.sh are returned unchanged, like the names of other programs.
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
    // The file is never closed, so "kept" sits in the buffer of the C library when endProgram is
    // called. It reaches the file only if endProgram flushes; an exit without flushing would give
    // the right code and an empty file.
    EXPECT_EXIT(
        {
            std::FILE* out = std::fopen(file.toLocal8Bit().constData(), "w");
            std::fputs("kept", out);
            process::endProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(TempWorld::readFile(file), "kept");
}
