// The highlight of the trees' items: a multi-selection of their own beside
// the tree's selected item; an item counts as highlighted when it is bold.
// A Shift-click starts a range and a second one fills it, a Ctrl-click
// toggles one item (a folder with everything below it), any other left click
// clears every highlight of the tree.
#include <QListWidget>

#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/support/images.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using platform::ui::TreeView;

namespace {

constexpr std::uint32_t HighlightBackColor = 0x404000;

// The items the walks below look at: folders, sources and available nodes,
// and selected nodes in the network tree (destination nodes of the copy plan
// are never highlighted).
bool walkEligible(int image, bool copyPathTree)
{
    return image == images::AvailableNode || copyplan::isFolderImage(image) || copyplan::isSourceImage(image) ||
           (!copyPathTree && image == images::SelectedNode);
}

// Walks the items below `start` in display order, every branch open or not;
// `examine` is given each eligible item and ends the walk of that level (its
// items below and its later siblings) by returning false.
void walkBelow(TreeView* tree, QTreeWidgetItem* start, bool copyPathTree,
               const std::function<bool(QTreeWidgetItem*)>& examine)
{
    for (int i = 0; i < start->childCount(); ++i) {
        QTreeWidgetItem* child = start->child(i);
        if (walkEligible(tree->image(child), copyPathTree) && !examine(child))
            return;
        walkBelow(tree, child, copyPathTree, examine);
    }
}

}  // namespace

void copyplan::CopyPlanPanel::setHighlight(TreeView* tree, QTreeWidgetItem* item, bool highlighted)
{
    if (highlighted) {
        TreeView::setBackColor(item, platform::ui::fromWinColor(HighlightBackColor));
        TreeView::setForeColor(item, Qt::white);
    } else {
        TreeView::setBackColor(item, platform::ui::fromWinColor(window_.backColor()));
        TreeView::setForeColor(
            item, tree == ui_.tvwCopyPath ? QColor(Qt::black) : ui_.lstSelected->palette().color(QPalette::Text));
    }
    TreeView::setBold(item, highlighted);
}

void copyplan::CopyPlanPanel::HiLiteTVW(QTreeWidgetItem* nStart, TreeView* tvwTree)
{
    if (!nStart)
        return;
    walkBelow(tvwTree, nStart, tvwTree == ui_.tvwCopyPath, [this, tvwTree](QTreeWidgetItem* item) {
        if (tvwTree->index(item) == CurrentDestIndex) {
            CopyHighlight = false;
            return false;
        }
        if (TreeView::bold(item))
            CopyHighlight = true;
        if (CopyHighlight)
            setHighlight(tvwTree, item, true);
        return true;
    });
}

void copyplan::CopyPlanPanel::LastHiLite(QTreeWidgetItem* nStart, TreeView* tvwTree)
{
    if (!nStart)
        return;
    walkBelow(tvwTree, nStart, tvwTree == ui_.tvwCopyPath, [this, tvwTree](QTreeWidgetItem* item) {
        if (TreeView::bold(item))
            CurrentDestIndex = tvwTree->index(item);
        return true;
    });
}

void copyplan::CopyPlanPanel::CountFiles(QTreeWidgetItem* nStart, TreeView* tvwTree)
{
    if (!nStart || tvwTree != ui_.tvwCopyPath)
        return;
    walkBelow(tvwTree, nStart, true, [this](QTreeWidgetItem* item) {
        if (TreeView::bold(item))
            ++SelectedSourceCount;
        return true;
    });
}

void copyplan::CopyPlanPanel::highlightByClick(TreeView* tree, QTreeWidgetItem* item)
{
    const int image = tree->image(item);
    if (copyplan::isFolderImage(image)) {
        // The folder and everything below it: the fill runs to its last sibling.
        setHighlight(tree, item, true);
        const QTreeWidgetItem* parent = item->parent() ? item->parent() : tree->invisibleRootItem();
        CurrentDestIndex = tree->index(parent->child(parent->childCount() - 1));
        CopyHighlight = true;
        HiLiteTVW(item, tree);
        CopyHighlight = false;
    } else if (image == images::AvailableNode || copyplan::isSourceImage(image) ||
               (image == images::SelectedNode && tree != ui_.tvwCopyPath)) {
        setHighlight(tree, item, true);
    }
}

void copyplan::CopyPlanPanel::TreeRange(int iShift, QTreeWidgetItem* nNode, TreeView* tvwTree)
{
    // Destination nodes of the copy plan and domains of the network tree are never highlighted.
    const int excluded = tvwTree == ui_.tvwCopyPath ? images::SelectedNode : images::Domain;
    CopyPathDragging = false;

    if (iShift == 1) {
        if (!nNode || tvwTree->image(nNode) == excluded)
            return;
        ++ShiftClickCount;
        nNode->setSelected(false);
        if (ShiftClickCount == 1) {
            // A range starts: the old highlight goes.
            for (QTreeWidgetItem* item : tvwTree->nodesInIndexOrder()) {
                if (tvwTree->image(item) != excluded && TreeView::bold(item))
                    setHighlight(tvwTree, item, false);
            }
            highlightByClick(tvwTree, nNode);
            return;
        }
        // The range ends: everything between the topmost and the bottommost
        // highlighted item is highlighted.
        highlightByClick(tvwTree, nNode);
        ShiftClickCount = 0;
        form_.setStatusText(QStringLiteral("Finding nodes..."));
        form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
        CopyHighlight = false;
        QTreeWidgetItem* root = tvwTree->nodeAt(1);
        LastHiLite(root, tvwTree);
        HiLiteTVW(root, tvwTree);
        CountFiles(root, tvwTree);
        CurrentDestIndex = 0;
        CopyHighlight = false;
        form_.setStatusText(QStringLiteral("Ready."));
        form_.setFormMousePointer(platform::ui::MousePointer::Default);
        return;
    }

    if (iShift == 2) {
        if (!nNode || tvwTree->image(nNode) == excluded)
            return;
        nNode->setSelected(false);
        if (TreeView::bold(nNode))
            setHighlight(tvwTree, nNode, false);  // the items below a folder keep theirs
        else
            highlightByClick(tvwTree, nNode);
        return;
    }

    ShiftClickCount = 0;
    CurrentDestIndex = 0;
    CopyHighlight = false;
    form_.setStatusText(QStringLiteral("Ready."));
    for (QTreeWidgetItem* item : tvwTree->nodesInIndexOrder()) {
        if (tvwTree->image(item) != excluded)
            setHighlight(tvwTree, item, false);
    }
    platform::ui::DoEvents();
}

void copyplan::CopyPlanPanel::tvwCopyPath_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                                  const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    if (s.TreeBusy)
        return;
    QTreeWidgetItem* under = ui_.tvwCopyPath->itemAt(position);
    if (!under)
        return;
    if (!CopyPathDragging && button == Qt::LeftButton)
        TreeRange(copyplan::shiftState(modifiers), under, ui_.tvwCopyPath);
    CopyPathDragging = false;
}
