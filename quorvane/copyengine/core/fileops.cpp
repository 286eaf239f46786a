#include "quorvane/copyengine/core/fileops.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace copyengine {

namespace {

// How much the kernel copies per call, and the buffer of the fallback copy.
constexpr size_t KernelChunk = size_t(16) << 20;
constexpr size_t BufferSize = size_t(1) << 20;
// A copy that takes longer lets its caller yield this often.
constexpr qint64 SliceMs = 100;

QString errnoText(int error)
{
    return platform::winerror::text(platform::winerror::fromErrno(error));
}

QString accessDenied()
{
    return platform::winerror::text(platform::winerror::AccessDenied);
}

QByteArray encoded(const QString& local)
{
    return QFile::encodeName(local);
}

// What a file that is not a regular file is, in a reason's words.
QString fileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("not a file");
}

QString notRegularFile(const QString& role, mode_t mode)
{
    return role + QStringLiteral(" is ") + fileKind(mode) + QStringLiteral(", not a regular file.");
}

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes, giving the close's own failure (a write that failed late) as an errno.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file in a folder, named after a target: "." + name + ".qvn" +
// a random number in base 36 + ".tmp". Its writer holds an exclusive lock
// (flock) on it from its creation until it is renamed or removed; the kernel
// drops the lock when the writer's process ends in any way, so a temporary
// file that nobody holds locked is stale (see removeStaleTemporaries).
// Removed when it goes out of scope unless it was kept.
class TempFile {
public:
    TempFile(const QString& folder, const QString& name, const CopyHooks& hooks) : hooks_(hooks)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = folder + QStringLiteral("/.") + name + QStringLiteral(".qvn") +
                                      QString::number(QRandomGenerator::global()->generate(), 36) +
                                      QStringLiteral(".tmp");
            const QByteArray path = encoded(candidate);
            Fd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!fd.valid()) {
                if (errno != EEXIST) {
                    error_ = errno;
                    return;
                }
                continue;
            }
            // Another run that found the file between its creation and this
            // lock holds the lock or has removed the file: take another name.
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                continue;
            // A clean-up removes a file, never puts another in its place: a
            // file that still has its name is this one.
            struct stat opened {};
            if (::fstat(fd.get(), &opened) != 0 || opened.st_nlink == 0)
                continue;
            // The lock lives on an open file description of its own making,
            // so that closing the written descriptor (and seeing its
            // failure) keeps the file locked until it has been renamed.
            lock_ = Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
            fd_ = std::move(fd);
            path_ = candidate;
            announce(path_);
            return;
        }
        error_ = EEXIST;
    }
    ~TempFile()
    {
        fd_.reset();
        if (!path_.isEmpty()) {
            ::unlink(encoded(path_).constData());
            announce({});
        }
        lock_.reset();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool valid() const { return fd_.valid(); }
    int openError() const { return error_; }
    int fd() const { return fd_.get(); }
    int close() { return fd_.close(); }
    const QString& path() const { return path_; }
    // The file has become the target: nothing to remove any more.
    void kept()
    {
        path_.clear();
        announce({});
        lock_.reset();
    }

private:
    void announce(const QString& path)
    {
        if (hooks_.unfinished)
            hooks_.unfinished(path);
    }

    const CopyHooks& hooks_;
    Fd fd_;
    Fd lock_;
    QString path_;
    int error_ = 0;
};

// Copies the whole of in to out: the kernel's copy where the file systems
// allow it, else through a large buffer. An errno on failure, else 0.
int copyData(int in, int out, qint64 size, const CopyHooks& hooks)
{
    QElapsedTimer sinceSlice;
    sinceSlice.start();
    auto slice = [&] {
        if (hooks.slice && sinceSlice.elapsed() >= SliceMs) {
            hooks.slice();
            sinceSlice.restart();
        }
    };

    bool kernel = true;
    qint64 copied = 0;
    while (kernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, KernelChunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // File systems or kernels that cannot copy between these files.
            if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
                                errno == EBADF || errno == EPERM)) {
                kernel = false;
                break;
            }
            return errno;
        }
        if (n == 0) {
            // Some files (those of /proc, for one) read as empty here.
            if (copied == 0 && size > 0)
                kernel = false;
            else
                return 0;
            break;
        }
        copied += n;
        // A file that grew meanwhile is caught by the look after the copy.
        if (size > 0 && copied >= size)
            return 0;
        slice();
    }

    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), BufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::write(out, buffer.get() + done, size_t(n - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += written;
        }
        slice();
    }
}

