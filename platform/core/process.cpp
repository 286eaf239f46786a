#include "platform/core/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
// This C library's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/beneath.h"
#include "platform/core/processend.h"

extern char** environ;

namespace platform::process {

namespace {

using Fd = beneath::Fd;

// The processes start() really started that have not been seen to end, by
// their numbers, each with its handle. An epoll set holds every handle: it
// names the ones whose process has ended, so that forgetting them costs a
// look at those alone, not at every process that still runs. A handle is a
// descriptor: the list holds at most a quarter of those the process may
// have, and a process started beyond that is not listed (whoever started it
// has its handle still).
class StartedSet {
public:
    // Adds a process; one of the same number that was known before has
    // ended (the number was free to be given again).
    void add(std::shared_ptr<const Handle> handle)
    {
        forgetEnded();
        const qint64 pid = handle->pid();
        if (const auto known = handles_.find(pid); known != handles_.end())
            forget(known);
        rlimit descriptors{};
        if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY &&
            rlim_t(handles_.size()) >= std::max<rlim_t>(descriptors.rlim_cur / 4, 64))
            return;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = quint64(pid);
        if (!watch().valid() || ::epoll_ctl(watch_.get(), EPOLL_CTL_ADD, handle->descriptor(), &event) != 0)
            unwatched_.insert(pid);
        handles_.insert(pid, std::move(handle));
    }

    // The handle of a process of that number that has not been seen to end.
    std::shared_ptr<const Handle> find(qint64 pid)
    {
        forgetEnded();
        return handles_.value(pid);
    }

    QList<qint64> running()
    {
        forgetEnded();
        return handles_.keys();
    }

    // Forgets the processes whose handles say they have ended.
    void forgetEnded()
    {
        // Those the set could not take (no room was left for them) are asked
        // one by one.
        for (auto at = unwatched_.begin(); at != unwatched_.end();) {
            const auto known = handles_.find(*at);
            if (known != handles_.end() && !known.value()->ended()) {
                ++at;
                continue;
            }
            if (known != handles_.end())
                handles_.erase(known);
            at = unwatched_.erase(at);
        }
        if (!watch_.valid())
            return;
        epoll_event events[64];
        for (;;) {
            const int ready = ::epoll_wait(watch_.get(), events, 64, 0);
            for (int i = 0; i < ready; ++i) {
                const auto at = handles_.find(qint64(events[i].data.u64));
                if (at != handles_.end() && at.value()->ended())
                    forget(at);
            }
            if (ready < 64)
                return;
        }
    }

private:
    using Handles = QHash<qint64, std::shared_ptr<const Handle>>;

    Handles::iterator forget(Handles::iterator at)
    {
        if (!unwatched_.remove(at.key()))
            ::epoll_ctl(watch_.get(), EPOLL_CTL_DEL, at.value()->descriptor(), nullptr);
        return handles_.erase(at);
    }

    const Fd& watch()
    {
        if (!watch_.valid() && handles_.isEmpty())
            watch_ = Fd(::epoll_create1(EPOLL_CLOEXEC));
        return watch_;
    }

