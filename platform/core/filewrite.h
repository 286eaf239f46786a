#pragma once

#include <QByteArray>
#include <QString>

// The one checked way the programs write a file. Every step (create, write,
// flush to the disk, close, rename) is checked; a write that fails, also one
// that fails only when the data is flushed (a full disk), is reported with the
// system's reason and never leaves a half file where a good one was.
//
// Neither function opens a file that is not a regular file: a folder, pipe,
// device or socket in the target's place is refused, never waited on.
namespace platform::beneath {
class Folder;
}

namespace platform::files {

struct WriteResult {
    int number = 0;  // the errno of the step that failed; 0 on success
    bool ok() const { return number == 0; }
    // The Windows error code and the system's text for it ("There is not
    // enough space on the disk." for a full disk).
    int winError() const;
    QString reason() const;
};

// Replaces the file with the bytes: a temporary file beside it is written,
// flushed and closed, and renamed over the file only when all that succeeded.
// On failure the temporary file is removed and the file stays as it was. A
// link in the target's place is followed: the file it leads to is replaced.
// A new file gets the usual permissions (0666 less the umask); a replaced
// one keeps its own.
WriteResult replaceFile(const QString& localPath, const QByteArray& bytes);

// Whether a file written beneath a folder may have other names (hard links)
// than the one it is written by: a second name could be outside the folder.
enum class Links { Any, One };

// replaceFile, inside a folder held open: the path is relative to it and
// every step (the temporary's creation, the look at the old file, the
// rename) is taken beneath it, so nothing outside it is written, whatever
// changes meanwhile. A link in the target's place that leads to a place
// beneath the folder is followed; one that leads out is refused (access
// denied), as is an old file with more than one name when links is One.
WriteResult replaceFile(const beneath::Folder& folder, const QString& relative, const QByteArray& bytes,
                        Links links = Links::Any);

// Writes every byte to an open descriptor, again after an interruption or a
// short write; the write that failed gives the result.
WriteResult writeAll(int descriptor, const char* data, qint64 size);

// Appends the bytes whole or not at all: on a failed write the file is cut
// back to its old length. Appenders of the same file take turns (a lock on
// it), so records never interleave. The file is created when missing.
WriteResult appendToFile(const QString& localPath, const QByteArray& bytes);
// The same inside a folder held open: the file is opened (or created)
// beneath it, and what was opened is checked on the descriptor written to (a
// regular file; with links One, a file of one name only).
WriteResult appendToFile(const beneath::Folder& folder, const QString& relative, const QByteArray& bytes,
                         Links links = Links::One);

// A file kept open for appending many records, each as appendToFile appends
// one (whole or not at all, taking turns with other appenders), without
// opening the file again for each. A viewer of the file sees each record as
// soon as it is appended. Closed at the latest when destroyed.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating it when missing) what appendToFile would append to; a
    // file that is open is closed first.
    WriteResult open(const QString& localPath);
    // Likewise beneath a folder held open (see appendToFile).
    WriteResult open(const beneath::Folder& folder, const QString& relative, Links links = Links::One);
    bool isOpen() const { return fd_ >= 0; }
    WriteResult append(const QByteArray& bytes);
    // Nothing to do when not open.
    WriteResult close();

private:
    int fd_ = -1;
};

}  // namespace platform::files
