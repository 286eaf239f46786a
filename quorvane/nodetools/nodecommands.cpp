// The node menu's commands that report on one node: ping, trace route, and
// the four WMI reports. Opened from the list of selected nodes (bAllNodes),
// each runs its run over all selected nodes instead.
#include <QListWidget>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/core/pingreply.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/nodetools/windowwmi.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

namespace nodetools {

namespace {

// The host name of a node: its UNC name without the two backslashes.
QString hostName(const QString& node)
{
    // For example, "\\NODE7" gives "NODE7". The first two characters go unchecked, so a name
    // without the backslashes would lose two of its own.
    return node.isEmpty() ? QString() : node.mid(2);
}

}  // namespace

// form_ is bound through window_.form, because the window parameter has been moved from by then.
// This relies on window_ being declared before form_ in the class, and on a form pointer that is
// not null.
NodeTools::NodeTools(const Controls& controls, platform::ui::RichTextBox* history, monitors::PortMonitor& monitor,
                     Window window, QObject* parent)
    : QObject(parent), controls_(controls), history_(history), monitor_(monitor), window_(std::move(window)),
      form_(*window_.form)
{
    setObjectName(QStringLiteral("nodeTools"));
}

void NodeTools::showHistoryView()
{
    // The log is hidden before the window's callback runs; nothing here shows it again, so that is
    // left to the callback.
    history_->hide();
    window_.showHistory();
}

void NodeTools::ping(bool& allNodes)
{
    // allNodes is the caller's own flag, lowered only after the run has returned. Unlike the other
    // commands here, the ping of a single node neither stops the port monitor nor brings the
    // history view up.
    if (allNodes) {
        PingOnAllNodes();
        allNodes = false;
        return;
    }
    form_.setFormMousePointer(MousePointer::Hourglass);
    const QString host = hostName(currentNode());
    const QString pinging = QStringLiteral("Pinging ") + host + QStringLiteral("...");
    form_.setStatusText(pinging);
    WriteHistory(pinging, true, HeadingColor);
    // One echo request is sent, and the reply is read from the text the command printed.
    const std::optional<PingReply> reply = ParsePingReply(ShellPipe(QStringLiteral("Ping -n 1 ") + host));
    // A reply that reports a failure (no address, byte count or TTL) is no reply.
    const QString outcome = reply ? reply->excerpt : QStringLiteral("No reply from ") + host;
    form_.setStatusText(outcome);
    WriteHistory(outcome, false, OutputColor);
    form_.setFormMousePointer(MousePointer::Default);
}

void NodeTools::traceRoute(bool& allNodes)
{
    // This stands before the branch, so the monitor is stopped for the single trace and for the
    // run over all nodes alike.
    portMonitor().stop();
    platform::ui::DoEvents();
    if (allNodes) {
        TraceRouteOnAllNodes();
        allNodes = false;
        return;
    }
    form_.setFormMousePointer(MousePointer::Hourglass);
    form_.setStatusText(QStringLiteral("Working..."));
    const QString host = hostName(currentNode());
    WriteHistory(QStringLiteral("Trace Route to ") + host, true, HeadingColor);
    WriteHistory(ShellPipe(QStringLiteral("tracert ") + host), false, OutputColor);
    form_.setFormMousePointer(MousePointer::Default);
    showHistoryView();
}

// The common frame of the four WMI reports: report builds the text for one node, and
// allNodesRunner is the member that takes over when allNodes is set. The pointer goes back to
// default at the end even when hourglass is false.
void NodeTools::NodeReportCommand(bool& allNodes, const QString& heading, QString (*report)(const QString& node),
                                  bool hourglass, bool lineBreakAfter, void (NodeTools::*allNodesRunner)())
{
    State& s = state();
    portMonitor().stop();
    platform::ui::DoEvents();
    if (allNodes) {
        (this->*allNodesRunner)();
        allNodes = false;
        return;
    }
    if (hourglass)
        form_.setFormMousePointer(MousePointer::Hourglass);
    form_.setStatusText(QStringLiteral("Working..."));
    // A node whose WMI service does not answer is named while the report waits.
    s.RequestPending.text = WmiBusyText(currentNode());
    WriteHistory(heading + currentNode(), true, HeadingColor);
    // The report's WMI calls build their notice from RequestPending.text, so the busy text has to
    // be in place before this call.
    const QString result = report(currentNode());
    WriteHistory(lineBreakAfter ? result + QStringLiteral("\r\n") : result, false, OutputColor);
    // RequestPending is shared state: without this, a later wait would still name this node. The
    // earlier text is not saved; the form's caption replaces it.
    s.RequestPending.text = form_.formCaption();
    showHistoryView();
    form_.setFormMousePointer(MousePointer::Default);
}

void NodeTools::systemSummary(bool& allNodes)
{
    // GetSystemSummary is overloaded; the type of the report parameter picks the version that
    // takes only a node.
    NodeReportCommand(allNodes, QStringLiteral("Operating System on node "), &modQuorvane::GetSystemSummary, true,
                      false, &NodeTools::ShowSystemSummaryOnAllNodes);
}

void NodeTools::ipConfiguration(bool& allNodes)
{
    NodeReportCommand(allNodes, QStringLiteral("IP Configuration for node "), &modQuorvane::GetIPConfiguration, true,
                      false, &NodeTools::ShowIPConfigOnAllNodes);
}

void NodeTools::adapterConfiguration(bool& allNodes)
{
    NodeReportCommand(allNodes, QStringLiteral("Adapter Configuration for node "),
                      &modQuorvane::GetAdapterConfiguration, true, true, &NodeTools::ShowAdapterConfigOnAllNodes);
}

void NodeTools::users(bool& allNodes)
{
    // No hourglass for this report, and a line break is added after its text.
    NodeReportCommand(allNodes, QStringLiteral("Current Users Logged into node "), &modQuorvane::GetCurrentUsers,
                      false, true, &NodeTools::ShowUsersOnAllNodes);
}

}  // namespace nodetools
