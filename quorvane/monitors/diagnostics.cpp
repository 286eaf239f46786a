// The local diagnostics of the Network Info menu: console commands whose
// output goes to the history log under a heading, and the Performance Monitor.
#include <QDateTime>

#include "appversion.h"
#include "platform/core/commandline.h"
#include "platform/core/datetext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace monitors {

namespace {

// When the pointer comes back: before the history view is brought up, or after it.
enum class Pointer { BeforeView, AfterView };

QString lineBreak()
{
    return QStringLiteral("\r\n");
}

// The line break that stands before some commands' output.
QString breakFirst(const QString& /*domain*/)
{
    return lineBreak();
}

// The banner above the IP helper modules, its time taken as the command
// starts; the node is named in the domain last opened in the network tree.
QString modulesBanner(const QString& domain)
{
    const modQuorvane::State& s = state();
    const QString rule(68, QLatin1Char('#'));
    const QStringList lines = {
        rule,
        QStringLiteral("#  QUORVANE v%1.%2.%3").arg(appversion::Major).arg(appversion::Minor).arg(appversion::Revision),
        QStringLiteral("#"),
        QStringLiteral("#  IP Modules on Node ") + domain + QLatin1Char('\\') + s.LocalNodeName,
        QStringLiteral("#  Running ") + s.LocalOSVersion,
        QStringLiteral("#  On ") + platform::datetext::generalDate(QDateTime::currentDateTime()),
        rule,
        QString(),
    };
    return lineBreak() + lines.join(lineBreak());
}

// One diagnostics command: its console command, its heading, what stands
// before its output, and when the pointer comes back.
struct DiagnosticCommand {
    const char* command;
    const char* heading;
    QString (*lead)(const QString& domain);
    Pointer pointer;
};

DiagnosticCommand commandOf(Diagnostic diagnostic)
{
    switch (diagnostic) {
    case Diagnostic::IpModules:
        return {"netsh show helper ", "Show IP Modules", modulesBanner, Pointer::AfterView};
    case Diagnostic::RegisterDns:
        return {"IPCONFIG /registerdns", "Register DNS ", nullptr, Pointer::BeforeView};
    case Diagnostic::PurgeDns:
        return {"IPCONFIG /flushdns", "Purge Local DNS Resolver Cache", nullptr, Pointer::BeforeView};
    case Diagnostic::NetworkCounters:
        return {"NETSTAT /es", "Local Network Counters", nullptr, Pointer::BeforeView};
    case Diagnostic::WorkstationCounters:
        return {"net statistics workstation", "Local Worksation Statistics", nullptr, Pointer::BeforeView};
    case Diagnostic::RoutingTable:
        return {"netstat /r", "Routing Table", breakFirst, Pointer::BeforeView};
    case Diagnostic::NameServer:
        return {"nslookup localhost", "Name Server", breakFirst, Pointer::BeforeView};
    case Diagnostic::DnsCache:
        return {"IPCONFIG /displaydns", "Local DNS cache", nullptr, Pointer::BeforeView};
    }
    return {};
}

}  // namespace

// The port monitor asked to stop, the command run through the shell pipe, its
// heading and output written to the history, and the history view brought up.
void PortMonitor::runDiagnostic(Diagnostic diagnostic)
{
    const DiagnosticCommand which = commandOf(diagnostic);
    MainForm& form = *window_.form;
    stop();
    platform::ui::DoEvents();
    form.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    form.setStatusText(QStringLiteral("Working..."));
    const QString before = which.lead ? which.lead(window_.currentDomain()) : QString();
    const QString output = ShellPipe(QLatin1String(which.command));
    WriteHistory(QLatin1String(which.heading), true, HeadingColor);
    WriteHistory(before + output, false, OutputColor);
    if (which.pointer == Pointer::BeforeView)
        form.setFormMousePointer(platform::ui::MousePointer::Default);
    history_->hide();
    window_.toggleHistory();
    if (which.pointer == Pointer::AfterView)
        form.setFormMousePointer(platform::ui::MousePointer::Default);
}

void PortMonitor::startPerformanceMonitor()
{
    MainForm& form = *window_.form;
    form.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    const QString starting = QStringLiteral("Starting Performance Monitor");
    WriteHistory(starting, true, HeadingColor);
    form.setStatusText(starting);
    platform::ui::DoEvents();

    const platform::process::Started started = platform::process::startCommandLine(
        QStringLiteral("mmc ") + qEnvironmentVariable("windir") + QStringLiteral("\\system32\\perfmon.msc"));
    if (!started.ok) {
        const QString text = QStringLiteral("mnuPerfmon_Click(): ") + started.error;
        Box(text, platform::ui::msg::Critical, form.formCaption());
        WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
        form.setFormMousePointer(platform::ui::MousePointer::Default);
        return;
    }
    form.setFormMousePointer(platform::ui::MousePointer::Default);
    form.setStatusText(QStringLiteral("Ready."));
}

}  // namespace monitors
