#pragma once

#include <QString>

namespace pellicor::viewer {

// A file a window follows, as the user names it and as this machine finds it.
// Windows paths (C:\..., Z:\..., \\NODE\SHARE\...) go through the platform's
// path mapping; a local path (absolute, or relative to the working folder)
// is shown in its Windows form.
struct FileName {
    QString shown;  // the Windows form, shown in captions and saved in files
    QString local;  // the local path; empty when the name maps to none
    QString error;  // why the name maps to no local path
};

FileName resolveFileName(const QString& given);

// True for a Windows path: a drive letter and colon, or a UNC path.
bool isWindowsPath(const QString& text);

// The key of a file among the followed files: its canonical absolute path,
// compared as the file system compares names (letter case counts here). A
// file that does not exist yet is keyed by its cleaned absolute path, one
// that maps to no local path by the name given.
QString fileKey(const FileName& name);

// The failure of a key given twice (a second window for a followed file, a
// file listed twice in a configuration file): its number and its text.
inline constexpr int DuplicateKeyError = 457;
QString duplicateKeyText();

}  // namespace pellicor::viewer
