// Pellicor: a real-time log viewer, one window per followed file.
#include <QApplication>
#include <cstdio>
#include <optional>

#include <csignal>

#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "platform/core/display.h"
#include "platform/core/settings.h"
#include "platform/core/termination.h"

int main(int argc, char** argv)
{
    platform::settings::makePathsAbsolute();
    // A write past the file-size limit fails with its reason instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every window needs a display: without one the program says so and ends.
    const QString missing = platform::display::missingDisplay(modTarvik::ProgramTitle(), argc, argv);
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
        return platform::display::NoDisplayStatus;
    }
    std::optional<platform::display::StartGuard> displayGuard(std::in_place, modTarvik::ProgramTitle());
    QApplication app(argc, argv);
    displayGuard.reset();
    QCoreApplication::setApplicationName(modTarvik::ProgramTitle());

    // The program-wide state lives before the frame and after it.
    modTarvik::StateScope state;
    MDITarvik frame;
    // Asked to end by the system: the frame closes in order, asking nothing.
    platform::TerminationWatch termination;
    QObject::connect(&termination, &platform::TerminationWatch::requested, &frame, &MDITarvik::endSession);
    // The start-up yields: a request to end may have closed the frame before
    // the event loop runs, when quitting would no longer reach it.
    if (!frame.MDIForm_Load(QCoreApplication::arguments().mid(1)) || frame.hasClosed())
        return 0;
    // The program ends when its last window closes: the frame's, or that of
    // a free-standing window that outlived it.
    const int status = app.exec();
    // Free-standing windows delete themselves once closed, while the state lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
