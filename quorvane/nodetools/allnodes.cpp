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
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/nodetools/core/pingreply.h"
#include "quorvane/nodetools/core/reportfiles.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/nodetools/runfile.h"
#include "quorvane/support/history.h"
#include "quorvane/support/logs.h"
#include "quorvane/support/report.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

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

RunFile frmQuorvane::OpenNodeReport(NodeReportKind kind, bool headingFirst)
{
    State& s = state();
    // CreateLogPath reports a Logs folder it cannot make; the run then goes
    // on in the history log.
    RunFile file(ReportRunnerName(kind), CreateLogPath(ReportFileName(kind)));
    s.AbortRequested = false;
    ShowAbortForRun();
    if (headingFirst)
        WriteHistory(ReportStartHeading(kind), true, HeadingColor);
    file.append(ReportHeader(kind, {RunVersionLine(), QDateTime::currentDateTime(), s.LocalNodeName, s.CurrentDomain}));

    if (file.usable() && mnuCreateLogs->isChecked()) {
        ShowLog(file.path());
    } else {
        txtLog->hide();
        StatusBar1_PanelClick(1);
    }
    return file;
}

void frmQuorvane::ShowAbortForRun()
{
    cmdAbort->show();
    cmdAbort->setEnabled(true);
    cmdGO->hide();
    cmdGO->setEnabled(false);
}

QString frmQuorvane::SelectRunEntry(int row)
{
    QListWidgetItem* entry = lstSelected->item(row);
    lstSelected->setCurrentItem(entry);
    entry->setSelected(true);
    return entry->text();
}

void frmQuorvane::EndNodeReportRun()
{
    AbortProcessing();
    setFormMousePointer(MousePointer::Default);
    setStatusText(QStringLiteral("Ready."));
}

bool frmQuorvane::StartAllNodesRun(const AllNodesRunScope& run)
{
    // Nothing starts inside another run, nor inside a copy run that Abort is
    // stopping: this run's start and end would clear its abort.
    if (!run.started() || state().CopyRunning)
        return false;
    state().MonitorRunning = false;
    platform::ui::DoEvents();
    return lstSelected->count() > 0;
}

void frmQuorvane::ReportOnAllNodes(NodeReportKind kind)
{
    const AllNodesRunScope run;
    if (!StartAllNodesRun(run))
        return;
    State& s = state();

    RunFile file = OpenNodeReport(kind, true);
    setFormMousePointer(MousePointer::ArrowHourglass);
    for (int i = 0; i < lstSelected->count(); ++i) {
        if (s.AbortRequested)
            break;
        const QString node = SelectRunEntry(i);
        if (!node.isEmpty()) {
            const NodeStepTexts texts = ReportStepTexts(kind, node);
            setStatusText(texts.status);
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
    EndNodeReportRun();
}

void frmQuorvane::ShowUsersOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::Users);
}

void frmQuorvane::TraceRouteOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::Routes);
}

void frmQuorvane::ShowIPConfigOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::IPConfigs);
}

void frmQuorvane::ShowSystemSummaryOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::SystemSummary);
}

void frmQuorvane::ShowAdapterConfigOnAllNodes()
{
    ReportOnAllNodes(NodeReportKind::Adapters);
}

void frmQuorvane::PingOnAllNodes()
{
    const AllNodesRunScope run;
    if (!StartAllNodesRun(run))
        return;
    State& s = state();
    // Raised for the whole run; the list's menu lowers it when the run returns.
    s.TreeBusy = true;

    RunFile file(QStringLiteral("PingOnAllNodes"), CreateLogPath(QString::fromLatin1(PingHostsFileName)));
    file.createAnew();
    s.AbortRequested = false;
    ShowAbortForRun();
    file.append(PingHostsHeader(RunVersionLine(), file.path(), QDateTime::currentDateTime(), s.LocalNodeName));

    txtLog->hide();
    StatusBar1_PanelClick(1);
    setFormMousePointer(MousePointer::ArrowHourglass);
    WriteHistory(QStringLiteral("Ping all Selected Nodes:"), true, HeadingColor);
    platform::ui::DoEvents();

    const int count = lstSelected->count();
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(count);
    ProgressBar1->show();
    for (int i = 0; i < count && i < lstSelected->count(); ++i) {
        if (s.AbortRequested)
            break;
        const QString name = SelectRunEntry(i).mid(2);
        const QString pinging = QStringLiteral("Pinging ") + name + QStringLiteral("...");
        setStatusText(pinging);
        platform::ui::DoEvents();
        ProgressBar1->setValue(i);
        cmdAbort->setText(QStringLiteral("&Abort (") + QString::number(PingProgressPercent(i, count)) +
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
            setStatusText(silent);
            WriteHistory(silent, false, OutputColor);
            platform::ui::DoEvents();
            file.append({PingHostsLine(std::nullopt, name)});
        }
    }

    AbortProcessing();
    ProgressBar1->hide();
    setFormMousePointer(MousePointer::Default);
    setStatusText(QStringLiteral("Ready."));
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
