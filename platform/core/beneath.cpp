#include "platform/core/beneath.h"
#include "platform/core/beneathcalls.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::beneath {

namespace {

// Links followed in one resolution before it counts as a loop (the kernel's own limit).
constexpr int MaxLinks = 40;

std::atomic<bool> walkForced{false};

std::function<void(const QString&)>& beforeStep()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void step(const QByteArray& rest)
{
    if (const auto& hook = beforeStep())
        hook(QFile::decodeName(rest));
}

// A step out of the folder, and a loop of links, are refused alike.
int refusal(int error)
{
    return error == EXDEV || error == ELOOP ? EACCES : error;
}

// Whether a relative path names only plain names ("" allowed when empty is).
bool plainPath(const QByteArray& path, bool emptyAllowed)
{
    if (path.isEmpty())
        return emptyAllowed;
    if (path.startsWith('/') || path.endsWith('/'))
        return false;
    for (const QByteArray& name : path.split('/'))
        if (name.isEmpty() || name == "." || name == "..")
            return false;
    return true;
}

std::deque<QByteArray> namesOf(const QByteArray& path)
{
    std::deque<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        names.push_back(name);
    return names;
}

// The text of a link, read from its folder.
int readLink(int folder, const QByteArray& name, QByteArray* target)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return errno;
        if (n < buffer.size()) {
            buffer.truncate(n);
            *target = buffer;
            return 0;
        }
        if (buffer.size() >= 65536)
            return ENAMETOOLONG;
        buffer.resize(buffer.size() * 4);
    }
}

// Where an open descriptor is now, from the kernel; empty when it can't tell.
QByteArray whereIs(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray target;
    if (readLink(AT_FDCWD, link, &target) != 0 || !target.startsWith('/') || target.endsWith(" (deleted)"))
        return {};
    return target;
}

// An absolute link's text without its "." names and doubled slashes, which
// lead nowhere else ("/a/./b//c" is "/a/b/c"); a ".." is kept, and such a
// text is compared as it stands.
QByteArray withoutDots(const QByteArray& target)
{
    QByteArray clean;
    for (const QByteArray& name : target.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        clean += '/' + name;
    }
    // What the text's end says stays: "/" (a folder) or "/." (a folder that is there).
    if (target.endsWith("/."))
        clean += "/.";
    else if (target.endsWith('/'))
        clean += '/';
    return clean.isEmpty() ? QByteArray("/") : clean;
}

