#include "platform/core/filewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/beneath.h"
#include "platform/core/winerror.h"

namespace platform::files {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes every byte; 0, or the errno of the write that failed, with the
// count of bytes that went in before it in *written when asked for.
int writeEvery(int fd, const char* data, qint64 left, qint64* written = nullptr)
{
    if (written)
        *written = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
        if (written)
            *written += n;
    }
    return 0;
}

// Where a path leads when it is a link (followed to the end, also when the
// last target does not exist yet); the path itself otherwise.
QString followLinks(const QString& localPath)
{
    QString path = localPath;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(encoded(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        const QString target = QFileInfo(path).symLinkTarget();
        if (target.isEmpty())
            return path;
        path = target;
    }
    return path;
}

// 0 when nothing, or a regular file, stands at the path; else why not.
int refusedTarget(const QString& path)
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    return S_ISREG(info.st_mode) ? 0 : EACCES;
}

// Creates a new hidden file beside the target; the descriptor, or -1 with
// errno set.
int createTemporary(const QString& target, QString* temporary)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate() % 0x1000000, 6, 16, QLatin1Char('0'));
        *temporary = info.absolutePath() + QLatin1Char('/') + name;
        const int fd = ::open(encoded(*temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// A temporary's name beside name: ".name.NNNNNN.part", the name cut short
// (at a character's start) where the whole would be longer than a name may be.
QByteArray temporaryName(const QByteArray& name)
{
    const QByteArray tail = "." + QByteArray::number(QRandomGenerator::global()->generate() % 0x1000000, 16)
                                      .rightJustified(6, '0') + ".part";
    QByteArray head = name;
    const qsizetype room = NAME_MAX - 1 - tail.size();
    if (head.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(head.at(cut)) & 0xc0) == 0x80)
            --cut;
        head.truncate(cut);
    }
    return "." + head + tail;
}

// 0 when nothing, or a regular file, stands at the path beneath the folder
// (not following a link); the old file's mode in *mode when there is one.
int refusedEntry(int parent, const QByteArray& name, Links links, mode_t* mode, bool* exists)
{
    struct stat info {};
    *exists = false;
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode) || (links == Links::One && info.st_nlink != 1))
        return EACCES;
    *exists = true;
    *mode = info.st_mode & 07777;
    return 0;
}

// Where a file beneath the folder really is when a link stands at the path:
// the path the link leads to (beneath the folder, else access is denied).
// A link to a missing file gets its file made, empty, so that it can be
// named. The path itself when no link stands there.
int followBeneath(const beneath::Folder& folder, QString* relative)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        const int looked = beneath::status(folder, *relative, &info, false);
        if (looked == ENOENT)
            return 0;
        if (looked != 0)
            return looked;
        if (!S_ISLNK(info.st_mode))
            return 0;
        beneath::Fd target;
        int error = beneath::openFile(folder, *relative, O_PATH, 0, &target);
        if (error == ENOENT)
            error = beneath::openFile(folder, *relative, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666, &target);
        if (error)
            return error;
        if (const int placed = beneath::placeOf(folder, target.get(), relative))
            return placed;
        if (relative->isEmpty())
            return EISDIR;
    }
    return EACCES;
}

}  // namespace

int WriteResult::winError() const
{
    return winerror::fromErrno(number);
}

QString WriteResult::reason() const
{
    return winerror::text(winError());
}

namespace {

// Writes the whole of a file about to be given its name, flushes it and
// closes it; 0, or the errno of the step that failed. The data must be on the
// disk before the name is given to it: a full disk or a failing device may
// only tell now. A file system that cannot flush (EINVAL) has nothing to flush.
int writeFlushed(beneath::Fd& file, const QByteArray& bytes)
{
    if (const int error = writeEvery(file.get(), bytes.constData(), bytes.size()))
        return error;
    if (::fsync(file.get()) != 0 && errno != EINVAL)
        return errno;
    return file.close();
}

}  // namespace

WriteResult replaceFile(const QString& localPath, const QByteArray& bytes)
{
    const QString target = followLinks(localPath);
    if (const int refused = refusedTarget(target))
        return {refused};

    QString temporary;
    beneath::Fd file(createTemporary(target, &temporary));
    if (file.get() < 0)
        return {errno};
    const auto failed = [&temporary](int number) {
        ::unlink(encoded(temporary).constData());
        return WriteResult{number};
    };

    // A replaced file keeps its permissions. The mode is a nicety: a file
    // system that keeps none (it refuses the change) does not fail the write.
    struct stat old {};
    if (::stat(encoded(target).constData(), &old) == 0)
        (void)::fchmod(file.get(), old.st_mode & 07777);

    if (const int error = writeFlushed(file, bytes))
        return failed(error);
    if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        return failed(errno);
    return {};
}

