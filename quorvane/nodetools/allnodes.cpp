// The runs over all selected nodes: one report on every node of the selected
// list in turn into a node report file and the history log, and the ping of
// every selected node into the ping hosts file. Each run writes its own file,
// opened for each block and closed again, so nothing the user starts during
// its yields can take its lines elsewhere.
#include <QAction>
#include <QDateTime>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "platform/core/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/core/pingreply.h"
#include "quorvane/nodetools/core/reportfiles.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/nodetools/runfile.h"
#include "quorvane/nodetools/windowwmi.h"
#include "quorvane/support/history.h"
#include "quorvane/support/logs.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

namespace nodetools {

namespace {

// The report step of one node.
QString reportStep(NodeReportKind kind, const QString& node)
{
    switch (kind) {
    case NodeReportKind::Users:
        return GetCurrentUsers(node);
    case NodeReportKind::Routes:
        return ShellPipe(QStringLiteral("tracert ") + node.mid(2));
    case NodeReportKind::IPConfigs:
        return GetIPConfiguration(node);
    case NodeReportKind::SystemSummary:
        return GetSystemSummary(node);
    case NodeReportKind::Adapters:
        return GetAdapterConfiguration(node);
    case NodeReportKind::Release:
    case NodeReportKind::Renew:
        break;  // their runs call the lease methods themselves
    }
    return {};
}

}  // namespace

RunFile NodeTools::OpenNodeReport(NodeReportKind kind, bool headingFirst, RunGuard& run)
{
    State& s = state();
    // CreateLogPath reports a Logs folder it cannot make; the run then goes
    // on in the history log.
    RunFile file(ReportRunnerName(kind), CreateLogPath(ReportFileName(kind)));
    ShowAbortForRun(run);
    if (headingFirst)
        WriteHistory(ReportStartHeading(kind), true, HeadingColor);
    file.append(ReportHeader(kind, {RunVersionLine(), QDateTime::currentDateTime(), s.LocalNodeName, currentDomain()}));

    if (file.usable() && controls_.createLogs->isChecked()) {
        ShowLog(file.path());
    } else {
        showHistoryView();
    }
    return file;
}

void NodeTools::ShowAbortForRun(RunGuard& run)
{
    run.show({.start = controls_.start, .abort = controls_.abort, .ending = RunGuard::Ending::AbortProcessing});
}

QString NodeTools::SelectRunEntry(int row)
{
    // The list's handlers of a change of its selection may take entries
    // away: the entry is found again by its row after each change, and its
    // text is read before the last one.
    QListWidget* list = controls_.selectedNodes;
    list->setCurrentRow(row);
    QListWidgetItem* entry = list->item(row);
    if (!entry)
        return {};
    const QString text = entry->text();
    entry->setSelected(true);
    return text;
}

void NodeTools::EndNodeReportRun(RunGuard& run)
{
    run.end();
    form_.setFormMousePointer(MousePointer::Default);
    form_.setStatusText(QStringLiteral("Ready."));
}

bool NodeTools::StartAllNodesRun(const RunGuard& run)
{
    if (!run.started())
        return false;
    portMonitor().stop();
    platform::ui::DoEvents();
    return controls_.selectedNodes->count() > 0;
}

void NodeTools::ReportOnAllNodes(NodeReportKind kind)
{
    RunGuard run = AllNodesRun();
    if (!StartAllNodesRun(run))
        return;
    State& s = state();

    RunFile file = OpenNodeReport(kind, true, run);
    form_.setFormMousePointer(MousePointer::ArrowHourglass);
    for (int i = 0; i < controls_.selectedNodes->count(); ++i) {
        if (s.AbortRequested)
            break;
        const QString node = SelectRunEntry(i);
        if (!node.isEmpty()) {
            const NodeStepTexts texts = ReportStepTexts(kind, node);
            form_.setStatusText(texts.status);
            if (!texts.heading.isEmpty())
                WriteHistory(texts.heading, true, HeadingColor);
            if (!texts.busyNode.isEmpty())
                s.RequestPending.text = WmiBusyText(texts.busyNode);
            const QString report = reportStep(kind, node);
            WriteHistory(ReportHistoryOutput(kind, report), false, OutputColor);
            file.append(ReportSection(kind, node, report));
        }
        // Abort is seen here, before the next node.
        platform::ui::DoEvents();
    }
    EndNodeReportRun(run);
}

void NodeTools::ShowUsersOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::Users);
}

void NodeTools::TraceRouteOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::Routes);
}

void NodeTools::ShowIPConfigOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::IPConfigs);
}

void NodeTools::ShowSystemSummaryOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::SystemSummary);
}

void NodeTools::ShowAdapterConfigOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::Adapters);
}

void NodeTools::PingOnAllNodes()
{
    RunGuard run = AllNodesRun();
    if (!StartAllNodesRun(run))
        return;
    State& s = state();
    // Raised for the whole run.
    run.busyTrees();

    RunFile file(QStringLiteral("PingOnAllNodes"), CreateLogPath(QString::fromLatin1(PingHostsFileName)));
    file.createAnew();
    ShowAbortForRun(run);
    file.append(PingHostsHeader(RunVersionLine(), file.path(), QDateTime::currentDateTime(), s.LocalNodeName));

    showHistoryView();
    form_.setFormMousePointer(MousePointer::ArrowHourglass);
    WriteHistory(QStringLiteral("Ping all Selected Nodes:"), true, HeadingColor);
    platform::ui::DoEvents();

    const int count = controls_.selectedNodes->count();
    controls_.progress->setMinimum(0);
    controls_.progress->setMaximum(count);
    controls_.progress->show();
    for (int i = 0; i < count && i < controls_.selectedNodes->count(); ++i) {
        if (s.AbortRequested)
            break;
        const QString name = SelectRunEntry(i).mid(2);
        if (name.isEmpty())
            continue;
        const QString pinging = QStringLiteral("Pinging ") + name + QStringLiteral("...");
        form_.setStatusText(pinging);
        platform::ui::DoEvents();
        controls_.progress->setValue(i);
        controls_.abort->setText(QStringLiteral("&Abort (") + QString::number(PingProgressPercent(i, count)) +
                          QStringLiteral("%)"));
        WriteHistory(pinging, true, HeadingColor);

        // A reply that reports a failure (no address, byte count or TTL)
        // counts as no reply, and the run goes on.
        const std::optional<PingReply> reply = ParsePingReply(ShellPipe(QStringLiteral("Ping -n 1 ") + name));
        if (reply) {
            file.append({PingHostsLine(reply->address, name)});
            WriteHistory(reply->excerpt, false, OutputColor);
        } else {
            const QString silent = QStringLiteral("No reply from ") + name;
            form_.setStatusText(silent);
            WriteHistory(silent, false, OutputColor);
            platform::ui::DoEvents();
            file.append({PingHostsLine(std::nullopt, name)});
        }
    }

    run.end();
    controls_.progress->hide();
    form_.setFormMousePointer(MousePointer::Default);
    form_.setStatusText(QStringLiteral("Ready."));
    // Notepad shows the file, if there is one; the program does not wait for it.
    if (file.usable()) {
        QString reason;
        if (platform::shell::edit(file.path(), &reason) <= 32) {
            const QString text = QStringLiteral("PingOnAllNodes: ") + reason;
            WriteHistory(text, true, ErrorColor);
            Box(text, platform::ui::msg::Critical, FormCaption());
        }
    }
}

}  // namespace nodetools
