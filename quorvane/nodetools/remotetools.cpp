// The node menu's remote tools on the current node: the node's administrative
// share in the file manager, Computer Management and System Information.
// Their items are hidden in the menu for all selected nodes.
#include <QFileInfo>

#include "platform/core/commandline.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "quorvane/nodetools/core/remotetools.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/nodetools/windowwmi.h"
#include "quorvane/support/cmdline.h"
#include "quorvane/support/history.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

namespace nodetools {

void NodeTools::explore()
{
    form_.setFormMousePointer(MousePointer::Hourglass);
    const QString node = currentNode();
    // The node's C$ share when it can be reached, else the node itself,
    // which shows its shares.
    const platform::paths::Mapped share = platform::paths::toLocal(node + QStringLiteral("\\C$\\"));
    const QString target = share.ok() && QFileInfo(share.path).isDir() ? node + QStringLiteral("\\C$") : node;
    QString reason;
    const int result = CallShellExecute(QStringLiteral("explore"), target, &reason);
    form_.setFormMousePointer(MousePointer::Default);
    // Nothing could be shown: the file manager's own message, as the Windows
    // Explorer gives it; the history log stays untouched.
    if (result <= 32)
        Box(reason, platform::ui::msg::Critical, form_.formCaption());
}

void NodeTools::remoteManagement()
{
    const QString node = currentNode();
    form_.setFormMousePointer(MousePointer::Hourglass);
    WriteHistory(QStringLiteral("Starting Remote Computer Management on node ") + node, true, HeadingColor);
    if (CheckNetConnection(node)) {
        form_.setStatusText(QStringLiteral("Contacting ") + node + QStringLiteral("..."));
        platform::ui::DoEvents();
        const platform::process::Started started = platform::process::startCommandLine(
            ComputerManagementCommandLine(qEnvironmentVariable("windir"), node));
        if (!started.ok) {
            const QString text = QStringLiteral("mnuRemoteMGT_Click(): ") + started.error;
            Box(text, platform::ui::msg::Critical, form_.formCaption());
            WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
            form_.setFormMousePointer(MousePointer::Default);
            return;
        }
    }
    form_.setFormMousePointer(MousePointer::Default);
    form_.setStatusText(QStringLiteral("Ready."));
}

void NodeTools::systemInformation()
{
    StartNodeSysInfo(currentNode());
}

}  // namespace nodetools

namespace modQuorvane {

void StartNodeSysInfo(const QString& node)
{
    MainForm* form = mainForm();
    form->setStatusText(QStringLiteral("Contacting ") + node + QStringLiteral("..."));
    WriteHistory(QStringLiteral("Starting System Info on node ") + node, true, HeadingColor);
    if (!CheckNetConnection(node))
        return;
    form->setFormMousePointer(MousePointer::Hourglass);
    platform::ui::DoEvents();

    if (const std::optional<QString> tool = nodetools::FindMsinfoTool()) {
        // The tool's path holds blanks: it is the program, not a part of a
        // command line to split.
        platform::process::Request request;
        request.kind = platform::process::Kind::Program;
        request.program = *tool;
        request.arguments = QStringList{QStringLiteral("/computer"), node};
        if (platform::process::start(request).ok) {
            form->setFormMousePointer(MousePointer::Default);
            form->setStatusText(QStringLiteral("Ready."));
            return;
        }
    }
    form->setFormMousePointer(MousePointer::Default);
    form->setStatusText(QStringLiteral("Ready."));
    const QString text = QStringLiteral("Can't access local MSINFO32.exe\r\nSystem Information Is Unavailable.");
    Box(text, platform::ui::msg::Exclamation, form->formCaption());
    WriteHistory(text, true, ErrorColor);
}

}  // namespace modQuorvane
