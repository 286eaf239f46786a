#include <QCoreApplication>
#include <QtEndian>
#include <gtest/gtest.h>

#include "appversion.h"
#include "common/tempworld.h"
#include "platform/core/process.h"
#include "platform/core/versioninfo.h"

namespace versioninfo = platform::versioninfo;

namespace {

// The marker of a record, put together at run time so that this test's own
// executable holds no copy of it.
QByteArray marker()
{
    return QByteArray("QVFIX") + QByteArray("EDFILEINFO") + QByteArray(1, '\0');
}

QByteArray record(std::uint32_t signature, std::uint32_t fileVersionMS)
{
    QByteArray bytes = marker();
    const std::uint32_t fields[13] = {signature, 0x00010000u, fileVersionMS, 0x00030004u, 0x00050006u,
                                      0x00070008u, 0x3Fu, 0x2u, 0x40004u, 1u, 0u, 0xAABBCCDDu, 0x11223344u};
    for (std::uint32_t field : fields) {
        char little[4];
        qToLittleEndian(field, little);
        bytes.append(little, 4);
    }
    return bytes;
}

constexpr std::uint32_t kSignature = 0xFEEF04BDu;

}  // namespace

TEST(VersionInfo, OurOwnExecutableCarriesItsVersion)
{
    const std::optional<versioninfo::FixedFileInfo> info =
        versioninfo::read(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(info);
    const std::uint32_t ms = (std::uint32_t(appversion::Major) << 16) | std::uint32_t(appversion::Minor);
    const std::uint32_t ls = std::uint32_t(appversion::Revision) << 16;
    EXPECT_EQ(info->signature, kSignature);
    EXPECT_EQ(info->structVersion, 0x00010000u);
    EXPECT_EQ(info->fileVersionMS, ms);
    EXPECT_EQ(info->fileVersionLS, ls);
    EXPECT_EQ(info->productVersionMS, ms);
    EXPECT_EQ(info->productVersionLS, ls);
    EXPECT_EQ(info->fileType, 1u);  // an application
}

TEST(VersionInfo, FilesWithoutARecordHaveNone)
{
    TempWorld world;
    TempWorld::writeFile(world.root() + "/short", marker());
    TempWorld::writeFile(world.root() + "/empty", "");
    TempWorld::writeFile(world.root() + "/text", QByteArray("not a program\n").repeated(20));
    for (const QString& path : {world.root() + "/missing", world.root(), world.root() + "/short",
                                world.root() + "/empty", world.root() + "/text", QStringLiteral("/proc/self/maps")})
        EXPECT_FALSE(versioninfo::read(path)) << path.toStdString();
}

TEST(VersionInfo, TheRecordIsTheMarkerFollowedByTheSignature)
{
    const QByteArray noise(1001, 'x');
    const struct {
        const char* what;
        QByteArray contents;
        std::optional<std::uint32_t> fileVersionMS;
    } cases[] = {
        {"a record at an odd offset", noise + record(kSignature, 0x00020001u) + noise, 0x00020001u},
        {"a record at the very end", noise + record(kSignature, 0x00090000u), 0x00090000u},
        {"a marker without the signature, then a record",
         noise + record(0x12345678u, 0x00010000u) + noise + record(kSignature, 0x00040002u), 0x00040002u},
        {"a marker without the signature only", noise + record(0x12345678u, 0x00010000u), std::nullopt},
        {"a record cut short", noise + record(kSignature, 0x00010000u).chopped(1), std::nullopt},
        {"the marker alone", noise + marker(), std::nullopt},
    };
    TempWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = world.root() + "/file.bin";
        TempWorld::writeFile(path, c.contents);
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::read(path);
        ASSERT_EQ(info.has_value(), c.fileVersionMS.has_value());
        if (!info)
            continue;
        EXPECT_EQ(info->signature, kSignature);
        EXPECT_EQ(info->fileVersionMS, *c.fileVersionMS);
        // Every field in its place.
        EXPECT_EQ(info->structVersion, 0x00010000u);
        EXPECT_EQ(info->fileVersionLS, 0x00030004u);
        EXPECT_EQ(info->productVersionMS, 0x00050006u);
        EXPECT_EQ(info->productVersionLS, 0x00070008u);
        EXPECT_EQ(info->fileFlagsMask, 0x3Fu);
        EXPECT_EQ(info->fileFlags, 0x2u);
        EXPECT_EQ(info->fileOS, 0x40004u);
        EXPECT_EQ(info->fileType, 1u);
        EXPECT_EQ(info->fileSubtype, 0u);
        EXPECT_EQ(info->fileDateMS, 0xAABBCCDDu);
        EXPECT_EQ(info->fileDateLS, 0x11223344u);
    }
}

