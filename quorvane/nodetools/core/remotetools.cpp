/*
 * Joins the Windows folder and a node into the command line that opens Computer Management.
 */
#include "quorvane/nodetools/core/remotetools.h"

namespace nodetools {

QString ComputerManagementCommandLine(const QString& windowsFolder, const QString& node)
{
    return QStringLiteral("mmc ") + windowsFolder + QStringLiteral("\\system32\\compmgmt.msc -s /computer:") + node;
}

}  // namespace nodetools
