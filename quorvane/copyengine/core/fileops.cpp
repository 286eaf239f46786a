#include "quorvane/copyengine/core/fileops.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/beneathcalls.h"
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

using platform::beneath::Fd;
using platform::beneath::Folder;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a copy writes before it gets its name, in the target's folder
// (held open). Where the file system allows it, and the caller asks for it,
// the file has no name at all while it is written (O_TMPFILE): a program
// killed meanwhile leaves nothing behind, and the file takes the target's
// name by a link only once whole. Otherwise it is a hidden file named after
// the target (see temporaryName) whose writer holds an exclusive lock
// (flock) on it from its creation until it is renamed or removed; the kernel
// drops the lock when the writer's process ends in any way, so a temporary
// file that nobody holds locked is stale (see FolderNames::removeStaleFor).
// Removed when it goes out of scope unless it was kept.
class TempFile {
public:
    // mode: the permission bits the file is made with (less the umask).
    TempFile(const Target& target, const CopyHooks& hooks, mode_t mode, bool unnamed)
        : folder_(target.folder.fd()), target_(target), hooks_(hooks)
    {
        if (unnamed && makeUnnamed(mode))
            return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = freshName();
            changing();
            Fd fd(::openat(folder_, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            const int openError = fd.valid() ? 0 : errno;
            changed();
            if (!fd.valid()) {
                if (openError != EEXIST) {
                    error_ = openError;
                    return;
                }
                continue;
            }
            // Another run that found the file between its creation and this
            // lock holds the lock or has removed the file: take another name.
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                continue;
            // A clean-up removes a file, never puts another in its place: a
            // file that still has its name is this one; and it has no other.
            struct stat opened {};
            if (::fstat(fd.get(), &opened) != 0 || opened.st_nlink != 1 || !S_ISREG(opened.st_mode))
                continue;
            // The lock lives on an open file description of its own making,
            // so that closing the written descriptor (and seeing its
            // failure) keeps the file locked until it has been renamed.
            second_ = Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
            mode_ = opened.st_mode & 07777;
            fd_ = std::move(fd);
            name_ = name;
            announce(target.folderLocal + QLatin1Char('/') + QFile::decodeName(name_));
            return;
        }
        error_ = EEXIST;
    }
    ~TempFile()
    {
        fd_.reset();
        if (!name_.isEmpty()) {
            changing();
            ::unlinkat(folder_, name_.constData(), 0);
            changed();
            announce({});
        }
        second_.reset();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool valid() const { return fd_.valid(); }
    int openError() const { return error_; }
    int fd() const { return fd_.get(); }
    int close() { return fd_.close(); }
    // The permission bits it was made with.
    mode_t mode() const { return mode_; }

    // Whether it was made without a name (and has none yet).
    bool unnamed() const { return unnamed_ && name_.isEmpty(); }

    // Gives the written file the name only while it is free: 0, EEXIST when
    // it is taken, another errno. Where the file system refuses the step
    // that never replaces, another such step is taken (see renameNoReplace);
    // an unnamed file that can't be named gives the refusal (see unnamed()).
    int takeFreeName(const QByteArray& name)
    {
        changing();
        const int error = name_.isEmpty()
                              ? platform::beneath::linkUnnamed(second_.get(), folder_, name.constData())
                              : platform::beneath::renameNoReplace(folder_, name_.constData(), name.constData());
        changed();
        return error;
    }

    // Gives the written file the name, in place of what stands there (a
    // file or link, replaced whole at once): 0 or an errno.
    int takeName(const QByteArray& name)
    {
        changing();
        const int error = replaceName(name);
        changed();
        return error;
    }

    // The file has become the target: nothing to remove any more.
    void kept()
    {
        if (!name_.isEmpty()) {
            name_.clear();
            announce({});
        }
        second_.reset();
    }

private:
    int replaceName(const QByteArray& name)
    {
        if (name_.isEmpty()) {
            // An unnamed file is named beside the target first.
            for (int attempt = 0; name_.isEmpty(); ++attempt) {
                const QByteArray temporary = freshName();
                const int error = platform::beneath::linkUnnamed(second_.get(), folder_, temporary.constData());
                if (error == 0)
                    name_ = temporary;
                else if (error != EEXIST || attempt >= 100)
                    return error;
            }
        }
        return ::renameat(folder_, name_.constData(), folder_, name.constData()) == 0 ? 0 : errno;
    }

    void changing() const
    {
        if (hooks_.changing)
            hooks_.changing();
    }
    void changed() const
    {
        if (hooks_.changed)
            hooks_.changed();
    }

    bool makeUnnamed(mode_t mode)
    {
        // An unnamed file is named through /proc (or by a privilege this
        // process may not have): without it, files are named from the start.
        static const bool namable = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
        if (!namable)
            return false;
        Fd fd(platform::beneath::openUnnamed(folder_, mode));
        struct stat opened {};
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            return false;
        // Named later through a description of its own, so that closing the
        // written descriptor (and seeing its failure) comes first.
        second_ = Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        if (!second_.valid())
            return false;
        mode_ = opened.st_mode & 07777;
        fd_ = std::move(fd);
        unnamed_ = true;
        return true;
    }

    QByteArray freshName() const
    {
        return encoded(temporaryName(target_.name, QString::number(QRandomGenerator::global()->generate(), 36)));
    }

    void announce(const QString& path)
    {
        if (hooks_.unfinished)
            hooks_.unfinished(path);
    }

    int folder_;
    const Target& target_;
    const CopyHooks& hooks_;
    Fd fd_;
    Fd second_;        // the lock of a named file; the naming one of an unnamed file
    QByteArray name_;  // a named file's name; empty for an unnamed one
    mode_t mode_ = 0;
    int error_ = 0;
    bool unnamed_ = false;
};

// Copies the bytes of in from offset from up to offset to (to the end when
// to is negative) to the same offsets of out: the kernel's copy while
// *kernel holds and the file systems allow it (else *kernel is cleared),
// through a large buffer otherwise. An errno on failure, else 0.
int copySpan(int in, int out, qint64 from, qint64 to, bool* kernel, const std::function<void()>& slice)
{
    off_t inAt = off_t(from);
    off_t outAt = off_t(from);
    while (*kernel && (to < 0 || inAt < to)) {
        const size_t want = to < 0 ? KernelChunk : size_t(qMin<qint64>(qint64(KernelChunk), to - inAt));
        const ssize_t n = platform::beneath::copyRange(in, &inAt, out, &outAt, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // File systems or kernels that cannot copy between these files,
            // which may say so at any offset (a part of data after a hole,
            // a later part of a large file): the rest is read and written
            // from where the kernel stopped.
            if (platform::beneath::refusal(platform::beneath::FsCall::CopyFileRange, errno)) {
                *kernel = false;
                break;
            }
            return errno;
        }
        if (n == 0) {
            // Some files (those of /proc, for one) read as empty here; a
            // file cut short meanwhile is caught by the look after the copy.
            if (inAt == off_t(from) && to != from)
                *kernel = false;
            else
                return 0;
            break;
        }
        slice();
    }
    if (*kernel)
        return 0;

    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    while (to < 0 || inAt < to) {
        const size_t want = to < 0 ? BufferSize : size_t(qMin<qint64>(qint64(BufferSize), to - inAt));
        const ssize_t n = ::pread(in, buffer.get(), want, inAt);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::pwrite(out, buffer.get() + done, size_t(n - done), outAt);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += written;
            outAt += written;
        }
        inAt += n;
        slice();
    }
    return 0;
}

// Copies the whole of in to out (a new, empty file). A file with holes
// (fewer blocks than its size needs) is copied by its parts of data only,
// so that the copy keeps the holes. An errno on failure, else 0.
int copyData(int in, int out, const struct stat& info, const CopyHooks& hooks)
{
    QElapsedTimer sinceSlice;
    sinceSlice.start();
    const std::function<void()> slice = [&] {
        if (hooks.slice && sinceSlice.elapsed() >= SliceMs) {
            hooks.slice();
            sinceSlice.restart();
        }
    };
    bool kernel = true;
    const qint64 size = info.st_size;
    if (size <= 0 || qint64(info.st_blocks) * 512 >= size)
        return copySpan(in, out, 0, size > 0 ? size : -1, &kernel, slice);

    qint64 at = 0;
    while (at < size) {
        off_t data = platform::beneath::seekData(in, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // nothing but a hole up to the end
            if (!platform::beneath::refusal(platform::beneath::FsCall::SeekData, errno))
                return errno;
            data = off_t(at);  // holes can't be told here: all of it is data
        }
        if (data >= size)
            break;
        off_t hole = platform::beneath::seekData(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size || hole <= data)
            hole = off_t(size);
        if (const int error = copySpan(in, out, data, hole, &kernel, slice))
            return error;
        at = hole;
        slice();
    }
    // The holes up to the end, and the size.
    while (::ftruncate(out, off_t(size)) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Opens a local file to copy from by its path (links on it followed).
SourceFile openSourcePath(const QString& sourceLocal, const QString& role)
{
    static const Folder everything = [] {
        Folder root;
        (void)Folder::open(QStringLiteral("/"), &root);
        return root;
    }();
    const QString relative = QDir::cleanPath(sourceLocal).mid(1);
    return openSourceIn(everything, relative, role);
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Writes the open source into the temporary file and closes it, ready to be
// renamed; the reason of a failure, empty on success. A source whose size or
// modification time is not the same after its data was read as before it
// changed meanwhile, and its copy is no copy of it.
QString writeTemp(SourceFile& source, TempFile& temp, const CopyHooks& hooks)
{
    if (!temp.valid())
        return errnoText(temp.openError());
    if (const int error = copyData(source.fd.get(), temp.fd(), source.info, hooks))
        return errnoText(error);
    struct stat after {};
    if (::fstat(source.fd.get(), &after) != 0)
        return errnoText(errno);
    if (after.st_size != source.info.st_size || !sameTime(after.st_mtim, source.info.st_mtim))
        return sourceChanged();
    const mode_t mode = source.info.st_mode & 0777;
    if (temp.mode() != mode && ::fchmod(temp.fd(), mode) != 0)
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

// Why a destination that stands at a name can't be replaced; empty when it can.
QString refusedTarget(const struct stat& target)
{
    // A read-only target (no write bit for anyone) is not replaced, nor is a
    // folder of that name; nor anything else that is not a regular file (a
    // link is replaced, not followed).
    if (S_ISDIR(target.st_mode) || (S_ISREG(target.st_mode) && (target.st_mode & 0222) == 0))
        return accessDenied();
    if (!S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode))
        return notRegularFile(QStringLiteral("The destination file"), target.st_mode);
    return {};
}

// The longest a name may be, in bytes.
constexpr qsizetype NameMax = NAME_MAX;
const QLatin1String TempTag(".qvn");
const QLatin1String TempEnd(".tmp");

// A name cut to at most bytes bytes, at a character's start.
QByteArray cutName(const QByteArray& name, qsizetype bytes)
{
    if (name.size() <= bytes)
        return name;
    qsizetype cut = qMax<qsizetype>(bytes, 0);
    while (cut > 0 && (uchar(name.at(cut)) & 0xc0) == 0x80)
        --cut;
    return name.left(cut);
}

bool base36(QStringView digits)
{
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    return true;
}

}  // namespace

QString sourceChanged()
{
    return QStringLiteral("The source changed while it was copied.");
}

QString temporaryName(const QString& name, const QString& digits)
{
    const qsizetype room = NameMax - 1 - TempTag.size() - digits.size() - TempEnd.size();
    return QLatin1Char('.') + QFile::decodeName(cutName(encoded(name), room)) + TempTag + digits + TempEnd;
}

bool isTemporaryOf(const QString& entry, const QString& name)
{
    // "." + name (or its start) + ".qvn" + base-36 digits + ".tmp"
    if (!entry.startsWith(QLatin1Char('.')) || !entry.endsWith(TempEnd))
        return false;
    const qsizetype tag = entry.lastIndexOf(TempTag, entry.size() - TempEnd.size() - 1);
    if (tag < 1)
        return false;
    const QStringView digits = QStringView(entry).mid(tag + TempTag.size(), entry.size() - TempEnd.size() - tag - TempTag.size());
    if (!base36(digits))
        return false;
    // The name as temporaryName would have put it with that many digits.
    return QString::compare(entry, temporaryName(name, digits.toString()), Qt::CaseInsensitive) == 0;
}

namespace {

bool folderTimes(const Folder& folder, struct timespec* modified, struct timespec* changed)
{
    struct stat info {};
    if (::fstat(folder.fd(), &info) != 0)
        return false;
    *modified = info.st_mtim;
    *changed = info.st_ctim;
    return true;
}

}  // namespace

bool FolderNames::changedByAnother(const Folder& folder) const
{
    struct timespec modified {};
    struct timespec changed {};
    return changedSince_ || !folderTimes(folder, &modified, &changed) || !sameTime(modified, modified_) ||
           !sameTime(changed, changed_);
}

void FolderNames::changing(const Folder& folder)
{
    if (read_ && !changedSince_ && changedByAnother(folder))
        changedSince_ = true;
}

void FolderNames::changedByRun(const Folder& folder)
{
    if (read_ && !changedSince_)
        (void)folderTimes(folder, &modified_, &changed_);
}

int FolderNames::read(const Folder& folder)
{
    // The times before the names: a change made while they are read is
    // seen as a change by another.
    struct timespec modified {};
    struct timespec changed {};
    (void)folderTimes(folder, &modified, &changed);
    QStringList entries;
    if (const int error = platform::beneath::listNames(folder, QString(), &entries)) {
        // The names held before may be stale: none are trusted.
        *this = FolderNames();
        return error;
    }
    modified_ = modified;
    changed_ = changed;
    changedSince_ = false;
    names_.clear();
    temporaries_.clear();
    entries.sort();
    for (const QString& entry : std::as_const(entries)) {
        names_[entry.toCaseFolded()].append(entry);
        if (entry.startsWith(QLatin1Char('.')) && entry.endsWith(TempEnd) && entry.contains(TempTag))
            temporaries_ << entry;
    }
    read_ = true;
    return 0;
}

std::optional<QString> FolderNames::find(const QString& name) const
{
    const auto found = names_.constFind(name.toCaseFolded());
    if (found == names_.cend() || found->isEmpty())
        return std::nullopt;
    return found->contains(name) ? name : found->first();
}

void FolderNames::add(const QString& name)
{
    QStringList& same = names_[name.toCaseFolded()];
    if (!same.contains(name))
        same.append(name);
}

void FolderNames::forget(const QString& name)
{
    const auto found = names_.find(name.toCaseFolded());
    if (found == names_.end())
        return;
    found->removeAll(name);
    if (found->isEmpty())
        names_.erase(found);
}

int FolderNames::removeStaleFor(const Folder& folder, const QString& name)
{
    int removed = 0;
    for (qsizetype i = temporaries_.size() - 1; i >= 0; --i) {
        if (!isTemporaryOf(temporaries_.at(i), name))
            continue;
        const QString entry = temporaries_.takeAt(i);
        const QByteArray path = encoded(entry);
        // Only a regular file whose lock nobody holds: its writer has ended.
        // The lock taken here keeps a writer that has just created it from
        // going on with it (it checks that its file is still there).
        Fd fd(::openat(folder.fd(), path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
        struct stat opened {};
        struct stat named {};
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstatat(folder.fd(), path.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, named))
            continue;
        changing(folder);
        const bool unlinked = ::unlinkat(folder.fd(), path.constData(), 0) == 0;
        changedByRun(folder);
        if (unlinked) {
            ++removed;
            forget(entry);
        }
    }
    return removed;
}

void StaleTemporaries::reset(const QString& folderLocal)
{
    folder_ = folderLocal;
    names_ = FolderNames();
}

int StaleTemporaries::removeFor(const QString& name)
{
    if (folder_.isEmpty())
        return 0;
    Folder folder;
    if (Folder::open(folder_, &folder) != 0)
        return 0;
    // One look at the folder serves every file written there.
    if (!names_.isRead() && names_.read(folder) != 0)
        return 0;
    return names_.removeStaleFor(folder, name);
}

SourceFile openSourceIn(const Folder& root, const QString& relative, const QString& role)
{
    SourceFile source;
    struct stat before {};
    if (const int error = platform::beneath::status(root, relative, &before, true)) {
        source.error = errnoText(error);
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
    if (const int error = platform::beneath::openFile(root, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, &source.fd)) {
        source.error = errnoText(error);
    } else if (::fstat(source.fd.get(), &source.info) != 0) {
        source.error = errnoText(errno);
    } else if (!S_ISREG(source.info.st_mode)) {
        // Replaced between the look and the opening.
        source.error = S_ISDIR(source.info.st_mode) ? platform::winerror::text(platform::winerror::FileNotFound)
                                                    : notRegularFile(role, source.info.st_mode);
    }
    if (!source.error.isEmpty())
        source.fd.reset();
    return source;
}

namespace {

// Where an entry of a folder held open is beneath root, from where the
// folder is now (not where it was when it was opened).
int placeIn(const Folder& root, const Folder& folder, const QString& name, QString* relative)
{
    QString place;
    if (const int error = platform::beneath::placeOf(root, folder.fd(), &place))
        return error;
    *relative = place.isEmpty() ? name : place + QLatin1Char('/') + name;
    return 0;
}

}  // namespace

SourceFile openEntryIn(const Folder& root, const Folder& folder, const QString& name, const QString& role)
{
    struct stat entry {};
    if (::fstatat(folder.fd(), encoded(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
        // A link may lead elsewhere in the root, not only beneath the folder.
        QString relative;
        if (const int error = placeIn(root, folder, name, &relative)) {
            SourceFile refused;
            refused.error = errnoText(error);
            return refused;
        }
        return openSourceIn(root, relative, role);
    }
    return openSourceIn(folder, name, role);
}

LookUp lookUpIn(const Folder& root, const Folder& folder, const QString& name, struct stat* seen)
{
    LookUp result;
    struct stat info {};
    if (::fstatat(folder.fd(), encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            result.kind = LookUp::Kind::Nothing;
        } else {
            result.kind = LookUp::Kind::Error;
            result.error = errnoText(errno);
        }
        return result;
    }
    if (seen)
        *seen = info;
    if (S_ISLNK(info.st_mode)) {
        // Where the link leads, which may not be out of the root.
        struct stat target {};
        QString relative;
        int error = placeIn(root, folder, name, &relative);
        if (error == 0)
            error = platform::beneath::status(root, relative, &target, true);
        if (error) {
            if (error != ENOENT) {
                result.kind = LookUp::Kind::Error;
                result.error = errnoText(error);
                return result;
            }
            result.kind = LookUp::Kind::File;  // a link to nothing: replaced as a link
            return result;
        }
        info = target;
    }
    if (S_ISDIR(info.st_mode)) {
        result.kind = LookUp::Kind::Folder;
    } else {
        result.kind = LookUp::Kind::File;
        result.size = info.st_size;
    }
    return result;
}

FileResult copyInto(SourceFile& source, const Target& target, const struct stat* targetSeen, const CopyHooks& hooks)
{
    FileResult result;
    if (!source.error.isEmpty()) {
        result.error = source.error;
        return result;
    }
    if (targetSeen) {
        result.error = refusedTarget(*targetSeen);
        if (!result.ok())
            return result;
    }
    const QByteArray name = encoded(target.name);
    for (bool unnamed = !targetSeen && target.unnamedWhenNew;;) {
        TempFile temp(target, hooks, source.info.st_mode & 0777, unnamed);
        result.error = writeTemp(source, temp, hooks);
        if (!result.ok())
            return result;
        // Where nothing stood, the file takes the name only while it is
        // free: whatever took it meanwhile is looked at first.
        int error = targetSeen ? EEXIST : temp.takeFreeName(name);
        if (error == EEXIST) {
            struct stat now {};
            if (::fstatat(target.folder.fd(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
                result.error = refusedTarget(now);
                if (!result.ok())
                    return result;
            }
            error = temp.takeName(name);
        }
        // A file system that makes a file without a name but can't name it:
        // the file is written again, named from the start.
        if (error != 0 && temp.unnamed() && platform::beneath::refusal(platform::beneath::FsCall::LinkUnnamed, error)) {
            unnamed = false;
            continue;
        }
        if (error != 0) {
            result.error = errnoText(error);
            return result;
        }
        temp.kept();
        result.bytes = source.info.st_size;
        return result;
    }
}

FileResult copyToNewNameIn(SourceFile& source, const Target& base, const QString& stamp, QString* usedSuffix,
                           const CopyHooks& hooks)
{
    FileResult result;
    if (!source.error.isEmpty()) {
        result.error = source.error;
        return result;
    }
    TempFile temp(base, hooks, source.info.st_mode & 0777, false);
    result.error = writeTemp(source, temp, hooks);
    if (!result.ok())
        return result;
    for (int counter = 1;; ++counter) {
        const QString suffix = counter == 1 ? QStringLiteral(".") + stamp
                                            : QStringLiteral(".%1.").arg(counter) + stamp;
        // The rename fails rather than replace a file of that name.
        const int error = temp.takeFreeName(encoded(base.name + suffix));
        if (error == 0) {
            temp.kept();
            if (usedSuffix)
                *usedSuffix = suffix;
            result.bytes = source.info.st_size;
            return result;
        }
        if (error != EEXIST) {
            result.error = errnoText(error);
            return result;
        }
    }
}

FileResult deleteIn(const Folder& folder, const QString& name)
{
    FileResult result;
    const QByteArray entryName = encoded(name);
    struct stat entry {};
    if (::fstatat(folder.fd(), entryName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        result.error = errnoText(errno);
        return result;
    }
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) {
        result.error = notRegularFile(QStringLiteral("The destination file"), entry.st_mode);
        return result;
    }
    {
        Fd probe(::openat(folder.fd(), entryName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info {};
        if (!probe.valid() && errno != ELOOP) {
            result.error = errnoText(errno);
            return result;
        }
        if (probe.valid() && ::fstat(probe.get(), &info) == 0)
            result.bytes = info.st_size;
    }
    if (::unlinkat(folder.fd(), entryName.constData(), 0) != 0) {
        result.error = errnoText(errno);
        result.bytes = 0;
    }
    return result;
}

FileResult copyOver(const QString& sourceLocal, const QString& targetLocal, const CopyHooks& hooks)
{
    FileResult result;
    SourceFile source = openSourcePath(sourceLocal, QStringLiteral("The source file"));
    if (!source.error.isEmpty()) {
        result.error = source.error;
        return result;
    }
    Folder folder;
    if (const int error = Folder::open(folderOf(targetLocal), &folder)) {
        result.error = errnoText(error);
        return result;
    }
    const Target target{folder, folderOf(targetLocal), nameOf(targetLocal)};
    struct stat seen {};
    const bool there = ::fstatat(folder.fd(), encoded(target.name).constData(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    return copyInto(source, target, there ? &seen : nullptr, hooks);
}

FileResult copyToNewName(const QString& sourceLocal, const QString& baseLocal, const QString& stamp,
                         QString* usedSuffix, const CopyHooks& hooks)
{
    FileResult result;
    SourceFile source = openSourcePath(sourceLocal, QStringLiteral("The file to back up"));
    if (!source.error.isEmpty()) {
        result.error = source.error;
        return result;
    }
    Folder folder;
    if (const int error = Folder::open(folderOf(baseLocal), &folder)) {
        result.error = errnoText(error);
        return result;
    }
    return copyToNewNameIn(source, {folder, folderOf(baseLocal), nameOf(baseLocal)}, stamp, usedSuffix, hooks);
}

FileResult deleteFile(const QString& local)
{
    Folder folder;
    if (const int error = Folder::open(folderOf(local), &folder)) {
        FileResult result;
        result.error = errnoText(error);
        return result;
    }
    return deleteIn(folder, nameOf(local));
}

}  // namespace copyengine
