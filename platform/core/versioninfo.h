#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The fixed version record of an executable. The project's own executables
// carry one (embedded at build time, in a section of its own). Any other
// program or shared library of this system (an ELF file) gets the record Windows gives a file of its kind,
// without a version (0.0.0.0): type 1 (an application) for a program, 2 (a
// DLL) for a library, and for the operating system a console program's NT
// (0x40000) or, when it needs a windowing system or a GUI toolkit (X11, xcb,
// Wayland, Qt's GUI, GTK, SDL and the like, among the libraries it names), a
// GUI program's NT-Win32 (0x40004). Other files have none.
namespace platform::versioninfo {

struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};

inline constexpr std::uint32_t OsConsole = 0x40000;  // VOS_NT
inline constexpr std::uint32_t OsWindowed = 0x40004; // VOS_NT_WINDOWS32
inline constexpr std::uint32_t TypeApplication = 1;  // VFT_APP
inline constexpr std::uint32_t TypeLibrary = 2;      // VFT_DLL

// The section of an ELF file that holds the record of the project's own
// executables (cmake/versionstamp.cpp.in puts it there): the record's marker,
// then its fields, little-endian.
inline constexpr char RecordSection[] = ".qvversion";

// Reads up to `length` bytes of a file at `offset`: the bytes read, fewer
// (or none) at and past its end.
using ReadAt = std::function<QByteArray(quint64 offset, qsizetype length)>;

// The record of a local file; no value when it has none or cannot be read.
// Only a regular file is read, through a descriptor and into buffers of
// bounded size, never mapped: a file that changes or shrinks meanwhile gives
// short reads, nothing worse.
std::optional<FixedFileInfo> read(const QString& localPath);

// The record of an ELF file whose bytes readAt gives: the one its record
// section holds, else the one of its kind; no value for anything else. The
// bytes asked for are bounded by the file's size, whatever its contents: the
// headers, the first entries of its one dynamic section, and the part of its
// string table that holds the names of the libraries it needs, each read
// once. A piece that comes back short, or headers and a dynamic section no
// linker writes (as a file read while it is rewritten may show them), give
// no value rather than a record of another kind.
std::optional<FixedFileInfo> record(const ReadAt& readAt);

// The same, of an ELF file's contents in memory.
std::optional<FixedFileInfo> elfRecord(QByteArrayView contents);

}  // namespace platform::versioninfo
