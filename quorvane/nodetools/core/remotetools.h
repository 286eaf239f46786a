#pragma once

#include <QString>
#include <optional>

#include "platform/core/registry.h"
#include "platform/core/sysinfotool.h"

// What the remote tools need without a window: registry values as text, the
// System Information tool's place, and the Computer Management command line.
namespace modQuorvane {

// A registry value as text (see platform::registry::readText).
inline bool GetKeyValue(platform::registry::Root root, const QString& keyName, const QString& valueName,
                        QString& keyValue)
{
    return platform::registry::readText(root, keyName, valueName, keyValue);
}

}  // namespace modQuorvane

namespace nodetools {

// The System Information tool's full path (see platform::sysinfotool::find).
inline std::optional<QString> FindMsinfoTool()
{
    return platform::sysinfotool::find();
}

// "mmc " + the Windows folder + "\system32\compmgmt.msc -s /computer:" + node.
QString ComputerManagementCommandLine(const QString& windowsFolder, const QString& node);

}  // namespace nodetools