// Resolves a path beneath base name by name, as openat2 with RESOLVE_BENEATH
// does, for kernels without it and for absolute links into the folder (which
// openat2 refuses whatever they lead to): each name is opened with
// O_NOFOLLOW beneath the folder reached so far, and a link's text is walked
// in its place, from the folder itself for an absolute link that names a
// place in it. A ".." steps back to the folder the walk came from.
int walkOpen(const Folder& base, const QByteArray& relative, int flags, mode_t mode, Fd* out)
{
    std::vector<Fd> reached;  // the folders walked into, below base
    const auto current = [&] { return reached.empty() ? base.fd() : reached.back().get(); };
    std::deque<QByteArray> rest = namesOf(relative);
    const bool followLast = !(flags & O_NOFOLLOW);
    QByteArray where;
    int links = 0;

    // Puts a link's text in place of the link.
    const auto expand = [&](int folder, const QByteArray& name) -> int {
        if (++links > MaxLinks)
            return ELOOP;
        QByteArray target;
        if (const int error = readLink(folder, name, &target))
            return error == EINVAL ? EAGAIN : error;  // no longer a link: look again
        if (target.startsWith('/')) {
            if (where.isEmpty())
                where = base.where();
            if (where.isEmpty())
                return EXDEV;
            target = withoutDots(target);
            const QByteArray root = where == "/" ? QByteArray() : where;
            if (target != root && !target.startsWith(root + '/'))
                return EXDEV;
            target = target.mid(root.size());
            reached.clear();
        }
        std::deque<QByteArray> names = namesOf(target);
        rest.insert(rest.begin(), names.begin(), names.end());
        return 0;
    };

    for (int again = 0; !rest.empty();) {
        const QByteArray name = rest.front();
        rest.pop_front();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // Above the whole tree's root is the root itself.
            if (reached.empty() && base.where() == "/")
                continue;
            if (reached.empty())
                return EXDEV;
            reached.pop_back();
            continue;
        }
        if (beforeStep()) {
            QByteArray left = name;
            for (const QByteArray& later : rest)
                left += '/' + later;
            step(left);
        }

        if (!rest.empty()) {
            // A last name followed by "/" (from a link's text) must be a
            // folder: a file is never made there, whatever stands at it.
            if ((flags & O_CREAT) && std::all_of(rest.begin(), rest.end(), [](const QByteArray& n) { return n.isEmpty(); }))
                return EISDIR;
            Fd next(::openat(current(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid())
                return errno;
            struct stat info {};
            if (::fstat(next.get(), &info) != 0)
                return errno;
            if (S_ISLNK(info.st_mode)) {
                if (const int error = expand(current(), name)) {
                    if (error != EAGAIN || ++again > 10)
                        return error;
                    rest.push_front(name);
                }
                continue;
            }
            if (!S_ISDIR(info.st_mode))
                return ENOTDIR;
            reached.push_back(std::move(next));
            continue;
        }

        // The last name: opened as asked, but never through a link here.
        Fd file(::openat(current(), name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
        int error = file.valid() ? 0 : errno;
        bool link = false;
        if (file.valid() && (flags & O_PATH)) {
            // O_PATH with O_NOFOLLOW opens a link itself.
            struct stat info {};
            if (::fstat(file.get(), &info) != 0)
                return errno;
            link = S_ISLNK(info.st_mode);
        } else if (!file.valid() && (error == ELOOP || error == ENOTDIR || error == EEXIST)) {
            struct stat info {};
            link = ::fstatat(current(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            // A new file is never made through a link that was there.
            if (link && error == EEXIST)
                return EEXIST;
        }
        if (!link || !followLast) {
            if (!file.valid())
                return error;
            *out = std::move(file);
            return 0;
        }
        if (const int failed = expand(current(), name)) {
            if (failed != EAGAIN || ++again > 10)
                return failed;
            rest.push_front(name);
        }
    }
    // The path ended at a folder reached (an empty path, or a link to one).
    Fd file(::openat(current(), ".", flags | O_CLOEXEC, mode));
    if (!file.valid())
        return errno;
    *out = std::move(file);
    return 0;
}

int openBeneath(const Folder& base, const QByteArray& relative, int flags, mode_t mode, Fd* out)
{
    if (!base.valid())
        return EBADF;
    bool kernelRefused = false;
    if (!walkForced.load(std::memory_order_relaxed) && openat2Usable()) {
        open_how how {};
        how.flags = quint64(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const QByteArray path = relative.isEmpty() ? QByteArray(".") : relative;
        for (int attempt = 0; attempt < 3; ++attempt) {
            step(relative);
            const int fd = refusedBySeam(FsCall::OpenAt2)
                               ? -1
                               : int(::syscall(SYS_openat2, base.fd(), path.constData(), &how, sizeof how));
            if (fd >= 0) {
                *out = Fd(fd);
                return 0;
            }
            const int error = errno;
            if (error == EINTR || error == EAGAIN)
                continue;
            // A step out, which may be an absolute link that leads in: the
            // walk tells.
            if (error == EXDEV || error == ELOOP)
                break;
            // openat2 itself refused (a kernel without it, a filter of
            // system calls, flags it does not know): the walk gives the
            // answer, which is an answer of the file system when it fails
            // the same way.
            if (error == ENOSYS)
                openat2Refused();
            else if (!beneath::refusal(FsCall::OpenAt2, error))
                return error;
            kernelRefused = true;
            break;
        }
    }
    const int walked = walkOpen(base, relative, flags, mode, out);
    // Where the walk got through, the refusal was the kernel road's own: it
    // is not asked again.
    if (kernelRefused && walked == 0)
        openat2Refused();
    return refusal(walked);
}

// Opens the folder part of a path (base itself when there is none) and gives the last name.
int openParent(const Folder& base, const QByteArray& relative, Fd* parent, int* parentFd, QByteArray* name)
{
    if (!plainPath(relative, false))
        return EINVAL;
    const qsizetype slash = relative.lastIndexOf('/');
    *name = relative.mid(slash + 1);
    if (slash < 0) {
        *parentFd = base.fd();
        return base.valid() ? 0 : EBADF;
    }
    if (const int error = openBeneath(base, relative.left(slash), O_PATH | O_DIRECTORY, 0, parent))
        return error;
    *parentFd = parent->get();
    return 0;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int Fd::close()
{
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

int Folder::open(const QString& localPath, Folder* folder)
{
    Fd fd(::open(QFile::encodeName(localPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    folder->fd_ = std::move(fd);
    return 0;
}

QByteArray Folder::where() const
{
    return valid() ? whereIs(fd_.get()) : QByteArray();
}

int placeOf(const Folder& base, int fd, QString* relative)
{
    const QByteArray root = base.where();
    const QByteArray path = whereIs(fd);
    if (root.isEmpty() || path.isEmpty())
        return EACCES;
    if (path == root) {
        relative->clear();
        return 0;
    }
    const QByteArray prefix = root == "/" ? root : root + '/';
    if (!path.startsWith(prefix))
        return EACCES;
    *relative = QFile::decodeName(path.mid(prefix.size()));
    return 0;
}

int openFolder(const Folder& base, const QString& relative, Folder* folder)
{
    const QByteArray path = QFile::encodeName(relative);
    if (!plainPath(path, true))
        return EINVAL;
    Fd fd;
    if (const int error = openBeneath(base, path, O_PATH | O_DIRECTORY, 0, &fd))
        return error;
    folder->fd_ = std::move(fd);
    return 0;
}

int openFile(const Folder& base, const QString& relative, int flags, mode_t mode, Fd* file)
{
    const QByteArray path = QFile::encodeName(relative);
    if (!plainPath(path, !(flags & O_CREAT)))
        return EINVAL;
    return openBeneath(base, path, flags, mode, file);
}

int status(const Folder& base, const QString& relative, struct stat* info, bool follow)
{
    const QByteArray path = QFile::encodeName(relative);
    if (follow || path.isEmpty()) {
        if (!plainPath(path, true))
            return EINVAL;
        Fd fd;
        if (const int error = openBeneath(base, path, O_PATH, 0, &fd))
            return error;
        return ::fstat(fd.get(), info) == 0 ? 0 : errno;
    }
    Fd parent;
    int at = -1;
    QByteArray name;
    if (const int error = openParent(base, path, &parent, &at, &name))
        return error;
    return ::fstatat(at, name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int makeFolder(const Folder& base, const QString& relative, mode_t mode)
{
    Fd parent;
    int at = -1;
    QByteArray name;
    if (const int error = openParent(base, QFile::encodeName(relative), &parent, &at, &name))
        return error;
    return ::mkdirat(at, name.constData(), mode) == 0 ? 0 : errno;
}

int rename(const Folder& base, const QString& from, const QString& to, unsigned flags)
{
    Fd fromParent;
    Fd toParent;
    int fromAt = -1;
    int toAt = -1;
    QByteArray fromName;
    QByteArray toName;
    if (const int error = openParent(base, QFile::encodeName(from), &fromParent, &fromAt, &fromName))
        return error;
    if (const int error = openParent(base, QFile::encodeName(to), &toParent, &toAt, &toName))
        return error;
    // Where RENAME_NOREPLACE is refused, a step that never replaces either.
    if (flags == RENAME_NOREPLACE)
        return renameNoReplace(fromAt, fromName.constData(), toAt, toName.constData());
    return ::renameat2(fromAt, fromName.constData(), toAt, toName.constData(), flags) == 0 ? 0 : errno;
}

int remove(const Folder& base, const QString& relative, bool folder)
{
    Fd parent;
    int at = -1;
    QByteArray name;
    if (const int error = openParent(base, QFile::encodeName(relative), &parent, &at, &name))
        return error;
    return ::unlinkat(at, name.constData(), folder ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int listNames(const Folder& base, const QString& relative, QStringList* names)
{
    const QByteArray path = QFile::encodeName(relative);
    if (!plainPath(path, true))
        return EINVAL;
    Fd fd;
    if (const int error = openBeneath(base, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0, &fd))
        return error;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir)
        return errno;
    fd.release();
    names->clear();
    errno = 0;
    int error = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names->append(QFile::decodeName(name));
    }
    error = errno;
    ::closedir(dir);
    return error;
}

void splitLast(const QString& relative, QString* folder, QString* name)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    if (folder)
        *folder = slash < 0 ? QString() : relative.left(slash);
    if (name)
        *name = relative.mid(slash + 1);
}

namespace testing {

void forceWalk(bool on)
{
    walkForced = on;
}

void setBeforeStep(std::function<void(const QString& rest)> hook)
{
    beforeStep() = std::move(hook);
}

}  // namespace testing

}  // namespace platform::beneath