struct OpenSource {
    Fd fd;
    struct stat info {};
    QString error;
};

// Opens a file to copy from; what stands there must be a regular file.
// Nothing else is opened at all (a named pipe would wait for a writer, a
// device may act on being opened), and the opening itself never waits.
OpenSource openSource(const QString& sourceLocal, const QString& role, const struct stat* seen = nullptr)
{
    OpenSource source;
    const QByteArray path = encoded(sourceLocal);
    struct stat before {};
    if (seen && !S_ISLNK(seen->st_mode)) {
        before = *seen;
    } else if (::stat(path.constData(), &before) != 0) {
        source.error = errnoText(errno);
        return source;
    }
    // A folder is not a file to copy.
    if (S_ISDIR(before.st_mode)) {
        source.error = platform::winerror::text(platform::winerror::FileNotFound);
        return source;
    }
    if (!S_ISREG(before.st_mode)) {
        source.error = notRegularFile(role, before.st_mode);
        return source;
    }
    source.fd = Fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!source.fd.valid()) {
        source.error = errnoText(errno);
    } else if (::fstat(source.fd.get(), &source.info) != 0) {
        source.error = errnoText(errno);
    } else if (!S_ISREG(source.info.st_mode)) {
        // Replaced between the look and the opening.
        source.error = S_ISDIR(source.info.st_mode) ? platform::winerror::text(platform::winerror::FileNotFound)
                                                    : notRegularFile(role, source.info.st_mode);
    }
    return source;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Writes the open source into the temporary file and closes it, ready to be
// renamed; the reason of a failure, empty on success. A source whose size or
// modification time is not the same after its data was read as before it
// changed meanwhile, and its copy is no copy of it.
QString writeTemp(OpenSource& source, TempFile& temp, const CopyHooks& hooks)
{
    if (!temp.valid())
        return errnoText(temp.openError());
    if (const int error = copyData(source.fd.get(), temp.fd(), source.info.st_size, hooks))
        return errnoText(error);
    struct stat after {};
    if (::fstat(source.fd.get(), &after) != 0)
        return errnoText(errno);
    if (after.st_size != source.info.st_size || !sameTime(after.st_mtim, source.info.st_mtim))
        return sourceChanged();
    if (::fchmod(temp.fd(), source.info.st_mode & 0777) != 0)
        return errnoText(errno);
    if (const int error = temp.close())
        return errnoText(error);
    return {};
}

QString folderOf(const QString& local)
{
    const qsizetype slash = local.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : local.left(slash);
}

