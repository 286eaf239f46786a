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
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace monitors::netstat;

namespace monitors {

namespace {

// Marks a sample in progress for its lifetime.
class SampleScope {
public:
    explicit SampleScope(bool& inProgress) : inProgress_(inProgress) { inProgress_ = true; }
    ~SampleScope() { inProgress_ = false; }
    SampleScope(const SampleScope&) = delete;
    SampleScope& operator=(const SampleScope&) = delete;

private:
    bool& inProgress_;
};

}  // namespace

// The header of a sample: date line, title, counts per protocol and the link
// that switches between tree and report.
void PortMonitor::composeHeader()
{
    controls_.composer->setText(QString());
    Insertion out(controls_.composer->document());
    const QString crlf = QStringLiteral("\r\n");
    const QString tahoma = QStringLiteral("Tahoma");

    out.font(tahoma).size(14).color(DarkBlue).bold(true).underline(true);
    out.text(QStringLiteral("\t") +
             QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("dddd, MMM d yyyy hh:mm:ss AP")) +
             QStringLiteral("\t\t\t") + crlf);
    out.bold(true).italic(false).underline(false).size(10).color(Qt::black).text(crlf);
    out.text(mode() == Mode::Executables ? QStringLiteral(" Active IP Executables on ")
                                         : QStringLiteral(" Bound IP Ports on "));
    out.bold(false).text(state().LocalNodeName + QStringLiteral(":") + crlf);

    out.color(DarkBlue).size(10);
    const QLocale locale = QLocale::system();
    for (const ProtocolCount& protocol : CountProtocols(table_)) {
        if (protocol.count <= 0)
            continue;
        out.bold(false).text(protocol.label);
        out.bold(true).text(locale.toString(protocol.count));
    }

    out.underline(false).font(tahoma).size(10).color(LinkBlue).italic(true);
    out.text(crlf + QStringLiteral("\t\t\t\t"));
    out.underline(true).bold(true);
    out.text((treeView_ ? QStringLiteral("Show_Report") : QStringLiteral("Show_Tree")) + QStringLiteral("_View "));
    out.underline(false).bold(false).italic(false).text(QStringLiteral(" "));
}

// One pass of the sampler, ending with the timer on again or in a stop.
void PortMonitor::takeSample()
{
    controls_.timer->stop();
    if (!running_) {
        StopPortMonitor();
        return;
    }
    const SampleScope busy(sampleInProgress_);
    const bool executables = controls_.executables->isChecked();
    setBulb(images::BulbSampling);
    window_.form->setStatusText(QStringLiteral("Getting ") + (executables ? QStringLiteral("Active IP Executables...")
                                                                          : QStringLiteral("Bound IP Ports...")));
    platform::ui::DoEvents();

    const QString command = command_;
    output_ = ShellPipe(command);

    setBulb(images::BulbIdle);
    platform::ui::DoEvents();
    if (!running_) {
        StopPortMonitor();
        return;
    }
    // The mode changed during the wait: the next sample, asked for with the
    // change, runs the new command at once.
    if (command != command_ && sampleRequested_)
        return;

    table_ = ParsePortTable(output_, mode());
    composeHeader();
    if (!treeView_) {
        controls_.tree->hide();
        ShowPortReport();
    } else {
        if (!history_->isHidden())
            controls_.tree->show();
        UpdatePortTree();
    }
    // Stopped from the light bulb or the menu while the report was written:
    // that stop has shown its own end.
    if (!checked())
        return;
    replaceSample(*controls_.composer->document());
    controls_.timer->start();
}

void PortMonitor::timerTick()
{
    if (sampleInProgress_) {
        // One shell-pipe command at a time: this sample follows the running one.
        sampleRequested_ = true;
        return;
    }
    do {
        sampleRequested_ = false;
        takeSample();
    } while (sampleRequested_ && running_);
    sampleRequested_ = false;
}

void PortMonitor::StopPortMonitor()
{
    controls_.timer->stop();
    window_.form->setFormMousePointer(platform::ui::MousePointer::Default);
    controls_.boundPorts->setChecked(false);
    controls_.executables->setChecked(false);
    controls_.indicator->hide();
    treeView_ = false;
    controls_.tree->hide();
    window_.form->setStatusText(QStringLiteral("Ready."));
    history_->setToolTip(QString());
    WriteHistory(QStringLiteral("\r\nLocal IP Port Monitoring is OFF.\r\n"), true, HeadingColor);
    window_.layout();
}

}  // namespace monitors
