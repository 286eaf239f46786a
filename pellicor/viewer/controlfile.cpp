// The control file through which Quorvane hands files to the frame.
#include <QCoreApplication>
#include <QFileInfo>

#include "pellicor/viewer/core/controlchannel.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/state.h"
#include "platform/core/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"

using namespace pellicor::viewer;

using modTarvik::state;

// The control file is named after this process's own id and lies in the data
// folder where Quorvane looks for it.
void MDITarvik::FindProcessID()
{
    if (state().bUnloadingAll)
        return;  // closed already (asked to end during the start-up)
    const QString folder = platform::settings::dataFolder();
    // The control files of viewers that ended without deleting theirs go first.
    ControlChannel::removeLeftOver(folder, QCoreApplication::applicationPid(),
                                   QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    auto* channel = new ControlChannel(this);
    const FileError error = channel->create(folder, QCoreApplication::applicationPid());
    if (error.failed()) {
        delete channel;
        platform::ui::msgBox(QStringLiteral("FindProcessID: Error ") + QString::number(error.number) +
                                 QStringLiteral("\r\n\r\n") + error.description + QStringLiteral("\r\n"),
                             platform::ui::msg::Critical, windowTitle(), this);
        return;
    }
    channel_ = channel;
    state().strControlFile = channel->path();
    connect(channel, &ControlChannel::pathReceived, this, [this](const QString& path) {
        if (!state().bUnloadingAll)
            openHandedOver(path);
    });
    connect(channel, &ControlChannel::failed, this, &MDITarvik::controlFileFailed);
    connect(channel, &ControlChannel::lineDropped, this, &MDITarvik::handOverDropped);
    channel->start(state().PollInterval);
    platform::ui::DoEvents();
}

void MDITarvik::controlFileFailed(const FileError& error)
{
    if (state().bUnloadingAll)
        return;
    platform::ui::msgBox(QStringLiteral("Can't read from ") + ControlChannel::fileName(QCoreApplication::applicationPid()) +
                             QStringLiteral(" error: ") + QString::number(error.number) + QStringLiteral("\r\n") +
                             error.description + QStringLiteral("\r\nFiles handed over will not be opened any more."),
                         platform::ui::msg::Critical, windowTitle(), this);
}

// Reported without waiting: the channel goes on with what follows the line.
void MDITarvik::handOverDropped(qint64 length)
{
    if (state().bUnloadingAll)
        return;
    platform::ui::msgBoxModeless(QStringLiteral("A hand-over of %1 characters or more came through ").arg(length) +
                                     ControlChannel::fileName(QCoreApplication::applicationPid()) +
                                     QStringLiteral(" and was dropped: no path is longer than %1 characters.")
                                         .arg(ControlChannel::LongestPath),
                                 platform::ui::msg::Exclamation, windowTitle(), this);
}
