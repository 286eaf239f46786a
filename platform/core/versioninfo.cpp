#include "platform/core/versioninfo.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <array>

namespace platform::versioninfo {

namespace {

constexpr std::uint32_t kSignature = 0xFEEF04BDu;
constexpr qsizetype kMarkerSize = 16;
constexpr qsizetype kFieldCount = 13;
constexpr qsizetype kRecordSize = kMarkerSize + kFieldCount * 4;

// The marker that precedes the record. It is put together at run time: a
// literal of the whole marker would itself be found in every executable that
// links this reader.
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
constexpr quint64 kFlags1 = 0x6ffffffb;  // DT_FLAGS_1
constexpr quint64 kPie = 0x08000000;     // DF_1_PIE

// An ELF file's contents, read with every offset checked against them.
class Elf {
public:
    explicit Elf(QByteArrayView data) : data_(data) {}

    // The class and byte order of the identification; false: not an ELF file.
    bool identify()
    {
        if (data_.size() < 64 || !data_.startsWith("\x7f" "ELF"))
            return false;
        const char elfClass = data_[4];
        const char order = data_[5];
        if ((elfClass != 1 && elfClass != 2) || (order != 1 && order != 2))
            return false;
        wide_ = elfClass == 2;
        big_ = order == 2;
        return true;
    }

    bool wide() const { return wide_; }

    // An unsigned field of 1 to 8 bytes; no value past the end.
    std::optional<quint64> field(quint64 offset, int bytes) const
    {
        if (offset > quint64(data_.size()) || quint64(data_.size()) - offset < quint64(bytes))
            return std::nullopt;
        const auto* at = reinterpret_cast<const uchar*>(data_.data()) + offset;
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | at[big_ ? i : bytes - 1 - i];
        return value;
    }

    // A field the size of an address: 8 bytes in a 64-bit file, 4 otherwise.
    std::optional<quint64> word(quint64 offset) const { return field(offset, wide_ ? 8 : 4); }

    // The NUL-terminated text at an offset; no value when it does not end.
    std::optional<QByteArray> text(quint64 offset) const
    {
        if (offset >= quint64(data_.size()))
            return std::nullopt;
        const QByteArrayView rest = data_.sliced(qsizetype(offset));
        const qsizetype end = rest.indexOf('\0');
        if (end < 0)
            return std::nullopt;
        return rest.first(end).toByteArray();
    }

private:
    QByteArrayView data_;
    bool wide_ = false;
    bool big_ = false;
};

struct Segment {
    quint64 type = 0;
    quint64 offset = 0;
    quint64 address = 0;
    quint64 size = 0;  // in the file
};

}  // namespace

std::optional<FixedFileInfo> elfRecord(QByteArrayView contents)
{
    Elf elf(contents);
    if (!elf.identify())
        return std::nullopt;
    const std::optional<quint64> type = elf.field(16, 2);
    if (type != kElfExecutable && type != kElfShared)
        return std::nullopt;

    // The program headers.
    const bool wide = elf.wide();
    const std::optional<quint64> table = elf.word(wide ? 32 : 28);
    const std::optional<quint64> entrySize = elf.field(wide ? 54 : 42, 2);
    const std::optional<quint64> count = elf.field(wide ? 56 : 44, 2);
    if (!table || !entrySize || !count || *entrySize < (wide ? 56u : 32u))
        return std::nullopt;
    QList<Segment> segments;
    for (quint64 i = 0; i < *count; ++i) {
        const quint64 at = *table + i * *entrySize;
        const std::optional<quint64> segmentType = elf.field(at, 4);
        const std::optional<quint64> offset = elf.word(at + (wide ? 8 : 4));
        const std::optional<quint64> address = elf.word(at + (wide ? 16 : 8));
        const std::optional<quint64> size = elf.word(at + (wide ? 32 : 16));
        if (!segmentType || !offset || !address || !size)
            return std::nullopt;
        segments.append(Segment{*segmentType, *offset, *address, *size});
    }
    const auto fileOffset = [&segments](quint64 address) -> std::optional<quint64> {
        for (const Segment& segment : segments)
            if (segment.type == kLoad && address >= segment.address && address - segment.address < segment.size)
                return segment.offset + (address - segment.address);
        return std::nullopt;
    };

    // The dynamic section: the libraries the file needs, and its flags.
    bool interpreter = false;
    bool pie = false;
    QList<quint64> needed;
    std::optional<quint64> strings;
    for (const Segment& segment : segments) {
        interpreter |= segment.type == kInterpreter;
        if (segment.type != kDynamic)
            continue;
        const quint64 step = wide ? 16 : 8;
        for (quint64 at = segment.offset; at - segment.offset + step <= segment.size; at += step) {
            const std::optional<quint64> tag = elf.word(at);
            const std::optional<quint64> value = elf.word(at + step / 2);
            if (!tag || !value || *tag == 0)
                break;
            if (*tag == kNeeded)
                needed.append(*value);
            else if (*tag == kStringTable)
                strings = fileOffset(*value);
            else if (*tag == kFlags1)
                pie = (*value & kPie) != 0;
        }
    }
    bool windowed = false;
    for (const quint64 name : needed) {
        const std::optional<QByteArray> library = strings ? elf.text(*strings + name) : std::nullopt;
        for (const char* known : kWindowedLibraries)
            windowed |= library && library->startsWith(known);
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

std::optional<FixedFileInfo> read(const QString& localPath)
{
    if (!QFileInfo(localPath).isFile())
        return std::nullopt;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kRecordSize)
        return std::nullopt;
    const uchar* data = file.map(0, file.size());
    if (!data)
        return std::nullopt;

    const QByteArrayView contents(data, file.size());
    const QByteArray wanted = marker();
    for (qsizetype at = contents.indexOf(wanted); at >= 0 && at + kRecordSize <= contents.size();
         at = contents.indexOf(wanted, at + 1)) {
        const uchar* record = data + at;
        if (fieldAt(record, 0) != kSignature)
            continue;
        std::array<std::uint32_t, kFieldCount> f{};
        for (qsizetype i = 0; i < kFieldCount; ++i)
            f[static_cast<std::size_t>(i)] = fieldAt(record, i);
        return FixedFileInfo{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
    }
    return elfRecord(contents);
}

}  // namespace platform::versioninfo
