#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

// The fixed version record of an executable. The project's own executables
// carry one (embedded at build time). Any other program or shared library of
// this system (an ELF file) gets the record Windows gives a file of its kind,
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

// The record of a local file; no value when it has none or cannot be read.
std::optional<FixedFileInfo> read(const QString& localPath);

// The record of an ELF file's contents; no value for anything else.
std::optional<FixedFileInfo> elfRecord(QByteArrayView contents);

}  // namespace platform::versioninfo
