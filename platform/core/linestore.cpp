#include "platform/core/linestore.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr qint64 SmallestChunk = 4 << 10;
constexpr qint64 LargestChunk = 1 << 20;

// UTF-16 code units of valid UTF-8: one per lead byte, two for a character
// beyond the basic plane.
qint64 utf16Length(QByteArrayView bytes)
{
    qint64 units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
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
    const qsizetype n = lower.size();
    std::array<qsizetype, 256> skip;
    skip.fill(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const auto c = static_cast<unsigned char>(lower[i]);
        skip[c] = n - 1 - i;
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

void LineStore::setLimit(qint64 bytes)
{
    limit_ = std::max<qint64>(bytes, 0);
    dropToLimit();
}

qint64 LineStore::chunkCapacity() const
{
    // A chunk of about a 64th of the limit: what a partly dropped chunk
    // keeps of dropped text stays small beside the text.
    return std::clamp(limit_ / 64, SmallestChunk, LargestChunk);
}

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
        const QByteArrayView piece(data + at, end - at);
        addLine(piece, ascii ? piece.size() : utf16Length(piece), lineEnd != nullptr);
        at = end;
    }
    dropToLimit();
}

void LineStore::addLine(QByteArrayView bytes, qint64 chars, bool ended)
{
    if (!open_) {
        // A line begins: in the last chunk while it has room, else in a new one.
        const qint64 capacity = chunkCapacity();
        if (chunks_.empty() ||
            (chunks_.back().bytes.size() + bytes.size() > capacity && !chunks_.back().lineByte.empty())) {
            if (!chunks_.empty()) {
                Chunk& full = chunks_.back();
                if (full.bytes.capacity() > full.bytes.size())
                    full.bytes.squeeze();
                full.lineByte.shrink_to_fit();
                full.lineChar.shrink_to_fit();
            }
            Chunk chunk;
            chunk.firstLine = lineEnds_;
            chunk.firstChar = endChar_;
            chunk.bytes.reserve(std::max<qint64>(capacity, bytes.size()));
            chunks_.push_back(std::move(chunk));
        }
        Chunk& chunk = chunks_.back();
        chunk.lineByte.push_back(quint32(chunk.bytes.size()));
        chunk.lineChar.push_back(quint32(chunk.chars));
        openRun_ = 0;
    }
    Chunk& chunk = chunks_.back();
    chunk.bytes.append(bytes);
    chunk.chars += chars;
    endChar_ += chars;
    bytes_ += bytes.size();
    openRun_ += ended ? chars - 1 : chars;
    longest_ = std::max(longest_, openRun_);
    open_ = !ended;
    if (ended)
        ++lineEnds_;
}

void LineStore::dropToLimit()
{
    while (bytes_ > limit_ && startLine_ < lineEnds_) {
        Chunk& front = chunks_.front();
        const auto first = qsizetype(startLine_ - front.firstLine);
        const quint32 fromByte = front.lineByte[size_t(first)];
        const qint64 over = bytes_ - limit_;
        const qint64 held = front.bytes.size() - fromByte;
        const auto dropChunk = [this, held] {
            bytes_ -= held;
            chunks_.pop_front();
            startLine_ = chunks_.front().firstLine;
            startChar_ = chunks_.front().firstChar;
        };
        if (chunks_.size() > 1 && held <= over) {
            dropChunk();  // all of it: freed, nothing copied
            continue;
        }
        // The first line that begins at least `over` bytes on.
        const auto begin = front.lineByte.begin() + first + 1;
        auto index = qsizetype(std::lower_bound(begin, front.lineByte.end(), quint64(fromByte) + quint64(over),
                                                [](quint32 a, quint64 b) { return a < b; }) -
                               front.lineByte.begin());
        if (index == qsizetype(front.lineByte.size())) {
            if (chunks_.size() > 1) {
                dropChunk();
                continue;
            }
            if (!open_) {
                // Every line of the text ends: all go, the empty last line stays.
                chunks_.clear();
                bytes_ = 0;
                startLine_ = lineEnds_;
                startChar_ = endChar_;
                return;
            }
            index = qsizetype(front.lineByte.size()) - 1;  // the open last line stays
            if (index == first)
                return;
        }
        bytes_ -= front.lineByte[size_t(index)] - fromByte;
        startLine_ = front.firstLine + index;
        startChar_ = front.firstChar + front.lineChar[size_t(index)];
    }
}

void LineStore::clear()
{
    chunks_.clear();
    startChar_ = endChar_;
    startLine_ = lineEnds_;
    bytes_ = 0;
    longest_ = 0;
    openRun_ = 0;
    open_ = false;
}

LineStore::Place LineStore::placeOfLine(qint64 line) const
{
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), line,
                               [](qint64 l, const Chunk& chunk) { return l < chunk.firstLine; });
    --it;
    return {&*it, qsizetype(line - it->firstLine)};
}

qint64 LineStore::absLineOf(qint64 position) const
{
    if (position >= endChar_ || chunks_.empty())
        return lineEnds_;
    position = std::max(position, startChar_);
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), position,
                               [](qint64 p, const Chunk& chunk) { return p < chunk.firstChar; });
    --it;
    const auto offset = quint32(position - it->firstChar);
    const auto index = std::upper_bound(it->lineChar.begin(), it->lineChar.end(), offset) - it->lineChar.begin() - 1;
    return it->firstLine + index;
}

