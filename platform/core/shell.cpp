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

int execute(const QString& operation, const QString& target, QString* reason)
{
    Q_UNUSED(operation);  // "open" and "explore" both hand the target to the opener

    const auto failed = [reason](int code, const QString& why) {
        if (reason)
            *reason = why;
        return code;
    };
    QString argument = target;
    if (!isAddress(target)) {
        const paths::Mapped local = paths::toLocal(target);
        if (!local.ok())
            return failed(local.winError == winerror::PathNotFound || local.winError == winerror::InvalidName
                              ? winerror::PathNotFound
                              : winerror::FileNotFound,
                          local.error);
        const QFileInfo info(local.path);
        if (!info.exists()) {
            const int code = QFileInfo(info.absolutePath()).isDir() ? winerror::FileNotFound : winerror::PathNotFound;
            return failed(code, target + QStringLiteral(": ") + winerror::text(code));
        }
        argument = local.path;
    }

    process::Request request;
    request.kind = process::Kind::Opener;
    request.program = settings::opener();
    request.arguments = QStringList{argument};
    const process::Started started = process::start(request);
    if (!started.ok)
        return failed(kNoAssociation, QStringLiteral("Can't open %1\r\n%2").arg(target, started.error));
    return kStarted;
}

}  // namespace platform::shell
