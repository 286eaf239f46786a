// Destination nodes: a node of the network tree becomes one (the node menu,
// ">>", dragging highlighted nodes onto the selected list) and stops being
// one (the node menu, a click in the selected list, "<<"). The list, the
// network tree's images and the copy plan are kept in step.
#include <QGroupBox>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>

#include "platform/ui/balloontip.h"
#include "platform/ui/controldrag.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/support/images.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"
#include "quorvane/support/tooltips.h"

namespace images = modQuorvane::images;

using modQuorvane::RunGuard;
using modQuorvane::RunKind;
using platform::ui::TreeView;

namespace {

QString crlf()
{
    return QStringLiteral("\r\n");
}

// Drag sources are told apart by object name, so renaming the tree's widget would make its drags
// count as foreign. A null source gives false.
bool fromNodeTree(const QWidget* source)
{
    return source && source->objectName() == QLatin1String("tvwNodes");
}

}  // namespace

QString copyplan::CopyPlanPanel::SelectedNodesStatusText() const
{
    // The count comes from the plan, not from the list's rows: 0 gives "No Nodes Selected.", 1
    // gives "1 Selected Node", and 12 gives "12 Selected Nodes".
    const int n = destinationNodeCount();
    if (n < 1)
        return QStringLiteral("No Nodes Selected.");
    return QLocale::system().toString(n) + QStringLiteral(" Selected ") +
           (n > 1 ? QStringLiteral("Nodes") : QStringLiteral("Node"));
}

QString copyplan::CopyPlanPanel::selectedNodesTooltip() const
{
    if (destinationNodeCount() < 1)
        return QStringLiteral("Select Available Nodes from the Tree View at the left.") + crlf();
    return QStringLiteral("*  Click on a Node to de-select it.") + crlf() + crlf() +
           QStringLiteral("*  Right Click to issue queries to all the Selected Nodes.") + crlf();
}

void copyplan::CopyPlanPanel::ShowSelectedNodesStatus()
{
    form_.setStatusText(SelectedNodesStatusText());
    modQuorvane::UpdateTooltipText(window_.tooltip(), ui_.lstSelected, selectedNodesTooltip());
}

int copyplan::CopyPlanPanel::destinationNodeCount() const
{
    return int(plan_->nodes().size());
}

// Asks the plan, whereas selectedNodeRow searches the list's entries; the two agree only while
// additions and removals keep both in step.
bool copyplan::CopyPlanPanel::isDestinationNode(const QString& name) const
{
    return plan_->node(name) != nullptr;
}

