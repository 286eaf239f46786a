// The unattended run: Quorvane started with a configuration file on its
// command line loads the file, runs the plan without a question and ends;
// no window is shown. Its exit status: copyplan::UnattendedExit.
#include <QFileInfo>

#include "platform/core/eventlog.h"
#include "platform/core/paths.h"
#include "platform/core/termination.h"
#include "platform/ui/doevents.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

namespace {

// The Windows form of the path given: as it is when it has a drive or a
// server, else a local path (relative to the current folder) in its Z: or C:
// form; the mapping's reason when the path has no such form.
platform::paths::Mapped configurationPath(const QString& text)
{
    if ((text.size() >= 3 && text.at(0).isLetter() && text.at(1) == QLatin1Char(':') && text.at(2) == QLatin1Char('\\')) ||
        text.startsWith(QLatin1String("\\\\"))) {
        platform::paths::Mapped given;
        given.path = text;
        return given;
    }
    return platform::paths::toWindows(QFileInfo(text).absoluteFilePath());
}

}  // namespace

void frmQuorvane::ParseCommandLine()
{
    modQuorvane::State& s = modQuorvane::state();
    monitor_->stop();
    platform::ui::DoEvents();
    const QString text = copyplan::configurationArgument(commandLine_);
    if (text.isEmpty())
        return;

    const platform::paths::Mapped windows = configurationPath(text);
    const QString path = windows.path;
    const platform::paths::Mapped local = windows.ok() ? platform::paths::toLocal(path) : windows;
    if (!local.ok()) {
        // A name or a folder that has no place on this side: the file can't
        // be read, whether it exists or not.
        platform::eventlog::report(platform::eventlog::EventType::Error, QStringLiteral("\r\n\r\nCan't open ") + text +
                                                                             QStringLiteral("\r\n") + local.error);
        modQuorvane::EndUnattendedRun(copyplan::ConfigurationMissing);
    }
    if (!QFileInfo(local.path).isFile()) {
        platform::eventlog::report(platform::eventlog::EventType::Error,
                                   QStringLiteral("\r\n\r\n") + text + QStringLiteral(" Does not exist."));
        modQuorvane::EndUnattendedRun(copyplan::ConfigurationMissing);
    }

    s.CommandLineMode = true;
    planPanel_->CreateCopyPathRoot(RootStyle::Unattended);
    planPanel_->setConfigPath(path);
    planPanel_->ParseConfiguration();
    s.LocalNodeName = modQuorvane::GetLocalComputerName();
    s.LocalUserName = modQuorvane::GetWindowsUserName();

    // Start Copy carries the loaded plan out, without a question.
    cmdGO_Click();
    const bool complete = copyRunner_->complete();

    // Complete: every source of every node was done, nothing failed, no file
    // of a folder the plan names was left out of it and every entry reached
    // the event log.
    modQuorvane::EndUnattendedRun(platform::eventlog::errorsReported() > 0 || !complete ||
                                          planPanel_->expansionSkips() > 0 || platform::eventlog::fileFailures() > 0
                                      ? copyplan::RunFailed
                                      : copyplan::RunCompleted);
}

void frmQuorvane::endUnattendedRun(int signalNumber)
{
    modQuorvane::state().CommandLineMode = true;
    platform::eventlog::report(platform::eventlog::EventType::Error,
                               QStringLiteral("\r\n\r\nThe run was stopped before it completed: the program was asked "
                                              "to end (") +
                                   platform::TerminationWatch::signalName(signalNumber) + QStringLiteral(")."));
    // The close's steps: the work files and the unfinished copy removed.
    Form_QueryUnload();
    modQuorvane::EndUnattendedRun(copyplan::RunFailed);
}
