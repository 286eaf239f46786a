#pragma once

#include <QPointer>
#include <QString>

#include "pellicor/viewer/monitorregistry.h"
#include "platform/core/statescope.h"

class MDITarvik;

// Program-wide state of Pellicor: one record, created by main() before the
// frame and destroyed after it, touched only from the user-interface thread.
namespace modTarvik {

struct State {
    // The poll interval a tail window's first load gives its timer when its
    // creator gave it none; set once by the command line.
    int PollInterval = 0;
    // Set once, when the frame starts closing: the command-line reader and
    // the configuration reader stop when they see it.
    bool bUnloadingAll = false;
    // The local path of this instance's control file; empty when it has none.
    QString strControlFile;
    // How many bar characters a complete progress shows; set by the tail
    // window resized last, read by every window's progress display.
    double ProgressScale = 0;
    // The open tail windows of the frame.
    pellicor::viewer::MonitorRegistry Monitors;
    // The frame; null before it is made and after it is gone.
    QPointer<MDITarvik> frame;
};

// Installs a fresh record for its lifetime (main() and each test own one).
using StateScope = platform::StateScope<State>;

// The program's one record. It must have been installed by a StateScope.
inline State& state()
{
    return StateScope::installed();
}

}  // namespace modTarvik
