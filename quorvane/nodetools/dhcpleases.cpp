// Release and renewal of the DHCP leases of the current node's adapters, or of
// every selected node's into a node report file. The node's WMI service does
// the work; this machine's own network is never changed (its service answers
// that the methods are not supported).
#include <QAction>
#include <QDateTime>
#include <QListWidget>
#include <QPushButton>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/core/dhcpleases.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/nodetools/runfile.h"
#include "quorvane/nodetools/windowwmi.h"
#include "quorvane/support/history.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using platform::ui::MousePointer;
using platform::wmi::Instance;

namespace nodetools {

namespace {

// The status text, shown also as a history entry.
void showStep(MainForm& form, const QString& text, bool bold, std::uint32_t color)
{
    form.setStatusText(text);
    WriteHistory(text, bold, color);
}

// One node's section of a run: its opening lines, its connection check, and
// a result for each DHCP-enabled adapter. False when Abort ended the run
// before an adapter.
bool leaseNodeInRun(MainForm& form, LeaseAction action, const QString& node, RunFile& file)
{
    State& s = state();
    const QString bare = BareName(node);
    // The release names a node that cannot be reached in its file; the
    // renewal leaves it out.
    if (action == LeaseAction::Release)
        file.append(LeaseSectionLines(action, bare));
    if (!CheckNetConnection(node))
        return true;
    if (action == LeaseAction::Renew)
        file.append(LeaseSectionLines(action, bare));

    showStep(form, LeaseStepText(action, bare), true, HeadingColor);
    s.RequestPending.text = WmiBusyText(bare);
    // Each node binds its own service: a failure never reuses another node's.
    const platform::wmi::Service service = WindowWmiAccess().bind(bare);
    const std::optional<QList<Instance>> adapters = DhcpAdapters(service);
    if (!adapters) {
        file.append({WmiNotRespondingText(bare) + QStringLiteral("\r\n")});
        return true;
    }
    for (const Instance& adapter : *adapters) {
        if (s.AbortRequested)
            return false;
        const AdapterLeaseTexts texts =
            AdapterLeaseOutcome(action, bare, adapter.property(QStringLiteral("Caption")).text(),
                                WindowWmiMethod(service, adapter, LeaseMethod(action)));
        file.append({texts.file});
        WriteHistory(texts.history, true, texts.succeeded ? OutputColor : ErrorColor);
    }
    return true;
}

}  // namespace

void NodeTools::releaseLeases(bool& allNodes)
{
    LeaseCommand(allNodes, LeaseAction::Release);
}

void NodeTools::renewLeases(bool& allNodes)
{
    LeaseCommand(allNodes, LeaseAction::Renew);
}

void NodeTools::ReleaseDHCPOnAllNodes()
{
    LeaseOnAllNodes(LeaseAction::Release);
}

void NodeTools::RenewDHCPOnAllNodes()
{
    LeaseOnAllNodes(LeaseAction::Renew);
}

void NodeTools::LeaseCommand(bool& allNodes, LeaseAction action)
{
    State& s = state();
    portMonitor().stop();
    platform::ui::DoEvents();
    if (allNodes) {
        LeaseOnAllNodes(action);
        allNodes = false;
        return;
    }

    const QString node = currentNode();
    const QString bare = BareName(node);
    const auto finish = [&] {
        s.RequestPending.text = form_.formCaption();
        form_.setFormMousePointer(MousePointer::Default);
    };
    // The release shows the node with its backslashes and checks the
    // connection after its heading; the renewal checks first and shows the
    // bare name.
    if (action == LeaseAction::Release) {
        s.RequestPending.text = WmiBusyText(node);
        showStep(form_, LeaseStartText(action, node), true, HeadingColor);
        form_.setFormMousePointer(MousePointer::Hourglass);
        platform::ui::DoEvents();
        if (!CheckNetConnection(node))
            return finish();
    } else {
        if (!CheckNetConnection(node))
            return finish();
        showStep(form_, LeaseStartText(action, bare), true, HeadingColor);
        form_.setFormMousePointer(MousePointer::Hourglass);
        platform::ui::DoEvents();
        s.RequestPending.text = WmiBusyText(bare);
    }

    const platform::wmi::Service service = WindowWmiAccess().bind(bare);
    const std::optional<QList<Instance>> adapters = DhcpAdapters(service);
    if (!adapters) {
        showStep(form_, WmiNotRespondingText(bare), true, ErrorColor);
        return finish();
    }
    // Every DHCP-enabled adapter, a result each; none leaves the first status.
    for (const Instance& adapter : *adapters) {
        form_.setFormMousePointer(MousePointer::Hourglass);
        platform::ui::DoEvents();
        const bool succeeded = LeaseSucceeded(WindowWmiMethod(service, adapter, LeaseMethod(action)));
        showStep(form_, LeaseNodeOutcome(action, bare, succeeded), !succeeded, succeeded ? OutputColor : ErrorColor);
    }
    finish();
}

void NodeTools::LeaseOnAllNodes(LeaseAction action)
{
    RunGuard run = AllNodesRun();
    if (!StartAllNodesRun(run))
        return;
    State& s = state();
    if (Box(LeaseConfirmation(action, currentDomain()), platform::ui::msg::YesNo | platform::ui::msg::Critical,
            form_.formCaption()) != platform::ui::msg::Yes)
        return;

    const NodeReportKind kind = LeaseReportKind(action);
    RunFile file = OpenNodeReport(kind, false, run);
    form_.setFormMousePointer(MousePointer::ArrowHourglass);
    platform::ui::DoEvents();
    WriteHistory(ReportStartHeading(kind), true, HeadingColor);

    for (int i = 0; i < controls_.selectedNodes->count() && !s.AbortRequested; ++i) {
        const QString node = SelectRunEntry(i);
        if (!node.isEmpty() && !leaseNodeInRun(form_, action, node, file))
            break;
        // Abort is seen here, before the next node.
        platform::ui::DoEvents();
    }
    EndNodeReportRun(run);
}

}  // namespace nodetools
