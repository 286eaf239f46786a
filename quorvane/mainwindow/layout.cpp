// Layout of the main window's panes for the current view, and the handlers
// that switch between the copy view and the history view.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/monitors/portmonitor.h"

using platform::ui::setTwipsGeometry;
using platform::ui::setTwipsLeft;
using platform::ui::setTwipsTop;
using platform::ui::twipsGeometry;
using platform::ui::TwipsRect;

// Places the panes in twips and switches which of them show. The handlers set visibility and the
// zoom flag first and then call Form_Resize, which picks one of three arrangements: copy path
// zoom, destination frame zoom or the normal split. Its helper lambdas read back the geometry of
// widgets placed earlier, so the order of calls within a branch matters. A minimized window is
// left as it is.
void frmQuorvane::Form_Resize()
{
    if (isMinimized())
        return;

    const int clientWidth = platform::ui::toTwipsX(client->width());
    const int clientHeight = platform::ui::toTwipsY(client->height());
    const int left = twipsGeometry(DestFrame).left;
    // Leaves 120 free at the right and can't go below zero: with left at 120, a width of 9000
    // gives 8760 and a width of 150 gives 0.
    const int paneWidth = qMax(clientWidth - left, 120) - 120;
    const int statusHeight = twipsGeometry(StatusBar1).height;
    // The progress bar's height counts while it is hidden too.
    const int progressHeight = twipsGeometry(ProgressBar1).height;
    const int buttonHeight = twipsGeometry(cmdGO).height;
    // progressHeight counts twice, once for the bar and once as a gap above the buttons. With a
    // height of 6000, status 300, progress 240 and button 400, the panes end at 4820 and the
    // buttons start at 5060.
    const int usableHeight = clientHeight - statusHeight - progressHeight - buttonHeight - progressHeight;
    const TwipsRect label4 = twipsGeometry(Label4);
    const int treeTop = label4.top + label4.height;

    // The history log: the whole area, or a band above the monitor tree.
    auto historyLog = [&] {
        if (!portMonitor().treeView()) {
            setTwipsGeometry(txtLog, left, 0, paneWidth, usableHeight);
            return;
        }
        setTwipsGeometry(txtLog, left, 0, paneWidth, 1500);
        const TwipsRect log = twipsGeometry(txtLog);
        const TwipsRect go = twipsGeometry(cmdGO);
        // Indented by 960 but flush with the log on the right. It starts 120 below the log and
        // ends 240 above cmdGO: a log ending at 1500 and a button at 5060 give top 1620 and height
        // 3200.
        setTwipsGeometry(NetView, left + 960, log.top + log.height + 120, log.width - 960,
                         go.top - (log.top + log.height + 360));
    };
    // The light bulb at the top right of the log.
    auto lightBulb = [&] {
        // Needs the log's new geometry, so this follows historyLog().
        const TwipsRect log = twipsGeometry(txtLog);
        setTwipsTop(SampleIndicator, log.top + 24);
        setTwipsLeft(SampleIndicator, log.width - twipsGeometry(SampleIndicator).width - 120);
    };
    // The destination frame's contents, in the frame's own coordinates.
    auto frameContents = [&] {
        setTwipsLeft(Label1, 360);
        const TwipsRect label1 = twipsGeometry(Label1);
        const TwipsRect frame = twipsGeometry(DestFrame);
        // The width is 35 percent of the client area, not of the frame, but the height comes from
        // the frame, so DestFrame must be placed first.
        setTwipsGeometry(tvwNodes, label1.left, label1.top + label1.height, int(0.35 * clientWidth),
                         frame.height - label1.top - label1.height - 240);
        const TwipsRect nodes = twipsGeometry(tvwNodes);
        setTwipsLeft(CopyAll, nodes.left + nodes.width + 480);
        setTwipsLeft(RemoveAll, twipsGeometry(CopyAll).left);
        setTwipsGeometry(lstSelected, nodes.left + nodes.width + twipsGeometry(CopyAll).width + 1100, nodes.top,
                         nodes.width, nodes.height);
        setTwipsTop(Label3, label1.top);
        setTwipsLeft(Label3, twipsGeometry(lstSelected).left);
    };
    // Start and Abort share one place at the bottom right.
    auto buttons = [&] {
        const TwipsRect go = twipsGeometry(cmdGO);
        const int top = clientHeight - progressHeight - statusHeight - go.height;
        setTwipsTop(cmdGO, top);
        setTwipsTop(cmdAbort, top);
        const int buttonLeft = clientWidth - go.width - 240;
        setTwipsLeft(cmdGO, buttonLeft);
        setTwipsLeft(cmdAbort, buttonLeft);
    };

    // Copy path zoom wins if both zooms are on.
    if (planPanel_->copyPathZoom()) {
        DestFrame->hide();
        setTwipsGeometry(tvwCopyPath, left, treeTop, paneWidth, usableHeight - treeTop);
        historyLog();
        lightBulb();
        buttons();
    } else if (destFrameZoom_) {
        tvwCopyPath->hide();
        setTwipsGeometry(DestFrame, left, 0, paneWidth, usableHeight);
        historyLog();
        lightBulb();
        // The monitor tree is placed once more here, whatever the view.
        const TwipsRect log = twipsGeometry(txtLog);
        const TwipsRect go = twipsGeometry(cmdGO);
        // Replaces the placement from historyLog() with a narrower one: 960 in from the left and
        // 1500 less in width put the right edge 540 short of the log's.
        setTwipsGeometry(NetView, left + 960, log.top + log.height + 120, log.width - 1500,
                         go.top - (log.top + log.height + 360));
        frameContents();
        buttons();
    } else {
        setTwipsGeometry(tvwCopyPath, left, treeTop, paneWidth, int(0.35 * clientHeight));
        const TwipsRect tree = twipsGeometry(tvwCopyPath);
        setTwipsGeometry(DestFrame, left, tree.top + tree.height + 32, paneWidth,
                         clientHeight - tree.height - tree.top - statusHeight - progressHeight - buttonHeight -
                             progressHeight);
        frameContents();
        // historyLog() takes the monitor tree's height from the top of cmdGO, so the buttons are
        // placed first.
        buttons();
        historyLog();
        lightBulb();
    }
    platform::ui::DoEvents();
}

