// The version properties of an executable, from its fixed version record.
#include "quorvane/support/versionrecord.h"

#include "platform/core/paths.h"
#include "quorvane/support/history.h"

namespace VersionInfo {

namespace {

// Each 32-bit half holds two 16-bit numbers, the more significant in its upper bits. For example
// high 0x00060001 and low 0x1DB10000 give "6.1.7601.0".
QString versionText(std::uint32_t high, std::uint32_t low)
{
    return QStringLiteral("%1.%2.%3.%4").arg(high >> 16).arg(high & 0xFFFF).arg(low >> 16).arg(low & 0xFFFF);
}

QString osText(std::uint32_t os)
{
    switch (os) {
    case 0: return QStringLiteral("Unknown");
    case 4: return QStringLiteral("Win32");
    case 0x10000: return QStringLiteral("DOS");
    case 0x10001: return QStringLiteral("DOS-Win16");
    case 0x10004: return QStringLiteral("DOS-Win32");
    case 0x20002: return QStringLiteral("OS/2-16 PM-16");
    case 0x30003: return QStringLiteral("OS/2-16 PM-32");
    case 0x40000: return QStringLiteral("NT");
    case 0x40004: return QStringLiteral("NT-Win32");
    // A value without a case keeps its decimal number in the text, so 0x10002 ends in "= 65538".
    default: return QStringLiteral("GetFileVersionInfoA = ") + QString::number(os);
    }
}

QString typeText(std::uint32_t type)
{
    switch (type) {
    case 1: return QStringLiteral("App");
    case 2: return QStringLiteral("DLL");
    case 3: return QStringLiteral("Driver");
    case 4: return QStringLiteral("Font");
    case 5: return QStringLiteral("VxD");
    case 7: return QStringLiteral("Lib");
    default: return QStringLiteral("Unknown");
    }
}

QString subtypeText(std::uint32_t subtype)
{
    static const char* const names[] = {"Unknown",      "Printer drv", "Keyboard drv", "Language drv",
                                        "Display drv",  "Mouse drv",   "Network drv",  "System drv",
                                        "Installable",  "Sound drv",   "Comm drv"};
    // The table covers 0 to 10; a larger subtype gives a null string instead of reading past the
    // end.
    return subtype < std::size(names) ? QString::fromLatin1(names[subtype]) : QString();
}

}  // namespace

ExecutableInfo FromFixedInfo(const platform::versioninfo::FixedFileInfo& info)
{
    ExecutableInfo record;
    record.StructVersion =
        QStringLiteral("%1.%2").arg(info.structVersion >> 16).arg(info.structVersion & 0xFFFF);
    record.FileVersion = versionText(info.fileVersionMS, info.fileVersionLS);
    record.ProductVersion = versionText(info.productVersionMS, info.productVersionLS);
    static const char* const flagNames[] = {" Debug", " PreRel", " Patched", " Private", " Info", " Special"};
    QString flags;
    // Bit n selects flagNames[n], so the order of the names must follow the bits. Flags 0x3 build
    // " Debug PreRel", and higher bits are ignored.
    for (int bit = 0; bit < 6; ++bit)
        if (info.fileFlags & (1u << bit))
            flags += QLatin1String(flagNames[bit]);
    // Drops the space that leads the first name; with no flag set the text stays empty.
    record.FileFlags = flags.mid(1);
    record.FileOS = osText(info.fileOS);
    record.FileType = typeText(info.fileType);
    // Only type 3, the one typeText calls "Driver", gets a subtype; for other types the field
    // stays empty.
    if (info.fileType == 3)
        record.FileSubtype = subtypeText(info.fileSubtype);
    return record;
}

ExecutableInfo GetExecutableInfo(const QString& path)
{
    QString cleaned = path;
    // NUL characters go first because trimmed() does not count them as white space: in "a.exe",
    // space, NUL, the space would otherwise stay at the end.
    cleaned.remove(QChar(0));
    cleaned = cleaned.trimmed();
    const platform::paths::Mapped local = platform::paths::toLocal(cleaned);
    // The file is read only when its path could be mapped; a failed mapping and a file without a
    // record both arrive at the branch below.
    const std::optional<platform::versioninfo::FixedFileInfo> info =
        local.ok() ? platform::versioninfo::read(local.path) : std::nullopt;
    if (!info) {
        // Noted in the history: a box here would stand before every click's
        // properties box for such a file.
        modQuorvane::WriteHistory(QStringLiteral("GetExecutableInfo: Can't get Executable Type for: ") + cleaned, true,
                                  modQuorvane::ErrorColor);
        return {};
    }
    return FromFixedInfo(*info);
}

}  // namespace VersionInfo
