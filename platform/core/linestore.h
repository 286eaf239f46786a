#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <deque>
#include <limits>
#include <vector>

namespace platform {

// Text that grows at its end and loses its oldest lines, kept compactly for
// a view of a long log: the text is held as UTF-8 bytes in chunks of whole
// lines, with an index of where each line starts. Adding text costs what it
// adds; dropping the oldest lines moves an index or frees whole chunks and
// copies nothing that stays; a line or a position is found by a binary
// search.
//
// Positions count UTF-16 code units (as QString does) from the first
// character held, a line end ("\n") as one. Lines are numbered from 0; the
// text has one line more than it has line ends (the last one may be empty).
// A line stays in one chunk, whose offsets are 32-bit: a single line must
// stay under 4 GiB (a view splits long lines far below that).
class LineStore {
public:
    LineStore() = default;

    // The most text held, in bytes of UTF-8 (line ends included): each
    // addition then drops the oldest whole lines until the text fits. The
    // last line is never dropped, so a single line longer than the limit is
    // held whole.
    void setLimit(qint64 bytes);
    qint64 limit() const { return limit_; }

    // Adds text at the end: each "\n" ends a line; text after the last "\n"
    // stays the open last line, which the next addition continues.
    void append(QStringView text);
    void clear();

    qint64 length() const { return endChar_ - startChar_; }
    qint64 bytes() const { return bytes_; }
    qint64 lineCount() const { return lineEnds_ - startLine_ + 1; }
    bool isEmpty() const { return length() == 0; }

    // How many characters and lines were dropped (or cleared) since the
    // store was made: the position and line number the text held begins
    // with if nothing had ever gone.
    qint64 origin() const { return startChar_; }
    qint64 lineOrigin() const { return startLine_; }

    // The line of a position (clamped to the text): the number of line
    // ends before it.
    qint64 lineOf(qint64 position) const;
    // Where a line (clamped to the lines) starts, and its length without its line end.
    qint64 lineStart(qint64 line) const;
    qint64 lineLength(qint64 line) const;
    QString lineText(qint64 line) const;

    // The text of [from, to) (clamped), line ends as "\n".
    QString text(qint64 from, qint64 to) const;
    QString text() const { return text(0, length()); }

    // The first occurrence of what that starts at from or later and ends
    // at to or earlier (-1: the end); -1 when there is none. Case is ignored
    // as QString ignores it. (A text holding a line end is not found where
    // it would run over from one chunk into the next.)
    qint64 indexOf(QStringView what, qint64 from, qint64 to = -1,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // At least as long as the longest line held (in characters): the
    // longest line added since the store was last emptied.
    qint64 longestLine() const { return longest_; }

    // How many chunks hold the text.
    qsizetype chunkCount() const { return qsizetype(chunks_.size()); }

private:
    struct Chunk {
        QByteArray bytes;
        // Where each line that begins in the chunk begins: bytes and
        // characters from the chunk's start.
        std::vector<quint32> lineByte;
        std::vector<quint32> lineChar;
        qint64 firstLine = 0;  // the number of its first line (counted since the store was made)
        qint64 firstChar = 0;  // the position of its first character (likewise)
        qint64 chars = 0;
    };
    // Positions and line numbers inside are counted since the store was made.
    struct Place {
        const Chunk* chunk = nullptr;
        qsizetype index = 0;  // of the line in the chunk
    };
    Place placeOfLine(qint64 line) const;  // a line with an entry
    qint64 absLineOf(qint64 absPosition) const;
    qint64 absLineStart(qint64 absLine) const;
    // The bytes of one line of a chunk, its line end included.
    QByteArrayView lineBytes(const Chunk& chunk, qsizetype index) const;
    qint64 chunkCapacity() const;
    void dropToLimit();
    void addLine(QByteArrayView bytes, qint64 chars, bool ended);

    std::deque<Chunk> chunks_;
    qint64 limit_ = std::numeric_limits<qint64>::max();
    qint64 startChar_ = 0;   // the first character held
    qint64 startLine_ = 0;   // the first line held
    qint64 endChar_ = 0;     // after the last character held
    qint64 lineEnds_ = 0;    // line ends added since the store was made
    qint64 bytes_ = 0;
    qint64 longest_ = 0;
    qint64 openRun_ = 0;     // characters of the open last line
    bool open_ = false;      // the last line has characters and no line end yet
};

}  // namespace platform
