// The highlight of the trees' items: a multi-selection of their own beside
// the tree's selected item; an item counts as highlighted when it is bold.
#include <QListWidget>

#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/support/modquorvane.h"

using platform::ui::TreeView;

void frmQuorvane::setHighlight(TreeView* tree, QTreeWidgetItem* item, bool highlighted)
{
    if (highlighted) {
        TreeView::setBackColor(item, platform::ui::fromWinColor(0x404000));
        TreeView::setForeColor(item, Qt::white);
    } else {
        TreeView::setBackColor(item, platform::ui::fromWinColor(backColor_));
        TreeView::setForeColor(item, tree == tvwCopyPath ? QColor(Qt::black)
                                                         : lstSelected->palette().color(QPalette::Text));
    }
    TreeView::setBold(item, highlighted);
}

void frmQuorvane::TreeRange(int iShift, QTreeWidgetItem* /*nNode*/, TreeView* tvwTree)
{
    modQuorvane::State& s = modQuorvane::state();
    // Destination nodes of the copy plan and domains of the network tree are never highlighted.
    const int excluded = tvwTree == tvwCopyPath ? images::SelectedNode : images::Domain;
    s.CopyPathDragging = false;
    if (iShift == 1 || iShift == 2)
        return;  // Shift ranges and Ctrl toggles are not handled yet.

    ShiftClickCount = 0;
    CurrentDestIndex = 0;
    CopyHighlight = false;
    setStatusText(QStringLiteral("Ready."));
    for (QTreeWidgetItem* item : tvwTree->nodesInIndexOrder()) {
        if (tvwTree->image(item) != excluded)
            setHighlight(tvwTree, item, false);
    }
    platform::ui::DoEvents();
}
