#pragma once

#include <QDateTime>
#include <QString>

#include "pellicor/viewer/core/textdecoder.h"

namespace pellicor::viewer {

// A failure of the file layer: the system's error number and its text.
struct FileError {
    int number = 0;
    QString description;
    bool failed() const { return number != 0; }
};

// Follows one text file by bytes: it keeps the file open, reads only what was
// added since its last read, and decodes it. Sizes and positions are 64-bit
// byte counts. Only regular files are followed.
//
// At each poll, check() looks at the path:
//  - the file grew: read() gives the new text;
//  - the file shrank: it is followed from its start again (from the start of
//    its tail when it is large), so nothing written after a truncation is lost;
//  - another file took the path (rotated by rename, replaced): the open file
//    is read to its end, then the new file is followed from its start;
//  - the path is gone: the open file is read to its end, and the path is
//    looked at again at the next poll.
// A line that has no line end when its file changes (shrinks, or another
// file takes the path) ends there: the text read goes on with a line end,
// so that the line is the line it was and the new file begins a line.
class TailFollower {
public:
    enum class Change { None, Grown, Shrunk, Replaced, Missing };

    TailFollower() = default;
    ~TailFollower();
    TailFollower(const TailFollower&) = delete;
    TailFollower& operator=(const TailFollower&) = delete;

    // How much of a file's end the first load shows: 5 % of its size,
    // rounded half to even, at most 65535 bytes.
    static qint64 tailSize(qint64 size);
    // Where that load starts: the tail is reached in steps of 1024 bytes, so
    // between tailSize + 1 and tailSize + 1024 bytes are shown (all of a file
    // of 1078 bytes or less).
    static qint64 tailStart(qint64 size);

    // Opens a local file for following, at its start.
    FileError open(const QString& localPath);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    QString path() const { return path_; }
    // The file's name without its folder.
    QString name() const;
    // Size and modification time of the file being read.
    qint64 size() const;
    QDateTime lastModified() const;
    qint64 position() const { return position_; }

    // Positions for a first load: at the start of the tail; or at the start
    // of the last limit bytes, from the first whole line there.
    void seekTail();
    void seekLast(qint64 limit);

    // Looks at the path (see above). Fails when the path cannot be looked at.
    Change check(FileError* error);
    bool missing() const { return missing_; }

    // Reads at most maxBytes of what has not been read yet and decodes it;
    // once a replaced file is read to its end, goes on in the new file.
    FileError read(qint64 maxBytes, QString* text, qint64* bytesRead = nullptr);
    // Everything there is has been read (and no new file waits).
    bool atEnd() const;

private:
    FileError openAt(const QString& localPath);
    FileError switchToReplacement();
    void startDecoding(qint64 position);
    // At a change of file: the line left open ends here.
    void endOpenLine();
    // What was given out last ends inside a line.
    void noteGiven(const QString& text);

    QString path_;
    int fd_ = -1;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    qint64 position_ = 0;
    bool replaced_ = false;
    bool missing_ = false;
    TextDecoder decoder_;
    QString heldText_;  // text decoded before a restart, given with the next read
    bool lineOpen_ = false;  // the text given so far ends inside a line
};

}  // namespace pellicor::viewer
