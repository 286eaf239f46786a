#include "platform/core/versioninfo.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::versioninfo {

namespace {

constexpr std::uint32_t kSignature = 0xFEEF04BDu;
constexpr qsizetype kMarkerSize = 16;
constexpr qsizetype kFieldCount = 13;
constexpr qsizetype kRecordSize = kMarkerSize + kFieldCount * 4;

// The marker that precedes the record.
QByteArray marker()
{
    QByteArray text = QByteArrayLiteral("QVFIXED");
    text += QByteArrayLiteral("FILEINFO");
    text += '\0';
    return text;
}

std::uint32_t fieldAt(const uchar* record, qsizetype index)
{
    return qFromLittleEndian<std::uint32_t>(record + kMarkerSize + index * 4);
}

// The libraries that make a program a GUI program: a windowing system's
// client library or a GUI toolkit, named as the program names what it needs.
constexpr const char* kWindowedLibraries[] = {
    "libX11.so",  "libxcb.so",      "libwayland-client.so", "libQt5Gui.so",   "libQt6Gui.so",
    "libQtGui.so", "libQt5Widgets.so", "libQt6Widgets.so",  "libgtk-",        "libgdk-",
    "libSDL2",    "libSDL3",        "libglfw.so",           "libfltk.so",
};

constexpr quint64 kElfExecutable = 2;  // ET_EXEC
constexpr quint64 kElfShared = 3;      // ET_DYN
constexpr quint64 kLoad = 1;           // PT_LOAD
constexpr quint64 kDynamic = 2;        // PT_DYNAMIC
constexpr quint64 kInterpreter = 3;    // PT_INTERP
constexpr quint64 kNeeded = 1;         // DT_NEEDED
constexpr quint64 kStringTable = 5;    // DT_STRTAB
constexpr quint64 kStringTableSize = 10;  // DT_STRSZ
constexpr quint64 kFlags1 = 0x6ffffffb;  // DT_FLAGS_1
constexpr quint64 kPie = 0x08000000;     // DF_1_PIE
constexpr quint64 kNoBits = 8;           // SHT_NOBITS

// Bounds on what is read of a file, far above what any linker writes: the
// program and section header tables, the section names, the entries of the
// dynamic section looked at (of the whole file: it has one dynamic section,
// however many headers name one), and the part of the string table that
// holds the names of the libraries it needs (a large C++ library's names
// span a few MB of it).
constexpr qsizetype kMaxHeaderTable = 1 << 20;
constexpr qsizetype kMaxSectionNames = 1 << 16;
constexpr qsizetype kMaxDynamicEntries = 4096;
constexpr qsizetype kMaxLibraryNames = 16 << 20;

// The longest name a library's name is compared with.
constexpr qsizetype longestWindowedLibrary()
{
    qsizetype longest = 0;
    for (const char* known : kWindowedLibraries)
        longest = std::max(longest, qsizetype(std::char_traits<char>::length(known)));
    return longest;
}

// A piece of an ELF file read into memory, its fields read in the file's
// class and byte order with every offset checked against the piece.
class Block {
public:
    Block(QByteArray bytes, bool wide, bool big) : bytes_(std::move(bytes)), wide_(wide), big_(big) {}

    qsizetype size() const { return bytes_.size(); }
    QByteArrayView bytes() const { return bytes_; }

    // An unsigned field of 1 to 8 bytes; no value past the end.
    std::optional<quint64> field(quint64 offset, int bytes) const
    {
        if (offset > quint64(bytes_.size()) || quint64(bytes_.size()) - offset < quint64(bytes))
            return std::nullopt;
        const auto* at = reinterpret_cast<const uchar*>(bytes_.constData()) + offset;
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | at[big_ ? i : bytes - 1 - i];
        return value;
    }

    // A field the size of an address: 8 bytes in a 64-bit file, 4 otherwise.
    std::optional<quint64> word(quint64 offset) const { return field(offset, wide_ ? 8 : 4); }

