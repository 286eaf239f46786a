// The window while a copy run or a run over all selected nodes holds it: the
// copy plan is not changed meanwhile, and Start can't begin another run, so
// their commands show as disabled until the last such run ends. While the
// plan is being changed (">>", "<<", a load, a drop), it is neither reset nor
// loaded anew.
#include <QAction>
#include <QPushButton>

#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/runguard.h"

void frmQuorvane::runsChanged()
{
    const bool held = modQuorvane::RunGuard::planHeld();
    for (QAction* command : {mnuAddNode, mnuFindNode, mnuFindDomain, mnuClearSrc, mnuDeleteSources, mnuChgDest,
                             mnuPasteNode})
        command->setEnabled(!held);
    // A reset or a load would be undone by a change of the plan under way.
    const bool busy = modQuorvane::RunGuard::planBusy();
    for (QAction* command : {mnuReset, mnuGetConfig})
        command->setEnabled(!busy);
    CopyAll->setEnabled(!held);
    RemoveAll->setEnabled(!held);
    if (held) {
        if (cmdGO->isEnabled()) {
            cmdGO->setEnabled(false);
            startHeld_ = true;
        }
    } else if (startHeld_) {
        startHeld_ = false;
        cmdGO->setEnabled(planHasSources());
    }
}
