// Quorvane: a workbench for the administrator of a Windows-style network.
#include <QApplication>
#include <cstdio>
#include <optional>

#include <csignal>

#include "platform/core/display.h"
#include "platform/core/eventlog.h"
#include "platform/core/settings.h"
#include "platform/core/termination.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt's platform start looks into the session's runtime folder and warns when
// there is none, as under cron or ssh. An unattended run has no session:
// that warning is left out, whatever else Qt says still goes to standard error.
void unattendedMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::settings::makePathsAbsolute();
    // A write past the file-size limit fails with its reason instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // An unattended run shows no window, so it needs no display; the window
    // does, and without one the program says so and ends.
    const bool unattended = !copyplan::configurationArgument(arguments).isEmpty();
    std::optional<platform::display::StartGuard> displayGuard;
    if (unattended) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qtHandler = qInstallMessageHandler(unattendedMessage);
    } else {
        const QString missing = platform::display::missingDisplay(modQuorvane::ProgramTitle(), argc, argv);
        if (!missing.isEmpty()) {
            std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
            return platform::display::NoDisplayStatus;
        }
        displayGuard.emplace(modQuorvane::ProgramTitle());
    }

    QApplication app(argc, argv);
    displayGuard.reset();
    QCoreApplication::setApplicationName(modQuorvane::ProgramTitle());
    platform::eventlog::setSource(modQuorvane::ProgramTitle());

    // The program-wide state lives before the window and after it.
    modQuorvane::StateScope state;
    frmQuorvane form(arguments);
    // Asked to end by the system: the window closes in order, asking nothing
    // (an unattended run stops as a stopped run). Watched from the start-up
    // on, so that the unattended run is covered too.
    platform::TerminationWatch termination;
    QObject::connect(&termination, &platform::TerminationWatch::requested, &form, &frmQuorvane::endSession);
    form.Form_Load();
    return app.exec();
}