    // Whether the NUL-terminated text at an offset (ended by the piece's end
    // when it holds no NUL) is `wanted`, or with prefix true starts with it.
    // No more of the piece is looked at than `wanted` and the byte after it,
    // however long the text at the offset runs.
    bool textIs(quint64 offset, QByteArrayView wanted, bool prefix = false) const
    {
        if (offset >= quint64(bytes_.size()))
            return false;
        const QByteArrayView rest = QByteArrayView(bytes_).sliced(qsizetype(offset));
        if (!rest.startsWith(wanted))
            return false;
        return prefix || rest.size() == wanted.size() || rest[wanted.size()] == '\0';
    }

    // Whether the piece is as long as was asked for: a piece cut short by the
    // file's end (or by a file that shrank while it was read) is not used.
    bool whole(quint64 length) const { return quint64(bytes_.size()) == length; }

private:
    QByteArray bytes_;
    bool wide_;
    bool big_;
};

struct Segment {
    quint64 type = 0;
    quint64 offset = 0;
    quint64 address = 0;
    quint64 size = 0;  // in the file
};

// A place in the file: its offset and how many bytes its piece may take.
struct Extent {
    quint64 offset = 0;
    quint64 size = 0;
};

class Elf {
public:
    explicit Elf(const ReadAt& readAt) : readAt_(readAt) {}

    // Reads the identification and the header; false: not an ELF file.
    bool identify()
    {
        const QByteArray header = readAt_(0, 64);
        if (header.size() < 64 || !header.startsWith("\x7f" "ELF"))
            return false;
        const char elfClass = header[4];
        const char order = header[5];
        if ((elfClass != 1 && elfClass != 2) || (order != 1 && order != 2))
            return false;
        wide_ = elfClass == 2;
        big_ = order == 2;
        header_ = block(header);
        return true;
    }

    bool wide() const { return wide_; }
    const Block& header() const { return *header_; }

    // `length` bytes at `offset` (fewer at the file's end); an empty piece
    // when the length is above `bound`.
    Block read(quint64 offset, quint64 length, qsizetype bound) const
    {
        if (length > quint64(bound))
            return block({});
        return block(readAt_(offset, qsizetype(length)));
    }

private:
    Block block(QByteArray bytes) const { return Block(std::move(bytes), wide_, big_); }

