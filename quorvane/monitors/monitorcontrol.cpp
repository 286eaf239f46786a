// The port monitor's control: the two Tools items that start and stop it,
// and the light bulb that pauses, resumes or stops it and sets the interval.
#include <QAction>
#include <QLabel>
#include <QTimer>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace monitors::netstat;

namespace monitors {

namespace {

// The sample interval the light bulb accepts: whole milliseconds from half a
// second to an hour.
constexpr int MinIntervalMs = 500;
constexpr int MaxIntervalMs = 3600 * 1000;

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

void PortMonitor::chooseMode(Mode mode)
{
    MainForm& form = *window_.form;
    QAction* own = mode == Mode::Executables ? controls_.executables : controls_.boundPorts;
    QAction* other = mode == Mode::Executables ? controls_.boundPorts : controls_.executables;
    controls_.tree->clearNodes();
    controls_.tree->repaint();
    command_ = CommandOf(mode);

    if (own->isChecked()) {
        // The menu stop: no history entry; the latest sample stays in the log.
        controls_.timer->stop();
        treeView_ = false;
        running_ = false;
        platform::ui::DoEvents();
        form.setFormMousePointer(platform::ui::MousePointer::Default);
        own->setChecked(false);
        controls_.indicator->hide();
        controls_.tree->hide();
        form.setStatusText(QStringLiteral("Ready."));
        window_.layout();
        return;
    }

    form.setFormMousePointer(platform::ui::MousePointer::ArrowHourglass);
    own->setChecked(true);
    other->setChecked(false);
    // The bulb stands over the top right corner of the history log.
    controls_.indicator->raise();
    controls_.indicator->show();
    history_->setText(QString());
    resetSample();
    form.setStatusText(MonitorHint);
    // The bound-ports item shows the history view before its first sample,
    // the executables item after it.
    auto showHistory = [this] {
        if (history_->isHidden())
            window_.toggleHistory();
    };
    if (mode == Mode::BoundPorts) {
        showHistory();
        window_.layout();
    }
    treeView_ = true;
    running_ = true;
    timerTick();
    if (mode == Mode::Executables)
        showHistory();
    window_.layout();
}

// "No" in either question of the light bulb.
void PortMonitor::bulbStop()
{
    controls_.boundPorts->setChecked(false);
    controls_.executables->setChecked(false);
    running_ = false;
    treeView_ = false;
    controls_.tree->hide();
    controls_.indicator->hide();
    clearSample();
    WriteHistory(QStringLiteral("\r\nLocal IP Port Monitoring is OFF.\r\n"), true, HeadingColor);
    window_.form->setStatusText(QStringLiteral("Ready."));
    window_.form->setFormMousePointer(platform::ui::MousePointer::Default);
    window_.layout();
    platform::ui::DoEvents();
}

int PortMonitor::askBulb(const QString& verb)
{
    const QString crlf = QStringLiteral("\r\n");
    return platform::ui::msgBox(QStringLiteral("Do you want to %1 or STOP the IP Port Monitor?").arg(verb) + crlf + crlf +
                                    QStringLiteral("Press Yes to %1 the IP Port Monitor.").arg(verb) + crlf +
                                    QStringLiteral("Press No  to STOP  the IP Port Monitor.") + crlf,
                                platform::ui::msg::YesNoCancel | platform::ui::msg::Question,
                                window_.form->formCaption(), boxOwner());
}

void PortMonitor::indicatorPressed(Qt::MouseButton button)
{
    QTimer* timer = controls_.timer;
    timer->stop();
    if (button == Qt::LeftButton) {
        // A sample is waiting for its command: it switches the timer on itself.
        if (bulb() == images::BulbSampling)
            return;
        if (bulb() != images::BulbPaused) {
            switch (askBulb(QStringLiteral("PAUSE"))) {
            case platform::ui::msg::Yes:
                setBulb(images::BulbPaused);
                return;
            case platform::ui::msg::No:
                bulbStop();
                return;
            default:
                timer->start();
                return;
            }
        }
        switch (askBulb(QStringLiteral("START"))) {
        case platform::ui::msg::Yes:
            setBulb(images::BulbSampling);
            timer->start();
            timerTick();
            return;
        case platform::ui::msg::No:
            bulbStop();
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
                prompt, QStringLiteral("Monitor Local IP Ports"), QString::number(timer->interval()), boxOwner());
            if (!answer || answer->isEmpty())
                break;
            // Anything but a whole number of milliseconds within the bounds asks again.
            if (const std::optional<int> interval = intervalOf(*answer)) {
                timer->setInterval(*interval);
                window_.form->setStatusText(QStringLiteral("Port Monitor Polling Interval = ") + *answer +
                                            QStringLiteral(" mSeconds."));
                break;
            }
        }
    }
    timer->start();
}

}  // namespace monitors
