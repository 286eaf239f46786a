// The local diagnostics of the Network Info menu: console commands whose
// output goes to the history log under a heading, and the Performance Monitor.
#include <QDateTime>

#include "appversion.h"
#include "platform/core/commandline.h"
#include "platform/core/datetext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace {

// When the pointer comes back: before the history view is brought up, or after it.
enum class Pointer { BeforeView, AfterView };

// One diagnostics command: the port monitor asked to stop, the command run
// through the shell pipe, its heading and output written to the history,
// and the history view brought up. lead stands before the output.
void runDiagnostic(frmQuorvane& form, const QString& command, const QString& heading,
                   const std::function<QString()>& lead, Pointer pointer)
{
    state().MonitorRunning = false;
    platform::ui::DoEvents();
    form.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    form.setStatusText(QStringLiteral("Working..."));
    const QString before = lead ? lead() : QString();
    const QString output = ShellPipe(command);
    WriteHistory(heading, true, HeadingColor);
    WriteHistory(before + output, false, OutputColor);
    if (pointer == Pointer::BeforeView)
        form.setFormMousePointer(platform::ui::MousePointer::Default);
    form.txtLog->hide();
    form.StatusBar1_PanelClick(1);
    if (pointer == Pointer::AfterView)
        form.setFormMousePointer(platform::ui::MousePointer::Default);
}

QString lineBreak()
{
    return QStringLiteral("\r\n");
}

// The banner above the IP helper modules, its time taken as the command starts.
QString modulesBanner()
{
    const modQuorvane::State& s = state();
    const QString rule(68, QLatin1Char('#'));
    const QStringList lines = {
        rule,
        QStringLiteral("#  QUORVANE v%1.%2.%3").arg(appversion::Major).arg(appversion::Minor).arg(appversion::Revision),
        QStringLiteral("#"),
        QStringLiteral("#  IP Modules on Node ") + s.CurrentDomain + QLatin1Char('\\') + s.LocalNodeName,
        QStringLiteral("#  Running ") + s.LocalOSVersion,
        QStringLiteral("#  On ") + platform::datetext::generalDate(QDateTime::currentDateTime()),
        rule,
        QString(),
    };
    return lineBreak() + lines.join(lineBreak());
}

}  // namespace

void frmQuorvane::mnuHelper_Click()
{
    runDiagnostic(*this, QStringLiteral("netsh show helper "), QStringLiteral("Show IP Modules"), modulesBanner,
                  Pointer::AfterView);
}

void frmQuorvane::mnuRegisterDNS_Click()
{
    runDiagnostic(*this, QStringLiteral("IPCONFIG /registerdns"), QStringLiteral("Register DNS "), {},
                  Pointer::BeforeView);
}

void frmQuorvane::mnuPurgeDNS_Click()
{
    runDiagnostic(*this, QStringLiteral("IPCONFIG /flushdns"), QStringLiteral("Purge Local DNS Resolver Cache"), {},
                  Pointer::BeforeView);
}

void frmQuorvane::mnuNETStats_Click()
{
    runDiagnostic(*this, QStringLiteral("NETSTAT /es"), QStringLiteral("Local Network Counters"), {},
                  Pointer::BeforeView);
}

void frmQuorvane::mnuWorkStats_Click()
{
    runDiagnostic(*this, QStringLiteral("net statistics workstation"), QStringLiteral("Local Worksation Statistics"),
                  {}, Pointer::BeforeView);
}

void frmQuorvane::mnuRouting_Click()
{
    runDiagnostic(*this, QStringLiteral("netstat /r"), QStringLiteral("Routing Table"), lineBreak,
                  Pointer::BeforeView);
}

void frmQuorvane::mnuDNServer_Click()
{
    runDiagnostic(*this, QStringLiteral("nslookup localhost"), QStringLiteral("Name Server"), lineBreak,
                  Pointer::BeforeView);
}

void frmQuorvane::mnuDNSCache_Click()
{
    runDiagnostic(*this, QStringLiteral("IPCONFIG /displaydns"), QStringLiteral("Local DNS cache"), {},
                  Pointer::BeforeView);
}

void frmQuorvane::mnuPerfmon_Click()
{
    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    const QString starting = QStringLiteral("Starting Performance Monitor");
    WriteHistory(starting, true, HeadingColor);
    setStatusText(starting);
    platform::ui::DoEvents();

    const platform::process::Started started = platform::process::startCommandLine(
        QStringLiteral("mmc ") + qEnvironmentVariable("windir") + QStringLiteral("\\system32\\perfmon.msc"));
    if (!started.ok) {
        const QString text = QStringLiteral("mnuPerfmon_Click(): ") + started.error;
        Box(text, platform::ui::msg::Critical, formCaption());
        WriteHistory(QStringLiteral("\r\n") + text, true, ErrorColor);
        setFormMousePointer(platform::ui::MousePointer::Default);
        return;
    }
    setFormMousePointer(platform::ui::MousePointer::Default);
    setStatusText(QStringLiteral("Ready."));
}
