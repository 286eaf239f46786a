#pragma once

#include <QString>
#include <optional>

// Where the System Information tool lies: its fixed folder, or a folder the
// registry names for it.
namespace platform::sysinfotool {

// The tool's file, and the folder it is looked for first.
inline constexpr const char* FileName = "MSINFO32.EXE";
inline constexpr const char* FixedFolder = "c:\\program files\\common files\\microsoft shared\\msinfo";

// The tool's full path (a folder, "\" and MSINFO32.EXE) in the first folder
// that holds it: the fixed folder, then the folder in the value "PATH" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO, then the one in
// the value "MSINFO" of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools
// Location (a registry value always names a folder). No value when none does.
std::optional<QString> find();

}  // namespace platform::sysinfotool
