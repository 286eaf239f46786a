// The port monitor's control: the two Tools items that start and stop it,
// and the light bulb that pauses, resumes or stops it and sets the interval.
#include <QAction>
#include <QLabel>
#include <QTimer>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/porttree.h"
#include "quorvane/support/history.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace portmonitor;

namespace {

const QString MonitorHint = QStringLiteral("Click the Flashing Light Bulb to Stop Monitoring Local IP Ports ...");

// The sample interval the light bulb accepts: whole milliseconds from half a
// second to an hour.
constexpr int MinIntervalMs = 500;
constexpr int MaxIntervalMs = 3600 * 1000;

// A Tools item chosen: starts its mode, or stops the monitor when the item
// is already checked.
void monitorItem(frmQuorvane& form, Mode mode)
{
    modQuorvane::State& s = state();
    QAction* own = mode == Mode::Executables ? form.mnuNetstatB : form.mnuNetStatA;
    QAction* other = mode == Mode::Executables ? form.mnuNetStatA : form.mnuNetstatB;
    form.NetView->clearNodes();
    form.NetView->repaint();
    s.PortMonitorCommand = CommandOf(mode);

    if (own->isChecked()) {
        // The menu stop: no history entry; the latest sample stays in the log.
        form.IPMonitor->stop();
        s.MonitorView = false;
        s.MonitorRunning = false;
        platform::ui::DoEvents();
        form.setFormMousePointer(platform::ui::MousePointer::Default);
        own->setChecked(false);
        form.SampleIndicator->hide();
        form.NetView->hide();
        form.setStatusText(QStringLiteral("Ready."));
        form.Form_Resize();
        return;
    }

    form.setFormMousePointer(platform::ui::MousePointer::ArrowHourglass);
    own->setChecked(true);
    other->setChecked(false);
    // The bulb stands over the top right corner of the history log.
    form.SampleIndicator->raise();
    form.SampleIndicator->show();
    form.txtLog->setText(QString());
    ResetSample(form);
    form.setStatusText(MonitorHint);
    // The bound-ports item shows the history view before its first sample,
    // the executables item after it.
    auto showHistory = [&form] {
        if (form.txtLog->isHidden())
            form.StatusBar1_PanelClick(1);
    };
    if (mode == Mode::BoundPorts) {
        showHistory();
        form.Form_Resize();
    }
    s.MonitorView = true;
    s.MonitorRunning = true;
    form.IPMonitor_Timer();
    if (mode == Mode::Executables)
        showHistory();
    form.Form_Resize();
}

// "No" in either question of the light bulb.
void bulbStop(frmQuorvane& form)
{
    modQuorvane::State& s = state();
    form.mnuNetStatA->setChecked(false);
    form.mnuNetstatB->setChecked(false);
    s.MonitorRunning = false;
    s.MonitorView = false;
    form.NetView->hide();
    form.SampleIndicator->hide();
    ClearSample(form);
    WriteHistory(QStringLiteral("\r\nLocal IP Port Monitoring is OFF.\r\n"), true, HeadingColor);
    form.setStatusText(QStringLiteral("Ready."));
    form.setFormMousePointer(platform::ui::MousePointer::Default);
    form.Form_Resize();
    platform::ui::DoEvents();
}

int askBulb(frmQuorvane& form, const QString& verb)
{
    const QString crlf = QStringLiteral("\r\n");
    return platform::ui::msgBox(QStringLiteral("Do you want to %1 or STOP the IP Port Monitor?").arg(verb) + crlf + crlf +
                                    QStringLiteral("Press Yes to %1 the IP Port Monitor.").arg(verb) + crlf +
                                    QStringLiteral("Press No  to STOP  the IP Port Monitor.") + crlf,
                                platform::ui::msg::YesNoCancel | platform::ui::msg::Question, form.formCaption(), &form);
}

// A whole number of milliseconds within the bounds, or none.
std::optional<int> intervalOf(const QString& answer)
{
    const QString text = answer.trimmed();
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < MinIntervalMs || value > MaxIntervalMs)
        return std::nullopt;
    return int(value);
}

}  // namespace

void frmQuorvane::mnuNetStatA_Click()
{
    monitorItem(*this, Mode::BoundPorts);
}

void frmQuorvane::mnuNetstatB_Click()
{
    monitorItem(*this, Mode::Executables);
}

void frmQuorvane::SampleIndicator_MouseDown(Qt::MouseButton button)
{
    IPMonitor->stop();
    if (button == Qt::LeftButton) {
        // A sample is waiting for its command: it switches the timer on itself.
        if (Bulb(*this) == images::BulbSampling)
            return;
        if (Bulb(*this) != images::BulbPaused) {
            switch (askBulb(*this, QStringLiteral("PAUSE"))) {
            case platform::ui::msg::Yes:
                SetBulb(*this, images::BulbPaused);
                return;
            case platform::ui::msg::No:
                bulbStop(*this);
                return;
            default:
                IPMonitor->start();
                return;
            }
        }
        switch (askBulb(*this, QStringLiteral("START"))) {
        case platform::ui::msg::Yes:
            SetBulb(*this, images::BulbSampling);
            IPMonitor->start();
            IPMonitor_Timer();
            return;
        case platform::ui::msg::No:
            bulbStop(*this);
            return;
        default:
            return;
        }
    }
    if (button == Qt::RightButton) {
        const QString prompt = QStringLiteral("Enter the IP Port Monitor Update Interval in milliseconds\r\n"
                                              "(Ex: 1000 = 1 Sec): ");
        for (;;) {
            const std::optional<QString> answer = platform::ui::inputBox(
                prompt, QStringLiteral("Monitor Local IP Ports"), QString::number(IPMonitor->interval()), this);
            if (!answer || answer->isEmpty())
                break;
            // Anything but a whole number of milliseconds within the bounds asks again.
            if (const std::optional<int> interval = intervalOf(*answer)) {
                IPMonitor->setInterval(*interval);
                setStatusText(QStringLiteral("Port Monitor Polling Interval = ") + *answer + QStringLiteral(" mSeconds."));
                break;
            }
        }
    }
    IPMonitor->start();
}
