#include <QCoreApplication>
#include <QtEndian>
#include <gtest/gtest.h>

#include "appversion.h"
#include "common/craftedelf.h"
#include "common/tempworld.h"
#include "platform/core/process.h"
#include "platform/core/versioninfo.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// An ELF file as a linker lays it out, as far as the record needs it: the
// header, the program headers (a load segment over the whole file, the
// dynamic section, the interpreter when asked for), the string table and the
// dynamic section naming the libraries; then the body, and the sections
// asked for with their names' table and their header table.
struct ElfSpec {
    bool wide = true;   // 64-bit
    bool big = false;   // big-endian
    quint16 type = 3;   // ET_DYN
    bool interpreter = true;
    bool pie = false;
    QList<QByteArray> needed;
    QList<std::pair<QByteArray, QByteArray>> sections;  // name, contents
    QByteArray body;
    std::optional<quint64> stringTableSize;  // DT_STRSZ
    QList<quint64> neededAt;  // DT_NEEDED entries at these offsets of the string table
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
    nameOffsets += spec.neededAt;
    const qsizetype dynOff = (strOff + strings.size() + 7) / 8 * 8;
    const qsizetype entries = nameOffsets.size() + 2 + (spec.pie ? 1 : 0) + (spec.stringTableSize ? 1 : 0);
    const qsizetype dynEnd = dynOff + entries * 2 * word;

    QByteArray b(dynEnd, '\0');
    b += spec.body;
    // The sections: their contents, the names' table, the header table (the
    // first header empty, as a linker writes it, the names' table last).
    QByteArray names(1, '\0');
    QList<std::pair<qsizetype, qsizetype>> placed;  // offset, size
    QList<quint64> nameAt;
    for (const auto& [name, contents] : spec.sections) {
        placed.append({b.size(), contents.size()});
        b += contents;
        nameAt.append(quint64(names.size()));
        names += name + '\0';
    }
    const quint64 namesName = quint64(names.size());
    names += QByteArray(".shstrtab") + '\0';
    placed.append({b.size(), names.size()});
    nameAt.append(namesName);
    b += names;
    const int sectionHeader = w ? 64 : 40;
    b += QByteArray((8 - b.size() % 8) % 8, '\0');
    const qsizetype shoff = spec.sections.isEmpty() ? 0 : b.size();
    if (!spec.sections.isEmpty()) {
        b += QByteArray((placed.size() + 1) * sectionHeader, '\0');
        for (qsizetype n = 0; n < placed.size(); ++n) {
            const qsizetype at = shoff + (n + 1) * sectionHeader;
            put(b, at, nameAt[n], 4, spec.big);
            put(b, at + 4, n + 1 == placed.size() ? 3 : 1, 4, spec.big);  // SHT_STRTAB, SHT_PROGBITS
            put(b, at + (w ? 24 : 16), quint64(placed[n].first), word, spec.big);
            put(b, at + (w ? 32 : 20), quint64(placed[n].second), word, spec.big);
        }
    }
    const qsizetype total = b.size();

    b.replace(0, 4, "\x7f" "ELF");
    b[4] = char(w ? 2 : 1);
    b[5] = char(spec.big ? 2 : 1);
    b[6] = 1;
    put(b, 16, spec.type, 2, spec.big);
    put(b, w ? 32 : 28, quint64(phoff), word, spec.big);
    put(b, w ? 54 : 42, quint64(header), 2, spec.big);
    put(b, w ? 56 : 44, quint64(headers), 2, spec.big);
    if (shoff) {
        put(b, w ? 40 : 32, quint64(shoff), word, spec.big);
        put(b, w ? 58 : 46, quint64(sectionHeader), 2, spec.big);
        put(b, w ? 60 : 48, quint64(placed.size() + 1), 2, spec.big);
        put(b, w ? 62 : 50, quint64(placed.size()), 2, spec.big);
    }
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
    if (spec.stringTableSize)
        entry(10, *spec.stringTableSize);            // DT_STRSZ
    if (spec.pie)
        entry(0x6ffffffb, 0x08000000);               // DT_FLAGS_1: DF_1_PIE
    entry(0, 0);                                     // DT_NULL
    return b;
}

// A program carrying a record in a section of the given name.
QByteArray stampedProgram(const QByteArray& section, const QByteArray& contents, const QByteArray& body = {})
{
    ElfSpec spec;
    spec.needed = {"libc.so.6"};
    spec.sections = {{".text", QByteArray(200, '\x90')}, {section, contents}, {".data", QByteArray(40, '\1')}};
    spec.body = body;
    return elfFile(spec);
}

