// The background colour of the main window: one colour for the window and
// every surface in it, the menus and the balloon tooltip.
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui/balloontip.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/doevents.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/tooltips.h"

using platform::ui::setWidgetBackColor;

// Recolours one tree, its ground and its items alike. Items carry a background of their own, so
// colouring the tree alone would leave them in the colour of the last change. Style 1 holds while
// the colours change and style 3 is set afterwards. With repaint false the explicit update of the
// viewport is left out.
void frmQuorvane::recolourTree(platform::ui::TreeView* tree, const QColor& color, bool repaint)
{
    tree->setTreeStyle(1);
    platform::ui::DoEvents();
    tree->setTreeBackColor(color);
    for (QTreeWidgetItem* item : tree->nodesInIndexOrder())
        platform::ui::TreeView::setBackColor(item, color);
    tree->setTreeStyle(3);
    if (repaint)
        tree->viewport()->update();
}

void frmQuorvane::mnuBackground_Click()
{
    SetBackColor(true, 0);
}

// With bAsk the colour comes from the dialog and lColor is ignored. Without it lColor is applied
// with no question, which is how the copy plan's panel sets a colour.
void frmQuorvane::SetBackColor(bool bAsk, std::uint32_t lColor)
{
    std::uint32_t value = lColor;
    if (bAsk) {
        comdlg1->DialogTitle = QStringLiteral("Select a Background Color: ");
        comdlg1->Flags = platform::ui::CommonDialog::RgbInit | platform::ui::CommonDialog::FullOpen;
        // The dialog opens on the present colour. A cancelled dialog returns before backColor_ or
        // a widget has changed.
        comdlg1->Color = platform::ui::fromWinColor(backColor_);
        if (!comdlg1->ShowColor())
            return;
        value = platform::ui::toWinColor(comdlg1->Color);
    }
    // The colour is applied as it is: black stays black.
    const QColor color = platform::ui::fromWinColor(value);
    backColor_ = value;

    setWidgetBackColor(this, color);
    setWidgetBackColor(client, color);
    setWidgetBackColor(DestFrame, color);
    // The image list has the frame's own colour while the node tree is recoloured, and gets the
    // chosen colour before the other two trees.
    ImageList1->setBackColor(DestFrame->palette().color(QPalette::Window));
    setWidgetBackColor(ProgressBar1, DestFrame->palette().color(QPalette::Window));
    recolourTree(tvwNodes, color, true);
    setWidgetBackColor(Label1, color);
    setWidgetBackColor(Label3, color);
    setWidgetBackColor(Label4, color);
    setWidgetBackColor(lstSelected, color);
    ImageList1->setBackColor(color);
    for (QPushButton* button : {CopyAll, RemoveAll, cmdGO, cmdAbort})
        setWidgetBackColor(button, color);
    txtLog->setBackColor(color);
    setWidgetBackColor(SampleIndicator, color);
    recolourTree(NetView, color, true);
    setWidgetBackColor(Picture1, color);
    recolourTree(tvwCopyPath, color, false);
    modQuorvane::SetMenuBackColor(this, value, true);
    modQuorvane::SetSysMenuBackColor(this, value);
    modQuorvane::SetTooltipBackColor(hwndTip, value);
    platform::ui::DoEvents();
}
