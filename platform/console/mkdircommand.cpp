// MKDIR / MD: creates folders with all missing parents, through the path mapping.
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "platform/console/batchline.h"
#include "platform/console/commands.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace {

bool isFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates a local folder and its missing parents; 0 or the errno of the step
// that failed.
int makePath(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST)
        return isFolder(path) ? 0 : ENOTDIR;
    if (error != ENOENT)
        return error;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return error;
    if (const int parentError = makePath(path.left(slash)))
        return parentError;
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    return errno == EEXIST && isFolder(path) ? 0 : errno;
}

// Creates one folder; the message of a failure, or an empty text.
QString makeFolder(const QString& given)
{
    const paths::Mapped mapped = paths::toLocal(absoluteWindowsPath(given));
    if (!mapped.ok())
        return mapped.winError ? winerror::text(mapped.winError) : mapped.error;
    QByteArray local = QFile::encodeName(mapped.path);
    while (local.size() > 1 && local.endsWith('/'))
        local.chop(1);
    if (QFileInfo::exists(mapped.path))
        return QStringLiteral("A subdirectory or file %1 already exists.").arg(given);
    if (const int error = makePath(local))
        return winerror::text(winerror::fromErrno(error));
    return {};
}

}  // namespace

int mkdirCommand(Context& context)
{
    const QStringList folders = splitArguments(context.args);
    if (folders.isEmpty()) {
        writeLine(context.io.err, QStringLiteral("The syntax of the command is incorrect."));
        return 1;
    }
    int code = 0;
    for (const QString& folder : folders) {
        const QString message = folder.isEmpty() ? winerror::text(winerror::InvalidName) : makeFolder(folder);
        if (!message.isEmpty()) {
            writeLine(context.io.err, message);
            code = 1;
        }
    }
    return code;
}

}  // namespace platform::console
