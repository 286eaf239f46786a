/*
 * Keeps a growing text as UTF-8 in chunks and drops its oldest rows once the bytes exceed a limit.
 * append() cuts the text into rows, a long line giving several joined ones, and addRow() files
 * them in the last chunk with their byte and character starts. Rows, lines and characters are
 * counted in absolute numbers that go on rising when old text goes. The public queries clamp a
 * number relative to the first kept row, line or character, make it absolute, and binary-search
 * the chunks and their row tables. Characters are UTF-16 code units throughout.
 */
#include "platform/core/linestore.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

// Bounds on a chunk's planned size, in bytes. With the 64th taken in chunkCapacity(), a limit of
// 16 MiB gives chunks of 256 KiB; limits under 256 KiB get the smallest, limits over 64 MiB the
// largest.
constexpr qint64 SmallestChunk = 4 << 10;
constexpr qint64 LargestChunk = 1 << 20;

// UTF-16 code units of valid UTF-8: one per lead byte, two for a character
// beyond the basic plane.
qint64 utf16Length(QByteArrayView bytes)
{
    qint64 units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing. A one-byte, a three-byte and a four-byte
        // character together are 8 bytes and count 1 + 1 + 2 = 4 units.
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

// The byte that starts the character after a number of UTF-16 code units
// of valid UTF-8 (a pair's second unit gives the byte after the pair).
qsizetype byteOfUnit(QByteArrayView bytes, qint64 units)
{
    qsizetype at = 0;
    qint64 seen = 0;
    while (at < bytes.size() && seen < units) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        // The length is read from the lead byte, so the view must begin at a character's start;
        // from there each step lands on the next one.
        const qsizetype length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        seen += length == 4 ? 2 : 1;
        at += length;
    }
    return std::min(at, bytes.size());
}

unsigned char asciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The first occurrence of an ASCII needle (in lower case) in bytes from
// from on, ASCII letters of either case alike; -1 when there is none.
qsizetype findFolded(QByteArrayView hay, qsizetype from, QByteArrayView lower)
{
    // A Horspool search: the needle is compared from its end, and after a mismatch it moves on by
    // the skip of the byte under its last place. For "abc" the skips are 2 for a, 1 for b and 3
    // for every other byte, c included. The needle must not be empty, or the skip would be 0.
    const qsizetype n = lower.size();
    std::array<qsizetype, 256> skip;
    skip.fill(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const auto c = static_cast<unsigned char>(lower[i]);
        skip[c] = n - 1 - i;
        // The skip is looked up with the raw byte of the text, so a capital needs the same entry
        // as its small letter, or hits in capitals could be jumped over.
        if (c >= 'a' && c <= 'z')
            skip[c - ('a' - 'A')] = n - 1 - i;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(lower.data());
    for (qsizetype at = from; at + n <= hay.size(); at += skip[data[at + n - 1]]) {
        qsizetype i = n - 1;
        while (i >= 0 && asciiLower(data[at + i]) == needle[i])
            --i;
        if (i < 0)
            return at;
    }
    return -1;
}

}  // namespace

// Takes effect at once on the text already held. A negative limit counts as 0, which still leaves
// an open last row standing.
void LineStore::setLimit(qint64 bytes)
{
    limit_ = std::max<qint64>(bytes, 0);
    dropToLimit();
}

// Applies to text appended from now on; rows already filed keep their lengths. At least 1, so that
// append() gets on with each cut, and at most 2^24, so that byte offsets in a chunk fit their 32
// bits.
void LineStore::setRowLength(qint64 chars)
{
    rowLength_ = std::clamp<qint64>(chars, 1, qint64(1) << 24);
}

qint64 LineStore::chunkCapacity() const
{
    // A chunk of about a 64th of the limit: what a partly dropped chunk
    // keeps of dropped text stays small beside the text.
    return std::clamp(limit_ / 64, SmallestChunk, LargestChunk);
}

