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
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/support/state.h"
#include "quorvane/support/tooltips.h"

using platform::ui::TreeView;

namespace {

QString crlf()
{
    return QStringLiteral("\r\n");
}

bool fromNodeTree(const QWidget* source)
{
    return source && source->objectName() == QLatin1String("tvwNodes");
}

}  // namespace

QString frmQuorvane::SelectedNodesStatusText() const
{
    const int n = lstSelected->count();
    if (n < 1)
        return QStringLiteral("No Nodes Selected.");
    return QLocale::system().toString(n) + QStringLiteral(" Selected ") +
           (n > 1 ? QStringLiteral("Nodes") : QStringLiteral("Node"));
}

QString frmQuorvane::selectedNodesTooltip() const
{
    if (lstSelected->count() < 1)
        return QStringLiteral("Select Available Nodes from the Tree View at the left.") + crlf();
    return QStringLiteral("*  Click on a Node to de-select it.") + crlf() + crlf() +
           QStringLiteral("*  Right Click to issue queries to all the Selected Nodes.") + crlf();
}

void frmQuorvane::ShowSelectedNodesStatus()
{
    setStatusText(SelectedNodesStatusText());
    modQuorvane::UpdateTooltipText(hwndTip, lstSelected, selectedNodesTooltip());
}