    Handles handles_;
    QSet<qint64> unwatched_;  // known, but not in the set
    Fd watch_;
};

struct Seam {
    std::mutex mutex;
    Interceptor interceptor;
    Lister lister;
    StartedSet started;
};

Seam& seam()
{
    static Seam instance;
    return instance;
}

Started failed(const QString& error)
{
    Started result;
    result.error = error;
    return result;
}

// The executable a program name stands for, or an empty text when there is none.
QString executableOf(const QString& program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// The Windows tools the programs start that have nothing standing for them
// here: the management console (Computer Management, Performance Monitor)
// and System Information. The name of the one a program names, if it does;
// a program of the same name on this system is something else entirely.
std::optional<QString> toolWithoutCounterpart(const QString& program)
{
    static const struct {
        const char* name;  // the executable's name, without ".exe"
        const char* tool;
    } kTools[] = {
        {"mmc", "The Microsoft Management Console"},
        {"msinfo32", "System Information"},
    };
    QString name = program.mid(std::max(program.lastIndexOf(QLatin1Char('\\')), program.lastIndexOf(QLatin1Char('/'))) + 1)
                       .toLower();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    for (const auto& entry : kTools)
        if (name == QLatin1String(entry.name))
            return QString::fromLatin1(entry.tool);
    return std::nullopt;
}

bool isSharedObject(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.endsWith(QStringLiteral(".so")) || name.contains(QStringLiteral(".so."));
}


// What the go-between of a start (below) is given and hands back; it runs in
// this process's memory, so it writes its outcome here.
struct SpawnJob {
    const char* path = nullptr;
    char* const* argv = nullptr;
    const posix_spawn_file_actions_t* actions = nullptr;
    const posix_spawnattr_t* attributes = nullptr;
    pid_t pid = -1;
    int pidfd = -1;
    int error = 0;
};

// The go-between: it starts the program and ends at once, so that the
// program is no child of ours (and never waits for us as a zombie). While it
// lives the program is its child, whose number no other process can have
// even if the program has ended already: the handle is taken then, into this
// process's descriptors, which the go-between shares. A program that can
// have no handle is ended before it is let go.
__attribute__((no_sanitize("address", "undefined"))) int spawnFromGoBetween(void* argument)
{
    auto* job = static_cast<SpawnJob*>(argument);
    job->error = ::posix_spawn(&job->pid, job->path, job->actions, job->attributes, job->argv, environ);
    if (job->error == 0) {
        job->pidfd = ::pidfd_open(job->pid, 0);
        if (job->pidfd < 0) {
            job->error = errno;
            ::kill(job->pid, SIGKILL);
        }
    }
    ::_exit(0);
}

// Starts the executable as a process of its own session, without copying
// this process: the go-between shares this process's memory (as a vfork
// does) and its descriptors, and starts the program with posix_spawn, which
// shares the memory too until the program runs, so a start costs the same
// however large this process is. The program's signals are as a new
// program's: none blocked, all at their defaults. The system's error number,
// or 0 and the program's handle.
int spawnDetached(const QString& executable, const Request& request, std::shared_ptr<const Handle>* handle)
{
    std::vector<QByteArray> words;
    words.reserve(std::size_t(request.arguments.size()) + 1);
    words.push_back(QFile::encodeName(executable));
    for (const QString& argument : request.arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const QByteArray folder = QFile::encodeName(request.workingFolder);
    if (!request.workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    if (request.hidden) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (request.standardError >= 0)
            posix_spawn_file_actions_adddup2(&actions, request.standardError, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    SpawnJob job;
    job.path = argv.front();
    job.argv = argv.data();
    job.actions = &actions;
    job.attributes = &attributes;
    int error = 0;
    constexpr std::size_t StackSize = 256 * 1024;
    void* stack = ::mmap(nullptr, StackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        error = errno;
    } else {
        // No signal handler of ours may run in the go-between.
        sigset_t before;
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        const pid_t between = ::clone(spawnFromGoBetween, static_cast<char*>(stack) + StackSize,
                                      CLONE_VM | CLONE_VFORK | CLONE_FILES | SIGCHLD, &job);
        if (between < 0) {
            error = errno;
        } else {
            while (::waitpid(between, nullptr, 0) < 0 && errno == EINTR) {
            }
            error = job.error;
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::munmap(stack, StackSize);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return error;
    *handle = std::make_shared<const Handle>(job.pid, job.pidfd);
    return 0;
}

}  // namespace

namespace {

// The interceptor's answer for a request, if it gives one.
std::optional<Started> intercepted(const Request& request)
{
    Interceptor interceptor;
    {
        const std::lock_guard lock(seam().mutex);
        interceptor = seam().interceptor;
    }
    if (interceptor)
        return interceptor(request);
    return std::nullopt;
}

// Why a request cannot be started, if it cannot; else *executable is the
// program's executable.
std::optional<Started> refusal(const Request& request, QString* executable)
{
    if (request.program.isEmpty())
        return failed(QStringLiteral("No program was given to start."));
    if (const std::optional<QString> tool = toolWithoutCounterpart(request.program))
        return failed(QStringLiteral("Cannot start %1: %2 is a Windows tool that has no counterpart on this system.")
                          .arg(request.program, *tool));
    *executable = executableOf(request.program);
    if (executable->isEmpty())
        return failed(QStringLiteral("Cannot start %1: no such executable program was found.").arg(request.program));
    if (!request.workingFolder.isEmpty() && !QFileInfo(request.workingFolder).isDir())
        return failed(QStringLiteral("Cannot start %1: the working folder %2 does not exist.")
                          .arg(request.program, request.workingFolder));
    return std::nullopt;
}

void remember(std::shared_ptr<const Handle> handle)
{
    const std::lock_guard lock(seam().mutex);
    seam().started.add(std::move(handle));
}

// Reads exactly size bytes from a pipe or socket, blocking; false at its end or on an error.
bool readAll(int fd, void* data, std::size_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

// Writes a value whole to a pipe or socket; only calls that are safe after fork().
void writeAll(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        at += put;
        size -= std::size_t(put);
    }
}

}  // namespace

Started start(const Request& request)
{
    if (std::optional<Started> answer = intercepted(request))
        return *answer;
    QString executable;
    if (std::optional<Started> refused = refusal(request, &executable))
        return *refused;

    Started result;
    const int error = spawnDetached(executable, request, &result.handle);
    if (error != 0)
        return failed(QStringLiteral("Cannot start %1: %2").arg(request.program, QString::fromLocal8Bit(std::strerror(error))));
    result.ok = true;
    result.pid = result.handle->pid();
    remember(result.handle);
    return result;
}

ExitWatch::~ExitWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ExitWatch::wait(int ms)
{
    if (ended_)
        return true;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, std::max(0, ms));
    if (polled == 0 || (polled < 0 && errno == EINTR))
        return false;
    int code = -1;
    if (polled > 0 && readAll(fd_, &code, sizeof code) && code >= 0)
        code_ = code;
    ended_ = true;
    ::close(fd_);
    fd_ = -1;
    return true;
}

namespace {

// What the watcher of a watched start (below) sends first: the process's
// number and, when no handle could be taken, why; the handle itself goes
// with it as a passed descriptor.
struct WatchedStart {
    pid_t child = -1;
    int error = 0;
};

// Closes every descriptor from 3 on but the two given (-1: none); only calls
// that are safe after fork().
void closeAllBut(int one, int other)
{
    int keep[2] = {std::min(one, other), std::max(one, other)};
    unsigned from = 3;
    for (const int fd : keep) {
        if (fd < int(from))
            continue;
        if (fd > int(from))
            ::close_range(from, unsigned(fd) - 1, 0);
        from = unsigned(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}

// Sends the report and the handle (when there is one) over the socket; only
// calls that are safe after fork().
void sendStart(int socket, const WatchedStart& report, int pidfd)
{
    iovec data{const_cast<WatchedStart*>(&report), sizeof report};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (pidfd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&message);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &pidfd, sizeof pidfd);
    }
    while (::sendmsg(socket, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// Receives what sendStart() sent: false when nothing whole came. *pidfd is the
// handle passed with it, or -1.
bool receiveStart(int socket, WatchedStart* report, int* pidfd)
{
    *pidfd = -1;
    iovec data{report, sizeof *report};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = -1;
    while ((got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    for (cmsghdr* passed = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr; passed; passed = CMSG_NXTHDR(&message, passed))
        if (passed->cmsg_level == SOL_SOCKET && passed->cmsg_type == SCM_RIGHTS)
            std::memcpy(pidfd, CMSG_DATA(passed), sizeof *pidfd);
    if (got <= 0)
        return false;
    // The rest of a report that came in pieces.
    return std::size_t(got) == sizeof *report ||
           readAll(socket, reinterpret_cast<char*>(report) + got, sizeof *report - std::size_t(got));
}

}  // namespace

// The process is started by a watcher, which is started through a child
// that ends at once: the watcher is nobody's child then (the system reaps
// it), waits for the process and writes to the socket the process's number
// with its handle (taken while the process is the watcher's child, so that
// it is that process's whatever has happened to it meanwhile) and, when it
// has ended, its exit code. Between fork() and exec() only calls that are
// safe in a forked copy of a threaded program run.
Watched startWatched(const Request& request)
{
    Watched result;
    if (std::optional<Started> answer = intercepted(request)) {
        result.started = *answer;
        return result;
    }
    QString executable;
    if (std::optional<Started> refused = refusal(request, &executable)) {
        result.started = *refused;
        return result;
    }

    // Everything the forked processes need is made before the fork.
    const QByteArray program = QFile::encodeName(executable);
    QList<QByteArray> arguments{program};
    for (const QString& argument : request.arguments)
        arguments.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(request.workingFolder);
    const bool hidden = request.hidden;
    const int errors = hidden ? request.standardError : -1;
    const auto cannot = [&request](int error) {
        return failed(
            QStringLiteral("Cannot start %1: %2").arg(request.program, QString::fromLocal8Bit(std::strerror(error))));
    };

    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        result.started = cannot(errno);
        return result;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        const pid_t watcher = ::fork();
        if (watcher != 0)
            ::_exit(watcher < 0 ? 1 : 0);
        // The watcher keeps nothing of this program's open but the socket
        // (and the descriptor the process's errors go to).
        ::close(channel[0]);
        ::signal(SIGPIPE, SIG_IGN);
        ::signal(SIGCHLD, SIG_DFL);
        const int out = channel[1];
        closeAllBut(out, errors);
        const pid_t child = ::fork();
        if (child == 0) {
            ::setsid();
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
                ::_exit(127);
            if (hidden) {
                const int null = ::open("/dev/null", O_RDWR);
                if (null >= 0) {
                    ::dup2(null, 0);
                    ::dup2(null, 1);
                    ::dup2(errors >= 0 ? errors : null, 2);
                    if (null > 2)
                        ::close(null);
                }
            }
            ::execv(program.constData(), argv.data());
            ::_exit(127);
        }
        WatchedStart report{child, child < 0 ? errno : 0};
        const int pidfd = child < 0 ? -1 : ::pidfd_open(child, 0);
        if (child >= 0 && pidfd < 0) {
            report.error = errno;
            ::kill(child, SIGKILL);
        }
        sendStart(out, report, pidfd);
        if (child < 0)
            ::_exit(1);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        writeAll(out, &code, sizeof code);
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(channel[1]);
    Fd socket(channel[0]);
    if (first < 0) {
        result.started = cannot(forkError);
        return result;
    }
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    WatchedStart report;
    int pidfd = -1;
    const bool received = receiveStart(socket.get(), &report, &pidfd);
    Fd handle(pidfd);
    if (!received || report.child <= 0) {
        result.started = failed(QStringLiteral("Cannot start %1: the process could not be created.").arg(request.program));
        return result;
    }
    if (report.error != 0 || !handle.valid()) {
        result.started = cannot(report.error != 0 ? report.error : EBADF);
        return result;
    }
    result.started.ok = true;
    result.started.pid = report.child;
    result.started.handle = std::make_shared<const Handle>(report.child, handle.release());
    result.exit = std::make_unique<ExitWatch>(socket.release());
    remember(result.started.handle);
    return result;
}

ArgumentRoom argumentRoom()
{
    // Linux takes one argument of at most 32 pages, its closing NUL included,
    // and all of them with the environment and their pointers within a quarter
    // of the stack limit (_SC_ARG_MAX), never more than 6 MiB.
    const long page = ::sysconf(_SC_PAGESIZE);
    const long argMax = ::sysconf(_SC_ARG_MAX);
    ArgumentRoom room;
    room.perArgument = qsizetype(32 * (page > 0 ? page : 4096)) - 1;
    qsizetype total = std::min<qsizetype>(argMax > 0 ? argMax : 128 * 1024, 6 * 1024 * 1024);
    for (char** variable = environ; variable && *variable; ++variable)
        total -= qsizetype(std::strlen(*variable)) + 1 + qsizetype(sizeof(char*));
    constexpr qsizetype Spare = 8 * 1024;  // a terminal's own words, and pointers
    room.total = std::max<qsizetype>(total - Spare, 0);
    return room;
}

void setInterceptor(Interceptor interceptor)
{
    const std::lock_guard lock(seam().mutex);
    seam().interceptor = std::move(interceptor);
}

QStringList splitCommandLine(const QString& commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const qsizetype size = commandLine.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype count = 0;
            while (i < size && commandLine.at(i) == QLatin1Char('\\')) {
                ++count;
                ++i;
            }
            inArgument = true;
            if (i < size && commandLine.at(i) == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2 == 1)
                    current += QLatin1Char('"');
                else
                    quoted = !quoted;
            } else {
                current += QString(count, QLatin1Char('\\'));
                --i;  // the character after the backslashes is read next
            }
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

namespace {

// The user's processes as /proc lists them.
QList<qint64> listedProcesses()
{
    QList<qint64> ids;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc)
        return ids;
    const uid_t self = ::geteuid();
    while (const dirent* entry = ::readdir(proc.get())) {
        const char* name = entry->d_name;
        if (*name == '\0' || !std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        struct stat info {};
        const QByteArray path = QByteArrayLiteral("/proc/") + name;
        if (::stat(path.constData(), &info) == 0 && info.st_uid == self)
            ids.append(QByteArray(name).toLongLong());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

QList<qint64> processIds()
{
    Lister lister;
    {
        const std::lock_guard lock(seam().mutex);
        lister = seam().lister;
    }
    return lister ? lister() : listedProcesses();
}

void setLister(Lister lister)
{
    const std::lock_guard lock(seam().mutex);
    seam().lister = std::move(lister);
}

QList<qint64> startedIds()
{
    QList<qint64> ids;
    {
        const std::lock_guard lock(seam().mutex);
        ids = seam().started.running();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<QStringList> modules(qint64 pid)
{
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    const QString executable = QFile::symLinkTarget(folder + QStringLiteral("/exe"));
    if (executable.isEmpty())
        return std::nullopt;
    QFile maps(folder + QStringLiteral("/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;

    QStringList result{executable};
    QSet<QString> seen{executable};
    const QByteArray deleted = QByteArrayLiteral(" (deleted)");
    // The file's size reads as 0: read it to its end rather than by its size.
    const QByteArray contents = maps.readAll();
    for (const QByteArray& rawLine : contents.split('\n')) {
        // address perms offset device inode [path]
        const QByteArray line = rawLine.trimmed();
        qsizetype at = 0;
        for (int field = 0; field < 5 && at >= 0; ++field) {
            at = line.indexOf(' ', at);
            if (at >= 0)
                while (at < line.size() && line.at(at) == ' ')
                    ++at;
        }
        if (at < 0 || at >= line.size() || line.at(at) != '/')
            continue;
        QByteArray file = line.mid(at);
        if (file.endsWith(deleted))
            file.chop(deleted.size());
        const QString path = QFile::decodeName(file);
        if (isSharedObject(path) && !seen.contains(path)) {
            seen.insert(path);
            result.append(path);
        }
    }
    return result;
}

QString windowsName(const QString& localPath)
{
    const QString name = localPath.mid(localPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name == u"pellicor")
        return QStringLiteral("Pellicor.exe");
    if (name == u"quorvane")
        return QStringLiteral("Quorvane.exe");
    if (name == u"wincmd")
        return QStringLiteral("cmd.exe");
    return name;
}

namespace {

// The parent process of a process, or -1 when it cannot be read.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// The processes started by a process, by theirs, and so on, each with a
// handle. A number read from /proc is taken for a process only once a handle
// is held on it and, after that, its parent is still the one looked for and
// both still run: the handle then is that descendant's, whatever becomes of
// the number.
std::vector<Fd> descendants(const Handle& root)
{
    QMultiHash<qint64, qint64> children;
    for (const qint64 id : listedProcesses())
        children.insert(parentOf(id), id);
    const auto runs = [](int pidfd) {
        pollfd watch{pidfd, POLLIN, 0};
        return ::poll(&watch, 1, 0) == 0;
    };
    std::vector<Fd> found;
    QList<std::pair<qint64, int>> parents{{root.pid(), root.descriptor()}};
    while (!parents.isEmpty()) {
        const auto [parent, parentFd] = parents.takeFirst();
        for (const qint64 child : children.values(parent)) {
            Fd handle(::pidfd_open(pid_t(child), 0));
            if (!handle.valid() || parentOf(child) != parent || !runs(parentFd) || !runs(handle.get()))
                continue;
            parents.append({child, handle.get()});
            found.push_back(std::move(handle));
        }
    }
    return found;
}

}  // namespace

bool endTree(const Handle& process, QString* error)
{
    if (!process.ended()) {
        const std::vector<Fd> tree = descendants(process);
        // A detached start makes the process lead a session and a process
        // group of its own, which its children share and which it can't
        // leave.
        process.signalGroup(SIGKILL);
        process.signal(SIGKILL);
        for (const Fd& member : tree)
            ::pidfd_send_signal(member.get(), SIGKILL, nullptr, 0);
        // A killed process is gone within a few milliseconds.
        if (!process.waitForEnd(100)) {
            if (error)
                *error = QStringLiteral("The process %1 did not end.").arg(process.pid());
            return false;
        }
    }
    // The set of started processes forgets it on its own, now that its
    // handle says it has ended.
    return true;
}

bool endTree(qint64 pid, QString* error)
{
    std::shared_ptr<const Handle> handle;
    {
        const std::lock_guard lock(seam().mutex);
        handle = seam().started.find(pid);
    }
    if (handle)
        return endTree(*handle, error);
    // Not a process this program knows to run: it has ended, or the number
    // is another's.
    if (!isRunning(pid))
        return true;
    if (error)
        *error = QStringLiteral("The process %1 was not started by this program.").arg(pid);
    return false;
}

void endProgram(int exitCode)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace platform::process
