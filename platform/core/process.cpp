#include "platform/core/process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMultiHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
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
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {

namespace {

struct Seam {
    std::mutex mutex;
    Interceptor interceptor;
    QSet<qint64> started;  // the processes start() really started that may still run
    QSet<qint64> children; // the batch runs that stay this program's children until reaped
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

// Reaps the batch runs that have ended (a run is this program's child).
void reapEndedBatches(Seam& state)
{
    state.children.removeIf([](qint64 pid) { return ::waitpid(pid_t(pid), nullptr, WNOHANG) != 0; });
}

// Starts a hidden batch run with one spawn (a detached start forks twice,
// and each fork is another wait for the scheduler before the command runs).
// Like a detached start, the run gets a session and process group of its
// own and standard handles on the null device; it stays this program's
// child until it ends, and a later start() reaps it.
Started spawnBatch(const QString& executable, const Request& request)
{
    struct Spawn {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        Spawn()
        {
            posix_spawn_file_actions_init(&actions);
            posix_spawnattr_init(&attributes);
        }
        ~Spawn()
        {
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
        }
    } spawn;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    const QByteArray folder = QFile::encodeName(request.workingFolder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.constData());
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    QByteArrayList arguments{QFile::encodeName(executable)};
    for (const QString& argument : request.arguments)
        arguments.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv.front(), &spawn.actions, &spawn.attributes, argv.data(), environ);
    if (error != 0)
        return failed(
            QStringLiteral("Cannot start %1: %2").arg(request.program, QString::fromLocal8Bit(std::strerror(error))));
    Started result;
    result.ok = true;
    result.pid = pid;
    return result;
}

bool isSharedObject(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.endsWith(QStringLiteral(".so")) || name.contains(QStringLiteral(".so."));
}

}  // namespace

Started start(const Request& request)
{
    Interceptor interceptor;
    {
        const std::lock_guard lock(seam().mutex);
        interceptor = seam().interceptor;
    }
    if (interceptor)
        if (std::optional<Started> answer = interceptor(request))
            return *answer;

    if (request.program.isEmpty())
        return failed(QStringLiteral("No program was given to start."));
    if (const std::optional<QString> tool = toolWithoutCounterpart(request.program))
        return failed(QStringLiteral("Cannot start %1: %2 is a Windows tool that has no counterpart on this system.")
                          .arg(request.program, *tool));
    const QString executable = executableOf(request.program);
    if (executable.isEmpty())
        return failed(QStringLiteral("Cannot start %1: no such executable program was found.").arg(request.program));
    if (!request.workingFolder.isEmpty() && !QFileInfo(request.workingFolder).isDir())
        return failed(QStringLiteral("Cannot start %1: the working folder %2 does not exist.")
                          .arg(request.program, request.workingFolder));

    if (request.kind == Kind::Batch && request.hidden) {
        const std::lock_guard lock(seam().mutex);
        reapEndedBatches(seam());
        const Started result = spawnBatch(executable, request);
        if (result.ok) {
            seam().started.removeIf([](qint64 pid) { return !isRunning(pid); });
            seam().started.insert(result.pid);
            seam().children.insert(result.pid);
        }
        return result;
    }

    QProcess process;
    process.setProgram(executable);
    process.setArguments(request.arguments);
    if (!request.workingFolder.isEmpty())
        process.setWorkingDirectory(request.workingFolder);
    if (request.hidden) {
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    Started result;
    if (!process.startDetached(&result.pid)) {
        const QString reason = process.errorString();
        return failed(QStringLiteral("Cannot start %1: %2").arg(request.program, reason));
    }
    result.ok = true;
    const std::lock_guard lock(seam().mutex);
    seam().started.removeIf([](qint64 pid) { return !isRunning(pid); });
    seam().started.insert(result.pid);
    return result;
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

QList<qint64> processIds()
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
    for (const qint64 id : processIds())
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
