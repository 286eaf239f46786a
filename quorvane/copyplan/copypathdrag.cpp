// Moving the highlighted sources by dragging them inside the copy-paths tree
// onto a destination node or folder: the drag's start, its scrolling and
// icon, and the drop, which asks and then moves them through the plan.
#include <QApplication>
#include <QLocale>

#include "platform/ui/controldrag.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using platform::ui::TreeView;

namespace {

// Runs a drag in three stages that hand over through the panel's fields. A left-button move past
// the drag distance sets DragStartNode and CopyPathDragging, drag-over scrolls the tree and picks
// the icon, and the drop counts the highlighted sources afresh, asks, and calls moveSourcesTo.
// Sources move in the plan and the tree follows, so items are turned into PlanItem values and keys
// before any of them can go. A refused drop and a finished move both set the highlight counters
// back to zero.
constexpr int DropAllowed = 21;
// At 96 dots per inch a pixel is 15 twips, so this zone is 8 pixels high and the bottom one 20.
constexpr int ScrollZoneTop = 120;     // twips below the tree's top edge
constexpr int ScrollZoneBottom = 300;  // twips above its bottom edge
// Steps before one drag-over is handled as if outside the zones, which resets the count. At 50 ms
// each, 20 steps make about a second of scrolling.
constexpr int ScrollBurst = 20;
constexpr int ScrollPauseMs = 50;

}  // namespace

void copyplan::CopyPlanPanel::tvwCopyPath_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                                    const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    if (s.TreeBusy || shiftState(modifiers) != 0 || !ui_.tvwCopyPath->itemAt(position))
        return;
    // Index 1 is the root; with this text the tree has nothing to drag.
    const QTreeWidgetItem* root = ui_.tvwCopyPath->nodeAt(1);
    if (!root || root->text(0) == QLatin1String("No Source Files"))
        return;
    if (buttons == Qt::LeftButton && !CopyPathDragging && copyPathPressed_) {
        // The drag takes the item the button went down on, once the pointer
        // has moved far enough for a drag rather than a click.
        if ((position - copyPathPress_).manhattanLength() < QApplication::startDragDistance())
            return;
        QTreeWidgetItem* start = ui_.tvwCopyPath->itemAt(copyPathPress_);
        if (!start)
            return;
        // A source under the press joins what moves, even if it wasn't highlighted. A drag begun
        // on a node or folder takes the sources highlighted already, and the drop refuses it if
        // there are none.
        if (isSourceImage(ui_.tvwCopyPath->image(start))) {
            setHighlight(ui_.tvwCopyPath, start, true);
            drag_->setDragIcon(ui_.tvwCopyPath, ui_.ImageList1->pixmap(DropAllowed));
            if (SelectedSourceCount == 0)
                SelectedSourceCount = 1;
        }
        // Only a pointer: the item may go while events run, so the later handlers ask the tree for
        // its index before they follow it.
        DragStartNode = start;
        drag_->begin(ui_.tvwCopyPath);
        CopyPathDragging = true;
    }
    platform::ui::DoEvents();
}

// Moves the current item by one visible row and scrolls to it, beginning at the root if nothing is
// current. At either end there is no next row, and only the pause happens.
void copyplan::CopyPlanPanel::scrollStep(bool up)
{
    QTreeWidgetItem* current = ui_.tvwCopyPath->currentItem();
    QTreeWidgetItem* next = current ? (up ? ui_.tvwCopyPath->itemAbove(current) : ui_.tvwCopyPath->itemBelow(current))
                                    : ui_.tvwCopyPath->nodeAt(1);
    if (next) {
        ui_.tvwCopyPath->setCurrentItem(next);
        ui_.tvwCopyPath->scrollToItem(next);
    }
    platform::ui::DoEvents();
    // Events run during the wait and can bring another drag-over, which this flag turns away;
    // otherwise steps would nest inside each other.
    scrolling_ = true;
    platform::ui::WaitWithEvents(ScrollPauseMs, modQuorvane::state().Timings.SliceMs);
    scrolling_ = false;
}

