// The popup's commands that change the copy plan: Copy and Paste through the
// plan's own clipboard, Edit Destination Folders at once, Delete Sources at
// once, Clear Sources, and the in-place rename of a destination folder. They
// act on what the popup left: the clicked item as the tree's selected item,
// and the counts of highlighted sources and folders. Every change goes
// through the plan, which the tree follows.
#include <QAction>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/support/history.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

using platform::ui::TreeView;

namespace {

// An item's texts from the root down, joined by "|".
QString fullPath(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (; item; item = item->parent())
        texts.prepend(item->text(0));
    return texts.join(QLatin1Char('|'));
}

}  // namespace

void copyplan::CopyPlanPanel::clearCopyPathHighlight(bool keepNodes)
{
    for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
        if (TreeView::bold(item) && !(keepNodes && isNodeImage(ui_.tvwCopyPath->image(item))))
            setHighlight(ui_.tvwCopyPath, item, false);
    }
}

void copyplan::CopyPlanPanel::mnuCopyNode_Click()
{
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    form_.setStatusText(QStringLiteral("Finding nodes.."));
    platform::ui::DoEvents();
    QTreeWidgetItem* selected = ui_.tvwCopyPath->currentItem();
    if (selected && isFolderImage(ui_.tvwCopyPath->image(selected))) {
        // Everything below the folder: the fill has no end item.
        CurrentDestIndex = 0;
        CopyHighlight = true;
        HiLiteTVW(selected, ui_.tvwCopyPath);
        CopyHighlight = false;
    }
    NodeClipboard.clear();
    for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
        const int image = ui_.tvwCopyPath->image(item);
        if (TreeView::bold(item) && isSourceImage(image))
            NodeClipboard.append(fullPath(item));
        if (!isNodeImage(image))
            setHighlight(ui_.tvwCopyPath, item, false);
    }
    if (NodeClipboard.isEmpty() && selected)
        NodeClipboard.append(fullPath(selected));
    SelectedSourceCount = 0;
    ClipboardFull = true;
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    form_.setStatusText(QStringLiteral("Copied ") + QLocale::system().toString(NodeClipboard.size()) +
                        QStringLiteral(" Source Files."));
}

void copyplan::CopyPlanPanel::mnuPasteNode_Click()
{
    if (modQuorvane::RunGuard::planHeld())
        return;
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    form_.setStatusText(QStringLiteral("Pasting nodes.."));
    platform::ui::DoEvents();
    QTreeWidgetItem* target = ui_.tvwCopyPath->currentItem();
    qsizetype added = 0;
    if (target) {
        target->setExpanded(true);
        const int image = ui_.tvwCopyPath->image(target);
        const PlanItem into = planItem(target);
        for (const QString& entry : std::as_const(NodeClipboard)) {
            if (entry.isEmpty())
                continue;
            const copyplan::CopyPathParts parts = copyplan::parseFullPath(entry);
            copyplan::Added result = copyplan::Added::Refused;
            if (isFolderImage(image) && into.level == PlanItem::Level::Folder)
                result = plan_->addSourceToFolder(into.node, into.folderKey, parts.Source);  // all into this folder
            else if (isNodeImage(image) && into.level == PlanItem::Level::Node)
                result = plan_->addSource(into.node, parts.Destination, parts.Source);  // each into its own folder
            if (result == copyplan::Added::Yes)
                ++added;
        }
    }
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    form_.setStatusText(QStringLiteral("Pasted ") + QLocale::system().toString(added) +
                        QStringLiteral(" Source Files."));
    tvwCopyPath_Click();
}

void copyplan::CopyPlanPanel::mnuChgDest_click()
{
    if (modQuorvane::RunGuard::planHeld())
        return;
    const QTreeWidgetItem* selected = ui_.tvwCopyPath->currentItem();
    const std::optional<QString> answer =
        platform::ui::inputBox(QStringLiteral("Enter a New Destination Folder:"), form_.formCaption(),
                               selected ? selected->text(0) : QString(), owner());
    if (!answer || answer->isEmpty())
        return;
    form_.setStatusText(QStringLiteral("Updating Nodes.."));
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    platform::ui::DoEvents();
    // A run that started while the question was open holds the plan now.
    if (!modQuorvane::RunGuard::planHeld() && folderTextAccepted(*answer, QStringLiteral("mnuChgDest_click"))) {
        // Gathered first: a folder renamed to the text of another one of its
        // node merges into it, and its item goes.
        QList<PlanItem> folders;
        for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
            if (TreeView::bold(item) && isFolderImage(ui_.tvwCopyPath->image(item)))
                folders.append(planItem(item));
        }
        beginTreeRemovals();
        for (const PlanItem& folder : std::as_const(folders))
            plan_->renameFolder(folder.node, folder.folderKey, *answer);
        endTreeRemovals();
    }
    form_.setStatusText(QStringLiteral("Ready."));
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
}