// Splits the text at its line ends and each line into rows. Text without a final line end leaves
// its last row open, and the next call goes on in that row. The limit is applied once, after
// everything is in.
void LineStore::append(QStringView text)
{
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    // As many bytes as code units: every character is ASCII, one byte each.
    const bool ascii = utf8.size() == text.size();
    const char* data = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype at = 0;
    while (at < size) {
        const void* lineEnd = std::memchr(data + at, '\n', size_t(size - at));
        const qsizetype end = lineEnd ? static_cast<const char*>(lineEnd) - data + 1 : size;
        const bool ended = lineEnd != nullptr;
        QByteArrayView rest(data + at, end - at);
        qint64 chars = ascii ? rest.size() : utf16Length(rest);
        // The line's characters go into rows of at most rowLength_; the
        // line end goes with the last of them.
        for (;;) {
            // The open row is full and more than a line end is to come, so the line goes on in a
            // new, joined row. With rows of 4, "abcdefghij" and its line end become "abcd", "efgh"
            // and "ij". A line end arriving alone after "abcd" goes into that row and makes no
            // empty one.
            const bool join = open_ && rowRun_ >= rowLength_ && chars > (ended ? 1 : 0);
            // The open row may already be over its length: a surrogate pair is not split, so a row
            // can end one unit late, and setRowLength() may have lowered the length meanwhile.
            // Hence the floor of 0.
            const qint64 room = join || !open_ ? rowLength_ : std::max<qint64>(rowLength_ - rowRun_, 0);
            if (chars - (ended ? 1 : 0) <= room) {
                addRow(rest, chars, ended, join);
                break;
            }
            const qsizetype take = ascii ? qsizetype(room) : byteOfUnit(rest, room);
            const QByteArrayView first = rest.first(take);
            const qint64 firstChars = ascii ? take : utf16Length(first);
            addRow(first, firstChars, false, join);
            rest = rest.sliced(take);
            chars -= firstChars;
        }
        at = end;
    }
    dropToLimit();
}

// Begins a row when none is open or when join is set; otherwise the bytes extend the open row. At
// most the last byte is a line end, and ended tells whether it is. Every row gets at least one
// character, so row starts strictly rise within a chunk, which the searches rely on.
void LineStore::addRow(QByteArrayView bytes, qint64 chars, bool ended, bool join)
{
    if (!open_ || join) {
        if (join)
            ++lastRow_;  // the full row ends here, its line goes on
        // A row begins: in the last chunk while it has room, else in a new one.
        const qint64 capacity = chunkCapacity();
        // Only the start of a row can open a new chunk, so a row never spans two. An open row may
        // therefore grow its chunk beyond the capacity.
        if (chunks_.empty() ||
            (chunks_.back().bytes.size() + bytes.size() > capacity && !chunks_.back().rowByte.empty())) {
            // The chunk before gets no more text, so its spare memory is given back.
            if (!chunks_.empty()) {
                Chunk& full = chunks_.back();
                if (full.bytes.capacity() > full.bytes.size())
                    full.bytes.squeeze();
                full.rowByte.shrink_to_fit();
                full.rowChar.shrink_to_fit();
                full.joins.shrink_to_fit();
            }
            Chunk chunk;
            // The chunk records the absolute row, line and character it begins with; its row
            // tables hold offsets from these. For a joined row, firstLine is the line being
            // continued, as no line end has been counted since.
            chunk.firstRow = lastRow_;
            chunk.firstLine = lineEnds_;
            chunk.firstChar = endChar_;
            chunk.bytes.reserve(std::max<qint64>(capacity, bytes.size()));
            chunks_.push_back(std::move(chunk));
        }
        Chunk& chunk = chunks_.back();
        // Indexes of the rows that continue the line of the row before, in rising order. A 0 means
        // that the line comes over from the previous chunk.
        if (join)
            chunk.joins.push_back(quint32(chunk.rowByte.size()));
        chunk.rowByte.push_back(quint32(chunk.bytes.size()));
        chunk.rowChar.push_back(quint32(chunk.chars));
        rowRun_ = 0;
        // The line's count runs on through joined rows, so that longest_ measures whole lines and
        // not rows.
        if (!join)
            lineRun_ = 0;
    }
    Chunk& chunk = chunks_.back();
    chunk.bytes.append(bytes);
    chunk.chars += chars;
    endChar_ += chars;
    bytes_ += bytes.size();
    const qint64 shown = ended ? chars - 1 : chars;
    rowRun_ += shown;
    lineRun_ += shown;
    longest_ = std::max(longest_, lineRun_);
    open_ = !ended;
    // lastRow_ is now the row the next text will begin. Until then it is an empty last row without
    // an entry in any chunk, which is why the lookups check open_ before they search for it.
    if (ended) {
        ++lastRow_;
        ++lineEnds_;
    }
}