// The bytes of a file read through record(), counted; a read of more than
// 16 MiB at once is refused (and counted as such).
struct CountedReads {
    explicit CountedReads(QByteArray contents, quint64 size = 0)
        : contents(std::move(contents)), size(std::max<quint64>(size, quint64(this->contents.size())))
    {
    }
    // The file is its contents followed by zeros up to its size.
    versioninfo::ReadAt reader()
    {
        return [this](quint64 offset, qsizetype length) {
            ++reads;
            if (length > (16 << 20)) {
                ++refused;
                return QByteArray();
            }
            if (offset >= size)
                return QByteArray();
            const qsizetype n = qsizetype(std::min<quint64>(quint64(length), size - offset));
            bytes += quint64(n);
            QByteArray piece(n, '\0');
            if (offset < quint64(contents.size()))
                piece.replace(0, std::min(n, contents.size() - qsizetype(offset)),
                              contents.mid(qsizetype(offset), n));
            return piece;
        };
    }
    QByteArray contents;
    quint64 size;
    quint64 bytes = 0;
    int reads = 0;
    int refused = 0;
};

}  // namespace

TEST(VersionInfo, TheRecordIsReadFromItsSectionAlone)
{
    const QByteArray noise(1001, 'x');
    const struct {
        const char* what;
        QByteArray contents;
        std::optional<std::uint32_t> fileVersionMS;  // no value: no record; 0: the record of the file's kind
    } cases[] = {
        {"a record in its section", stampedProgram(".qvversion", record(kSignature, 0x00020001u)), 0x00020001u},
        {"a record followed by more in its section",
         stampedProgram(".qvversion", record(kSignature, 0x00090000u) + noise), 0x00090000u},
        {"a marker without the signature", stampedProgram(".qvversion", record(0x12345678u, 0x00010000u)), 0u},
        {"a record cut short", stampedProgram(".qvversion", record(kSignature, 0x00010000u).chopped(1)), 0u},
        {"the record behind other bytes in its section",
         stampedProgram(".qvversion", noise + record(kSignature, 0x00040002u)), 0u},
        {"a record in another section", stampedProgram(".rodata", record(kSignature, 0x00040002u)), 0u},
        {"a record in the file outside any section",
         stampedProgram(".comment", noise, noise + record(kSignature, 0x00040002u) + noise), 0u},
        {"a record in a file that is no ELF file", noise + record(kSignature, 0x00020001u) + noise, std::nullopt},
        {"a record alone", record(kSignature, 0x00020001u), std::nullopt},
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
        if (*c.fileVersionMS == 0) {
            EXPECT_EQ(info->fileOS, versioninfo::OsConsole);
            continue;
        }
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

TEST(VersionInfo, OnlyTheHeadersAndTheRecordAreReadOfAHugeFile)
{
    // 2 GiB: a program with its record, or a library without one, followed
    // by a long run of bytes nobody needs to look at.
    const quint64 size = quint64(2) << 30;
    ElfSpec library;
    library.needed = {"libm.so.6", "libX11.so.6"};
    const struct {
        const char* what;
        QByteArray contents;
        std::uint32_t fileVersionMS;
    } cases[] = {
        {"a stamped program", stampedProgram(".qvversion", record(kSignature, 0x00020001u)), 0x00020001u},
        {"a library", elfFile(library), 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountedReads file(c.contents, size);
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::record(file.reader());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileVersionMS, c.fileVersionMS);
        EXPECT_LE(file.bytes, 4096u);
        EXPECT_EQ(file.refused, 0);
    }
}

TEST(VersionInfo, ManyLibrariesNamedInOneLongTextCostNoMoreThanTheFile)
{
    // 4,000 DT_NEEDED entries, all naming the start of one run of 1 MiB of
    // text without an end (read to its end for each entry, they would cost
    // 4 GiB).
    ElfSpec spec;
    spec.needed = {QByteArray(1 << 20, 'a')};
    spec.neededAt = QList<quint64>(4000, 1);
    const QByteArray contents = elfFile(spec);
    CountedReads file(contents);
    const std::optional<versioninfo::FixedFileInfo> info = versioninfo::record(file.reader());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileOS, versioninfo::OsConsole);
    EXPECT_LE(file.bytes, quint64(contents.size()));
    EXPECT_EQ(file.refused, 0);

    // And read from a file, it is soon done (no bound of time is set here:
    // the counted reads above are the measure).
    TempWorld world;
    TempWorld::writeFile(world.root() + "/crafted.so", contents);
    EXPECT_TRUE(versioninfo::read(world.root() + "/crafted.so"));
}

// What a file holds many times over is read once: the dynamic section that
// thousands of program headers name (the loader takes one), the string table
// its needed libraries name, the section names' table that thousands of
// sections name. What is read stays within the file's size (and its headers
// once more), in a few reads.
TEST(VersionInfo, PiecesNamedManyTimesAreReadOnce)
{
    const struct {
        const char* what;
        CraftedElf spec;
        std::uint32_t os;
    } cases[] = {
        {"2,000 dynamic headers naming 4,096 needed X11 libraries", {.dynamicHeaders = 2000, .needed = 4096},
         versioninfo::OsWindowed},
        {"2,000 dynamic headers naming 4,096 needed libraries of 64 KiB without an end",
         {.dynamicHeaders = 2000, .needed = 4096, .text = QByteArray(1 << 16, 'a')}, versioninfo::OsConsole},
        {"16,383 sections named by one 64 KiB name without an end", {.sections = 16383, .sectionNames = 1 << 16},
         versioninfo::OsWindowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray contents = craftedElf(c.spec);
        CountedReads file(contents);
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::record(file.reader());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileType, versioninfo::TypeLibrary);
        EXPECT_EQ(info->fileOS, c.os);
        EXPECT_LE(file.bytes, quint64(contents.size()) + 4096);
        EXPECT_LE(file.reads, 8);
        EXPECT_EQ(file.refused, 0);
    }
}

// A file rewritten in place while it is read shows the reader, where its
// headers and its dynamic section stand, its new bytes up to some point and
// zeros (or a part of them) after it. Whatever the point, the reader gives
// the program's record or none, never a record of another kind.
TEST(VersionInfo, AFileHalfRewrittenGivesItsRecordOrNone)
{
    ElfSpec console;
    console.needed = {"libc.so.6"};
    ElfSpec x11;
    x11.needed = {"libm.so.6", "libX11.so.6"};
    ElfSpec withSections = console;
    withSections.sections = {{".comment", QByteArray(64, 'c')}};
    const struct {
        const char* what;
        ElfSpec spec;
        std::uint32_t os;
    } cases[] = {
        {"a console program", console, versioninfo::OsConsole},
        {"an X11 program", x11, versioninfo::OsWindowed},
        {"a program carrying sections", withSections, versioninfo::OsConsole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray whole = elfFile(c.spec);
        for (qsizetype written = 0; written <= whole.size(); ++written) {
            SCOPED_TRACE(written);
            const QByteArray contents = whole.first(written) + QByteArray(whole.size() - written, '\0');
            for (const quint64 size : {quint64(whole.size()), quint64(32) << 20}) {
                CountedReads file(contents, size);
                const std::optional<versioninfo::FixedFileInfo> info = versioninfo::record(file.reader());
                if (!info)
                    continue;
                EXPECT_EQ(info->fileType, versioninfo::TypeApplication);
                EXPECT_EQ(info->fileOS, c.os);
            }
        }
    }
}

TEST(VersionInfo, LibraryNamesAreReadWithinTheStringTable)
{
    const QByteArray gui("libX11.so.6");
    const struct {
        const char* what;
        ElfSpec spec;
        std::uint32_t os;
    } cases[] = {
        {"a name inside the table", {.needed = {gui}, .stringTableSize = quint64(gui.size() + 2)}, versioninfo::OsWindowed},
        // The table is cut before the name: what follows it is no name.
        {"a name after the table's end", {.needed = {gui}, .stringTableSize = 1}, versioninfo::OsConsole},
        {"a name past the file's end", {.neededAt = {1u << 30}}, versioninfo::OsConsole},
        // Cut by the table's end, the start of the name still names it.
        {"a name running out of the table", {.needed = {gui}, .stringTableSize = quint64(1 + 9)},
         versioninfo::OsWindowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::elfRecord(elfFile(c.spec));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileOS, c.os);
    }
}

TEST(VersionInfo, AFileThatShrinksWhileItIsReadIsNeverReadPastItsEnd)
{
    // Another process cuts the file and lets it grow again while the
    // reader runs: each read sees the file at some size, and ends.
    TempWorld world;
    const QString path = world.root() + "/changing.so";
    const QByteArray program = stampedProgram(".comment", QByteArray(64, 'c'));
    TempWorld::writeFile(path, program);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        while (!done) {
            (void)::ftruncate(fd, 32 << 20);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            (void)::ftruncate(fd, 100);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            (void)::pwrite(fd, program.constData(), size_t(program.size()), 0);
        }
    });
    // Whatever each read saw, the reader came through it with no record or
    // with the program's.
    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
        const std::optional<versioninfo::FixedFileInfo> info = versioninfo::read(path);
        wrong += info && info->fileType != versioninfo::TypeApplication;
    }
    done = true;
    changer.join();
    ::close(fd);
    EXPECT_EQ(wrong, 0);
}

TEST(VersionInfo, OnlyRegularFilesAreRead)
{
    TempWorld world;
    const QString fifo = world.root() + "/fifo.so";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Read without a writer, a FIFO would hold the reader for ever.
    EXPECT_FALSE(versioninfo::read(fifo));
    EXPECT_FALSE(versioninfo::read(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(versioninfo::read(world.root()));
}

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
