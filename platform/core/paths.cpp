#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/core/beneath.h"
#include "platform/core/net.h"
#include "platform/core/network.h"
#include "platform/core/settings.h"
#include "platform/core/winerror.h"

namespace platform::paths {

namespace {

constexpr QChar kBackslash = QLatin1Char('\\');
constexpr QChar kSlash = QLatin1Char('/');

Mapped refused(const QString& path, int code, const QString& reason)
{
    Mapped result;
    result.error = path + QStringLiteral(": ") + reason;
    result.winError = code;
    return result;
}

Mapped mapped(const QString& path)
{
    Mapped result;
    result.path = path;
    return result;
}

// A character Windows does not allow in a file or folder name (the
// separators are dealt with by the callers).
bool forbidden(QChar c)
{
    return c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c);
}

std::optional<QChar> forbiddenIn(const QString& name)
{
    for (QChar c : name)
        if (forbidden(c))
            return c;
    return std::nullopt;
}

// A name Windows reserves for a device (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9), also with an extension ("nul.txt") or blanks before it.
bool isDeviceName(const QString& name)
{
    QString base = name.left(name.indexOf(QLatin1Char('.'))).toUpper();
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL")
        return true;
    return base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) && base.at(3) >= u'1' &&
           base.at(3) <= u'9';
}

QString describe(QChar c)
{
    if (c.unicode() < 32)
        return QStringLiteral("control character %1").arg(c.unicode());
    return QStringLiteral("'%1'").arg(c);
}

// Why a component of a Windows path cannot be used, or nothing when it can.
std::optional<QString> badComponent(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("a path may not hold an empty name (two backslashes in a row)");
    if (name == u"..")
        return QStringLiteral("a path may not go up with \"..\"");
    if (name == u".")
        return QStringLiteral("a path may not hold a \".\" name");
    if (const std::optional<QChar> c = forbiddenIn(name))
        return QStringLiteral("the name \"%1\" holds a %2, which Windows does not allow in names")
            .arg(name, describe(*c));
    if (isDeviceName(name))
        return QStringLiteral("\"%1\" is the name of a device, which Windows does not allow as a file or folder name")
            .arg(name);
    return std::nullopt;
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(kSlash) ? folder + name : folder + kSlash + name;
}

bool inside(const QString& path, const QString& root)
{
    if (root == u"/")
        return path.startsWith(kSlash);
    return path == root || path.startsWith(root + kSlash);
}