qint64 LineStore::absLineStart(qint64 line) const
{
    if (line <= startLine_)
        return startChar_;
    if (line > lineEnds_ || (line == lineEnds_ && !open_))
        return endChar_;
    const Place place = placeOfLine(line);
    return place.chunk->firstChar + place.chunk->lineChar[size_t(place.index)];
}

QByteArrayView LineStore::lineBytes(const Chunk& chunk, qsizetype index) const
{
    const quint32 from = chunk.lineByte[size_t(index)];
    const qsizetype to = index + 1 < qsizetype(chunk.lineByte.size()) ? qsizetype(chunk.lineByte[size_t(index + 1)])
                                                                       : chunk.bytes.size();
    return QByteArrayView(chunk.bytes.constData() + from, to - from);
}

qint64 LineStore::lineOf(qint64 position) const
{
    return absLineOf(startChar_ + std::clamp<qint64>(position, 0, length())) - startLine_;
}

qint64 LineStore::lineStart(qint64 line) const
{
    return absLineStart(startLine_ + std::clamp<qint64>(line, 0, lineCount() - 1)) - startChar_;
}

qint64 LineStore::lineLength(qint64 line) const
{
    const qint64 abs = startLine_ + std::clamp<qint64>(line, 0, lineCount() - 1);
    const qint64 end = abs < lineEnds_ ? absLineStart(abs + 1) - 1 : endChar_;
    return end - absLineStart(abs);
}

QString LineStore::lineText(qint64 line) const
{
    const qint64 abs = startLine_ + std::clamp<qint64>(line, 0, lineCount() - 1);
    if (abs == lineEnds_ && !open_)
        return {};
    const Place place = placeOfLine(abs);
    QByteArrayView bytes = lineBytes(*place.chunk, place.index);
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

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
        const Place place = placeOfLine(absLineOf(position));
        const Chunk& chunk = *place.chunk;
        const qint64 stop = std::min(to, chunk.firstChar + chunk.chars);
        // The chunk's lines from the one holding position to the one holding stop - 1.
        const auto lastOffset = quint32(stop - 1 - chunk.firstChar);
        const auto last =
            std::upper_bound(chunk.lineChar.begin(), chunk.lineChar.end(), lastOffset) - chunk.lineChar.begin() - 1;
        const quint32 byteFrom = chunk.lineByte[size_t(place.index)];
        const qsizetype byteTo =
            last + 1 < qsizetype(chunk.lineByte.size()) ? qsizetype(chunk.lineByte[size_t(last + 1)]) : chunk.bytes.size();
        const QString piece = QString::fromUtf8(chunk.bytes.constData() + byteFrom, byteTo - byteFrom);
        const qint64 skip = position - (chunk.firstChar + chunk.lineChar[size_t(place.index)]);
        out += QStringView(piece).mid(skip, stop - position);
        position = stop;
    }
    return out;
}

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
        // One chunk at a time, from the line that holds position: a hit
        // runs over no chunk's end, as it runs over no line's.
        const Place place = placeOfLine(absLineOf(position));
        const Chunk& chunk = *place.chunk;
        const qint64 lineStartAt = chunk.firstChar + chunk.lineChar[size_t(place.index)];
        const quint32 byteFrom = chunk.lineByte[size_t(place.index)];
        const bool asciiChunk = chunk.chars == chunk.bytes.size();
        qint64 at = -1;
        if (cs == Qt::CaseSensitive || (asciiNeedle && asciiChunk)) {
            // In the bytes themselves: UTF-8 matches where its characters do.
            const QByteArrayView bytes(chunk.bytes);
            const qsizetype start =
                byteFrom + (asciiChunk ? position - lineStartAt
                                       : byteOfUnit(lineBytes(chunk, place.index), position - lineStartAt));
            const qsizetype hit =
                cs == Qt::CaseSensitive ? bytes.indexOf(needle, start) : findFolded(bytes, start, lowerNeedle);
            if (hit >= 0) {
                if (asciiChunk) {
                    at = chunk.firstChar + hit;
                } else {
                    const auto line = std::upper_bound(chunk.lineByte.begin(), chunk.lineByte.end(), quint32(hit)) -
                                      chunk.lineByte.begin() - 1;
                    const quint32 lineByte = chunk.lineByte[size_t(line)];
                    at = chunk.firstChar + chunk.lineChar[size_t(line)] +
                         utf16Length(bytes.sliced(lineByte, hit - lineByte));
                }
            }
        } else {
            const QString piece = QString::fromUtf8(chunk.bytes.constData() + byteFrom, chunk.bytes.size() - byteFrom);
            const qsizetype hit = QStringView(piece).indexOf(what, position - lineStartAt, cs);
            if (hit >= 0)
                at = lineStartAt + hit;
        }
        if (at >= 0)
            return at + what.size() <= end ? at - startChar_ : -1;
        position = chunk.firstChar + chunk.chars;
    }
    return -1;
}

}  // namespace platform