bool copyplan::CopyPlanPanel::folderTextAccepted(const QString& text, const QString& procedure)
{
    // A folder text must stay on the node's share: anything else is refused
    // with its reason, and the folders keep their texts.
    const QString refused = copyplan::folderTextError(text);
    if (refused.isEmpty())
        return true;
    const QString message = procedure + QStringLiteral(": ") + refused;
    modQuorvane::WriteHistory(message, true, modQuorvane::ErrorColor);
    platform::ui::msgBox(message, platform::ui::msg::Critical, form_.formCaption(), owner());
    return false;
}

void copyplan::CopyPlanPanel::mnuDeleteSources_click()
{
    if (modQuorvane::RunGuard::planHeld())
        return;
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    form_.setStatusText(QStringLiteral("Removing nodes..."));
    // What goes is what the popup's caption named: the highlighted sources
    // and folders, else the clicked item. Gathered before anything goes.
    const auto highlighted = [this](bool (*kind)(int)) {
        QList<PlanItem> items;
        for (QTreeWidgetItem* item : ui_.tvwCopyPath->nodesInIndexOrder()) {
            if (TreeView::bold(item) && kind(ui_.tvwCopyPath->image(item)))
                items.append(planItem(item));
        }
        return items;
    };
    const QList<PlanItem> sources = SelectedSourceCount > 0 ? highlighted(isSourceImage) : QList<PlanItem>();
    const QList<PlanItem> folders = SelectedFolderCount > 0 ? highlighted(isFolderImage) : QList<PlanItem>();
    const QTreeWidgetItem* selected = ui_.tvwCopyPath->currentItem();
    const PlanItem clicked = planItem(selected);

    beginTreeRemovals();
    for (const PlanItem& source : sources) {
        if (source.level == PlanItem::Level::Source)
            plan_->removeSource(source.node, source.folderKey, source.source);
    }
    for (const PlanItem& folder : folders) {
        if (folder.level == PlanItem::Level::Folder)
            plan_->removeFolder(folder.node, folder.folderKey);  // an item gone with its node is skipped
    }
    if (sources.isEmpty() && folders.isEmpty()) {
        switch (clicked.level) {
        case PlanItem::Level::Node: break;  // below, with the selected list
        case PlanItem::Level::Folder: plan_->removeFolder(clicked.node, clicked.folderKey); break;
        case PlanItem::Level::Source: plan_->removeSource(clicked.node, clicked.folderKey, clicked.source); break;
        case PlanItem::Level::Root:
        case PlanItem::Level::None: break;
        }
    }
    endTreeRemovals();
    if (sources.isEmpty() && folders.isEmpty() && clicked.level == PlanItem::Level::Node)
        RemoveDestNode(clicked.node);
    SelectedSourceCount = 0;
    SelectedFolderCount = 0;
    // Nothing highlighted is left behind but destination nodes.
    clearCopyPathHighlight(true);
    tvwCopyPath_Click();
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    form_.setStatusText(QStringLiteral("Ready."));
}

void copyplan::CopyPlanPanel::mnuClearSrc_Click()
{
    if (modQuorvane::RunGuard::planHeld())
        return;
    const int answer =
        platform::ui::msgBox(QStringLiteral("Do you want to remove ALL the Sources from ALL the Selected Nodes?"),
                             platform::ui::msg::YesNo | platform::ui::msg::Question, form_.formCaption(), owner());
    if (answer != platform::ui::msg::Yes || modQuorvane::RunGuard::planHeld())
        return;
    form_.setStatusText(QStringLiteral("Clearing Copy Paths..."));
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    SelectedSourceCount = 0;
    {
        const modQuorvane::TreesBusy busy;
        // The tree follows: a new root with the destination nodes in their order.
        plan_->clearSources();
    }
    ui_.cmdGO->setEnabled(false);
    for (QAction* item : {ui_.mnuOpenSource, ui_.mnuClearSrc, ui_.mnuFindSource, ui_.mnuChgDest, ui_.mnuDeleteSources,
                          ui_.mnuSelectAllFiles})
        item->setVisible(false);
    form_.setStatusText(QStringLiteral("Ready."));
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
}

bool copyplan::CopyPlanPanel::tvwCopyPath_BeforeLabelEdit(QTreeWidgetItem* item)
{
    if (modQuorvane::RunGuard::planHeld() || CopyPathDragging || !item || !isFolderImage(ui_.tvwCopyPath->image(item)))
        return false;
    LabelBeforeEdit = item->text(0);
    return true;
}

bool copyplan::CopyPlanPanel::tvwCopyPath_AfterLabelEdit(QTreeWidgetItem* item, const QString& NewString)
{
    if (!item || !isFolderImage(ui_.tvwCopyPath->image(item)))
        return false;
    if (NewString.isEmpty()) {
        item->setText(0, LabelBeforeEdit);
        return false;
    }
    // The plan takes the new text (and the item shows it) once the edit has
    // closed: a merge takes the item away.
    const PlanItem folder = planItem(item);
    QMetaObject::invokeMethod(
        this,
        [this, folder, NewString] {
            if (modQuorvane::RunGuard::planHeld() ||
                !folderTextAccepted(NewString, QStringLiteral("tvwCopyPath_AfterLabelEdit")))
                return;
            beginTreeRemovals();
            plan_->renameFolder(folder.node, folder.folderKey, NewString);
            endTreeRemovals();
        },
        Qt::QueuedConnection);
    return false;
}