bool isSymLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool existsAsEntry(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The entry of a folder named name, whatever its case (the exact name first).
std::optional<QString> findEntry(const QString& folder, const QString& name)
{
    if (existsAsEntry(joined(folder, name)))
        return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (QString::compare(entry, name, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

// The canonical path of an existing path (all links followed), or an empty
// text when it cannot be resolved (missing, or a loop of links).
QString canonical(const QString& path)
{
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

// Where a path really leads: its canonical path, or for a path that does not
// (fully) exist, where it would lead once created. Empty for a loop of links.
QString whereItLeads(const QString& path, int depth = 0)
{
    if (depth > 40)
        return {};
    const QString resolved = canonical(path);
    if (!resolved.isEmpty())
        return resolved;
    const QFileInfo info(path);
    if (isSymLink(path)) {
        const QString target = info.symLinkTarget();
        return target.isEmpty() ? QString() : whereItLeads(QDir::cleanPath(target), depth + 1);
    }
    const QString parent = info.absolutePath();
    if (parent == path || parent.isEmpty())
        return path;
    const QString base = whereItLeads(parent, depth);
    return base.isEmpty() ? QString() : joined(base, info.fileName());
}


// Splits "\\NODE\SHARE\rest" (separators already backslashes) into its node,
// share and the rest.
void splitNetworkPath(const QString& path, QString* node, QString* share, QString* rest)
{
    const QString body = path.mid(2);
    const qsizetype endNode = body.indexOf(kBackslash);
    *node = body.left(endNode);
    if (endNode < 0)
        return;
    const qsizetype endShare = body.indexOf(kBackslash, endNode + 1);
    *share = body.mid(endNode + 1, endShare < 0 ? -1 : endShare - endNode - 1);
    if (endShare >= 0)
        *rest = body.mid(endShare + 1);
}

// A refusal as a result of another kind that carries its error and code.
template <class Result>
Result refusedAs(const QString& windowsPath, int code, const QString& reason)
{
    const Mapped why = refused(windowsPath, code, reason);
    Result failed;
    failed.error = why.error;
    failed.winError = why.winError;
    return failed;
}

// Whether the link at relative beneath the root leads out of it, as the
// root held open (opened into *held on the first call) tells: a link that
// climbs above the root, even to come back into it, leads out.
bool leadsOut(const Root& root, beneath::Folder* held, const QString& relative)
{
    if (!held->valid() && beneath::Folder::open(root.folder, held) != 0)
        return true;
    struct stat info {};
    return beneath::status(*held, relative, &info, true) == EACCES;
}

}  // namespace

Split split(const QString& windowsPath)
{
    QString path = windowsPath;
    path.replace(kSlash, kBackslash);

    Split result;
    const auto refuse = [&](int code, const QString& reason) { return refusedAs<Split>(windowsPath, code, reason); };
    QString rest;
    if (path.startsWith(QStringLiteral("\\\\"))) {
        splitNetworkPath(path, &result.node, &result.share, &rest);
        if (result.node.isEmpty())
            return refuse(winerror::BadNetPath, QStringLiteral("the path names no computer"));
        if (result.share.isEmpty())
            return refuse(winerror::BadNetName, QStringLiteral("the path names no share of \\\\%1").arg(result.node));
        for (const QString& name : {result.node, result.share})
            if (const std::optional<QString> why = badComponent(name))
                return refuse(winerror::InvalidName, *why);
        result.root = QStringLiteral("\\\\") + result.node.toUpper() + kBackslash + result.share.toUpper();
    } else if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() &&
               path.at(0).unicode() < 128) {
        const QChar letter = path.at(0).toUpper();
        if (letter != QLatin1Char('C') && letter != QLatin1Char('Z'))
            return refuse(winerror::PathNotFound, QStringLiteral("there is no drive %1:").arg(letter));
        if (path.size() > 2 && path.at(2) != kBackslash)
            return refuse(winerror::PathNotFound,
                          QStringLiteral("a path on a drive must start at its root (%1:\\)").arg(letter));
        rest = path.mid(3);
        result.root = QString(letter) + QLatin1Char(':');
    } else {
        return refuse(winerror::PathNotFound,
                      windowsPath.isEmpty() ? QStringLiteral("an empty path")
                                            : QStringLiteral("not a full path (it needs C:\\, Z:\\ or \\\\NODE\\SHARE)"));
    }

    // The names after the root; a single trailing backslash is allowed.
    if (!rest.isEmpty()) {
        result.names = rest.split(kBackslash);
        if (result.names.size() > 1 && result.names.last().isEmpty())
            result.names.removeLast();
    }
    for (const QString& name : result.names)
        if (const std::optional<QString> why = badComponent(name))
            return refuse(winerror::InvalidName, *why);
    return result;
}

Root rootOf(const Split& split, const QString& windowsPath)
{
    Root root;
    const auto refuse = [&](int code, const QString& reason) { return refusedAs<Root>(windowsPath, code, reason); };
    if (!split.ok())
        return refuse(split.winError, split.error);
    if (split.node.isEmpty()) {
        root.kind = QStringLiteral("drive");
        root.whole = split.root == u"Z:";
        root.folder = root.whole ? QStringLiteral("/") : settings::driveC();
        return root;
    }
    const QString& node = split.node;
    const QString& share = split.share;
    root.kind = QStringLiteral("share");
    const bool localDrive = QString::compare(node, net::computerName(), Qt::CaseInsensitive) == 0 &&
                            QString::compare(share, QStringLiteral("C$"), Qt::CaseInsensitive) == 0;
    if (localDrive) {
        root.folder = settings::driveC();
        root.kind = QStringLiteral("drive");
        return root;
    }
    const std::optional<network::Node> found = network::findNode(node);
    if (!found)
        return refuse(winerror::BadNetPath, QStringLiteral("the computer %1 is not in the network").arg(node));
    // A node whose node.ini could not be read counts as offline; the reason
    // is said (a file that is not regular, no descriptor left to read it).
    if (!found->online && !found->problem.isEmpty())
        return refuse(winerror::BadNetPath,
                      QStringLiteral("the computer %1 can't be used: %2").arg(found->name, found->problem));
    if (!found->online)
        return refuse(winerror::BadNetPath,
                      QStringLiteral("the computer %1 does not answer (it is offline)").arg(found->name));
    std::optional<QString> shareFolder = findEntry(found->folder, share);
    if (!shareFolder || !QFileInfo(joined(found->folder, *shareFolder)).isDir())
        return refuse(winerror::BadNetName, QStringLiteral("the computer %1 has no share %2").arg(found->name, share));
    root.folder = joined(found->folder, *shareFolder);
    // The share itself may not be a link that leads out of its node.
    if (isSymLink(root.folder)) {
        QString nodeTarget = canonical(found->folder);
        if (nodeTarget.isEmpty())
            nodeTarget = QDir::cleanPath(QFileInfo(found->folder).absoluteFilePath());
        if (!inside(whereItLeads(root.folder), nodeTarget) || whereItLeads(root.folder) == nodeTarget)
            return refuse(winerror::AccessDenied,
                          QStringLiteral("the share %1 of %2 is a link that leads out of the computer's folder")
                              .arg(*shareFolder, found->name));
    }
    return root;
}

Mapped findBeneath(const beneath::Folder& folder, const QStringList& names, const Root& root,
                   const QString& windowsPath)
{
    QString relative;
    bool existing = true;
    for (const QString& given : names) {
        QString name = given;
        const QString at = relative.isEmpty() ? given : relative + kSlash + given;
        if (existing) {
            struct stat info {};
            int looked = beneath::status(folder, at, &info, false);
            if (looked == ENOENT) {
                // Another case of the name, else nothing of that name.
                QStringList entries;
                looked = beneath::listNames(folder, relative, &entries);
                existing = false;
                for (const QString& entry : std::as_const(entries))
                    if (QString::compare(entry, given, Qt::CaseInsensitive) == 0) {
                        name = entry;
                        existing = true;
                        break;
                    }
                if (looked == 0 && existing)
                    looked = beneath::status(folder, relative.isEmpty() ? name : relative + kSlash + name, &info, false);
            }
            if (looked == ENOTDIR || (looked == ENOENT && !existing)) {
                existing = false;
            } else if (looked != 0) {
                return refused(windowsPath, winerror::fromErrno(looked), winerror::text(winerror::fromErrno(looked)));
            } else if (S_ISLNK(info.st_mode) && !root.whole) {
                struct stat target {};
                const QString entry = relative.isEmpty() ? name : relative + kSlash + name;
                if (beneath::status(folder, entry, &target, true) == EACCES)
                    return refused(windowsPath, winerror::AccessDenied,
                                   QStringLiteral("\"%1\" is a link that leads out of its %2").arg(name, root.kind));
            }
        }
        relative = relative.isEmpty() ? name : relative + kSlash + name;
    }
    return mapped(relative);
}

Mapped toLocal(const QString& windowsPath)
{
    const Split parts = split(windowsPath);
    const Root root = rootOf(parts, windowsPath);
    if (!root.ok()) {
        Mapped failed;
        failed.error = root.error;
        failed.winError = root.winError;
        return failed;
    }
    const QStringList& names = parts.names;

    // Walk from the root: existing entries are found whatever their case and
    // may not be links that lead out of the root. Where a link leads is
    // told by the root held open, as every later open beneath it tells it:
    // the path given here is the one the file operations take.
    beneath::Folder rootFolder;
    QString current = root.folder;
    QString relative;
    bool existing = true;
    for (const QString& given : names) {
        QString name = given;
        if (existing) {
            if (const std::optional<QString> entry = findEntry(current, given))
                name = *entry;
            else
                existing = false;
        }
        current = joined(current, name);
        relative = relative.isEmpty() ? name : relative + kSlash + name;
        if (existing && !root.whole && isSymLink(current) && leadsOut(root, &rootFolder, relative))
            return refused(windowsPath, winerror::AccessDenied,
                           QStringLiteral("\"%1\" is a link that leads out of its %2").arg(name, root.kind));
    }
    return mapped(current);
}

Mapped toLocalEntry(const QString& folderLocal, const QString& name, struct stat* seen)
{
    if (folderLocal.isEmpty() || name.contains(kBackslash) || name.contains(kSlash) || badComponent(name))
        return refused(name, winerror::InvalidName, QStringLiteral("not an entry to map on its own"));
    const QString path = joined(folderLocal, name);
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return refused(path, winerror::FileNotFound, QStringLiteral("not an entry to map on its own"));
    if (seen)
        *seen = info;
    return mapped(path);
}

Mapped toWindows(const QString& localPath)
{
    if (!localPath.startsWith(kSlash))
        return refused(localPath, winerror::PathNotFound, QStringLiteral("not an absolute local path"));
    const QString path = QDir::cleanPath(localPath);

    QString drive = QDir::cleanPath(settings::driveC());
    QString prefix = QStringLiteral("Z:");
    QString rest = path;
    if (!inside(path, drive)) {
        const QString canonicalDrive = canonical(drive);
        drive = !canonicalDrive.isEmpty() && inside(path, canonicalDrive) ? canonicalDrive : QString();
    }
    if (!drive.isEmpty() && drive != u"/") {
        prefix = QStringLiteral("C:");
        rest = path.mid(drive.size());
    }

    const QStringList names = rest.split(kSlash, Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.contains(kBackslash))
            return refused(localPath, winerror::InvalidName,
                           QStringLiteral("the name \"%1\" holds a backslash and has no Windows form").arg(name));
        if (const std::optional<QChar> c = forbiddenIn(name))
            return refused(localPath, winerror::InvalidName,
                           QStringLiteral("the name \"%1\" holds a %2 and has no Windows form").arg(name, describe(*c)));
        if (isDeviceName(name))
            return refused(localPath, winerror::InvalidName,
                           QStringLiteral("the name \"%1\" is a device name and has no Windows form").arg(name));
    }
    return mapped(prefix + kBackslash + names.join(kBackslash));
}

bool splitUnc(const QString& path, QString* node, QString* share)
{
    QString text = path;
    text.replace(kSlash, kBackslash);
    if (!text.startsWith(QStringLiteral("\\\\")))
        return false;
    QString foundNode;
    QString foundShare;
    QString rest;
    splitNetworkPath(text, &foundNode, &foundShare, &rest);
    if (foundNode.isEmpty())
        return false;
    if (node)
        *node = foundNode;
    if (share)
        *share = foundShare;
    return true;
}

}  // namespace platform::paths
