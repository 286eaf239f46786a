#include "platform/core/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <variant>

#include "platform/core/network.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/core/winerror.h"

namespace platform::shell {

namespace {

// What the shell returns: above 32 on success, else an error code.
constexpr int kStarted = 42;
constexpr int kNoAssociation = 31;

bool isAddress(const QString& target)
{
    static const char* const kSchemes[] = {"http:", "https:", "ftp:", "mailto:", "file:"};
    for (const char* scheme : kSchemes)
        if (target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

// Gives the result code, with the reason when the caller asks for it.
int failed(int code, const QString& why, QString* reason)
{
    if (reason)
        *reason = why;
    return code;
}

// "\\NODE" (or "\\NODE\"), a computer without a share: the folder of the
// node in the network folder, which holds its shares. The path error, saying
// that the network path was not found, when no node of that name answers; no
// value for any other path.
std::optional<std::variant<QString, int>> serverFolder(const QString& target, QString* reason)
{
    QString name = target;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!name.startsWith(QLatin1String("\\\\")))
        return std::nullopt;
    name = name.mid(2);
    if (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    if (name.isEmpty() || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    const std::optional<network::Node> node = network::findNode(name);
    if (!node || !node->online)
        return failed(winerror::PathNotFound,
                      target + QStringLiteral(": ") + winerror::text(winerror::BadNetPath), reason);
    return node->folder;
}

// The local path of an existing file or folder given in Windows form; the
// shell's error code (and its reason) when there is none.
std::variant<QString, int> existingLocal(const QString& target, QString* reason)
{
    if (std::optional<std::variant<QString, int>> server = serverFolder(target, reason))
        return *server;
    const paths::Mapped local = paths::toLocal(target);
    if (!local.ok())
        return failed(local.winError == winerror::PathNotFound || local.winError == winerror::InvalidName
                          ? winerror::PathNotFound
                          : winerror::FileNotFound,
                      local.error, reason);
    const QFileInfo info(local.path);
    if (!info.exists()) {
        const int code = QFileInfo(info.absolutePath()).isDir() ? winerror::FileNotFound : winerror::PathNotFound;
        return failed(code, target + QStringLiteral(": ") + winerror::text(code), reason);
    }
    return local.path;
}

// Processes the pending events once, so that the window repaints and takes
// its input while the opener is waited for.
void yieldToEvents()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Starts a program on one argument in a normal window or as the opener, and
// waits for it to end, up to OpenerWaitMs. The opener ends with an error when
// nothing on this system opens the target; a program that is still running
// then has opened it (or is what opens it).
int startOn(process::Kind kind, const QString& program, const QString& argument, const QString& target,
            QString* reason)
{
    process::Request request;
    request.kind = kind;
    request.program = program;
    request.arguments = QStringList{argument};
    const process::Watched run = process::startWatched(request);
    if (!run.started.ok)
        return failed(kNoAssociation, QStringLiteral("Can't open %1\r\n%2").arg(target, run.started.error), reason);
    if (!run.exit)
        return kStarted;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 left = OpenerWaitMs - waited.elapsed();
        if (left <= 0)
            return kStarted;
        if (run.exit->wait(int(std::min<qint64>(left, OpenerSliceMs))))
            break;
        yieldToEvents();
    }
    const std::optional<int> code = run.exit->exitCode();
    if (!code || *code == 0)
        return kStarted;
    return failed(kNoAssociation,
                  QStringLiteral("Can't open %1\r\n%2 ended with exit code %3: no program on this system opened it.")
                      .arg(target, program)
                      .arg(*code),
                  reason);
}

}  // namespace

int execute(const QString& operation, const QString& target, QString* reason)
{
    Q_UNUSED(operation);  // "open" and "explore" both hand the target to the opener

    QString argument = target;
    if (!isAddress(target)) {
        const std::variant<QString, int> local = existingLocal(target, reason);
        if (const int* error = std::get_if<int>(&local))
            return *error;
        argument = std::get<QString>(local);
    }
    return startOn(process::Kind::Opener, settings::opener(), argument, target, reason);
}

int edit(const QString& file, QString* reason)
{
    const std::variant<QString, int> local = existingLocal(file, reason);
    if (const int* error = std::get_if<int>(&local))
        return *error;
    return startOn(process::Kind::Program, settings::textEditor(), std::get<QString>(local), file, reason);
}

int explorer(QString* reason)
{
    const QString home = QDir::homePath();
    return startOn(process::Kind::Program, settings::opener(), home, home, reason);
}

}  // namespace platform::shell