void copyplan::CopyPlanPanel::tvwCopyPath_DragOver(QWidget* /*source*/, const QPoint& position)
{
    if (!CopyPathDragging || scrolling_)
        return;
    // itemAt expects viewport coordinates, while the edge zones below are measured on the whole
    // tree, from the unmapped position.
    const QPoint at = ui_.tvwCopyPath->viewport()->mapFrom(ui_.tvwCopyPath, position);
    QTreeWidgetItem* item = ui_.tvwCopyPath->itemAt(at);
    // Near the top or bottom edge the tree scrolls, in bursts; not over the root.
    if (!item || ui_.tvwCopyPath->index(item) != 1) {
        // In a tree 400 pixels high at 96 dots per inch, the zones are y below 8 and y above 380.
        const bool nearTop = position.y() < platform::ui::toPixelsY(ScrollZoneTop);
        const bool nearBottom = position.y() > ui_.tvwCopyPath->height() - platform::ui::toPixelsY(ScrollZoneBottom);
        if ((nearTop || nearBottom) && ScrollSteps < ScrollBurst) {
            ++ScrollSteps;
            scrollStep(nearTop);
            return;
        }
    }
    ScrollSteps = 0;
    if (item)
        ui_.tvwCopyPath->setCurrentItem(item);
    const int image = item ? ui_.tvwCopyPath->image(item) : 0;
    const bool startedOnSource = DragStartNode && ui_.tvwCopyPath->index(DragStartNode) > 0 &&
                                 isSourceImage(ui_.tvwCopyPath->image(DragStartNode));
    // The icon is only a hint: the drop makes its own test with a fresh count.
    const bool takes = (isNodeImage(image) || isFolderImage(image)) && (SelectedSourceCount > 0 || startedOnSource);
    drag_->setDragIcon(ui_.tvwCopyPath, ui_.ImageList1->pixmap(takes ? DropAllowed : images::DropRefused));
    platform::ui::DoEvents();
}

void copyplan::CopyPlanPanel::tvwCopyPath_DragDrop(QWidget* source, const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    // Cleared before the events run, so that a drag-over still waiting does nothing.
    CopyPathDragging = false;
    platform::ui::DoEvents();
    QTreeWidgetItem* target = ui_.tvwCopyPath->itemAt(ui_.tvwCopyPath->viewport()->mapFrom(ui_.tvwCopyPath, position));
    if (target)
        target->setSelected(false);
    // Leaves the highlight and the counters as they are, unlike a refusal further down, which
    // clears them.
    if (s.TreeBusy || modQuorvane::RunGuard::planHeld())
        return;

    // The start item is looked at only while it is still an item of the tree.
    QTreeWidgetItem* start = DragStartNode && ui_.tvwCopyPath->index(DragStartNode) > 0 ? DragStartNode : nullptr;
    // The name test turns away a drag that came from another control.
    bool refused = !target || !source || source->objectName() != QLatin1String("tvwCopyPath") || !start;
    if (!refused) {
        // What moves is what is highlighted now, however it was highlighted.
        qint64 count = 0;
        for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
            if (TreeView::bold(item) && isSourceImage(ui_.tvwCopyPath->image(item)))
                ++count;
        }
        SelectedSourceCount = count;
        const int image = ui_.tvwCopyPath->image(target);
        refused = count == 0 || TreeView::key(target) == TreeView::key(start) ||
                  !(isNodeImage(image) || isFolderImage(image));
        if (!refused)
            form_.setStatusText(QString());
    }
    const QString targetKey = TreeView::key(target);
    if (!refused) {
        const qint64 count = SelectedSourceCount;
        const QTreeWidgetItem* parent = target->parent();
        // The node's text goes in front of a folder's, but the root's is left out: \data below
        // NODE1 reads NODE1\data, and the node itself just NODE1.
        const QString where =
            (parent && ui_.tvwCopyPath->index(parent) != 1 ? parent->text(0) : QString()) + target->text(0);
        const int answer = platform::ui::msgBox(
            QStringLiteral("Do you want to move ") + QLocale::system().toString(count) +
                QStringLiteral(" Source Files to") + QStringLiteral("\r\n") + where,
            platform::ui::msg::YesNo | platform::ui::msg::Question, platform::ui::applicationTitle(), owner());
        // The box let the window's events run: the target is looked up again.
        target = ui_.tvwCopyPath->node(targetKey);
        refused = answer != platform::ui::msg::Yes || !target;
    }
    if (refused) {
        ShiftClickCount = 0;
        CurrentDestIndex = 0;
        SelectedSourceCount = 0;
        // Destination nodes keep their highlight here; after a finished move they lose it too.
        clearCopyPathHighlight(true);
        form_.setStatusText(QStringLiteral("Drop Source Files on Destination Nodes or Paths."));
        return;
    }
    moveSourcesTo(target);
}