// Drops whole rows from the front until the text fits or only the last row is left. An open last
// row stays even when it alone exceeds the limit. A long line can lose its first rows and keep the
// others.
void LineStore::dropToLimit()
{
    const qint64 startRow = startRow_;
    while (bytes_ > limit_ && startRow_ < lastRow_) {
        Chunk& front = chunks_.front();
        const auto first = qsizetype(startRow_ - front.firstRow);
        const quint32 fromByte = front.rowByte[size_t(first)];
        const qint64 over = bytes_ - limit_;
        // Only the bytes from the first kept row on count: rows dropped earlier from this chunk
        // still occupy it but have already left bytes_.
        const qint64 held = front.bytes.size() - fromByte;
        const auto dropChunk = [this, held] {
            bytes_ -= held;
            chunks_.pop_front();
            startRow_ = chunks_.front().firstRow;
            startChar_ = chunks_.front().firstChar;
        };
        if (chunks_.size() > 1 && held <= over) {
            dropChunk();  // all of it: freed, nothing copied
            continue;
        }
        // The first row that begins at least `over` bytes on.
        const auto begin = front.rowByte.begin() + first + 1;
        // With 30 bytes over and rows beginning 0, 20 and 45 bytes on, the row at 45 becomes the
        // first and 45 bytes go. The search starts behind the current first row, so each round
        // drops at least one.
        auto index = qsizetype(std::lower_bound(begin, front.rowByte.end(), quint64(fromByte) + quint64(over),
                                                [](quint32 a, quint64 b) { return a < b; }) -
                               front.rowByte.begin());
        // No row begins that far on, so the excess reaches into the chunk's last row and all its
        // rows must go, unless that one is the open last row.
        if (index == qsizetype(front.rowByte.size())) {
            if (chunks_.size() > 1) {
                dropChunk();
                continue;
            }
            if (!open_) {
                // Every row of the text ends a line: all go, the empty last line stays.
                chunks_.clear();
                bytes_ = 0;
                startRow_ = lastRow_;
                startLine_ = lineEnds_;
                startChar_ = endChar_;
                return;
            }
            index = qsizetype(front.rowByte.size()) - 1;  // the open last row stays
            if (index == first)
                break;
        }
        // Nothing is moved or freed here; the start just advances within the chunk, whose memory
        // goes when the whole chunk is dropped.
        bytes_ -= front.rowByte[size_t(index)] - fromByte;
        startRow_ = front.firstRow + index;
        startChar_ = front.firstChar + front.rowChar[size_t(index)];
    }
    // Worked out once, when the first kept row is settled.
    if (startRow_ != startRow)
        startLine_ = absLineOfRow(startRow_);
}

// Drops everything, an open row too, but the absolute counts are not set back: the starts move up
// to the ends. The next text begins a new row.
void LineStore::clear()
{
    chunks_.clear();
    startChar_ = endChar_;
    startRow_ = lastRow_;
    startLine_ = lineEnds_;
    bytes_ = 0;
    longest_ = 0;
    lineRun_ = 0;
    rowRun_ = 0;
    open_ = false;
}

