#pragma once

#include <sys/types.h>

// The system calls whose support depends on the file system (or the kernel,
// or a filter of system calls in front of it), each with what the programs
// do when it is refused. A file system may refuse any of them at any call,
// not only the first: a share on FUSE, NFS, 9p or tmpfs behaves otherwise
// than the local disk. Tests make each refuse (see testing below).
//
// Every function gives 0 (or what the call gives) or an errno value.
namespace platform::beneath {

enum class FsCall {
    OpenAt2,          // openat2 with RESOLVE_BENEATH (else the name-by-name walk)
    CopyFileRange,    // the kernel's copy (else reads and writes)
    RenameNoReplace,  // renameat2 with RENAME_NOREPLACE (else a link, then the old name removed)
    Link,             // a second name for a file (else a name reserved, then renamed onto)
    TmpFile,          // O_TMPFILE: a file with no name (else a named temporary)
    LinkUnnamed,      // naming a file made with O_TMPFILE (else it is written again, named)
    SeekData,         // SEEK_DATA and SEEK_HOLE (else the whole file counts as data)
};

// Whether an errno that a call gave is a refusal of the call itself (the
// file system, the kernel or a filter can't do it), not a failure of what
// it was asked: EXDEV, EINVAL, EOPNOTSUPP, ENOSYS, EPERM, and what the call's
// manual adds for it (E2BIG for openat2, EBADF for copy_file_range, EISDIR
// for O_TMPFILE on a kernel without it, ENOENT for naming an unnamed file
// without /proc, EMLINK for a link).
bool refusal(FsCall call, int error);

// copy_file_range(2), through the seam: -1 with errno set on failure.
ssize_t copyRange(int in, off_t* inAt, int out, off_t* outAt, size_t length);

// lseek(2) with SEEK_DATA or SEEK_HOLE, through the seam: -1 with errno set.
off_t seekData(int fd, off_t offset, int whence);

// Opens a file with no name in the folder (O_TMPFILE, write-only): the
// descriptor, or -1 with errno set.
int openUnnamed(int folder, mode_t mode);

// Gives a file opened by openUnnamed the name in the folder, never replacing
// what has that name (EEXIST).
int linkUnnamed(int fd, int folder, const char* name);

// Renames from (in fromFolder) to to (in toFolder) only while to is free:
// EEXIST when it is taken, nothing replaced. Where the file system refuses
// RENAME_NOREPLACE (FUSE, NFS, 9p and older kernels give EINVAL), the file
// is linked under the new name (which never replaces) and its old name
// removed; where it has no links either (and for a folder), the new name is
// made as an empty file (or folder) of this process, which never replaces,
// and the entry renamed onto it. Meant for an entry that is this process's
// own (a temporary file it wrote, a folder it made).
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
inline int renameNoReplace(int folder, const char* from, const char* to)
{
    return renameNoReplace(folder, from, folder, to);
}

namespace testing {
// From the nth call of `call` on (counted from this setting, the first being
// 1), the call fails with error without being made; an error of 0 lets it be
// made again. Also forgets what earlier refusals taught (openat2 refused
// for good, file systems that could not name an unnamed file).
void refuse(FsCall call, int error, int fromNth = 1);
// Calls of `call` since the last refuse() or resetCounts() of it, refused or not.
int calls(FsCall call);
void resetCounts();
// Lets every call be made again.
void refuseNothing();
}  // namespace testing

// For beneath.cpp: whether the seam refuses this call of openat2 now (errno
// set when it does), counting it.
bool refusedBySeam(FsCall call);
// For beneath.cpp: openat2 was found refused for good; the walk is taken.
void openat2Refused();
bool openat2Usable();

}  // namespace platform::beneath
