// The copy-paths tree: it shows the copy plan (root, destination nodes,
// folders, sources) and follows every change of it; the primitives that add
// nodes and sources, the recount, and the zoom of the tree.
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "platform/core/paths.h"
#include "platform/ui/doevents.h"
#include "platform/ui/fileicon.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using platform::ui::TreeView;

namespace {

// Changes are made to the plan, and its signals then bring the tree into line: AddSources checks a
// path, hands it to the plan for one or more destination nodes, and the item appears when
// sourceAdded arrives. Plan and tree find each other through shared keys, and planItem turns an
// item back into the plan's terms. The root must exist before nodes can be shown, and a node or
// folder before what lies under it. Removals of folders and sources can be gathered between
// beginTreeRemovals and endTreeRemovals. The root's caption and the Start button follow only when
// tvwCopyPath_Click runs.
constexpr std::uint32_t DestNodeForeColor = 0x800000;

QString rootKey()
{
    return QStringLiteral("ROOT");
}

}  // namespace

// Called once, from the constructor, after plan_ has been created; a second call would connect the
// handlers again and run them twice for a signal. Plan and panel share a thread, so a handler has
// finished by the time the plan's emitting call goes on.
void copyplan::CopyPlanPanel::connectCopyPlan()
{
    using copyplan::CopyPlan;
    connect(plan_, &CopyPlan::nodeAdded, this, &copyplan::CopyPlanPanel::showNodeItem);
    connect(plan_, &CopyPlan::folderAdded, this, &copyplan::CopyPlanPanel::showFolderItem);
    connect(plan_, &CopyPlan::sourceAdded, this,
            [this](const QString& folderKey, const QString& sourceKey, const QString& source) {
                showSourceItem(folderKey, sourceKey, source);
            });
    connect(plan_, &CopyPlan::nodeRemoved, this,
            [this](const QString& name) { ui_.tvwCopyPath->removeNode(ui_.tvwCopyPath->node(name)); });
    connect(plan_, &CopyPlan::folderRemoved, this, &CopyPlanPanel::removeCopyPathItem);
    connect(plan_, &CopyPlan::sourceRemoved, this, &CopyPlanPanel::removeCopyPathItem);
    connect(plan_, &CopyPlan::folderRenamed, this, [this](const QString& key, const QString& text) {
        QTreeWidgetItem* item = ui_.tvwCopyPath->node(key);
        if (!item)
            return;
        item->setText(0, text);
        // The new text may belong elsewhere among its siblings, so they are sorted again. The key
        // stays as it was, and later lookups still find the item.
        ui_.tvwCopyPath->setChildrenSorted(item->parent(), true);
    });
    // Rebuilds the whole tree from the plan, so whatever the plan still holds is shown again under
    // a fresh root.
    connect(plan_, &CopyPlan::sourcesCleared, this, [this] { CreateCopyPathRoot(RootStyle::ClearSources); });
    connect(plan_, &CopyPlan::cleared, this, [this] {
        if (QTreeWidgetItem* root = ui_.tvwCopyPath->node(rootKey())) {
            // Child 0 is taken each time because the rest move up after a removal. The root itself
            // stays, ready for new nodes.
            while (root->childCount() > 0)
                ui_.tvwCopyPath->removeNode(root->child(0));
        }
    });
}

// Calls may nest, and each needs its own endTreeRemovals; until the outermost one ends, the
// gathered items stay in the tree.
void copyplan::CopyPlanPanel::beginTreeRemovals()
{
    ++removalBatches_;
}

void copyplan::CopyPlanPanel::endTreeRemovals()
{
    // Only the outermost end goes on: after two begins, the first end takes the count from 2 to 1
    // and returns, the second takes it to 0 and removes. An end without a begin does nothing.
    if (removalBatches_ == 0 || --removalBatches_ > 0)
        return;
    // The list is emptied before the tree is touched, so a batch begun during the removal starts
    // with an empty one.
    const QList<QTreeWidgetItem*> items = std::exchange(pendingRemovals_, {});
    if (items.isEmpty())
        return;
    ui_.tvwCopyPath->removeNodes(items);
}

void copyplan::CopyPlanPanel::removeCopyPathItem(const QString& key)
{
    // Finding no item is normal: in command line mode sources are never given one.
    QTreeWidgetItem* item = ui_.tvwCopyPath->node(key);
    if (!item)
        return;
    if (removalBatches_ > 0) {
        // One pass over the tree for all of them, at the end.
        pendingRemovals_.append(item);
        return;
    }
    ui_.tvwCopyPath->removeNode(item);
}

