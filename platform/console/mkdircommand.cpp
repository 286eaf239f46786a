// MKDIR / MD: creates folders with all missing parents, through the path
// mapping, each level made beneath its share (or drive) held open.
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

#include "platform/console/batchline.h"
#include "platform/console/commands.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace {

QString refusal(int winError, const QString& reason)
{
    return winError ? winerror::text(winError) : reason;
}

QString errnoText(int error)
{
    return winerror::text(winerror::fromErrno(error));
}

// Creates one folder and its missing parents; the message of a failure, or an
// empty text. The share is held open and every level is looked at and made
// name by name beneath it (the way a copy run takes every step), so a folder
// swapped for a link that leads out meanwhile is refused, never made through.
QString makeFolder(const QString& given)
{
    const QString windowsPath = absoluteWindowsPath(given);
    const paths::Split split = paths::split(windowsPath);
    const paths::Root root = paths::rootOf(split, windowsPath);
    if (!root.ok())
        return refusal(root.winError, root.error);
    beneath::Folder share;
    if (const int error = beneath::Folder::open(root.folder, &share))
        return errnoText(error);
    // The names as they stand (whatever their case), links leading out refused.
    const paths::Mapped found = paths::findBeneath(share, split.names, root, windowsPath);
    if (!found.ok())
        return refusal(found.winError, found.error);
    const QString exists = QStringLiteral("A subdirectory or file %1 already exists.").arg(given);
    struct stat info {};
    if (found.path.isEmpty() || beneath::status(share, found.path, &info, false) == 0)
        return exists;

    QString level;
    for (const QString& name : found.path.split(QLatin1Char('/'))) {
        level = level.isEmpty() ? name : level + QLatin1Char('/') + name;
        const int made = beneath::makeFolder(share, level);
        if (made == 0)
            continue;
        if (made != EEXIST)
            return errnoText(made);
        // There already (made meanwhile, or a link): it must lead to a folder beneath the share.
        const int looked = beneath::status(share, level, &info, true);
        if (looked == EACCES)
            return errnoText(looked);
        if (looked != 0)
            return errnoText(ENOTDIR);  // a link to nothing
        if (!S_ISDIR(info.st_mode))
            return level == found.path ? exists : errnoText(ENOTDIR);
    }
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