// The last chunk that begins at or before the row, and the row's index in it. There must be a
// chunk and the row must have an entry; callers sort out the empty last row first. The pointer
// holds only until the chunks change.
LineStore::Place LineStore::placeOfRow(qint64 row) const
{
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), row,
                               [](qint64 r, const Chunk& chunk) { return r < chunk.firstRow; });
    --it;
    return {&*it, qsizetype(row - it->firstRow)};
}

qint64 LineStore::absRowOf(qint64 position) const
{
    if (position >= endChar_ || chunks_.empty())
        return lastRow_;
    position = std::max(position, startChar_);
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), position,
                               [](qint64 p, const Chunk& chunk) { return p < chunk.firstChar; });
    --it;
    const auto offset = quint32(position - it->firstChar);
    // The last row that starts at or before the offset: with starts 0, 5 and 9, offset 7 gives
    // index 1.
    const auto index = std::upper_bound(it->rowChar.begin(), it->rowChar.end(), offset) - it->rowChar.begin() - 1;
    return it->firstRow + index;
}

qint64 LineStore::absRowStart(qint64 row) const
{
    if (row <= startRow_)
        return startChar_;
    if (row > lastRow_ || (row == lastRow_ && !open_))
        return endChar_;
    const Place place = placeOfRow(row);
    return place.chunk->firstChar + place.chunk->rowChar[size_t(place.index)];
}

qint64 LineStore::absLineOfRow(qint64 row) const
{
    if (row >= lastRow_)
        return lineEnds_;
    if (chunks_.empty())
        return lineEnds_;
    const Place place = placeOfRow(std::max(row, startRow_));
    const std::vector<quint32>& joins = place.chunk->joins;
    // Every row after the chunk's first that is no join begins a line.
    const auto joined = std::upper_bound(joins.begin(), joins.end(), quint32(place.index)) -
                        std::upper_bound(joins.begin(), joins.end(), quint32(0));
    return place.chunk->firstLine + place.index - joined;
}

qint64 LineStore::absFirstRowOfLine(qint64 line) const
{
    // The chunk where the line begins: the first whose first row is the
    // line's own first row, else the last one that begins with an earlier line.
    auto it = std::lower_bound(chunks_.begin(), chunks_.end(), line,
                               [](const Chunk& chunk, qint64 l) { return chunk.firstLine < l; });
    // When the chunk's first row is a join, the line began in an earlier chunk, even though
    // firstLine matches.
    if (it != chunks_.end() && it->firstLine == line && (it->joins.empty() || it->joins.front() != 0))
        return it->firstRow;
    if (it == chunks_.begin())
        return startRow_;  // the line's first rows were dropped
    --it;
    // Its (line - firstLine)th row after the first that is no join.
    qint64 index = line - it->firstLine;
    for (const quint32 join : it->joins) {
        if (join == 0)
            continue;
        if (join > index)
            break;
        ++index;
    }
    return it->firstRow + index;
}

// A line whose first rows were dropped starts at the first character kept, so its length covers
// only what is left of it.
qint64 LineStore::absLineStart(qint64 line) const
{
    if (line <= startLine_)
        return startChar_;
    if (line > lineEnds_ || (line == lineEnds_ && !open_))
        return endChar_;
    return absRowStart(absFirstRowOfLine(line));
}

qint64 LineStore::absLineLength(qint64 line) const
{
    // Less one for the line end, which the last line does not have.
    const qint64 end = line < lineEnds_ ? absLineStart(line + 1) - 1 : endChar_;
    return end - absLineStart(line);
}

QByteArrayView LineStore::rowBytes(const Chunk& chunk, qsizetype index) const
{
    const quint32 from = chunk.rowByte[size_t(index)];
    const qsizetype to = index + 1 < qsizetype(chunk.rowByte.size()) ? qsizetype(chunk.rowByte[size_t(index + 1)])
                                                                      : chunk.bytes.size();
    return QByteArrayView(chunk.bytes.constData() + from, to - from);
}