// Gives back a default PlanItem for null, for a top item that is not the root, and for anything
// deeper than a source. Otherwise the fields are filled as far as the level reaches: a node has no
// folderKey, and a folder has no source.
copyplan::CopyPlanPanel::PlanItem copyplan::CopyPlanPanel::planItem(const QTreeWidgetItem* item) const
{
    // An item's level says what it is, whatever image a copy run left on it.
    PlanItem result;
    // Counts the item itself and its ancestors, so the root is 1, a node 2, a folder 3 and a
    // source 4.
    int depth = 0;
    for (const QTreeWidgetItem* up = item; up; up = up->parent())
        ++depth;
    if (depth == 0 || depth > 4)
        return result;
    if (depth == 1) {
        if (TreeView::key(item) == rootKey())
            result.level = PlanItem::Level::Root;
        return result;
    }
    const QTreeWidgetItem* nodeItem = item;
    // Climbs to the destination node: a source at depth 4 goes up twice, a folder once, and a node
    // not at all.
    for (int d = depth; d > 2; --d)
        nodeItem = nodeItem->parent();
    switch (depth) {
    case 2: result.level = PlanItem::Level::Node; break;
    case 3: result.level = PlanItem::Level::Folder; break;
    default: result.level = PlanItem::Level::Source; break;
    }
    result.node = TreeView::key(nodeItem);
    const QTreeWidgetItem* folderItem = depth == 4 ? item->parent() : depth == 3 ? item : nullptr;
    // A folder item's key starts with its node's key, which is cut off here: under node "PC1", the
    // key "PC1Data" gives "Data". This must keep matching the way CopyPlan::folderKey builds its
    // keys.
    if (folderItem)
        result.folderKey = TreeView::key(folderItem).mid(result.node.size());
    if (depth == 4)
        result.source = item->text(0);
    return result;
}

// The name serves as both key and caption, which is why nodeRemoved can find the item by name and
// AddSrcNode can find the plan's node by key. Without a root nothing is shown.
void copyplan::CopyPlanPanel::showNodeItem(const QString& name)
{
    QTreeWidgetItem* root = ui_.tvwCopyPath->node(rootKey());
    QTreeWidgetItem* item = root ? ui_.tvwCopyPath->addNode(root, name, name, images::SelectedNode) : nullptr;
    if (!item)
        return;
    // Windows colours keep red in the lowest byte, so 0x800000 is a dark blue.
    TreeView::setForeColor(item, platform::ui::fromWinColor(DestNodeForeColor));
    TreeView::setBackColor(item, platform::ui::fromWinColor(window_.backColor()));
    ui_.tvwCopyPath->setChildrenSorted(item, true);
}

void copyplan::CopyPlanPanel::showFolderItem(const QString& nodeKey, const QString& folderKey, const QString& text)
{
    QTreeWidgetItem* node = ui_.tvwCopyPath->node(nodeKey);
    QTreeWidgetItem* item = node ? ui_.tvwCopyPath->addNode(node, folderKey, text, images::Folder) : nullptr;
    if (!item)
        return;
    ui_.tvwCopyPath->setExpandedImage(item, images::FolderExpanded);
    TreeView::setBackColor(item, platform::ui::fromWinColor(window_.backColor()));
    ui_.tvwCopyPath->setChildrenSorted(item, true);
}

// The folder's item must be there already, or the source is left out of the tree; the plan holds
// it either way.
void copyplan::CopyPlanPanel::showSourceItem(const QString& folderKey, const QString& sourceKey, const QString& source)
{
    // An unattended run shows no window: its sources need no items (the
    // run walks the plan, and its item states are not shown either).
    if (modQuorvane::state().CommandLineMode)
        return;
    QTreeWidgetItem* folder = ui_.tvwCopyPath->node(folderKey);
    if (!folder)
        return;
    // Coloured before it enters the tree: the view takes the item in once.
    ui_.tvwCopyPath->addNode(folder, sourceKey, source, fileTypeImage(source), 0, [this](QTreeWidgetItem* item) {
        TreeView::setBackColor(item, platform::ui::fromWinColor(window_.backColor()));
        ui_.tvwCopyPath->setChildrenSorted(item, true);
    });
}