namespace {

// An ELF file as a linker lays it out, as far as the record needs it: the
// header, the program headers (a load segment over the whole file, the
// dynamic section, the interpreter when asked for), the string table and the
// dynamic section naming the libraries.
struct ElfSpec {
    bool wide = true;   // 64-bit
    bool big = false;   // big-endian
    quint16 type = 3;   // ET_DYN
    bool interpreter = true;
    bool pie = false;
    QList<QByteArray> needed;
};

void put(QByteArray& bytes, qsizetype offset, quint64 value, int size, bool big)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + (big ? size - 1 - i : i)] = char((value >> (8 * i)) & 0xFF);
}

QByteArray elfFile(const ElfSpec& spec)
{
    const bool w = spec.wide;
    const int word = w ? 8 : 4;
    const int header = w ? 56 : 32;
    const quint64 base = 0x400000;
    const qsizetype phoff = 64;
    const int headers = spec.interpreter ? 3 : 2;
    const qsizetype interpOff = phoff + headers * header;
    const QByteArray interp("/lib/ld-linux.so.2\0", 19);
    const qsizetype strOff = interpOff + interp.size();
    QByteArray strings(1, '\0');
    QList<quint64> nameOffsets;
    for (const QByteArray& name : spec.needed) {
        nameOffsets.append(quint64(strings.size()));
        strings += name + '\0';
    }
    const qsizetype dynOff = (strOff + strings.size() + 7) / 8 * 8;
    const qsizetype entries = spec.needed.size() + 2 + (spec.pie ? 1 : 0);
    const qsizetype total = dynOff + entries * 2 * word;

    QByteArray b(total, '\0');
    b.replace(0, 4, "\x7f" "ELF");
    b[4] = char(w ? 2 : 1);
    b[5] = char(spec.big ? 2 : 1);
    b[6] = 1;
    put(b, 16, spec.type, 2, spec.big);
    put(b, w ? 32 : 28, quint64(phoff), word, spec.big);
    put(b, w ? 54 : 42, quint64(header), 2, spec.big);
    put(b, w ? 56 : 44, quint64(headers), 2, spec.big);
    auto segment = [&](int n, quint64 type, qsizetype offset, qsizetype size) {
        const qsizetype at = phoff + n * header;
        put(b, at, type, 4, spec.big);
        put(b, at + (w ? 8 : 4), quint64(offset), word, spec.big);
        put(b, at + (w ? 16 : 8), base + quint64(offset), word, spec.big);
        put(b, at + (w ? 32 : 16), quint64(size), word, spec.big);
    };
    segment(0, 1, 0, total);                         // PT_LOAD
    segment(1, 2, dynOff, entries * 2 * word);       // PT_DYNAMIC
    if (spec.interpreter)
        segment(2, 3, interpOff, interp.size());     // PT_INTERP
    b.replace(interpOff, interp.size(), interp);
    b.replace(strOff, strings.size(), strings);
    qsizetype at = dynOff;
    auto entry = [&](quint64 tag, quint64 value) {
        put(b, at, tag, word, spec.big);
        put(b, at + word, value, word, spec.big);
        at += 2 * word;
    };
    for (const quint64 name : nameOffsets)
        entry(1, name);                              // DT_NEEDED
    entry(5, base + quint64(strOff));                // DT_STRTAB
    if (spec.pie)
        entry(0x6ffffffb, 0x08000000);               // DT_FLAGS_1: DF_1_PIE
    entry(0, 0);                                     // DT_NULL
    return b;
}

}  // namespace

