// The node menu's commands that report on one node: ping, trace route, and
// the four WMI reports. Opened from the list of selected nodes (bAllNodes),
// each runs its run over all selected nodes instead.
#include <QListWidget>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/nodetools/core/pingreply.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/support/modquorvane.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

namespace {

// The host name of a node: its UNC name without the two backslashes.
QString hostName(const QString& node)
{
    return node.isEmpty() ? QString() : node.mid(2);
}

}  // namespace

void frmQuorvane::mnuPing_Click()
{
    if (copyPlanPanel().allNodes()) {
        PingOnAllNodes();
        copyPlanPanel().setAllNodes(false);
        return;
    }
    setFormMousePointer(MousePointer::Hourglass);
    const QString host = hostName(state().CurrentNode);
    const QString pinging = QStringLiteral("Pinging ") + host + QStringLiteral("...");
    setStatusText(pinging);
    WriteHistory(pinging, true, HeadingColor);
    const std::optional<PingReply> reply = ParsePingReply(ShellPipe(QStringLiteral("Ping -n 1 ") + host));
    // A reply that reports a failure (no address, byte count or TTL) is no reply.
    const QString outcome = reply ? reply->excerpt : QStringLiteral("No reply from ") + host;
    setStatusText(outcome);
    WriteHistory(outcome, false, OutputColor);
    setFormMousePointer(MousePointer::Default);
}

void frmQuorvane::mnuTraceRoute_Click()
{
    State& s = state();
    s.MonitorRunning = false;
    platform::ui::DoEvents();
    if (copyPlanPanel().allNodes()) {
        TraceRouteOnAllNodes();
        copyPlanPanel().setAllNodes(false);
        return;
    }
    setFormMousePointer(MousePointer::Hourglass);
    setStatusText(QStringLiteral("Working..."));
    const QString host = hostName(s.CurrentNode);
    WriteHistory(QStringLiteral("Trace Route to ") + host, true, HeadingColor);
    WriteHistory(ShellPipe(QStringLiteral("tracert ") + host), false, OutputColor);
    setFormMousePointer(MousePointer::Default);
    txtLog->hide();
    StatusBar1_PanelClick(1);
}

void frmQuorvane::NodeReportCommand(const QString& heading, QString (*report)(const QString& node), bool hourglass,
                                    bool lineBreakAfter, void (frmQuorvane::*allNodesRunner)())
{
    State& s = state();
    s.MonitorRunning = false;
    platform::ui::DoEvents();
    if (copyPlanPanel().allNodes()) {
        (this->*allNodesRunner)();
        copyPlanPanel().setAllNodes(false);
        return;
    }
    if (hourglass)
        setFormMousePointer(MousePointer::Hourglass);
    setStatusText(QStringLiteral("Working..."));
    // A node whose WMI service does not answer is named while the report waits.
    s.RequestPending.text = WmiBusyText(s.CurrentNode);
    WriteHistory(heading + s.CurrentNode, true, HeadingColor);
    const QString result = report(s.CurrentNode);
    WriteHistory(lineBreakAfter ? result + QStringLiteral("\r\n") : result, false, OutputColor);
    s.RequestPending.text = formCaption();
    txtLog->hide();
    StatusBar1_PanelClick(1);
    setFormMousePointer(MousePointer::Default);
}

void frmQuorvane::mnuSysSumm_Click()
{
    NodeReportCommand(QStringLiteral("Operating System on node "), &modQuorvane::GetSystemSummary, true, false,
                      &frmQuorvane::ShowSystemSummaryOnAllNodes);
}

void frmQuorvane::mnuIPStats_Click()
{
    NodeReportCommand(QStringLiteral("IP Configuration for node "), &modQuorvane::GetIPConfiguration, true, false,
                      &frmQuorvane::ShowIPConfigOnAllNodes);
}

void frmQuorvane::mnuAdapterConfig_Click()
{
    NodeReportCommand(QStringLiteral("Adapter Configuration for node "), &modQuorvane::GetAdapterConfiguration, true,
                      true, &frmQuorvane::ShowAdapterConfigOnAllNodes);
}

void frmQuorvane::mnuUsers_Click()
{
    NodeReportCommand(QStringLiteral("Current Users Logged into node "), &modQuorvane::GetCurrentUsers, false, true,
                      &frmQuorvane::ShowUsersOnAllNodes);
}