// Replaces everything in the tree but leaves the plan alone. The caption starts as "No Source
// Files" even when the plan has sources, until tvwCopyPath_Click counts them.
void copyplan::CopyPlanPanel::CreateCopyPathRoot(RootStyle style)
{
    ui_.tvwCopyPath->clearNodes();
    QTreeWidgetItem* root =
        ui_.tvwCopyPath->addNode(nullptr, rootKey(), QStringLiteral("No Source Files"), images::CopyPlanRoot);
    ui_.tvwCopyPath->setExpandedImage(root, images::CopyPlanRootExpanded);
    root->setExpanded(true);
    switch (style) {
    case RootStyle::StartUp:
    case RootStyle::Unattended:
    case RootStyle::ClearSources:
        // Only ClearSources takes the window's colour; StartUp and Unattended get white, and
        // RemoveAll sets no colours.
        TreeView::setBackColor(
            root, platform::ui::fromWinColor(style == RootStyle::ClearSources ? window_.backColor() : 0xFFFFFFu));
        TreeView::setForeColor(root, Qt::black);
        ui_.tvwCopyPath->setChildrenSorted(root, true);
        break;
    case RootStyle::RemoveAll: break;
    }
    // Has to come after the root is made, since showNodeItem hangs its items under it.
    showPlanItems();
}

// Uses the same methods as the plan's signals, so rebuilt items look like added ones. Parents go
// first because each method looks its parent up by key.
void copyplan::CopyPlanPanel::showPlanItems()
{
    // The items of whatever the plan holds (nothing, when it was just cleared).
    for (const copyplan::Node& node : plan_->nodes()) {
        showNodeItem(node.name);
        for (const copyplan::Folder& folder : node.folders) {
            const QString folderKey = copyplan::CopyPlan::folderKey(node, folder);
            showFolderItem(node.name, folderKey, folder.text);
            for (const QString& source : folder.sources)
                showSourceItem(folderKey, copyplan::CopyPlan::sourceKey(node, folder, source), source);
        }
    }
}

// Sources with the same cache key share one picture, so the icon is fetched and added to
// ImageList1 only for the first of them.
int copyplan::CopyPlanPanel::fileTypeImage(const QString& source)
{
    const QString key = copyplan::imageCacheKey(source);
    const auto known = fileTypeImages_.constFind(key);
    if (known != fileTypeImages_.constEnd())
        return known.value();
    // A file the desktop has no icon for keeps an empty picture, under its key all the same.
    const platform::paths::Mapped local = platform::paths::toLocal(source);
    // A path with no local counterpart is not looked up at all and gets an empty picture.
    const QPixmap icon =
        local.ok() ? platform::ui::associatedIcon(local.path, ui_.ImageList1->imageSize().width()) : QPixmap();
    const int number = ui_.ImageList1->add(icon);
    fileTypeImages_.insert(key, number);
    return number;
}

void copyplan::CopyPlanPanel::AddSelectedNode(const QString& sDestNode)
{
    // The item is added by the nodeAdded handler during this call; the update and DoEvents that
    // follow let it be painted before the caller goes on.
    plan_->addNode(sDestNode);
    ui_.tvwCopyPath->viewport()->update();
    platform::ui::DoEvents();
}

bool copyplan::CopyPlanPanel::addSource(const QString& node, const QString& folder, const QString& source)
{
    // Any answer other than Added::Yes comes back as false. When the source was taken, its item
    // has been dealt with by the signal before this returns.
    return plan_->addSource(node, folder, source) == copyplan::Added::Yes;
}

void copyplan::CopyPlanPanel::AddSrcNode(int nodeIndex, const QString& folder, const QString& source)
{
    const QTreeWidgetItem* item = ui_.tvwCopyPath->nodeAt(nodeIndex);
    // An index may point at the root, a folder or a source as well; looking the key up in the plan
    // lets only destination nodes through.
    if (!item || !plan_->node(TreeView::key(item)))
        return;
    addSource(TreeView::key(item), folder, source);
}

// The history gets the entry in every mode; in command line mode, where no window is shown, it
// goes to the event log too.
void copyplan::CopyPlanPanel::reportRefusedSource(const QString& text)
{
    const QString entry = QStringLiteral("Can't add a source: ") + text;
    if (modQuorvane::state().CommandLineMode)
        platform::eventlog::report(platform::eventlog::EventType::Error, entry);
    modQuorvane::WriteHistory(entry, true, modQuorvane::ErrorColor);
}

