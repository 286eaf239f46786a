// One sample of the port monitor: netstat through the shell pipe, the
// sample's header, the port table, the tree or the report, and the sample put
// in the history log. Also the logged stop.
#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/porttree.h"
#include "quorvane/support/history.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace portmonitor;

namespace {

// Marks a sample in progress for its lifetime.
class SampleScope {
public:
    explicit SampleScope(modQuorvane::State& s) : state_(s) { state_.SampleInProgress = true; }
    ~SampleScope() { state_.SampleInProgress = false; }
    SampleScope(const SampleScope&) = delete;
    SampleScope& operator=(const SampleScope&) = delete;

private:
    modQuorvane::State& state_;
};

// The header of a sample: date line, title, counts per protocol and the link
// that switches between tree and report.
void composeHeader(frmQuorvane& form, const modQuorvane::State& s)
{
    form.rtfDouble->setText(QString());
    Insertion out(form.rtfDouble->document());
    const QString crlf = QStringLiteral("\r\n");
    const QString tahoma = QStringLiteral("Tahoma");

    out.font(tahoma).size(14).color(DarkBlue).bold(true).underline(true);
    out.text(QStringLiteral("\t") +
             QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("dddd, MMM d yyyy hh:mm:ss AP")) +
             QStringLiteral("\t\t\t") + crlf);
    out.bold(true).italic(false).underline(false).size(10).color(Qt::black).text(crlf);
    out.text(CurrentMode(form) == Mode::Executables ? QStringLiteral(" Active IP Executables on ")
                                                    : QStringLiteral(" Bound IP Ports on "));
    out.bold(false).text(s.LocalNodeName + QStringLiteral(":") + crlf);

    out.color(DarkBlue).size(10);
    const QLocale locale = QLocale::system();
    for (const ProtocolCount& protocol : CountProtocols(s.PortMonitorOutput)) {
        if (protocol.count <= 0)
            continue;
        out.bold(false).text(protocol.label);
        out.bold(true).text(locale.toString(protocol.count));
    }

    out.underline(false).font(tahoma).size(10).color(LinkBlue).italic(true);
    out.text(crlf + QStringLiteral("\t\t\t\t"));
    out.underline(true).bold(true);
    out.text((s.MonitorView ? QStringLiteral("Show_Report") : QStringLiteral("Show_Tree")) + QStringLiteral("_View "));
    out.underline(false).bold(false).italic(false).text(QStringLiteral(" "));
}

// One pass of the sampler, ending with the timer on again or in a stop.
void takeSample(frmQuorvane& form, modQuorvane::State& s)
{
    form.IPMonitor->stop();
    if (!s.MonitorRunning) {
        form.StopPortMonitor();
        return;
    }
    const SampleScope busy(s);
    const bool executables = form.mnuNetstatB->isChecked();
    SetBulb(form, images::BulbSampling);
    form.setStatusText(QStringLiteral("Getting ") + (executables ? QStringLiteral("Active IP Executables...")
                                                                 : QStringLiteral("Bound IP Ports...")));
    platform::ui::DoEvents();

    const QString command = s.PortMonitorCommand;
    s.PortMonitorOutput = ShellPipe(command);

    SetBulb(form, images::BulbIdle);
    platform::ui::DoEvents();
    if (!s.MonitorRunning) {
        form.StopPortMonitor();
        return;
    }
    // The mode changed during the wait: the next sample, asked for with the
    // change, runs the new command at once.
    if (command != s.PortMonitorCommand && s.SampleRequested)
        return;

    composeHeader(form, s);
    s.PortTable = ParsePortTable(s.PortMonitorOutput, CurrentMode(form));
    if (!s.MonitorView) {
        form.NetView->hide();
        form.ShowPortReport();
    } else {
        if (!form.txtLog->isHidden())
            form.NetView->show();
        form.UpdatePortTree();
    }
    // Stopped from the light bulb or the menu while the report was written:
    // that stop has shown its own end.
    if (!MonitorChecked(form))
        return;
    ReplaceSample(form, *form.rtfDouble->document());
    form.IPMonitor->start();
}

}  // namespace

void frmQuorvane::IPMonitor_Timer()
{
    modQuorvane::State& s = state();
    if (s.SampleInProgress) {
        // One shell-pipe command at a time: this sample follows the running one.
        s.SampleRequested = true;
        return;
    }
    do {
        s.SampleRequested = false;
        takeSample(*this, s);
    } while (s.SampleRequested && s.MonitorRunning);
    s.SampleRequested = false;
}

void frmQuorvane::StopPortMonitor()
{
    modQuorvane::State& s = state();
    IPMonitor->stop();
    setFormMousePointer(platform::ui::MousePointer::Default);
    mnuNetStatA->setChecked(false);
    mnuNetstatB->setChecked(false);
    SampleIndicator->hide();
    s.MonitorView = false;
    NetView->hide();
    setStatusText(QStringLiteral("Ready."));
    txtLog->setToolTip(QString());
    WriteHistory(QStringLiteral("\r\nLocal IP Port Monitoring is OFF.\r\n"), true, HeadingColor);
    Form_Resize();
}
