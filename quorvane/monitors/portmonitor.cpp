// The port monitor's own parts: the mode, the light bulb and the sample's
// place in the history log.
#include "quorvane/monitors/portmonitor.h"

#include <QAction>
#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "platform/ui/richtextbox.h"
#include "quorvane/support/mainform.h"

namespace monitors {

namespace {

constexpr const char* BulbProperty = "bulbImage";

}  // namespace

PortMonitor::PortMonitor(const PortMonitorControls& controls, platform::ui::RichTextBox* history,
                         PortMonitorWindow window, QObject* parent)
    : QObject(parent), controls_(controls), history_(history), window_(std::move(window))
{
    setObjectName(QStringLiteral("portMonitor"));
}

monitors::netstat::Mode PortMonitor::mode() const
{
    return controls_.executables->isChecked() ? monitors::netstat::Mode::Executables : monitors::netstat::Mode::BoundPorts;
}

bool PortMonitor::checked() const
{
    return controls_.boundPorts->isChecked() || controls_.executables->isChecked();
}

void PortMonitor::setBulb(int image)
{
    controls_.indicator->setPixmap(window_.bulbPicture(image));
    controls_.indicator->setProperty(BulbProperty, image);
}

int PortMonitor::bulb() const
{
    return controls_.indicator->property(BulbProperty).toInt();
}

QWidget* PortMonitor::boxOwner() const
{
    return window_.form->formWidget();
}

// The cursor that marks the end of the sample in the log; a fresh one at the
// top when there is none on the log's document.
QTextCursor& PortMonitor::sampleEnd()
{
    if (sampleEnd_.isNull() || sampleEnd_.document() != history_->document()) {
        sampleEnd_ = QTextCursor(history_->document());
        sampleEnd_.setKeepPositionOnInsert(true);
    }
    return sampleEnd_;
}

void PortMonitor::resetSample()
{
    sampleEnd().setPosition(0);
}

void PortMonitor::clearSample()
{
    QTextCursor range(history_->document());
    range.setPosition(sampleEnd().position(), QTextCursor::KeepAnchor);
    range.removeSelectedText();
}

void PortMonitor::replaceSample(const QTextDocument& sample)
{
    QTextCursor& end = sampleEnd();
    QTextCursor range(history_->document());
    range.setPosition(end.position(), QTextCursor::KeepAnchor);
    range.insertFragment(QTextDocumentFragment(&sample));
    end.setPosition(range.position());
}

}  // namespace monitors