void copyplan::CopyPlanPanel::moveSourcesTo(QTreeWidgetItem* target)
{
    form_.setStatusText(QStringLiteral("Moving ") + QLocale::system().toString(SelectedSourceCount) +
                        QStringLiteral(" Sources to ") + (target->text(0) + QStringLiteral("..")).leftJustified(40));
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);

    // What has to be read off a source's item beforehand, because removing the source from the
    // plan takes the item away.
    struct Moving {
        PlanItem from;
        int image;
        QString folderText;
    };
    QList<Moving> moving;
    for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
        if (TreeView::bold(item) && isSourceImage(ui_.tvwCopyPath->image(item)))
            moving.append({planItem(item), ui_.tvwCopyPath->image(item), item->parent()->text(0)});
    }
    const PlanItem into = planItem(target);
    const QString targetKey = TreeView::key(target);
    // Has to be matched by endTreeRemovals, so the loop passes over a source with continue and
    // doesn't return.
    beginTreeRemovals();
    for (const Moving& each : std::as_const(moving)) {
        const PlanItem& from = each.from;
        if (from.level != PlanItem::Level::Source)
            continue;
        // Stays Refused unless an add succeeds, so a source that the plan turns down is not
        // removed from where it was.
        copyplan::Added added = copyplan::Added::Refused;
        if (into.level == PlanItem::Level::Folder) {
            // Into the folder, keeping the image it shows.
            if (into.node.compare(from.node, Qt::CaseInsensitive) == 0 && into.folderKey == from.folderKey)
                continue;
            // A source already in this folder was passed over above. Otherwise it would count as
            // already there, and the removal below would take it from its only place.
            added = plan_->addSourceToFolder(into.node, into.folderKey, from.source);
            // A source item's key is its folder item's key followed by the source's text, which
            // finds the new item.
            if (added == copyplan::Added::Yes)
                ui_.tvwCopyPath->setImage(ui_.tvwCopyPath->node(targetKey + from.source), each.image);
        } else if (into.level == PlanItem::Level::Node) {
            // Into the folder of the same text on the node.
            const copyplan::Folder* same = plan_->folderFor(into.node, each.folderText);
            // Dropped on a node, a source keeps its folder text: from \data on NODE1 it goes to
            // \data on NODE2. Dropped on NODE1 it is in place already, and is passed over for the
            // same reason as above.
            if (same && into.node.compare(from.node, Qt::CaseInsensitive) == 0 && same->key == from.folderKey)
                continue;
            added = plan_->addSource(into.node, each.folderText, from.source);
        }
        // A source the target holds already merges with it.
        if (added == copyplan::Added::Yes || added == copyplan::Added::AlreadyThere)
            plan_->removeSource(from.node, from.folderKey, from.source);
    }
    endTreeRemovals();

    // Looked up by key, since the pointer may not have outlived the removals.
    if (QTreeWidgetItem* shown = ui_.tvwCopyPath->node(targetKey)) {
        shown->setExpanded(true);
        ui_.tvwCopyPath->scrollToItem(shown);
    }
    ui_.tvwCopyPath->viewport()->update();
    tvwCopyPath_Click();
    form_.setStatusText(QStringLiteral("Ready."));
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    ShiftClickCount = 0;
    CurrentDestIndex = 0;
    SelectedSourceCount = 0;
    clearCopyPathHighlight(false);
    tvwCopyPath_Click();
}