// Compares without regard to case and gives the first matching row, or -1 when the name is not
// listed.
int copyplan::CopyPlanPanel::selectedNodeRow(const QString& name) const
{
    for (int row = 0; row < ui_.lstSelected->count(); ++row) {
        if (ui_.lstSelected->item(row)->text().compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

void copyplan::CopyPlanPanel::AddDestNode(const QString& sDestNode)
{
    // Without this early return, a node already in the plan would get a second entry in the list.
    if (isDestinationNode(sDestNode))
        return;
    const QString name = sDestNode.toUpper();
    ui_.lstSelected->addItem(name);
    AddSelectedNode(name);
    QTreeWidgetItem* item = ui_.tvwNodes->node(name);
    // A name the tree does not hold is still added to the list and the plan; only the image change
    // is skipped.
    if (item && ui_.tvwNodes->image(item) == images::AvailableNode)
        ui_.tvwNodes->setImage(item, images::SelectedNode);
    modQuorvane::UpdateTooltipText(window_.tooltip(), ui_.lstSelected, selectedNodesTooltip());
}

// Walks the list to the first entry that equals the name, whatever the case, and takes that node
// out of the tree's selected state, the list and the plan. A name not listed removes nothing,
// though the list's current row has moved to its end by then.
void copyplan::CopyPlanPanel::RemoveDestNode(const QString& sDestNode)
{
    if (RunGuard::planHeld())
        return;
    // The list's selection moves without asking to remove its entries.
    const modQuorvane::TreesBusy busy;
    // The list's menu sets this while it is open, and its Remove command leads here; the removal
    // concerns a single node.
    bAllNodes = false;
    for (int row = 0; row < ui_.lstSelected->count(); ++row) {
        ui_.lstSelected->setCurrentRow(row);
        // A copy of the text, since the plan is still asked to remove this name after the list
        // item is deleted.
        const QString entry = ui_.lstSelected->item(row)->text();
        if (entry.compare(sDestNode, Qt::CaseInsensitive) != 0)
            continue;
        QTreeWidgetItem* item = ui_.tvwNodes->node(entry.toUpper());
        // Images above Domain are those of nodes, the same test the tree's menu uses; other items
        // keep their image.
        if (item && ui_.tvwNodes->image(item) > images::Domain)
            ui_.tvwNodes->setImage(item, images::AvailableNode);
        // takeItem hands ownership to the caller, so the entry has to be deleted here.
        delete ui_.lstSelected->takeItem(row);
        plan_->removeNode(entry);
        tvwCopyPath_Click();
        ShowSelectedNodesStatus();
        break;
    }
}

void copyplan::CopyPlanPanel::mnuAddNode_Click()
{
    if (RunGuard::planHeld())
        return;
    // The menu's own text picks the branch: the mouse handlers set it to "Add " or "Remove " plus
    // the name. Rewording or translating those texts has to go together with this test.
    if (ui_.mnuAddNode->text().startsWith(QLatin1String("Add "))) {
        if (const QTreeWidgetItem* selected = ui_.tvwNodes->currentItem())
            AddDestNode(TreeView::key(selected));
    } else {
        // ClickedNodeName rather than the tree's current item, because this menu also opens from
        // the selected list, where the entry clicked need not be the tree's current node.
        RemoveDestNode(ClickedNodeName);
    }
}

void copyplan::CopyPlanPanel::lstSelected_Click()
{
    // The selection a run or a walk of the list moves asks nothing.
    if (modQuorvane::state().TreeBusy || RunGuard::active({RunKind::Copy, RunKind::AllNodes, RunKind::PlanChange}))
        return;
    const QList<QListWidgetItem*> selected = ui_.lstSelected->selectedItems();
    if (selected.isEmpty())
        return;
    // Held as text, not as an item pointer, so the question and the removal concern the same name;
    // RemoveDestNode looks up its row afresh.
    const QString entry = selected.first()->text();
    const int answer =
        platform::ui::msgBox(crlf() + QStringLiteral("Do you want to remove ") + crlf() + entry,
                             platform::ui::msg::Question | platform::ui::msg::YesNo, form_.formCaption(), owner());
    if (answer == platform::ui::msg::Yes)
        RemoveDestNode(entry);
}

void copyplan::CopyPlanPanel::showNodeListWalk(RunGuard& walk)
{
    walk.show({.start = ui_.cmdGO,
               .abort = ui_.cmdAbort,
               .ending = RunGuard::Ending::StartAsPlanAllows,
               .busyTrees = true,
               .pointer = platform::ui::MousePointer::Hourglass});
}

void copyplan::CopyPlanPanel::endPlanChange(RunGuard& run)
{
    // An Abort that arrives after a walk's last check would otherwise still be set when the next
    // run starts.
    modQuorvane::state().AbortRequested = false;
    run.end();
}

// Makes a destination node of each available node whose parent is expanded; nodes in collapsed
// domains are left out. False means the walk was refused and nothing changed; true is returned
// even when Abort cut it short.
bool copyplan::CopyPlanPanel::CopyAll_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    RunGuard walk(RunKind::PlanChange, {RunKind::Copy, RunKind::AllNodes});
    if (!walk.started())
        return false;
    showNodeListWalk(walk);

    if (QTreeWidgetItem* root = ui_.tvwNodes->nodeAt(1)) {
        ui_.tvwNodes->setCurrentItem(root);
        ui_.tvwNodes->scrollToItem(root);
    }
    // Items are fetched by index at each use: the yields may let the tree change.
    const auto available = [this](int index, const QString& key) -> QTreeWidgetItem* {
        QTreeWidgetItem* item = ui_.tvwNodes->nodeAt(index);
        if (!item || ui_.tvwNodes->image(item) != images::AvailableNode || !item->parent() ||
            !item->parent()->isExpanded())
            return nullptr;
        // An empty key accepts whatever qualifying item is at the index. After a yield the key is
        // passed, so an item that has since moved into this index is not mistaken for the earlier
        // one.
        return key.isEmpty() || TreeView::key(item) == key ? item : nullptr;
    };
    // The entries of the list in capitals: a node is listed when one equals
    // its key, whatever the case. Read again after each yield.
    QSet<QString> listed;
    const auto readList = [&] {
        listed.clear();
        for (int row = 0; row < ui_.lstSelected->count(); ++row)
            listed.insert(ui_.lstSelected->item(row)->text().toUpper());
    };
    readList();
    // The walk yields in slices, not per node: before each yield it shows
    // the node it has reached, and Abort is seen after it.
    platform::ui::SlicedYield yield(s.Timings.SliceMs);
    QString reached;  // the key of the last node walked
    bool added = false;
    // Tree indexes start at 1, and the count is read on each pass because a yield may have changed
    // the tree.
    for (int index = 1; index <= ui_.tvwNodes->nodeCount(); ++index) {
        if (s.AbortRequested) {
            s.AbortRequested = false;
            break;
        }
        QTreeWidgetItem* item = available(index, {});
        if (!item)
            continue;
        const QString key = TreeView::key(item);
        if (yield.due()) {
            ui_.tvwNodes->setCurrentItem(item);
            ui_.tvwNodes->scrollToItem(item);
            yield();
            if (s.AbortRequested) {
                s.AbortRequested = false;
                break;
            }
            readList();
            // The pointer fetched before the yield may no longer be valid. If the same node is not
            // available at this index any more, the walk goes on with the next index.
            item = available(index, key);
            if (!item)
                continue;
        }
        reached = key;
        const QString name = key.toUpper();
        if (!listed.contains(name)) {
            // List, set, image and plan change together with no yield in between, so Abort takes
            // effect between nodes and not halfway through one.
            ui_.lstSelected->addItem(name);
            listed.insert(name);
            ui_.tvwNodes->setImage(item, images::SelectedNode);
            // AddSelectedNode without its yield per node: the slices yield.
            plan_->addNode(name);
            added = true;
        }
    }
    // The selection moved only when a slice was due, so it may lag behind the walk; this brings it
    // to the last node reached, found again by key.
    if (QTreeWidgetItem* last = ui_.tvwNodes->node(reached)) {
        ui_.tvwNodes->setCurrentItem(last);
        ui_.tvwNodes->scrollToItem(last);
    }
    // One repaint request serves the whole walk, and none is made when no node was new.
    if (added)
        ui_.tvwCopyPath->viewport()->update();

    ShowSelectedNodesStatus();
    endPlanChange(walk);
    return true;
}

// False means the walk was refused and the list is untouched. True does not mean the list is
// empty: after an Abort, entries may remain, which is why callers look at the count as well.
bool copyplan::CopyPlanPanel::RemoveAll_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    RunGuard walk(RunKind::PlanChange, {RunKind::Copy, RunKind::AllNodes});
    if (!walk.started())
        return false;
    showNodeListWalk(walk);

    // One entry at a time leaves the list, the network tree and the plan, so
    // an Abort leaves every node still listed in the plan.
    const bool hadEntries = ui_.lstSelected->count() > 0;
    bool stopped = false;
    // Row 0 is taken each time because the remaining entries move up after a removal.
    while (ui_.lstSelected->count() > 0) {
        if (s.AbortRequested) {
            s.AbortRequested = false;
            // Remembered separately because the request itself has just been cleared. With three
            // entries and an Abort after the first, two stay and the root is not rebuilt. An Abort
            // during the last entry's yield finds the list empty, so the loop ends normally and
            // endPlanChange clears the request.
            stopped = true;
            break;
        }
        ui_.lstSelected->setCurrentRow(0);
        const QString entry = ui_.lstSelected->item(0)->text();
        QTreeWidgetItem* item = ui_.tvwNodes->node(entry.toUpper());
        if (item && ui_.tvwNodes->image(item) > images::Domain)
            ui_.tvwNodes->setImage(item, images::AvailableNode);
        plan_->removeNode(entry);
        delete ui_.lstSelected->takeItem(0);
        platform::ui::DoEvents();
    }
    // Skipped when the list was empty from the start, so clicking "<<" with nothing listed does
    // not recreate the plan's root.
    if (hadEntries && !stopped)
        CreateCopyPathRoot(RootStyle::RemoveAll);
    tvwCopyPath_Click();

    if (ui_.lstSelected->count() > 0) {
        form_.setStatusText(SelectedNodesStatusText());
    } else {
        form_.setStatusText(QStringLiteral("No Nodes Selected."));
        modQuorvane::UpdateTooltipText(window_.tooltip(), ui_.lstSelected, selectedNodesTooltip());
    }
    endPlanChange(walk);
    platform::ui::DoEvents();
    return true;
}

void copyplan::CopyPlanPanel::emptyPlan()
{
    // Abort stops "<<" before its next node; the reset goes on until the list
    // "<<" walks is empty (its last entry clears the plan), unless a run that
    // holds the plan refuses it.
    while (RemoveAll_Click() && ui_.lstSelected->count() > 0) {
    }
    ui_.cmdGO->setEnabled(false);
    modQuorvane::UpdateTooltipText(window_.tooltip(), ui_.lstSelected, selectedNodesTooltip());
}

// With only the left button down, moving over a highlighted item starts a drag of the tree, and
// moving over one that is not highlighted ends it. With or without a button, the item under the
// pointer loses its selection.
void copyplan::CopyPlanPanel::tvwNodes_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                                 const QPoint& position)
{
    QTreeWidgetItem* item = ui_.tvwNodes->itemAt(position);
    if (!item)
        return;
    if (buttons == Qt::LeftButton) {
        if (TreeView::bold(item)) {
            // The icon is set before the drag begins, so the drag has its picture from the start.
            drag_->setDragIcon(ui_.tvwNodes, ui_.ImageList1->pixmap(images::DragNodes));
            drag_->begin(ui_.tvwNodes);
        } else {
            drag_->setDragIcon(ui_.tvwNodes, {});
            // A drag that began in another control is left running.
            if (drag_->source() == ui_.tvwNodes)
                drag_->end();
        }
    }
    item->setSelected(false);
}

