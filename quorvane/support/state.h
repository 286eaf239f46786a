#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "platform/core/statescope.h"
#include "quorvane/support/runguard.h"

namespace platform::process {
class Handle;
}
namespace platform::ui {
class BalloonTip;
}

// Program-wide state of Quorvane: one record, created by main() before the
// main window and destroyed after it, touched only from the user-interface
// thread. Fields keep the names every subsystem knows them by.
//
// It holds only what the whole program shares: the command-line mode, the
// shutdown, the abort request and the trees' busy flag, this computer's
// names, the network error table, the wait timings, the request-pending
// dialog's settings, the shell pipe's bookkeeping and the runs under way.
// What a feature owns lives in its object (the current node and domain in
// the copy plan's panel, the destination nodes in the copy plan; the
// destination frame's zoom and the find dialog's memory in the window), and
// a procedure that needs it is given it as a parameter.
//
// The request-pending settings stand for the one dialog the component
// runtime shows for every WMI call of the process: the window sets its title
// and time-out at start-up; the text is set by whoever is about to call
// (the node tools, Find Node) and put back to the caption when a call or a
// run ends (the node tools, the run guard's AbortProcessing).
//
// Rules every subsystem keeps:
//  - AbortRequested: every long loop yields to the event loop between items
//    and stops before its next item when it finds the flag set.
//  - TreeBusy: while set, the mouse and click handlers of tvwCopyPath,
//    tvwNodes and lstSelected return at once (the right click of lstSelected
//    excepted, which raises the flag itself while its menu is open). A run
//    raises it through its run guard (runguard.h), whose end gives it back;
//    a short change of the trees that moves their selection or yields once
//    raises it around itself.
//  - CommandLineMode: an unattended run shows no message box; what would be
//    a box goes to the application event log.
//  - LocalNodeName and LocalUserName are filled before any connection check.
namespace modQuorvane {

class ShellJob;

// How long Quorvane waits for other processes, in one place so that a test
// can shorten every wait (state().Timings.ShellPauses = 3, ...). The values
// are the program's own.
struct WaitTimings {
    // The shell pipe polls its output file after each pause; a command that
    // has not finished when the pauses are spent times out (32 x 1000 ms).
    // A pause ends early when the batch process ends.
    int ShellPauseMs = 1000;
    int ShellPauses = 32;
    // A work file held by a command that still runs is tried again this
    // often, this far apart, before the call fails with "Can't delete".
    int WorkFileTries = 10;
    int WorkFileRetryMs = 200;
    // Pellicor's control file is looked for this often, this far apart
    // (the wait ends early when it appears).
    int ControlFileChecks = 15;
    int ControlFilePauseMs = 1000;
    // The longest stretch of any wait without processing the window's events
    // (repaint, Abort).
    int SliceMs = 100;
};

// The settings of the component runtime's request-pending dialog, shown when
// a WMI call to a node does not return within the time-out.
struct RequestPendingDialog {
    QString title;
    QString text;
    int timeoutMs = 0;
};

struct State {
    bool TreeBusy = false;
    QString LocalNodeName;
    QString LocalUserName;      // upper case
    QString LocalOSVersion;     // the "ver" line
    bool AbortRequested = false;
    bool CommandLineMode = false;
    bool ShuttingDown = false;
    // Network error table: code 0 to 2500, column 0 the symbolic name, column 1 the text.
    std::vector<std::array<QString, 2>> WNET_ERRORS = std::vector<std::array<QString, 2>>(2501);
    QPointer<platform::ui::BalloonTip> TooltipHandle;  // the last tooltip window made

    // Beside the fields above, the rest of the program's mutable state:
    WaitTimings Timings;
    RequestPendingDialog RequestPending;
    // The shell pipe: the job whose command owns the two work files now, and
    // the batch process last started, until it is seen to end (a work file is
    // in use while it runs).
    ShellJob* PendingShellJob = nullptr;  // not owned: a job on some caller's stack
    std::shared_ptr<const platform::process::Handle> ShellBatch;
    // The work files that ended instances left behind were looked for.
    bool ShellWorkFilesSwept = false;
    // The runs under way, the run guard's own record (RunGuard::active()).
    RunGuard::Runs Runs;
};

// Installs a fresh record for its lifetime (main() and each test own one):
// this is the reset that gives a clean program.
using StateScope = platform::StateScope<State>;

// The program's one record. It must have been installed by a StateScope.
inline State& state()
{
    return StateScope::installed();
}

}  // namespace modQuorvane
