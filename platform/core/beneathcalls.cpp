#include "platform/core/beneathcalls.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::beneath {

namespace {

constexpr std::size_t CallCount = std::size_t(FsCall::SeekData) + 1;

// What the tests made a call do: from its nth call on, fail with error.
struct Seam {
    std::atomic<int> error{0};
    std::atomic<int> fromNth{1};
    std::atomic<int> calls{0};
};

std::array<Seam, CallCount>& seams()
{
    static std::array<Seam, CallCount> all;
    return all;
}

Seam& seamOf(FsCall call)
{
    return seams()[std::size_t(call)];
}

// openat2 is refused for good here (an older kernel, or a filter).
std::atomic<bool> noOpenat2{false};

// The file systems (by device) that made files without a name but could not
// name them: files there are named from the start.
struct Unnamable {
    std::mutex mutex;
    std::vector<dev_t> devices;
};

Unnamable& unnamable()
{
    static Unnamable all;
    return all;
}

dev_t deviceOf(int folder)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 ? info.st_dev : dev_t(0);
}

bool namesUnnamed(int folder)
{
    Unnamable& u = unnamable();
    const std::lock_guard lock(u.mutex);
    return u.devices.empty() || std::find(u.devices.begin(), u.devices.end(), deviceOf(folder)) == u.devices.end();
}

}  // namespace

bool refusedBySeam(FsCall call)
{
    Seam& seam = seamOf(call);
    const int nth = seam.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    const int error = seam.error.load(std::memory_order_relaxed);
    if (error == 0 || nth < seam.fromNth.load(std::memory_order_relaxed))
        return false;
    errno = error;
    return true;
}

void openat2Refused()
{
    noOpenat2 = true;
}

bool openat2Usable()
{
    return !noOpenat2.load(std::memory_order_relaxed);
}

bool refusal(FsCall call, int error)
{
    switch (error) {
    case EXDEV:
    case EINVAL:
    case EOPNOTSUPP:
    case ENOSYS:
    case EPERM: return true;
    default: break;
    }
    switch (call) {
    case FsCall::OpenAt2: return error == E2BIG;
    case FsCall::CopyFileRange: return error == EBADF;
    case FsCall::TmpFile: return error == EISDIR;
    case FsCall::LinkUnnamed: return error == ENOENT || error == EMLINK;
    case FsCall::Link: return error == EMLINK;
    default: return false;
    }
}

ssize_t copyRange(int in, off_t* inAt, int out, off_t* outAt, size_t length)
{
    if (refusedBySeam(FsCall::CopyFileRange))
        return -1;
    return ::copy_file_range(in, inAt, out, outAt, length, 0);
}

off_t seekData(int fd, off_t offset, int whence)
{
    if (refusedBySeam(FsCall::SeekData))
        return -1;
    return ::lseek(fd, offset, whence);
}

int openUnnamed(int folder, mode_t mode)
{
    if (!namesUnnamed(folder)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (refusedBySeam(FsCall::TmpFile))
        return -1;
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

namespace {

int linkByDescriptor(int fd, int folder, const char* name)
{
    if (refusedBySeam(FsCall::LinkUnnamed))
        return errno;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // Without /proc: by the descriptor itself, where that is allowed.
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

int linkUnnamed(int fd, int folder, const char* name)
{
    const int error = linkByDescriptor(fd, folder, name);
    if (error != 0 && refusal(FsCall::LinkUnnamed, error)) {
        Unnamable& u = unnamable();
        const std::lock_guard lock(u.mutex);
        u.devices.push_back(deviceOf(folder));
    }
    return error;
}

int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to)
{
    int error = 0;
    if (refusedBySeam(FsCall::RenameNoReplace))
        error = errno;
    else if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    else
        error = errno;
    if (!refusal(FsCall::RenameNoReplace, error))
        return error;

    // A link never replaces: the file gets its second name, then loses its first.
    if (refusedBySeam(FsCall::Link))
        error = errno;
    else if (::linkat(fromFolder, from, toFolder, to, 0) == 0)
        error = 0;
    else
        error = errno;
    if (error == 0) {
        if (::unlinkat(fromFolder, from, 0) == 0)
            return 0;
        // The first name stays: the step failed, and the second name goes
        // again, so that the entry is as it was.
        error = errno;
        ::unlinkat(toFolder, to, 0);
        return error;
    }
    if (!refusal(FsCall::Link, error))
        return error;

    // No links here either (or a folder, which has none): the name is taken
    // by a new empty file or folder of this process (which never replaces),
    // and the entry renamed onto it.
    struct stat entry {};
    if (::fstatat(fromFolder, from, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const bool folder = S_ISDIR(entry.st_mode);
    struct stat made {};
    if (folder) {
        if (::mkdirat(toFolder, to, 0700) != 0 || ::fstatat(toFolder, to, &made, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
    } else {
        const int reserved = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (reserved < 0)
            return errno;
        const bool known = ::fstat(reserved, &made) == 0;
        ::close(reserved);
        if (!known)
            made = {};
    }
    if (::renameat(fromFolder, from, toFolder, to) == 0)
        return 0;
    error = errno;
    // The reserved name is given back, if it still is the empty entry made here.
    struct stat now {};
    if (::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino && (folder || now.st_size == 0))
        (void)::unlinkat(toFolder, to, folder ? AT_REMOVEDIR : 0);
    return error;
}

namespace testing {

void refuse(FsCall call, int error, int fromNth)
{
    Seam& seam = seamOf(call);
    seam.fromNth = fromNth;
    seam.error = error;
    seam.calls = 0;
    noOpenat2 = false;
    Unnamable& u = unnamable();
    const std::lock_guard lock(u.mutex);
    u.devices.clear();
}

int calls(FsCall call)
{
    return seamOf(call).calls.load();
}

void resetCounts()
{
    for (Seam& seam : seams())
        seam.calls = 0;
}

void refuseNothing()
{
    for (Seam& seam : seams()) {
        seam.error = 0;
        seam.calls = 0;
    }
    noOpenat2 = false;
    Unnamable& u = unnamable();
    const std::lock_guard lock(u.mutex);
    u.devices.clear();
}

}  // namespace testing

}  // namespace platform::beneath