QString nameOf(const QString& local)
{
    return local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QString sourceChanged()
{
    return QStringLiteral("The source changed while it was copied.");
}

bool isTemporaryOf(const QString& entry, const QString& name)
{
    // "." + name + ".qvn" + base-36 digits + ".tmp"
    const qsizetype head = 1 + name.size() + 4;
    if (!entry.startsWith(QLatin1Char('.')) || !entry.endsWith(QLatin1String(".tmp")) || entry.size() <= head + 4)
        return false;
    if (QStringView(entry).mid(1, name.size()).compare(name, Qt::CaseInsensitive) != 0 ||
        QStringView(entry).mid(1 + name.size(), 4) != QLatin1String(".qvn"))
        return false;
    for (QChar c : QStringView(entry).mid(head, entry.size() - head - 4))
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    return true;
}

void StaleTemporaries::reset(const QString& folderLocal)
{
    folder_ = folderLocal;
    entries_.clear();
    scanned_ = false;
}

int StaleTemporaries::removeFor(const QString& name)
{
    if (folder_.isEmpty())
        return 0;
    if (!scanned_) {
        // One look at the folder serves every file the run writes there.
        scanned_ = true;
        if (DIR* dir = ::opendir(encoded(folder_).constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                const QString text = QFile::decodeName(entry->d_name);
                if (text.startsWith(QLatin1Char('.')) && text.endsWith(QLatin1String(".tmp")) &&
                    text.contains(QLatin1String(".qvn")))
                    entries_ << text;
            }
            ::closedir(dir);
        }
    }
    int removed = 0;
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (!isTemporaryOf(entries_.at(i), name))
            continue;
        const QByteArray path = encoded(folder_ + QLatin1Char('/') + entries_.at(i));
        entries_.removeAt(i);
        // Only a regular file whose lock nobody holds: its writer has ended.
        // The lock taken here keeps a writer that has just created it from
        // going on with it (it checks that its file is still there).
        Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
        struct stat opened {};
        struct stat named {};
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::lstat(path.constData(), &named) != 0 ||
            !sameFile(opened, named))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

LookUp lookUp(const QString& windowsPath)
{
    const platform::paths::Mapped mapped = platform::paths::toLocal(windowsPath);
    if (!mapped.ok()) {
        LookUp refused;
        refused.kind = LookUp::Kind::Error;
        refused.error = mapped.error;
        return refused;
    }
    return lookUpLocal(mapped.path);
}

LookUp lookUpLocal(const QString& localPath)
{
    LookUp result;
    result.localPath = localPath;
    struct stat info {};
    if (::stat(encoded(localPath).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            result.kind = LookUp::Kind::Nothing;
        } else {
            result.kind = LookUp::Kind::Error;
            result.error = errnoText(errno);
        }
        return result;
    }
    return lookUpLocal(localPath, info);
}

LookUp lookUpLocal(const QString& localPath, const struct stat& seen)
{
    LookUp result;
    result.localPath = localPath;
    if (S_ISDIR(seen.st_mode)) {
        result.kind = LookUp::Kind::Folder;
    } else {
        result.kind = LookUp::Kind::File;
        result.size = seen.st_size;
    }
    return result;
}

FileResult copyOver(const QString& sourceLocal, const QString& targetLocal, const CopyHooks& hooks,
                    const struct stat* sourceSeen)
{
    FileResult result;
    OpenSource source = openSource(sourceLocal, QStringLiteral("The source file"), sourceSeen);
    if (!source.error.isEmpty()) {
        result.error = source.error;
        return result;
    }
    // A read-only target (no write bit for anyone) is not replaced, nor is a
    // folder of that name; nor anything else that is not a regular file (a
    // link is replaced, not followed).
    struct stat target {};
    if (::lstat(encoded(targetLocal).constData(), &target) == 0) {
        if (S_ISDIR(target.st_mode) || (S_ISREG(target.st_mode) && (target.st_mode & 0222) == 0)) {
            result.error = accessDenied();
            return result;
        }
        if (!S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode)) {
            result.error = notRegularFile(QStringLiteral("The destination file"), target.st_mode);
            return result;
        }
    }
    TempFile temp(folderOf(targetLocal), nameOf(targetLocal), hooks);
    result.error = writeTemp(source, temp, hooks);
    if (!result.ok())
        return result;
    if (::rename(encoded(temp.path()).constData(), encoded(targetLocal).constData()) != 0) {
        result.error = errnoText(errno);
        return result;
    }
    temp.kept();
    result.bytes = source.info.st_size;
    return result;
}

FileResult copyToNewName(const QString& sourceLocal, const QString& baseLocal, const QString& stamp,
                         QString* usedSuffix, const CopyHooks& hooks)
{
    FileResult result;
    OpenSource source = openSource(sourceLocal, QStringLiteral("The file to back up"));
    if (!source.error.isEmpty()) {
        result.error = source.error;
        return result;
    }
    TempFile temp(folderOf(baseLocal), nameOf(baseLocal), hooks);
    result.error = writeTemp(source, temp, hooks);
    if (!result.ok())
        return result;
    for (int counter = 1;; ++counter) {
        const QString suffix = counter == 1 ? QStringLiteral(".") + stamp
                                            : QStringLiteral(".%1.").arg(counter) + stamp;
        // The rename fails rather than replace a file of that name.
        if (::renameat2(AT_FDCWD, encoded(temp.path()).constData(), AT_FDCWD,
                        encoded(baseLocal + suffix).constData(), RENAME_NOREPLACE) == 0) {
            temp.kept();
            if (usedSuffix)
                *usedSuffix = suffix;
            result.bytes = source.info.st_size;
            return result;
        }
        if (errno != EEXIST) {
            result.error = errnoText(errno);
            return result;
        }
    }
}

FileResult deleteFile(const QString& local)
{
    FileResult result;
    struct stat entry {};
    if (::lstat(encoded(local).constData(), &entry) != 0) {
        result.error = errnoText(errno);
        return result;
    }
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) {
        result.error = notRegularFile(QStringLiteral("The destination file"), entry.st_mode);
        return result;
    }
    {
        Fd probe(::open(encoded(local).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info {};
        if (!probe.valid() && errno != ELOOP) {
            result.error = errnoText(errno);
            return result;
        }
        if (probe.valid() && ::fstat(probe.get(), &info) == 0)
            result.bytes = info.st_size;
    }
    if (::unlink(encoded(local).constData()) != 0) {
        result.error = errnoText(errno);
        result.bytes = 0;
    }
    return result;
}

}  // namespace copyengine
