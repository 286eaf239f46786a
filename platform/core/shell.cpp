#include "platform/core/shell.h"

#include <QFileInfo>
#include <variant>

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

// The local path of an existing file or folder given in Windows form, or the
// shell's error code.
std::variant<QString, int> existingLocal(const QString& target)
{
    const paths::Mapped local = paths::toLocal(target);
    if (!local.ok())
        return local.winError == winerror::PathNotFound || local.winError == winerror::InvalidName
                   ? winerror::PathNotFound
                   : winerror::FileNotFound;
    const QFileInfo info(local.path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? winerror::FileNotFound : winerror::PathNotFound;
    return local.path;
}

int startOn(process::Kind kind, const QString& program, const QString& argument)
{
    process::Request request;
    request.kind = kind;
    request.program = program;
    request.arguments = QStringList{argument};
    return process::start(request).ok ? kStarted : kNoAssociation;
}

}  // namespace

int execute(const QString& operation, const QString& target)
{
    Q_UNUSED(operation);  // "open" and "explore" both hand the target to the opener

    QString argument = target;
    if (!isAddress(target)) {
        const std::variant<QString, int> local = existingLocal(target);
        if (const int* error = std::get_if<int>(&local))
            return *error;
        argument = std::get<QString>(local);
    }
    return startOn(process::Kind::Opener, settings::opener(), argument);
}

int edit(const QString& file)
{
    const std::variant<QString, int> local = existingLocal(file);
    if (const int* error = std::get_if<int>(&local))
        return *error;
    return startOn(process::Kind::Program, settings::textEditor(), std::get<QString>(local));
}

}  // namespace platform::shell
