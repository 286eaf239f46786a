// The window while a copy run or a run over all selected nodes holds it: the
// copy plan is not changed meanwhile, and Start can't begin another run, so
// their commands show as disabled until the last such run ends.
#include <QAction>
#include <QPushButton>

#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/runguard.h"

void frmQuorvane::runsChanged()
{
    const bool held = modQuorvane::RunGuard::planHeld();
    for (QAction* command : {mnuReset, mnuGetConfig, mnuAddNode, mnuFindNode, mnuFindDomain, mnuClearSrc,
                             mnuDeleteSources, mnuChgDest, mnuPasteNode})
        command->setEnabled(!held);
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