WriteResult replaceFile(const beneath::Folder& folder, const QString& relative, const QByteArray& bytes, Links links)
{
    QString target = relative;
    if (const int error = followBeneath(folder, &target))
        return {error};
    QString parentPath;
    QString name;
    beneath::splitLast(target, &parentPath, &name);
    beneath::Folder parent;
    if (const int error = beneath::openFolder(folder, parentPath, &parent))
        return {error};
    const QByteArray encodedName = encoded(name);
    mode_t oldMode = 0;
    bool exists = false;
    if (const int refused = refusedEntry(parent.fd(), encodedName, links, &oldMode, &exists))
        return {refused};

    QByteArray temporary;
    beneath::Fd file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = temporaryName(encodedName);
        file = beneath::Fd(::openat(parent.fd(), temporary.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.valid() && errno != EEXIST)
            return {errno};
    }
    if (!file.valid())
        return {EEXIST};
    const auto failed = [&](int number) {
        ::unlinkat(parent.fd(), temporary.constData(), 0);
        return WriteResult{number};
    };
    // What is written is the file just made, and only by this name.
    struct stat made {};
    if (::fstat(file.get(), &made) != 0)
        return failed(errno);
    if (!S_ISREG(made.st_mode) || made.st_nlink != 1)
        return failed(EACCES);
    if (exists)
        (void)::fchmod(file.get(), oldMode);
    if (const int error = writeFlushed(file, bytes))
        return failed(error);
    if (::renameat(parent.fd(), temporary.constData(), parent.fd(), encodedName.constData()) != 0)
        return failed(errno);
    return {};
}

WriteResult writeAll(int descriptor, const char* data, qint64 size)
{
    return {writeEvery(descriptor, data, size)};
}

WriteResult appendToFile(const QString& localPath, const QByteArray& bytes)
{
    AppendFile file;
    if (const WriteResult opened = file.open(localPath); !opened.ok())
        return opened;
    if (const WriteResult appended = file.append(bytes); !appended.ok())
        return appended;
    return file.close();
}

WriteResult appendToFile(const beneath::Folder& folder, const QString& relative, const QByteArray& bytes, Links links)
{
    AppendFile file;
    if (const WriteResult opened = file.open(folder, relative, links); !opened.ok())
        return opened;
    if (const WriteResult appended = file.append(bytes); !appended.ok())
        return appended;
    return file.close();
}

AppendFile::~AppendFile()
{
    (void)close();
}

WriteResult AppendFile::open(const QString& localPath)
{
    (void)close();
    if (const int refused = refusedTarget(localPath))
        return {refused};
    // Not blocking, should a pipe take the file's place meanwhile: it is
    // refused below.
    beneath::Fd file(::open(encoded(localPath).constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (file.get() < 0)
        return {errno == ENXIO ? EACCES : errno};
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return {errno};
    if (!S_ISREG(info.st_mode))
        return {EACCES};
    fd_ = file.release();
    return {};
}

WriteResult AppendFile::open(const beneath::Folder& folder, const QString& relative, Links links)
{
    (void)close();
    // Not blocking: a pipe in the file's place is refused below.
    beneath::Fd file;
    if (const int error = beneath::openFile(folder, relative, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY,
                                            0666, &file))
        return {error == ENXIO ? EACCES : error};
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return {errno};
    if (S_ISDIR(info.st_mode))
        return {EISDIR};
    if (!S_ISREG(info.st_mode) || (links == Links::One && info.st_nlink != 1))
        return {EACCES};
    fd_ = file.release();
    return {};
}

WriteResult AppendFile::append(const QByteArray& bytes)
{
    if (fd_ < 0)
        return {EBADF};
    // One appender at a time, so that cutting back a failed record never
    // cuts another's. A file system without locks is written all the same.
    bool locked = true;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL)
            return {errno};
        locked = false;
        break;
    }
    // The record is at the end of the file, since nobody else appends while
    // the lock is held: a failed record is cut back from there.
    WriteResult result;
    qint64 written = 0;
    if (const int error = writeEvery(fd_, bytes.constData(), bytes.size(), &written)) {
        struct stat info {};
        if (written > 0 && ::fstat(fd_, &info) == 0) {
            while (::ftruncate(fd_, info.st_size - written) != 0 && errno == EINTR) {
            }
        }
        result = {error};
    }
    if (locked)
        (void)::flock(fd_, LOCK_UN);
    return result;
}

WriteResult AppendFile::close()
{
    if (fd_ < 0)
        return {};
    beneath::Fd file(fd_);
    fd_ = -1;
    return {file.close()};
}

}  // namespace platform::files
