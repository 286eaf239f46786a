#pragma once

#include <QString>
#include <optional>

#include "platform/core/registry.h"

// What the remote tools need without a window: registry values as text, the
// System Information tool's place, and the Computer Management command line.
namespace modQuorvane {

// Reads a registry value as text into keyValue: true when it was read. The key
// is opened for reading only; the value is read into a buffer of 1024 bytes,
// and one zero byte at its end is dropped. A text value (REG_SZ) gives its
// text; a REG_DWORD value its number in decimal digits; a value of any other
// type leaves keyValue as it was. False, with keyValue emptied, when the key
// or the value is missing or the value does not fit the buffer.
bool GetKeyValue(platform::registry::Root root, const QString& keyName, const QString& valueName,
                 QString& keyValue);

// The file of the System Information tool, and the folder it is looked for first.
inline constexpr const char* MsinfoFileName = "MSINFO32.EXE";
inline constexpr const char* MsinfoFixedFolder = "c:\\program files\\common files\\microsoft shared\\msinfo";

// The tool's full path (a folder, "\" and MSINFO32.EXE) in the first folder
// that holds it: the fixed folder, then the folder in the value "PATH" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO, then the one in
// the value "MSINFO" of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools
// Location (a registry value always names a folder). No value when none does.
std::optional<QString> FindMsinfoTool();

// "mmc " + the Windows folder + "\system32\compmgmt.msc -s /computer:" + node.
QString ComputerManagementCommandLine(const QString& windowsFolder, const QString& node);

}  // namespace modQuorvane