void copyplan::CopyPlanPanel::lstSelected_DragOver(QWidget* source)
{
    if (fromNodeTree(source))
        drag_->setDragIcon(ui_.tvwNodes, ui_.ImageList1->pixmap(images::DragOverList));
    else
        drag_->setDragIcon(source, ui_.ImageList1->pixmap(images::DropRefused));
}

void copyplan::CopyPlanPanel::DestFrame_DragOver(QWidget* source)
{
    if (fromNodeTree(source))
        drag_->setDragIcon(ui_.tvwNodes, ui_.ImageList1->pixmap(images::DragNodes));
    else
        drag_->setDragIcon(source, ui_.ImageList1->pixmap(images::DropRefused));
}

void copyplan::CopyPlanPanel::tvwNodes_DragOver(QWidget* source)
{
    DestFrame_DragOver(source);
}

// Unlike the frame and the list, the form leaves the icon of a foreign source as it is.
void copyplan::CopyPlanPanel::Form_DragOver(QWidget* source)
{
    if (fromNodeTree(source))
        drag_->setDragIcon(ui_.tvwNodes, ui_.ImageList1->pixmap(images::DragNodes));
}

// Takes over the tree's highlighted nodes: available ones become destination nodes, and other
// highlighted items just lose their highlight. While a run holds the plan, the highlight stays and
// only the status is refreshed.
void copyplan::CopyPlanPanel::lstSelected_DragDrop(QWidget* source)
{
    if (fromNodeTree(source) && !RunGuard::planHeld()) {
        // By index at each use: adding a node yields to the event loop.
        for (int index = 1; index <= ui_.tvwNodes->nodeCount(); ++index) {
            QTreeWidgetItem* item = ui_.tvwNodes->nodeAt(index);
            if (TreeView::bold(item)) {
                setHighlight(ui_.tvwNodes, item, false);
                const QString name = TreeView::key(item).toUpper();
                if (ui_.tvwNodes->image(item) == images::AvailableNode) {
                    ui_.tvwNodes->setImage(item, images::SelectedNode);
                    // Has to be asked before AddSelectedNode puts the name into the plan;
                    // afterwards it would be true for each name and the list would get no entry.
                    if (!isDestinationNode(name))
                        ui_.lstSelected->addItem(name);
                    AddSelectedNode(name);
                    // AddSelectedNode yields, so the item is fetched again before it is used
                    // below; it may be gone, hence the null test there.
                    item = ui_.tvwNodes->nodeAt(index);
                }
            }
            if (item)
                item->setSelected(false);
        }
        drag_->setDragIcon(ui_.tvwNodes, {});
    }
    ShowSelectedNodesStatus();
}