TEST(VersionInfo, ProgramsAndLibrariesOfThisSystemAreConsoleOrGuiFiles)
{
    using versioninfo::OsConsole;
    using versioninfo::OsWindowed;
    using versioninfo::TypeApplication;
    using versioninfo::TypeLibrary;
    const struct {
        const char* what;
        ElfSpec spec;
        std::optional<std::uint32_t> type;  // no value: no record
        std::uint32_t os = 0;
    } cases[] = {
        {"a console program", {true, false, 3, true, false, {"libc.so.6"}}, TypeApplication, OsConsole},
        {"a program on X11", {true, false, 3, true, false, {"libm.so.6", "libX11.so.6", "libc.so.6"}}, TypeApplication,
         OsWindowed},
        {"a Qt program", {true, false, 3, true, false, {"libQt6Widgets.so.6", "libQt6Core.so.6"}}, TypeApplication,
         OsWindowed},
        {"a static position-independent program", {true, false, 3, false, true, {}}, TypeApplication, OsConsole},
        {"a 32-bit big-endian Wayland program", {false, true, 2, true, false, {"libwayland-client.so.0"}},
         TypeApplication, OsWindowed},
        {"a library", {true, false, 3, false, false, {"libm.so.6"}}, TypeLibrary, OsConsole},
        {"a 32-bit GTK library", {false, false, 3, false, false, {"libgtk-3.so.0"}}, TypeLibrary, OsWindowed},
        {"an object file", {true, false, 1, false, false, {}}, std::nullopt},
    };
    TempWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = world.root() + "/file";
        TempWorld::writeFile(path, elfFile(c.spec));
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::read(path);
        ASSERT_EQ(info.has_value(), c.type.has_value());
        if (!info)
            continue;
        EXPECT_EQ(info->signature, kSignature);
        EXPECT_EQ(info->structVersion, 0x00010000u);
        EXPECT_EQ(info->fileVersionMS, 0u);
        EXPECT_EQ(info->fileType, *c.type);
        EXPECT_EQ(info->fileOS, c.os);
    }

    // Cut short anywhere, the file is read no further than it goes.
    const QByteArray whole = elfFile({true, false, 3, true, false, {"libX11.so.6"}});
    for (qsizetype size = 0; size < whole.size(); ++size) {
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::elfRecord(QByteArrayView(whole).first(size));
        if (info) {
            EXPECT_EQ(info->fileType, TypeApplication) << size;
        }
    }
}

TEST(VersionInfo, TheRealFilesOfThisSystem)
{
    EXPECT_EQ(versioninfo::read(QStringLiteral("/bin/sh")).value_or(versioninfo::FixedFileInfo{}).fileOS,
              versioninfo::OsConsole);
    EXPECT_EQ(versioninfo::read(QStringLiteral("/bin/sh")).value_or(versioninfo::FixedFileInfo{}).fileType,
              versioninfo::TypeApplication);
    // This test runs on Qt: its widgets library needs Qt's GUI library (a GUI
    // toolkit's), its core library needs none.
    const std::optional<QStringList> modules = platform::process::modules(QCoreApplication::applicationPid());
    ASSERT_TRUE(modules);
    int seen = 0;
    for (const QString& module : *modules) {
        const QString name = module.section(QLatin1Char('/'), -1);
        const bool widgets = name.startsWith(QStringLiteral("libQt6Widgets.so"));
        if (!widgets && !name.startsWith(QStringLiteral("libQt6Core.so")))
            continue;
        SCOPED_TRACE(module.toStdString());
        ++seen;
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::read(module);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileType, versioninfo::TypeLibrary);
        EXPECT_EQ(info->fileOS, widgets ? versioninfo::OsWindowed : versioninfo::OsConsole);
    }
    EXPECT_EQ(seen, 2);
}
