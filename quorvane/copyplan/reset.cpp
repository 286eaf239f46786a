// Reset Configuration: the copy plan and the selected nodes emptied, the run
// options and the port monitor off, the window at its start-up size and
// layout, white, with an empty history log and the domains listed anew.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/balloontip.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/tooltips.h"

void copyplan::CopyPlanPanel::mnuReset_Click()
{
    // Neither minimised nor maximised (a hidden window stays hidden).
    owner()->setWindowState(owner()->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));

    portMonitor().stop();
    ui_.IPMonitor->stop();
    platform::ui::DoEvents();
    portMonitor().setTreeView(false);
    ui_.NetView->hide();

    for (QAction* option : {ui_.mnuBackup, ui_.mnuCreateLogs, ui_.mnuDeleteSrc, ui_.mnuNetstatB, ui_.mnuNetStatA})
        option->setChecked(false);
    ui_.cmdGO->setText(QStringLiteral("Start &Copy"));

    txtLog->show();
    window_.showHistory();
    CopyPathZoom = true;
    tvwCopyPath_DblClick();
    window_.endDestFrameZoom();

    // Abort stops "<<" before its next node; the reset goes on until the plan is empty.
    do {
        RemoveAll_Click();
    } while (destinationNodeCount() > 0);
    ui_.cmdGO->setEnabled(false);
    modQuorvane::UpdateTooltipText(window_.tooltip(), ui_.lstSelected, selectedNodesTooltip());

    window_.restoreStartSize();
    window_.setBackColor(0xFFFFFF);
    ui_.SampleIndicator->hide();
    txtLog->setText(QString());

    CopyPathZoom = false;
    window_.layOut();
    platform::ui::DoEvents();
    modQuorvane::GetNetDomains();
    modQuorvane::WriteHistory(QStringLiteral("Reset Configuration."), true, modQuorvane::HeadingColor);
}
