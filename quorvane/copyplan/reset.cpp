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
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/state.h"
#include "quorvane/support/tooltips.h"

void frmQuorvane::mnuReset_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    // Neither minimised nor maximised (a hidden window stays hidden).
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));

    portMonitor().stop();
    IPMonitor->stop();
    platform::ui::DoEvents();
    portMonitor().setTreeView(false);
    NetView->hide();

    for (QAction* option : {mnuBackup, mnuCreateLogs, mnuDeleteSrc, mnuNetstatB, mnuNetStatA})
        option->setChecked(false);
    cmdGO->setText(QStringLiteral("Start &Copy"));

    txtLog->show();
    StatusBar1_PanelClick(1);
    s.CopyPathZoom = true;
    tvwCopyPath_DblClick();
    s.DestFrameZoom = true;
    DestFrame_DblClick();

    // Abort stops "<<" before its next node; the reset goes on until the plan is empty.
    do {
        RemoveAll_Click();
    } while (lstSelected->count() > 0);
    cmdGO->setEnabled(false);
    modQuorvane::UpdateTooltipText(hwndTip, lstSelected, selectedNodesTooltip());

    setTwipsSizeOuter();
    SetBackColor(false, 0xFFFFFF);
    SampleIndicator->hide();
    txtLog->setText(QString());

    s.CopyPathZoom = false;
    Form_Resize();
    platform::ui::DoEvents();
    modQuorvane::GetNetDomains();
    modQuorvane::WriteHistory(QStringLiteral("Reset Configuration."), true, modQuorvane::HeadingColor);
}