    const ReadAt& readAt_;
    bool wide_ = false;
    bool big_ = false;
    std::optional<Block> header_;
};

// The record the project's executables carry, from its section; no value
// when the file has no such section or it holds no record.
std::optional<FixedFileInfo> stampedRecord(const Elf& elf)
{
    const bool wide = elf.wide();
    const Block& header = elf.header();
    const std::optional<quint64> table = header.word(wide ? 40 : 32);
    const std::optional<quint64> entrySize = header.field(wide ? 58 : 46, 2);
    const std::optional<quint64> count = header.field(wide ? 60 : 48, 2);
    const std::optional<quint64> namesIndex = header.field(wide ? 62 : 50, 2);
    if (!table || !entrySize || !count || !namesIndex || *table == 0 || *entrySize < (wide ? 64u : 40u) ||
        *namesIndex >= *count)
        return std::nullopt;
    const Block sections = elf.read(*table, *count * *entrySize, kMaxHeaderTable);
    const auto extent = [&](quint64 index) -> std::optional<Extent> {
        const quint64 at = index * *entrySize;
        const std::optional<quint64> type = sections.field(at + 4, 4);
        const std::optional<quint64> offset = sections.word(at + (wide ? 24 : 16));
        const std::optional<quint64> size = sections.word(at + (wide ? 32 : 20));
        if (!type || !offset || !size || *type == kNoBits)
            return std::nullopt;
        return Extent{*offset, *size};
    };
    const std::optional<Extent> namesAt = extent(*namesIndex);
    if (!namesAt)
        return std::nullopt;
    const Block names = elf.read(namesAt->offset, namesAt->size, kMaxSectionNames);
    const QByteArrayView wanted(RecordSection);
    for (quint64 index = 0; index < *count; ++index) {
        const std::optional<quint64> name = sections.field(index * *entrySize, 4);
        if (!name || !names.textIs(*name, wanted))
            continue;
        const std::optional<Extent> at = extent(index);
        if (!at || at->size < quint64(kRecordSize))
            continue;
        const Block bytes = elf.read(at->offset, kRecordSize, kRecordSize);
        const QByteArrayView record = bytes.bytes();
        if (record.size() < kRecordSize || !record.startsWith(marker()))
            continue;
        const auto* data = reinterpret_cast<const uchar*>(record.data());
        if (fieldAt(data, 0) != kSignature)
            continue;
        std::array<std::uint32_t, kFieldCount> f{};
        for (qsizetype i = 0; i < kFieldCount; ++i)
            f[static_cast<std::size_t>(i)] = fieldAt(data, i);
        return FixedFileInfo{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
    }
    return std::nullopt;
}

}  // namespace

std::optional<FixedFileInfo> record(const ReadAt& readAt)
{
    Elf elf(readAt);
    if (!elf.identify())
        return std::nullopt;
    const Block& header = elf.header();
    const std::optional<quint64> type = header.field(16, 2);
    if (type != kElfExecutable && type != kElfShared)
        return std::nullopt;
    if (const std::optional<FixedFileInfo> stamped = stampedRecord(elf))
        return stamped;

    // The program headers, read whole.
    const bool wide = elf.wide();
    const std::optional<quint64> table = header.word(wide ? 32 : 28);
    const std::optional<quint64> entrySize = header.field(wide ? 54 : 42, 2);
    const std::optional<quint64> count = header.field(wide ? 56 : 44, 2);
    if (!table || !entrySize || !count || *entrySize < (wide ? 56u : 32u))
        return std::nullopt;
    const Block headers = elf.read(*table, *count * *entrySize, kMaxHeaderTable);
    if (!headers.whole(*count * *entrySize))
        return std::nullopt;
    QList<Segment> segments;
    for (quint64 i = 0; i < *count; ++i) {
        const quint64 at = i * *entrySize;
        const std::optional<quint64> segmentType = headers.field(at, 4);
        const std::optional<quint64> offset = headers.word(at + (wide ? 8 : 4));
        const std::optional<quint64> address = headers.word(at + (wide ? 16 : 8));
        const std::optional<quint64> size = headers.word(at + (wide ? 32 : 16));
        if (!segmentType || !offset || !address || !size)
            return std::nullopt;
        segments.append(Segment{*segmentType, *offset, *address, *size});
    }
    // Where an address lies in the file, and how much of its segment follows.
    const auto fileExtent = [&segments](quint64 address) -> std::optional<Extent> {
        for (const Segment& segment : segments)
            if (segment.type == kLoad && address >= segment.address && address - segment.address < segment.size)
                return Extent{segment.offset + (address - segment.address), segment.size - (address - segment.address)};
        return std::nullopt;
    };

    // The dynamic section: the libraries the file needs, and its flags. The
    // loader takes one dynamic section, the first header that names one
    // (others naming it again are not read again), and only its first
    // entries are looked at.
    bool interpreter = false;
    const Segment* dynamicSegment = nullptr;
    for (const Segment& segment : segments) {
        interpreter |= segment.type == kInterpreter;
        if (segment.type == kDynamic && !dynamicSegment)
            dynamicSegment = &segment;
    }
    bool pie = false;
    QList<quint64> needed;
    std::optional<quint64> stringsAddress;
    std::optional<quint64> stringsSize;
    if (dynamicSegment) {
        const quint64 step = wide ? 16 : 8;
        const quint64 length = std::min<quint64>(dynamicSegment->size, kMaxDynamicEntries * step);
        const Block dynamic = elf.read(dynamicSegment->offset, length, qsizetype(kMaxDynamicEntries * step));
        if (!dynamic.whole(length))
            return std::nullopt;
        for (quint64 at = 0; at + step <= length; at += step) {
            const quint64 tag = dynamic.word(at).value_or(0);
            const quint64 value = dynamic.word(at + step / 2).value_or(0);
            if (tag == 0)
                break;
            if (tag == kNeeded)
                needed.append(value);
            else if (tag == kStringTable)
                stringsAddress = value;
            else if (tag == kStringTableSize)
                stringsSize = value;
            else if (tag == kFlags1)
                pie = (value & kPie) != 0;
        }
    }
    // A file read while it changes may show zeros, or a part of what it will
    // hold, where its headers or its dynamic section stand. What no linker
    // writes is taken for that, and gives no record rather than a record of
    // another kind: a shared object or a program with an interpreter has a
    // dynamic section, and every dynamic section names its string table, in
    // a part of the file that is loaded.
    if ((type == kElfShared || interpreter) && !dynamicSegment)
        return std::nullopt;
    const std::optional<Extent> strings = stringsAddress ? fileExtent(*stringsAddress) : std::nullopt;
    if (dynamicSegment && !strings)
        return std::nullopt;

    // The names are read within the string table, all at once, and each no
    // further than the longest name it is compared with.
    bool windowed = false;
    if (strings) {
        const quint64 tableSize = std::min(strings->size, stringsSize.value_or(strings->size));
        needed.removeIf([tableSize](quint64 name) { return name >= tableSize; });
        if (!needed.isEmpty()) {
            constexpr qsizetype longest = longestWindowedLibrary();
            const quint64 first = *std::min_element(needed.begin(), needed.end());
            const quint64 end = std::min(tableSize, *std::max_element(needed.begin(), needed.end()) + longest);
            const quint64 span = std::min<quint64>(end - first, kMaxLibraryNames);
            const Block names = elf.read(strings->offset + first, span, kMaxLibraryNames);
            if (!names.whole(span))
                return std::nullopt;
            for (qsizetype i = 0; i < needed.size() && !windowed; ++i)
                for (const char* known : kWindowedLibraries)
                    windowed |= names.textIs(needed[i] - first, QByteArrayView(known), true);
        }
    }

    FixedFileInfo info;
    info.signature = kSignature;
    info.structVersion = 0x00010000u;
    // A program: linked to run (ET_EXEC), or position-independent with an
    // interpreter or marked so; anything else shared is a library.
    const bool program = type == kElfExecutable || interpreter || pie;
    info.fileType = program ? TypeApplication : TypeLibrary;
    info.fileOS = windowed ? OsWindowed : OsConsole;
    return info;
}

std::optional<FixedFileInfo> elfRecord(QByteArrayView contents)
{
    return record([contents](quint64 offset, qsizetype length) {
        if (offset >= quint64(contents.size()))
            return QByteArray();
        return contents.sliced(qsizetype(offset)).first(std::min(length, contents.size() - qsizetype(offset))).toByteArray();
    });
}

std::optional<FixedFileInfo> read(const QString& localPath)
{
    // Opened without waiting (a FIFO is refused by what the descriptor is,
    // not waited on) and looked at on that descriptor.
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < kRecordSize)
        return std::nullopt;
    // No more is made room for than the file held when it was opened.
    const quint64 size = quint64(status.st_size);
    return record([fd, size](quint64 offset, qsizetype length) {
        if (offset >= size)
            return QByteArray();
        length = qsizetype(std::min<quint64>(quint64(length), size - offset));
        QByteArray bytes(length, Qt::Uninitialized);
        qsizetype done = 0;
        while (done < length) {
            const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + quint64(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        bytes.truncate(done);
        return bytes;
    });
}

}  // namespace platform::versioninfo
