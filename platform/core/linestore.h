#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <deque>
#include <limits>
#include <vector>

namespace platform {

// Text that grows at its end and loses its oldest lines, kept compactly for
// a view of a long log: the text is held as UTF-8 bytes in chunks, with an
// index of where each row starts. Adding text costs what it adds; dropping
// the oldest rows moves an index or frees whole chunks and copies nothing
// that stays; a row or a position is found by a binary search, a line by
// one and a walk over the rows of a chunk that go on with a line.
//
// Positions count UTF-16 code units (as QString does) from the first
// character held, a line end ("\n") as one. Lines are the text's own: the
// text has one line more than it has line ends (the last one may be empty).
// Rows are what a view lays out at once: a line of at most rowLength()
// characters is one row, a longer one goes on in further rows of that many
// characters each (the last one shorter). Rows change nothing of the text,
// its lines or its positions. Lines and rows are numbered from 0.
class LineStore {
public:
    // The longest row unless setRowLength says otherwise.
    static constexpr qint64 DefaultRowLength = 2 << 10;

    LineStore() = default;

    // The most text held, in bytes of UTF-8 (line ends included): each
    // addition then drops the oldest rows until the text fits. The last row
    // is never dropped. A line too long for the limit loses its first rows:
    // what is held then begins inside it.
    void setLimit(qint64 bytes);
    qint64 limit() const { return limit_; }

    // The longest row (at least 1) for text added from now on. A row may
    // hold one code unit more, so that a character of two units stays whole.
    void setRowLength(qint64 chars);
    qint64 rowLength() const { return rowLength_; }

    // Adds text at the end: each "\n" ends a line; text after the last "\n"
    // stays the open last line, which the next addition continues.
    void append(QStringView text);
    void clear();

    qint64 length() const { return endChar_ - startChar_; }
    qint64 bytes() const { return bytes_; }
    qint64 lineCount() const { return lineEnds_ - startLine_ + 1; }
    qint64 rowCount() const { return lastRow_ - startRow_ + 1; }
    bool isEmpty() const { return length() == 0; }

    // How many characters, lines and rows were dropped (or cleared) since
    // the store was made: the position, line and row numbers the text held
    // begins with if nothing had ever gone. (A line whose first rows went
    // counts as held.)
    qint64 origin() const { return startChar_; }
    qint64 lineOrigin() const { return startLine_; }
    qint64 rowOrigin() const { return startRow_; }

    // The line of a position (clamped to the text): the number of line
    // ends before it.
    qint64 lineOf(qint64 position) const;
    // Where a line (clamped to the lines) starts, and its length without its line end.
    qint64 lineStart(qint64 line) const;
    qint64 lineLength(qint64 line) const;
    QString lineText(qint64 line) const;

    // The row of a position (clamped to the text); a position where a row
    // ends and the next row of its line begins is in the later row.
    qint64 rowOf(qint64 position) const;
    // Where a row (clamped to the rows) starts, and its length without a line end.
    qint64 rowStart(qint64 row) const;
    qint64 rowLength(qint64 row) const;
    QString rowText(qint64 row) const;
    // The line a row belongs to.
    qint64 lineOfRow(qint64 row) const;

    // The text of [from, to) (clamped), line ends as "\n".
    QString text(qint64 from, qint64 to) const;
    QString text() const { return text(0, length()); }

    // The first occurrence of what that starts at from or later and ends
    // at to or earlier (-1: the end); -1 when there is none. Case is ignored
    // as QString ignores it.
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
        // Where each row that begins in the chunk begins: bytes and
        // characters from the chunk's start.
        std::vector<quint32> rowByte;
        std::vector<quint32> rowChar;
        // The rows of the chunk (by index, ascending) that go on with the
        // line of the row before them, in this chunk or the one before.
        std::vector<quint32> joins;
        qint64 firstRow = 0;   // the number of its first row (counted since the store was made)
        qint64 firstLine = 0;  // the line of its first row (likewise)
        qint64 firstChar = 0;  // the position of its first character (likewise)
        qint64 chars = 0;
    };
    // Positions, row and line numbers inside are counted since the store was made.
    struct Place {
        const Chunk* chunk = nullptr;
        qsizetype index = 0;  // of the row in the chunk
    };
    Place placeOfRow(qint64 row) const;  // a row with an entry
    qint64 absRowOf(qint64 absPosition) const;
    qint64 absRowStart(qint64 absRow) const;
    qint64 absLineOfRow(qint64 absRow) const;
    qint64 absFirstRowOfLine(qint64 absLine) const;  // a line with an entry
    qint64 absLineStart(qint64 absLine) const;
    qint64 absLineLength(qint64 absLine) const;
    // The bytes of one row of a chunk, its line end included.
    QByteArrayView rowBytes(const Chunk& chunk, qsizetype index) const;
    qint64 chunkCapacity() const;
    void dropToLimit();
    // Adds to the last row, or begins a row (a new line's, or one that goes
    // on with the open line).
    void addRow(QByteArrayView bytes, qint64 chars, bool ended, bool join);

    std::deque<Chunk> chunks_;
    qint64 limit_ = std::numeric_limits<qint64>::max();
    qint64 rowLength_ = DefaultRowLength;
    qint64 startChar_ = 0;   // the first character held
    qint64 startLine_ = 0;   // the line of the first row held
    qint64 startRow_ = 0;    // the first row held
    qint64 endChar_ = 0;     // after the last character held
    qint64 lineEnds_ = 0;    // line ends added since the store was made: the last line
    qint64 lastRow_ = 0;     // the last row
    qint64 bytes_ = 0;
    qint64 longest_ = 0;
    qint64 lineRun_ = 0;     // characters of the last line
    qint64 rowRun_ = 0;      // characters of the last row
    bool open_ = false;      // the last row has characters and no line end yet
};

}  // namespace platform
