#include "platform/core/shell.h"

#include <QFileInfo>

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

}  // namespace

int execute(const QString& operation, const QString& target)
{
    Q_UNUSED(operation);  // "open" and "explore" both hand the target to the opener

    QString argument = target;
    if (!isAddress(target)) {
        const paths::Mapped local = paths::toLocal(target);
        if (!local.ok())
            return local.winError == winerror::PathNotFound || local.winError == winerror::InvalidName
                       ? winerror::PathNotFound
                       : winerror::FileNotFound;
        const QFileInfo info(local.path);
        if (!info.exists())
            return QFileInfo(info.absolutePath()).isDir() ? winerror::FileNotFound : winerror::PathNotFound;
        argument = local.path;
    }

    process::Request request;
    request.kind = process::Kind::Opener;
    request.program = settings::opener();
    request.arguments = QStringList{argument};
    return process::start(request).ok ? kStarted : kNoAssociation;
}

}  // namespace platform::shell
