// Reset Configuration: the copy plan and the selected nodes emptied, the run
// options and the port monitor off, the window at its start-up size and
// layout, white, with an empty history log and the domains listed anew.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/history.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/runguard.h"

void frmQuorvane::mnuReset_Click()
{
    // The plan a copy or a run over all selected nodes holds stays as it is,
    // and one being changed (">>", "<<", a load, a drop) is not emptied under
    // the change.
    if (modQuorvane::RunGuard::planBusy())
        return;
    // Neither minimised nor maximised (a hidden window stays hidden).
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));

    monitor_->stop();
    IPMonitor->stop();
    platform::ui::DoEvents();
    monitor_->setTreeView(false);
    NetView->hide();

    for (QAction* option : {mnuBackup, mnuCreateLogs, mnuDeleteSrc, mnuNetstatB, mnuNetStatA})
        option->setChecked(false);
    cmdGO->setText(QStringLiteral("Start &Copy"));

    txtLog->show();
    StatusBar1_PanelClick(1);
    planPanel_->endCopyPathZoom();
    endDestFrameZoom();

    planPanel_->emptyPlan();

    setTwipsSizeOuter();
    SetBackColor(false, 0xFFFFFF);
    SampleIndicator->hide();
    txtLog->setText(QString());

    planPanel_->setCopyPathZoom(false);
    Form_Resize();
    platform::ui::DoEvents();
    modQuorvane::GetNetDomains();
    modQuorvane::WriteHistory(QStringLiteral("Reset Configuration."), true, modQuorvane::HeadingColor);
}