// Positions and numbers given and returned here and below count from the first kept text, so they
// shift whenever rows are dropped.
qint64 LineStore::lineOf(qint64 position) const
{
    return absLineOfRow(absRowOf(startChar_ + std::clamp<qint64>(position, 0, length()))) - startLine_;
}

qint64 LineStore::lineStart(qint64 line) const
{
    return absLineStart(startLine_ + std::clamp<qint64>(line, 0, lineCount() - 1)) - startChar_;
}

qint64 LineStore::lineLength(qint64 line) const
{
    return absLineLength(startLine_ + std::clamp<qint64>(line, 0, lineCount() - 1));
}

QString LineStore::lineText(qint64 line) const
{
    const qint64 abs = startLine_ + std::clamp<qint64>(line, 0, lineCount() - 1);
    const qint64 from = absLineStart(abs) - startChar_;
    return text(from, from + absLineLength(abs));
}

qint64 LineStore::rowOf(qint64 position) const
{
    return absRowOf(startChar_ + std::clamp<qint64>(position, 0, length())) - startRow_;
}

qint64 LineStore::rowStart(qint64 row) const
{
    return absRowStart(startRow_ + std::clamp<qint64>(row, 0, rowCount() - 1)) - startChar_;
}

qint64 LineStore::rowLength(qint64 row) const
{
    const qint64 abs = startRow_ + std::clamp<qint64>(row, 0, rowCount() - 1);
    // The last row has no line end to take off, and when it is not open both positions are the
    // end, giving 0.
    if (abs == lastRow_)
        return endChar_ - absRowStart(abs);
    const Place place = placeOfRow(abs);
    const QByteArrayView bytes = rowBytes(*place.chunk, place.index);
    const qint64 next = place.index + 1 < qsizetype(place.chunk->rowChar.size())
                            ? place.chunk->rowChar[size_t(place.index + 1)]
                            : place.chunk->chars;
    return next - place.chunk->rowChar[size_t(place.index)] - (bytes.endsWith('\n') ? 1 : 0);
}

