#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/stat.h>

// Work inside a folder held open: a folder (a share's root, a node's folder,
// drive C:) is opened once, and every later open, make, rename, remove, look
// and listing names a path relative to that descriptor. The kernel resolves
// the path and refuses any step that leads out of the folder, so a folder or
// file swapped for a link meanwhile can't send a read or a write elsewhere:
// the check and the use are one step.
//
// A link met on the way is followed when where it leads stays beneath the
// folder (a relative link, or an absolute one into the folder), as a path
// would follow it; a link that leads out, a ".." above the folder, or a loop
// of links gives EACCES ("Access is denied.").
//
// Relative paths use '/' between names; every name is a plain name (not
// empty, not "." or ".."), and an empty path stands for the folder itself
// where that makes sense. Every function gives 0 or an errno value.
namespace platform::beneath {

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor on; it is no longer closed here.
    int release();
    void reset();
    // Closes now: 0, or the errno of a failed close (a write that failed late).
    int close();

private:
    int fd_ = -1;
};

// A folder held open (O_PATH): the anchor of the functions below.
class Folder {
public:
    Folder() = default;
    Folder(Folder&&) noexcept = default;
    Folder& operator=(Folder&&) noexcept = default;

    // Opens a folder by its local path; links on the path are followed (the
    // path is the caller's to trust).
    static int open(const QString& localPath, Folder* folder);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // Where the folder is now (an absolute local path, from the kernel); an
    // empty text when that can't be told.
    QByteArray where() const;

private:
    friend int openFolder(const Folder&, const QString&, Folder*);
    Fd fd_;
};

// Opens a folder beneath base (the folder itself for an empty path).
int openFolder(const Folder& base, const QString& relative, Folder* folder);

// Opens a file beneath base with the flags and mode of open(2) (O_CLOEXEC is
// added). A link in the last name's place is followed within base unless
// O_NOFOLLOW is given. O_CREAT creates the file beneath base only.
int openFile(const Folder& base, const QString& relative, int flags, mode_t mode, Fd* file);

// What stands at the path: following a last link within base, or (follow
// false) the entry itself, a link as a link.
int status(const Folder& base, const QString& relative, struct stat* info, bool follow);

// Makes a folder (its parent must exist); a name in use gives EEXIST.
int makeFolder(const Folder& base, const QString& relative, mode_t mode = 0777);

// Renames an entry (a link is renamed, not followed); flags as renameat2's
// (RENAME_NOREPLACE: EEXIST rather than replace, also where the file system
// refuses that flag: see renameNoReplace in beneathcalls.h).
int rename(const Folder& base, const QString& from, const QString& to, unsigned flags = 0);

// Removes a file or link (never followed), or with folder true an empty folder.
int remove(const Folder& base, const QString& relative, bool folder = false);

// The names in a folder beneath base, without "." and "..".
int listNames(const Folder& base, const QString& relative, QStringList* names);

// Where an open file or folder is now, as a path relative to base; EACCES
// when it is not beneath base (an empty path: base itself).
int placeOf(const Folder& base, int fd, QString* relative);

// The folder part and the last name of a relative path ("a/b/c": "a/b" and "c").
void splitLast(const QString& relative, QString* folder, QString* name);

namespace testing {
// Resolves every path by walking it name by name with openat, as on a
// kernel without openat2.
void forceWalk(bool on);
// Called before each step of a resolution (the whole path at once with
// openat2, each name of a walk), with the rest of the path still to go: a
// test changes the folder there, between any look and the use. Empty: none.
void setBeforeStep(std::function<void(const QString& rest)> hook);
}  // namespace testing

}  // namespace platform::beneath
