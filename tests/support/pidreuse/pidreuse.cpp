// Runs in a process-id namespace of its own (started by unshare as its
// process 1), where it can choose the number the next process gets: each
// process it started and saw end has its number taken by an unrelated
// process, a session leader as "setsid sleep" makes, and nothing this program
// does afterwards may signal, wait on or judge that process for its own.
//
// First a process started through the process seam, then the shell pipe's
// batch before the shutdown's cleanup, and before the pipe's next command.
// Prints what
// went wrong, one line each; exits 0 when nothing did, 77 when the namespace
// does not let the next number be chosen, 1 otherwise.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/process.h"
#include "platform/core/processend.h"
#include "platform/core/settings.h"
#include "quorvane/support/shelljob.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

namespace {

constexpr int CannotChoose = 77;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Waits for a process whose handle says it has ended and takes it from the
// system's table (this program adopts what it starts: it is their reaper),
// so that its number is free; false when it did not end.
bool reap(const platform::process::Handle& handle)
{
    if (!handle.waitForEnd(60000))
        return false;
    while (::waitpid(pid_t(handle.pid()), nullptr, 0) < 0 && errno == EINTR) {
    }
    return true;
}

// Starts "setsid sleep 300" as the process of that number; its number, or -1
// (and the reason printed) when it got another.
pid_t takeNumber(pid_t number)
{
    QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(number - 1)) <= 0 || !last.flush()) {
        out() << "the next number can't be chosen: " << last.errorString() << Qt::endl;
        std::exit(CannotChoose);
    }
    last.close();
    const pid_t taker = ::fork();
    if (taker == 0) {
        ::setsid();
        ::execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (taker != number) {
        out() << "the number " << number << " went to " << taker << " instead" << Qt::endl;
        if (taker > 0)
            ::kill(taker, SIGKILL);
        return -1;
    }
    return taker;
}

// True while the unrelated process runs (it is this program's child: once
// killed it would be a zombie, which waitpid reports).
bool runs(pid_t taker)
{
    return ::waitpid(taker, nullptr, WNOHANG) == 0;
}

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        out() << what << Qt::endl;
        ++failures;
    }
}

// A process started through the process seam ends; an unrelated process
// takes its number.
void startedProcess()
{
    platform::process::Request request;
    request.kind = platform::process::Kind::Batch;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QStringLiteral("exit 0")};
    request.hidden = true;
    const platform::process::Started started = platform::process::start(request);
    if (!started.ok || !started.handle || !reap(*started.handle)) {
        out() << "the process did not start or end: " << started.error << Qt::endl;
        ++failures;
        return;
    }
    const pid_t taker = takeNumber(pid_t(started.pid));
    if (taker < 0) {
        ++failures;
        return;
    }
    check(!platform::process::startedIds().contains(started.pid), "the number is still listed as started");
    QString error;
    check(!platform::process::endTree(started.pid, &error), "endTree took the number for the process started");
    check(error.contains(QStringLiteral("not started by this program")), "endTree gave no reason");
    check(platform::process::endTree(*started.handle, &error), "endTree of the ended process's handle failed");
    check(!started.handle->signal(SIGTERM), "a signal reached the process of the number");
    check(runs(taker), "the unrelated process was ended by the process seam");
    ::kill(taker, SIGKILL);
    ::waitpid(taker, nullptr, 0);
}

// Runs a command through the shell pipe and waits for its batch to end; the
// batch's number is taken by an unrelated process: that process, or -1.
pid_t commandWhoseNumberIsTaken()
{
    modQuorvane::ShellJob job;
    QString error;
    if (!job.start(QStringLiteral("ver >") + modQuorvane::ShellOutputFile(), &error)) {
        out() << "the batch did not start: " << error << Qt::endl;
        ++failures;
        return -1;
    }
    const std::shared_ptr<const platform::process::Handle> batch = modQuorvane::state().ShellBatch;
    check(job.waitForMarker() == modQuorvane::ShellJob::Poll::Marker, "the batch did not finish");
    if (!batch || !reap(*batch)) {
        out() << "the batch did not end" << Qt::endl;
        ++failures;
        return -1;
    }
    const pid_t taker = takeNumber(pid_t(batch->pid()));
    if (taker < 0)
        ++failures;
    return taker;
}

// The program closes after its last command has ended.
void shellPipeClose()
{
    const pid_t taker = commandWhoseNumberIsTaken();
    if (taker < 0)
        return;
    modQuorvane::DeleteShellWorkFiles();
    check(runs(taker), "the unrelated process was ended by the shutdown's cleanup");
    ::kill(taker, SIGKILL);
    ::waitpid(taker, nullptr, 0);
}

// The next command finds the work files free and runs at once (an
// unattended run would end here with "Can't delete").
void shellPipeNextCommand()
{
    const pid_t taker = commandWhoseNumberIsTaken();
    if (taker < 0)
        return;
    check(modQuorvane::ShellPipe(QStringLiteral("echo next")) == QStringLiteral("next\r\n"),
          "the next command did not run");
    check(runs(taker), "the unrelated process was ended by the next command");
    ::kill(taker, SIGKILL);
    ::waitpid(taker, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // As process 1 the program only reaps: the checks run in a child, which
    // adopts the processes it starts, to reap them itself when it chooses.
    if (::getpid() == 1) {
        const pid_t worker = ::fork();
        if (worker < 0)
            return 1;
        if (worker > 0) {
            int status = 0;
            for (;;) {
                const pid_t ended = ::wait(&status);
                if (ended == worker)
                    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
                if (ended < 0 && errno != EINTR)
                    return 1;
            }
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    platform::settings::makePathsAbsolute();
    QCoreApplication app(argc, argv);
    modQuorvane::StateScope scope;
    modQuorvane::state().CommandLineMode = true;
    startedProcess();
    shellPipeClose();
    shellPipeNextCommand();
    out().flush();
    return failures == 0 ? 0 : 1;
}