void frmQuorvane::StatusBar1_PanelClick(int panel)
{
    if (panel != 1)
        return;
    // The log's own hidden flag is what decides the direction of the toggle.
    if (!txtLog->isHidden()) {
        NetView->hide();
        txtLog->hide();
        tvwCopyPath->show();
        DestFrame->show();
        tvwNodes->show();
        setStatusText(QStringLiteral("Ready."));
    } else {
        tvwCopyPath->hide();
        DestFrame->hide();
        tvwNodes->hide();
        txtLog->show();
        if (portMonitor().treeView()) {
            NetView->show();
            setStatusText(mnuNetStatA->isChecked() || mnuNetstatB->isChecked()
                              ? monitors::MonitorHint
                              : QStringLiteral("Double click the History Log to toggle Full View Mode"));
        } else {
            setStatusText(QStringLiteral("Double click the History Log to toggle Full View Mode"));
        }
        txtLog->setSelStart(txtLog->textLength());
        txtLog->ensureCursorVisible();
    }
    // The copy view has just shown both trees and the frame; under a zoom, Form_Resize hides the
    // pane that the zoom leaves out.
    Form_Resize();
    platform::ui::DoEvents();
}

void frmQuorvane::DestFrame_DblClick()
{
    if (destFrameZoom_) {
        endDestFrameZoom();
        return;
    }
    destFrameZoom_ = true;
    tvwCopyPath->hide();
    Form_Resize();
}

void frmQuorvane::endDestFrameZoom()
{
    tvwCopyPath->show();
    // Cleared before Form_Resize, which would hide the copy path tree again while the flag is set.
    destFrameZoom_ = false;
    setStatusText(QStringLiteral("Ready."));
    Form_Resize();
}

void frmQuorvane::DestFrame_Click()
{
    setStatusText(SelectedNodesStatusText());
}

void frmQuorvane::mnuShowNodes_Click()
{
    if (planPanel_->copyPathZoom())
        tvwCopyPath_DblClick();
}

void frmQuorvane::mnuHideHistory_Click()
{
    // The panel click toggles, so the log is shown first: the command then ends in the copy view
    // even if the log was already hidden.
    txtLog->show();
    StatusBar1_PanelClick(1);
}

void frmQuorvane::txtLog_DblClick()
{
    if (!txtLog->isHidden())
        StatusBar1_PanelClick(1);
}
