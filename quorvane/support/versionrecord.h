#pragma once

#include <QString>
#include <optional>

#include "platform/core/versioninfo.h"

// The version properties of an executable or module.
namespace VersionInfo {

struct ExecutableInfo {
    QString StructVersion;
    QString FileVersion;
    QString ProductVersion;
    QString FileFlags;
    QString FileOS;
    QString FileType;
    QString FileSubtype;
};

// The record's texts from a fixed version record.
ExecutableInfo FromFixedInfo(const platform::versioninfo::FixedFileInfo& info);

// Reads a file's version record (a Windows path): the record the platform
// gives this system's programs and libraries, or the one the project's own
// executables carry. All fields empty, after an error entry in the history
// log, when the file has none.
ExecutableInfo GetExecutableInfo(const QString& path);

}  // namespace VersionInfo
