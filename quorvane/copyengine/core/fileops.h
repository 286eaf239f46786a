#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "platform/core/beneath.h"

// The file operations of a copy run, inside folders held open (and on local
// paths): look-ups, a copy that never leaves a truncated file where a good
// one stood, a backup that never replaces an earlier one, and a delete.
// Failures come back as the Windows system's message text, so that the copy
// log and the boxes read as they do for any other failure of the programs.
namespace copyengine {

// What a look at a destination found.
struct LookUp {
    enum class Kind { Nothing, File, Folder, Error };
    Kind kind = Kind::Nothing;
    QString error;      // Kind::Error: why the path could not be looked at
    qint64 size = 0;    // Kind::File: its size in bytes
};

// What a long copy reports while it runs.
struct CopyHooks {
    // Called about every 100 ms while one file is being copied.
    std::function<void()> slice;
    // The temporary file being written (a local path), and an empty text once
    // it is gone or has become the target.
    std::function<void(const QString&)> unfinished;
    // Called right before and right after each change the copy makes to the
    // target's folder (a temporary file made or removed, the file named):
    // what the folder's times are at those points tells another's change
    // during the copy from the copy's own.
    std::function<void()> changing;
    std::function<void()> changed;
};

// The outcome of one operation: an empty error on success.
struct FileResult {
    QString error;
    qint64 bytes = 0;  // the size of the file copied or deleted
    bool ok() const { return error.isEmpty(); }
};

// The reason of a copy whose source was written to while it was copied (its
// size or modification time differ after the copy from before it).
QString sourceChanged();

// Copies a local file over a local target: into a temporary file in the
// target's folder, then renamed over the target, so the target is either
// the old file or the whole new one. The new file takes the source's
// permission bits. A target without any write permission bit is read-only
// and is not replaced. A source or target that is not a regular file (a
// named pipe, a socket, a device) fails at once, without being opened. The
// kernel copies (copy_file_range) where it can, large buffers elsewhere; a
// source with holes keeps them in its copy.
FileResult copyOver(const QString& sourceLocal, const QString& targetLocal, const CopyHooks& hooks = {});

// Copies a local file to a name that does not exist yet: the first of
// base + "." + stamp, base + ".2." + stamp, base + ".3." + stamp ... that is
// free. *usedSuffix receives what was appended to base. An existing file is
// never replaced.
FileResult copyToNewName(const QString& sourceLocal, const QString& baseLocal, const QString& stamp,
                         QString* usedSuffix, const CopyHooks& hooks = {});

// ---- Inside folders held open ----------------------------------------------
// The run's own road: the files are opened, made, renamed and removed beneath
// a folder's descriptor (a share's root, or a destination folder opened
// beneath it), so nothing outside the share is read or written whatever
// changes meanwhile; a step out of it is "Access is denied.".

// A file opened to be copied from: a regular file, opened without waiting.
struct SourceFile {
    platform::beneath::Fd fd;
    struct stat info {};
    QString error;  // why it can't be copied; empty when it can
};
// Opens the file at relative beneath root. role names the file in a reason
// ("The source file"). Nothing that is not a regular file is opened for
// reading (a named pipe would wait for a writer, a device may act on it).
SourceFile openSourceIn(const platform::beneath::Folder& root, const QString& relative, const QString& role);

// Opens the file at name in a folder held open (folder, beneath root), by
// its name beneath that folder: the file opened is the one in the folder
// held, wherever the folder has been moved. A link there is followed within
// root, from where the folder is now.
SourceFile openEntryIn(const platform::beneath::Folder& root, const platform::beneath::Folder& folder,
                       const QString& name, const QString& role);

// What stands at name in a folder held open, not following a link; a link
// is looked at where it leads within root (from where the folder is now),
// and one leading out is an Error. *seen gets the entry's own status when
// something stands there.
LookUp lookUpIn(const platform::beneath::Folder& root, const platform::beneath::Folder& folder, const QString& name,
                struct stat* seen = nullptr);

// A destination folder held open, its local path (for the temporary file's
// announcement) and a file's name in it.
struct Target {
    const platform::beneath::Folder& folder;
    QString folderLocal;
    QString name;
    // A new file is written unnamed (where the file system allows it) and
    // linked under its name once whole: nothing to announce or clean up.
    bool unnamedWhenNew = false;
};

// copyOver into a folder held open. targetSeen is what stands at the name
// (as lookUpIn saw it), or null for nothing: a name taken meanwhile is
// looked at again, never replaced unseen.
FileResult copyInto(SourceFile& source, const Target& target, const struct stat* targetSeen,
                    const CopyHooks& hooks = {});

// copyToNewName into a folder held open: base is the name the suffixes are
// appended to.
FileResult copyToNewNameIn(SourceFile& source, const Target& base, const QString& stamp, QString* usedSuffix,
                           const CopyHooks& hooks = {});

// deleteFile of a name in a folder held open.
FileResult deleteIn(const platform::beneath::Folder& folder, const QString& name);

// The name of a temporary file of a copy of name with the number in base 36
// digits: "." + name + ".qvn" + digits + ".tmp", the name cut short (at a
// character's start) when the whole would be longer than a name may be.
QString temporaryName(const QString& name, const QString& digits);

// Whether a folder entry is a temporary file of this program's copies of
// name (temporaryName, name compared without regard to case).
bool isTemporaryOf(const QString& entry, const QString& name);

// The names of one destination folder for a run: read once, then each name
// the run writes is added, so that a name is found whatever its case without
// reading the folder again. The stale temporary files of a name (a program
// killed during a copy) are removed on the way: a temporary file whose lock
// is not held by a running writer.
//
// Whether another has changed the folder since (a file renamed to another
// case of its name) is told by the folder's change time, taken when the
// names are read and after each change the run makes itself, as long as
// the times right before that change were still the ones taken.
class FolderNames {
public:
    bool isRead() const { return read_; }
    // Reads the names of the folder; 0 or an errno. When they can't be read,
    // none are held (as before the first read): each name is looked up.
    int read(const platform::beneath::Folder& folder);
    // Whether the folder was changed by another since the names were read
    // or the run last changed it (true when that can't be told).
    bool changedByAnother(const platform::beneath::Folder& folder) const;
    // The run is about to change the folder: a change by another since the
    // times were taken is kept in mind until the names are read again (the
    // times taken after the run's change would hide it).
    void changing(const platform::beneath::Folder& folder);
    // The run has changed the folder (a file written, backed up, removed):
    // its times are taken again unless another had changed it before.
    void changedByRun(const platform::beneath::Folder& folder);
    // The name as it stands in the folder: the exact name first, else the
    // first differing only in case; nothing when none.
    std::optional<QString> find(const QString& name) const;
    void add(const QString& name);
    void forget(const QString& name);
    // Removes the stale temporary files of name from the folder; how many.
    int removeStaleFor(const platform::beneath::Folder& folder, const QString& name);

private:
    bool read_ = false;
    bool changedSince_ = false;    // by another, seen right before a change of the run
    struct timespec modified_ {};  // the folder's times when last read or changed by the run
    struct timespec changed_ {};
    QHash<QString, QStringList> names_;  // by the case-folded name
    QStringList temporaries_;
};

// The stale temporary files that copies into one folder left behind (a
// program killed during a copy): a temporary file whose lock is not held
// by a running writer. The folder is read once, on the first call.
class StaleTemporaries {
public:
    // The folder whose files are written next; an empty text for none.
    void reset(const QString& folderLocal);
    const QString& folder() const { return folder_; }
    // Removes the stale temporary files of name; how many were removed.
    int removeFor(const QString& name);

private:
    QString folder_;
    FolderNames names_;
};

// Deletes a file, read-only or not, after opening it for reading once (a
// file that cannot be read is not deleted). bytes is its size. What is not a
// regular file (or a link) is not deleted.
FileResult deleteFile(const QString& local);

}  // namespace copyengine