QString LineStore::rowText(qint64 row) const
{
    const qint64 abs = startRow_ + std::clamp<qint64>(row, 0, rowCount() - 1);
    if (abs == lastRow_ && !open_)
        return {};
    const Place place = placeOfRow(abs);
    QByteArrayView bytes = rowBytes(*place.chunk, place.index);
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

qint64 LineStore::lineOfRow(qint64 row) const
{
    return absLineOfRow(startRow_ + std::clamp<qint64>(row, 0, rowCount() - 1)) - startLine_;
}

// Goes chunk by chunk, decoding the whole rows that cover the range and cutting the piece by code
// units, since only row starts have a known byte. For characters 12 to 15 with rows starting at 10
// and 20, the row at 10 is decoded, 2 units are skipped and 3 taken.
QString LineStore::text(qint64 from, qint64 to) const
{
    from = startChar_ + std::clamp<qint64>(from, 0, length());
    to = startChar_ + std::clamp<qint64>(to, 0, length());
    QString out;
    if (from >= to)
        return out;
    out.reserve(to - from);
    qint64 position = from;
    while (position < to) {
        const Place place = placeOfRow(absRowOf(position));
        const Chunk& chunk = *place.chunk;
        const qint64 stop = std::min(to, chunk.firstChar + chunk.chars);
        // The chunk's rows from the one holding position to the one holding stop - 1.
        const auto lastOffset = quint32(stop - 1 - chunk.firstChar);
        const auto last =
            std::upper_bound(chunk.rowChar.begin(), chunk.rowChar.end(), lastOffset) - chunk.rowChar.begin() - 1;
        const quint32 byteFrom = chunk.rowByte[size_t(place.index)];
        const qsizetype byteTo =
            last + 1 < qsizetype(chunk.rowByte.size()) ? qsizetype(chunk.rowByte[size_t(last + 1)]) : chunk.bytes.size();
        const QString piece = QString::fromUtf8(chunk.bytes.constData() + byteFrom, byteTo - byteFrom);
        const qint64 skip = position - (chunk.firstChar + chunk.rowChar[size_t(place.index)]);
        out += QStringView(piece).mid(skip, stop - position);
        position = stop;
    }
    return out;
}

// Finds the first hit that begins at or after from and ends by to; a negative to means the end of
// the text.
qint64 LineStore::indexOf(QStringView what, qint64 from, qint64 to, Qt::CaseSensitivity cs) const
{
    const qint64 begin = startChar_ + std::clamp<qint64>(from, 0, length());
    const qint64 end = to < 0 ? endChar_ : startChar_ + std::clamp<qint64>(to, 0, length());
    if (what.isEmpty() || end - begin < what.size())
        return -1;
    const QByteArray needle = what.toUtf8();
    const bool asciiNeedle = needle.size() == what.size();
    const QByteArray lowerNeedle = asciiNeedle ? needle.toLower() : QByteArray();
    qint64 position = begin;
    while (position < end) {
        // One chunk at a time, from the row that holds position; then the
        // seam between it and the next, where a hit may run over.
        const Place place = placeOfRow(absRowOf(position));
        const Chunk& chunk = *place.chunk;
        const qint64 rowStartAt = chunk.firstChar + chunk.rowChar[size_t(place.index)];
        const quint32 byteFrom = chunk.rowByte[size_t(place.index)];
        // As many characters as bytes means that character offsets are byte offsets, and no
        // conversion is needed.
        const bool asciiChunk = chunk.chars == chunk.bytes.size();
        qint64 at = -1;
        if (cs == Qt::CaseSensitive || (asciiNeedle && asciiChunk)) {
            // In the bytes themselves: UTF-8 matches where its characters do.
            const QByteArrayView bytes(chunk.bytes);
            const qsizetype start =
                byteFrom + (asciiChunk ? position - rowStartAt
                                       : byteOfUnit(rowBytes(chunk, place.index), position - rowStartAt));
            const qsizetype hit =
                cs == Qt::CaseSensitive ? bytes.indexOf(needle, start) : findFolded(bytes, start, lowerNeedle);
            if (hit >= 0) {
                if (asciiChunk) {
                    at = chunk.firstChar + hit;
                } else {
                    // From the byte back to a character: the row that holds the hit gives a known
                    // start, and only the bytes from there to the hit are counted.
                    const auto row = std::upper_bound(chunk.rowByte.begin(), chunk.rowByte.end(), quint32(hit)) -
                                     chunk.rowByte.begin() - 1;
                    const quint32 rowByte = chunk.rowByte[size_t(row)];
                    at = chunk.firstChar + chunk.rowChar[size_t(row)] +
                         utf16Length(bytes.sliced(rowByte, hit - rowByte));
                }
            }
        } else {
            // Ignoring case beyond ASCII needs Unicode folding, so the text is decoded from the
            // row on.
            const QString piece = QString::fromUtf8(chunk.bytes.constData() + byteFrom, chunk.bytes.size() - byteFrom);
            const qsizetype hit = QStringView(piece).indexOf(what, position - rowStartAt, cs);
            if (hit >= 0)
                at = rowStartAt + hit;
        }
        const qint64 chunkEnd = chunk.firstChar + chunk.chars;
        if (at < 0 && what.size() > 1 && chunkEnd < end) {
            // A hit that begins in this chunk and ends in the next.
            const qint64 seamFrom = std::max(position, chunkEnd - (what.size() - 1));
            const qint64 seamTo = std::min(end, chunkEnd + (what.size() - 1));
            const QString seam = text(seamFrom - startChar_, seamTo - startChar_);
            const qsizetype hit = QStringView(seam).indexOf(what, 0, cs);
            if (hit >= 0 && seamFrom + hit < chunkEnd)
                at = seamFrom + hit;
        }
        // Hits come up in order, so when the first one runs past the end, every later one would
        // too.
        if (at >= 0)
            return at + what.size() <= end ? at - startChar_ : -1;
        position = chunkEnd;
    }
    return -1;
}

}  // namespace platform