// Without nodeIndex the source goes to every destination node, otherwise to that one alone. The
// result is true for a refused source and after an abort as well, so it does not tell whether
// anything was added.
bool copyplan::CopyPlanPanel::AddSources(const QString& source, std::optional<int> nodeIndex)
{
    const QString folder = copyplan::destinationFolder(source);
    // A path without a drive or a server has no folder to go to: that is
    // said before what else the path may lack.
    QString refused = folder.isEmpty() && !source.isEmpty()
                          ? QStringLiteral("A source is a path with a drive or a server: ") + source
                          : copyplan::sourcePathError(source);
    if (!refused.isEmpty()) {
        reportRefusedSource(refused);
        return true;
    }
    if (!nodeIndex) {
        // The destination nodes as the plan holds them when the source comes.
        const QList<copyplan::Node> nodes = plan_->nodes();
        for (const copyplan::Node& node : nodes) {
            // Checked before each node, and nothing is taken back: with three nodes and an abort
            // after the first, that one keeps the source and the other two never get it.
            if (modQuorvane::state().AbortRequested) {
                modQuorvane::WriteHistory(QStringLiteral("Aborting..."), true, modQuorvane::ErrorColor);
                break;
            }
            addSource(node.name, folder, source);
        }
    } else {
        AddSrcNode(*nodeIndex, folder, source);
    }
    return true;
}

// The plan's signal handlers do not call this, so after a change to the plan the caption and Start
// stay as they were until it runs.
void copyplan::CopyPlanPanel::tvwCopyPath_Click()
{
    const qsizetype sources = plan_->sourceCount();
    QTreeWidgetItem* root = ui_.tvwCopyPath->node(rootKey());
    if (sources < 1) {
        if (root)
            root->setText(0, QStringLiteral("No Source Files"));
        ui_.cmdGO->setEnabled(false);
        return;
    }
    // The menu's check mark picks the verb and the system locale groups the digits: 1234 sources
    // with mnuDeleteSrc checked read "Delete 1,234 files." in a US English locale.
    if (root)
        root->setText(0, (ui_.mnuDeleteSrc->isChecked() ? QStringLiteral("Delete ") : QStringLiteral("Copy ")) +
                             QLocale::system().toString(sources) + QStringLiteral(" files."));
    // A run that holds the window keeps Start as it shows it.
    if (!modQuorvane::RunGuard::planHeld())
        ui_.cmdGO->setEnabled(true);
}

QList<int> copyplan::CopyPlanPanel::destNodeIndexes() const
{
    // The root's children are the destination nodes; items by index are in
    // the order they were made: the copy order.
    QList<int> indexes;
    if (const QTreeWidgetItem* root = ui_.tvwCopyPath->node(rootKey())) {
        for (int i = 0; i < root->childCount(); ++i)
            indexes.append(ui_.tvwCopyPath->index(root->child(i)));
    }
    // Children can stand in sorted order rather than the order they were made, so indexes
    // collected as 7, 2, 5 have to become 2, 5, 7.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// Switches between the two layouts: zooming hides DestFrame and offers Show Nodes in the popup,
// and the next call undoes both. Other methods call it as a plain toggle, so they check or set
// CopyPathZoom first.
void copyplan::CopyPlanPanel::tvwCopyPath_DblClick()
{
    // Kept in an optional so that it can be released before the method ends: the events and the
    // switch run under it, layOut runs after it.
    std::optional<modQuorvane::TreesBusy> busy(std::in_place);
    platform::ui::DoEvents();
    if (!CopyPathZoom) {
        CopyPathZoom = true;
        ui_.mnuShowNodes->setVisible(true);
        ui_.sepShowNodes->setVisible(true);
        ui_.DestFrame->hide();
    } else {
        ui_.DestFrame->show();
        CopyPathZoom = false;
        ui_.mnuShowNodes->setVisible(false);
        ui_.sepShowNodes->setVisible(false);
    }
    busy.reset();
    window_.layOut();
}

void copyplan::CopyPlanPanel::endCopyPathZoom()
{
    // Setting the flag first forces the toggle into its unzoom branch, so DestFrame is shown and
    // the window laid out even if the tree was not zoomed.
    CopyPathZoom = true;
    tvwCopyPath_DblClick();
}
