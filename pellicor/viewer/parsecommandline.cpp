// The command line and the first-run marker of the frame.
#include <QFile>
#include <QFileInfo>

#include "pellicor/viewer/core/commandline.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "platform/core/settings.h"
#include "platform/ui/dialogs.h"

using namespace pellicor::viewer;

using modTarvik::state;
namespace msg = platform::ui::msg;

namespace {
const QString FirstRunMarker = QStringLiteral("Pellicor.FIRST");
}

bool MDITarvik::ParseCommandLine(const QStringList& arguments)
{
    // True here only means that the usage box was not shown; nothing has been read from the
    // arguments.
    if (state().bUnloadingAll)
        return true;
    const CommandLine line = parseCommandLine(arguments);
    // The default is in place before any box opens, since the help branch leaves without taking
    // the parsed interval.
    state().PollInterval = CommandLine::DefaultPollInterval;
    // Help wins over everything else on the line: a path or a rejected interval given with it is
    // ignored.
    if (line.help) {
        platform::ui::msgBox(QStringLiteral("Usage: Pellicor /POLL=mSecs\r\n"
                                            "Where: mSecs specifies the file size polling interval in milliseconds."),
                             msg::Information, windowTitle(), this);
        close();
        return false;
    }
    // Stored before the box below, which quotes this value as the interval in use.
    state().PollInterval = line.pollInterval;
    if (!line.rejected.isEmpty())
        platform::ui::msgBox(line.rejected.join(QStringLiteral(", ")) +
                                 QStringLiteral(": not a polling interval (1 to 65535 milliseconds).\r\n"
                                                "Polling every %1 milliseconds.")
                                     .arg(state().PollInterval),
                             msg::Exclamation, windowTitle(), this);
    // Each box may have waited while the frame was closed: nothing goes on then.
    if (state().bUnloadingAll)
        return true;

    if (!line.path.isEmpty()) {
        // A local path is shown, followed and kept in its Windows form.
        const FileName name = resolveFileName(line.path);
        const QString path = name.shown;
        // ParseConfiguration takes its file from this member, so it must be set before that call.
        // It is also set for a plain file and for one that does not exist.
        strCurrentFile_ = path;
        // A path without a local form is reported like a missing file. The program still goes on,
        // with no window opened for it, and the first-run marker is left for a later start.
        if (name.local.isEmpty() || !QFileInfo::exists(name.local)) {
            platform::ui::msgBox(path + QStringLiteral("\r\nDoes not exist."), msg::Critical,
                                 modTarvik::ProgramTitle(), this);
            return true;
        }
        if (isConfigurationPath(path)) {
            const int answer = platform::ui::msgBox(QStringLiteral("Do you want to load configration file?\r\n") +
                                                        path +
                                                        QStringLiteral("\r\n\r\n(Clicking No will monitor it instead)"),
                                                    msg::YesNo | msg::Question, windowTitle(), this);
            if (state().bUnloadingAll)
                return true;
            // Any answer but Yes follows the file as an ordinary log, from its end.
            if (answer == msg::Yes)
                ParseConfiguration();
            else
                LaunchDispatcher(path, true);
            return true;
        }
        LaunchDispatcher(path, true);
        if (state().bUnloadingAll)
            return true;
    }

    // Reached only without a path or after a plain file was launched; the missing-file and
    // configuration branches return earlier and leave the marker in place. A folder of that name
    // does not count as the marker.
    const QFileInfo marker(platform::settings::markerFolder() + QLatin1Char('/') + FirstRunMarker);
    if (marker.isFile()) {
        mnuContents_Click(0);
        // A marker that cannot be deleted stays: the help comes again next time.
        QFile::remove(marker.filePath());
    }
    return true;
}
