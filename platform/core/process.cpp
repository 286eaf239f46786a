#include "platform/core/process.h"

#include <QDir>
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

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::process {

namespace {

struct Seam {
    std::mutex mutex;
    Interceptor interceptor;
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
    const QString executable = executableOf(request.program);
    if (executable.isEmpty())
        return failed(QStringLiteral("Cannot start %1: no such executable program was found.").arg(request.program));
    if (!request.workingFolder.isEmpty() && !QFileInfo(request.workingFolder).isDir())
        return failed(QStringLiteral("Cannot start %1: the working folder %2 does not exist.")
                          .arg(request.program, request.workingFolder));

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

void endProgram(int exitCode)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace platform::process
