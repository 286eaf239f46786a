#include "platform/core/process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMultiHash>
#include <QFile>
#include <QFileInfo>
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

#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {

namespace {

struct Seam {
    std::mutex mutex;
    Interceptor interceptor;
    Lister lister;
    QSet<qint64> started;  // the processes start() really started that may still run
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
    int error = 0;
};

// The go-between: it starts the program and ends at once, so that the
// program is no child of ours (and never waits for us as a zombie).
__attribute__((no_sanitize("address", "undefined"))) int spawnFromGoBetween(void* argument)
{
    auto* job = static_cast<SpawnJob*>(argument);
    job->error = ::posix_spawn(&job->pid, job->path, job->actions, job->attributes, job->argv, environ);
    ::_exit(0);
}

// Starts the executable as a process of its own session, without copying
// this process: the go-between shares this process's memory (as a vfork
// does) and starts the program with posix_spawn, which shares it too until
// the program runs, so a start costs the same however large this process
// is. The program's signals are as a new program's: none blocked, all at
// their defaults. The system's error number, or 0.
int spawnDetached(const QString& executable, const Request& request, qint64* pid)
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
                                      CLONE_VM | CLONE_VFORK | SIGCHLD, &job);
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
    *pid = job.pid;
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

void remember(qint64 pid)
{
    const std::lock_guard lock(seam().mutex);
    seam().started.removeIf([](qint64 id) { return !isRunning(id); });
    seam().started.insert(pid);
}

// Reads exactly size bytes from a pipe, blocking; false at its end or on an error.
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

// Writes a value whole to a pipe; only calls that are safe after fork().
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
    const int error = spawnDetached(executable, request, &result.pid);
    if (error != 0)
        return failed(QStringLiteral("Cannot start %1: %2").arg(request.program, QString::fromLocal8Bit(std::strerror(error))));
    result.ok = true;
    remember(result.pid);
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

// The process is started by a watcher, which is started through a child
// that ends at once: the watcher is nobody's child then (the system reaps
// it), waits for the process and writes to the pipe the process's
// identifier and, when it has ended, its exit code. Between fork() and
// exec() only calls that are safe in a forked copy of a threaded program run.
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

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        result.started = failed(
            QStringLiteral("Cannot start %1: %2").arg(request.program, QString::fromLocal8Bit(std::strerror(errno))));
        return result;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        const pid_t watcher = ::fork();
        if (watcher != 0)
            ::_exit(watcher < 0 ? 1 : 0);
        // The watcher keeps nothing of this program's open but the pipe.
        ::close(channel[0]);
        ::signal(SIGPIPE, SIG_IGN);
        ::signal(SIGCHLD, SIG_DFL);
        const int out = channel[1];
        if (out > 3)
            ::close_range(3, unsigned(out) - 1, 0);
        ::close_range(unsigned(out) + 1, ~0U, 0);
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
                    ::dup2(null, 2);
                    if (null > 2)
                        ::close(null);
                }
            }
            ::execv(program.constData(), argv.data());
            ::_exit(127);
        }
        writeAll(out, &child, sizeof child);
        if (child < 0)
            ::_exit(1);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        writeAll(out, &code, sizeof code);
        ::_exit(0);
    }
    ::close(channel[1]);
    const int error = errno;
    if (first < 0) {
        ::close(channel[0]);
        result.started = failed(
            QStringLiteral("Cannot start %1: %2").arg(request.program, QString::fromLocal8Bit(std::strerror(error))));
        return result;
    }
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t child = -1;
    if (!readAll(channel[0], &child, sizeof child) || child <= 0) {
        ::close(channel[0]);
        result.started = failed(QStringLiteral("Cannot start %1: the process could not be created.").arg(request.program));
        return result;
    }
    result.started.ok = true;
    result.started.pid = child;
    result.exit = std::make_unique<ExitWatch>(channel[0]);
    remember(child);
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
        ids = seam().started.values();
    }
    ids.removeIf([](qint64 pid) { return !isRunning(pid); });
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

// The processes started by a process, by theirs, and so on.
QList<qint64> descendants(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const qint64 id : listedProcesses())
        children.insert(parentOf(id), id);
    QList<qint64> found;
    QList<qint64> parents{pid};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        const QList<qint64> direct = children.values(parent);
        found += direct;
        parents += direct;
    }
    return found;
}

}  // namespace

bool endTree(qint64 pid, QString* error)
{
    {
        const std::lock_guard lock(seam().mutex);
        if (!seam().started.contains(pid)) {
            if (!isRunning(pid))
                return true;
            if (error)
                *error = QStringLiteral("The process %1 was not started by this program.").arg(pid);
            return false;
        }
    }
    if (isRunning(pid)) {
        const QList<qint64> tree = QList<qint64>{pid} + descendants(pid);
        // A detached start gives the process a process group of its own,
        // which its children share: end the whole group, never ours.
        const pid_t group = ::getpgid(pid_t(pid));
        if (group > 1 && group != ::getpgrp())
            ::kill(-group, SIGKILL);
        for (const qint64 member : tree)
            ::kill(pid_t(member), SIGKILL);
        // A killed process is gone within a few milliseconds.
        const QDeadlineTimer deadline(100);
        while (isRunning(pid) && !deadline.hasExpired())
            ::usleep(2000);
        if (isRunning(pid)) {
            if (error)
                *error = QStringLiteral("The process %1 did not end.").arg(pid);
            return false;
        }
    }
    const std::lock_guard lock(seam().mutex);
    seam().started.remove(pid);
    return true;
}

void endProgram(int exitCode)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace platform::process
