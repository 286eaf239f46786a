#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The fixed version record of an executable. The project's own executables
// carry one (embedded at build time); other files have none.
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

// The record of a local file; no value when it has none or cannot be read.
std::optional<FixedFileInfo> read(const QString& localPath);

}  // namespace platform::versioninfo