int frmQuorvane::selectedNodeRow(const QString& name) const
{
    for (int row = 0; row < lstSelected->count(); ++row) {
        if (lstSelected->item(row)->text().compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

void frmQuorvane::AddDestNode(const QString& sDestNode)
{
    if (selectedNodeRow(sDestNode) >= 0)
        return;
    const QString name = sDestNode.toUpper();
    lstSelected->addItem(name);
    AddSelectedNode(name);
    QTreeWidgetItem* item = tvwNodes->node(name);
    if (item && tvwNodes->image(item) == images::AvailableNode)
        tvwNodes->setImage(item, images::SelectedNode);
    modQuorvane::UpdateTooltipText(hwndTip, lstSelected, selectedNodesTooltip());
}

void frmQuorvane::RemoveDestNode(const QString& sDestNode)
{
    modQuorvane::State& s = modQuorvane::state();
    s.TreeBusy = true;
    bAllNodes = false;
    for (int row = 0; row < lstSelected->count(); ++row) {
        lstSelected->setCurrentRow(row);
        const QString entry = lstSelected->item(row)->text();
        if (entry.compare(sDestNode, Qt::CaseInsensitive) != 0)
            continue;
        QTreeWidgetItem* item = tvwNodes->node(entry.toUpper());
        if (item && tvwNodes->image(item) > images::Domain)
            tvwNodes->setImage(item, images::AvailableNode);
        delete lstSelected->takeItem(row);
        plan_->removeNode(entry);
        tvwCopyPath_Click();
        RebuildDestNodeIndexes();
        ShowSelectedNodesStatus();
        break;
    }
    s.TreeBusy = false;
}

void frmQuorvane::mnuAddNode_Click()
{
    if (mnuAddNode->text().startsWith(QLatin1String("Add "))) {
        if (const QTreeWidgetItem* selected = tvwNodes->currentItem())
            AddDestNode(TreeView::key(selected));
    } else {
        RemoveDestNode(ClickedNodeName);
    }
}

void frmQuorvane::lstSelected_Click()
{
    if (modQuorvane::state().TreeBusy)
        return;
    const QList<QListWidgetItem*> selected = lstSelected->selectedItems();
    if (selected.isEmpty())
        return;
    const QString entry = selected.first()->text();
    const int answer = platform::ui::msgBox(crlf() + QStringLiteral("Do you want to remove ") + crlf() + entry,
                                            platform::ui::msg::Question | platform::ui::msg::YesNo, formCaption(),
                                            this);
    if (answer == platform::ui::msg::Yes)
        RemoveDestNode(entry);
}

void frmQuorvane::beginNodeListWalk()
{
    modQuorvane::State& s = modQuorvane::state();
    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    s.TreeBusy = true;
    cmdGO->setEnabled(false);
    cmdGO->hide();
    cmdAbort->setEnabled(true);
    cmdAbort->show();
    s.AbortRequested = false;
}

void frmQuorvane::endNodeListWalk()
{
    modQuorvane::State& s = modQuorvane::state();
    s.AbortRequested = false;
    cmdAbort->hide();
    cmdAbort->setEnabled(false);
    cmdGO->show();
    cmdGO->setEnabled(s.SourceCount > 0);
    setFormMousePointer(platform::ui::MousePointer::Default);
    s.TreeBusy = false;
}

void frmQuorvane::CopyAll_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    beginNodeListWalk();

    if (QTreeWidgetItem* root = tvwNodes->nodeAt(1)) {
        tvwNodes->setCurrentItem(root);
        tvwNodes->scrollToItem(root);
    }
    // Items are fetched by index at each use: the yields may let the tree change.
    const auto available = [this](int index, const QString& key) -> QTreeWidgetItem* {
        QTreeWidgetItem* item = tvwNodes->nodeAt(index);
        if (!item || tvwNodes->image(item) != images::AvailableNode || !item->parent() || !item->parent()->isExpanded())
            return nullptr;
        return key.isEmpty() || TreeView::key(item) == key ? item : nullptr;
    };
    // The entries of the list in capitals: a node is listed when one equals
    // its key, whatever the case. Read again after each yield.
    QSet<QString> listed;
    const auto readList = [&] {
        listed.clear();
        for (int row = 0; row < lstSelected->count(); ++row)
            listed.insert(lstSelected->item(row)->text().toUpper());
    };
    readList();
    // The walk yields in slices, not per node: before each yield it shows
    // the node it has reached, and Abort is seen after it.
    platform::ui::SlicedYield yield(s.Timings.SliceMs);
    QString reached;  // the key of the last node walked
    bool added = false;
    for (int index = 1; index <= tvwNodes->nodeCount(); ++index) {
        if (s.AbortRequested) {
            s.AbortRequested = false;
            break;
        }
        QTreeWidgetItem* item = available(index, {});
        if (!item)
            continue;
        const QString key = TreeView::key(item);
        if (yield.due()) {
            tvwNodes->setCurrentItem(item);
            tvwNodes->scrollToItem(item);
            yield();
            if (s.AbortRequested) {
                s.AbortRequested = false;
                break;
            }
            readList();
            item = available(index, key);
            if (!item)
                continue;
        }
        reached = key;
        const QString name = key.toUpper();
        if (!listed.contains(name)) {
            lstSelected->addItem(name);
            listed.insert(name);
            tvwNodes->setImage(item, images::SelectedNode);
            // AddSelectedNode without its yield per node: the slices yield.
            plan_->addNode(name);
            added = true;
        }
    }
    if (QTreeWidgetItem* last = tvwNodes->node(reached)) {
        tvwNodes->setCurrentItem(last);
        tvwNodes->scrollToItem(last);
    }
    if (added)
        tvwCopyPath->viewport()->update();

    ShowSelectedNodesStatus();
    endNodeListWalk();
}

void frmQuorvane::RemoveAll_Click()
{
    modQuorvane::State& s = modQuorvane::state();
    beginNodeListWalk();

    // One entry at a time leaves the list, the network tree and the plan, so
    // an Abort leaves every node still listed in the plan.
    const bool hadEntries = lstSelected->count() > 0;
    bool stopped = false;
    while (lstSelected->count() > 0) {
        if (s.AbortRequested) {
            s.AbortRequested = false;
            stopped = true;
            break;
        }
        lstSelected->setCurrentRow(0);
        const QString entry = lstSelected->item(0)->text();
        QTreeWidgetItem* item = tvwNodes->node(entry.toUpper());
        if (item && tvwNodes->image(item) > images::Domain)
            tvwNodes->setImage(item, images::AvailableNode);
        plan_->removeNode(entry);
        delete lstSelected->takeItem(0);
        platform::ui::DoEvents();
    }
    if (hadEntries && !stopped)
        CreateCopyPathRoot(RootStyle::RemoveAll);
    tvwCopyPath_Click();

    if (lstSelected->count() > 0) {
        setStatusText(SelectedNodesStatusText());
    } else {
        setStatusText(QStringLiteral("No Nodes Selected."));
        modQuorvane::UpdateTooltipText(hwndTip, lstSelected, selectedNodesTooltip());
    }
    endNodeListWalk();
    platform::ui::DoEvents();
}

void frmQuorvane::tvwNodes_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint& position)
{
    QTreeWidgetItem* item = tvwNodes->itemAt(position);
    if (!item)
        return;
    if (buttons == Qt::LeftButton) {
        if (TreeView::bold(item)) {
            drag_->setDragIcon(tvwNodes, ImageList1->pixmap(images::DragNodes));
            drag_->begin(tvwNodes);
        } else {
            drag_->setDragIcon(tvwNodes, {});
            if (drag_->source() == tvwNodes)
                drag_->end();
        }
    }
    item->setSelected(false);
}

void frmQuorvane::lstSelected_DragOver(QWidget* source)
{
    if (fromNodeTree(source))
        drag_->setDragIcon(tvwNodes, ImageList1->pixmap(images::DragOverList));
    else
        drag_->setDragIcon(source, ImageList1->pixmap(images::DropRefused));
}

void frmQuorvane::DestFrame_DragOver(QWidget* source)
{
    if (fromNodeTree(source))
        drag_->setDragIcon(tvwNodes, ImageList1->pixmap(images::DragNodes));
    else
        drag_->setDragIcon(source, ImageList1->pixmap(images::DropRefused));
}

void frmQuorvane::tvwNodes_DragOver(QWidget* source)
{
    DestFrame_DragOver(source);
}

void frmQuorvane::Form_DragOver(QWidget* source)
{
    if (fromNodeTree(source))
        drag_->setDragIcon(tvwNodes, ImageList1->pixmap(images::DragNodes));
}

void frmQuorvane::lstSelected_DragDrop(QWidget* source)
{
    if (fromNodeTree(source)) {
        // By index at each use: adding a node yields to the event loop.
        for (int index = 1; index <= tvwNodes->nodeCount(); ++index) {
            QTreeWidgetItem* item = tvwNodes->nodeAt(index);
            if (TreeView::bold(item)) {
                setHighlight(tvwNodes, item, false);
                const QString name = TreeView::key(item).toUpper();
                if (tvwNodes->image(item) == images::AvailableNode) {
                    tvwNodes->setImage(item, images::SelectedNode);
                    if (selectedNodeRow(name) < 0)
                        lstSelected->addItem(name);
                    AddSelectedNode(name);
                    item = tvwNodes->nodeAt(index);
                }
            }
            if (item)
                item->setSelected(false);
        }
        drag_->setDragIcon(tvwNodes, {});
    }
    ShowSelectedNodesStatus();
}
