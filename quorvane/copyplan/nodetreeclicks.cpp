// Clicks in the network tree and the selected-nodes list, the node menu they
// open (for one node, a domain, or all selected nodes) and its refresh commands.
// The node menu's commands find their target in the panel's CurrentNode, or
// act on every selected node while bAllNodes is set, which is only while the
// menu is open from the selected list.
#include <QAction>
#include <QListWidget>
#include <QMenu>

#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using platform::ui::TreeView;


void copyplan::CopyPlanPanel::setNodeMenuShown(bool shown)
{
    for (QAction* item :
         {ui_.mnuPing, ui_.mnuExplore, ui_.sep876, ui_.mnuTraceRoute, ui_.mnuRemoteMGT, ui_.mnuSysInfo, ui_.mnuAddNode,
          ui_.sepAddNode, ui_.sepshares, ui_.sep18, ui_.mnuSysSumm, ui_.mnuIPStats, ui_.mnuAdapterConfig, ui_.mnuUsers,
          ui_.mnuMessage, ui_.mnuReleaseDHCP, ui_.mnuRenewDNS, ui_.mnunetinfo->menuAction()})
        item->setVisible(shown);
    if (!shown)
        return;
    for (QAction* command :
         {ui_.mnuPing, ui_.mnuExplore, ui_.mnuTraceRoute, ui_.mnuRemoteMGT, ui_.mnuSysInfo, ui_.mnuSysSumm,
          ui_.mnuIPStats, ui_.mnuAdapterConfig, ui_.mnuUsers, ui_.mnuMessage, ui_.mnuReleaseDHCP, ui_.mnuRenewDNS})
        command->setEnabled(true);
}

void copyplan::CopyPlanPanel::tvwNodes_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                               const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    // While the tree is being listed (the click came during its wait), a
    // click would start a second listing: it is ignored.
    if (s.TreeBusy || modQuorvane::RunGuard::active({modQuorvane::RunKind::Browsing}))
        return;
    QTreeWidgetItem* under = ui_.tvwNodes->itemAt(position);
    if (!under)
        return;
    const int shift = shiftState(modifiers);
    if (button == Qt::LeftButton)
        TreeRange(shift, under, ui_.tvwNodes);
    if (shift > 0)
        return;

    setNodeMenuShown(false);
    ui_.mnuRefresh->setVisible(false);

    // What follows acts on the tree's selected item.
    QTreeWidgetItem* selected = ui_.tvwNodes->currentItem();
    if (!selected) {
        modQuorvane::WriteHistory(QStringLiteral("tvwNodes_MouseUp: the network tree has no selected item."), true,
                                  modQuorvane::ErrorColor);
        return;
    }
    const int image = ui_.tvwNodes->image(selected);
    const QString key = TreeView::key(selected);
    const QPoint at = ui_.tvwNodes->viewport()->mapToGlobal(position);

    if (button == Qt::LeftButton) {
        if (selected->isExpanded()) {
            selected->setExpanded(false);
            return;
        }
        selected->setExpanded(true);
        if (image == images::Domain) {
            // A domain opened: list its nodes.
            CurrentDomain = key;
            form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
            platform::ui::DoEvents();
            modQuorvane::GetNetNeighborhood(CurrentDomain);
            form_.setFormMousePointer(platform::ui::MousePointer::Default);
            platform::ui::DoEvents();
            return;
        }
    }

    if (button == Qt::RightButton && image == images::NetworkRoot) {
        // On the root the menu bar's Network menu, with its two commands only.
        ui_.SEPCCC->setVisible(false);
        ui_.mnunetinfo1->menuAction()->setVisible(false);
        ui_.mnuDomains->exec(at - QPoint(ui_.mnuDomains->sizeHint().width(), 0));
        ui_.SEPCCC->setVisible(true);
        ui_.mnunetinfo1->menuAction()->setVisible(true);
        return;
    }
    if (button == Qt::RightButton && image == images::Domain) {
        ui_.mnuRefresh->setVisible(true);
        ui_.mnuNetwork->exec(at);
    }
    if (button == Qt::RightButton && image > images::Domain) {
        const QString name = key.mid(2);
        setNodeMenuShown(true);
        if (image == images::AvailableNode) {
            ui_.mnuAddNode->setText(QStringLiteral("Add ") + name);
        } else {
            ClickedNodeName = key;
            ui_.mnuAddNode->setText(QStringLiteral("Remove ") + name);
        }
        ui_.mnuPing->setText(QStringLiteral("&Ping ") + name);
        ui_.mnuTraceRoute->setText(QStringLiteral("&Trace Route to ") + name);
        ui_.mnuExplore->setText(QStringLiteral("&Explore ") + name);
        ui_.mnuSysSumm->setText(QStringLiteral("&Operating System on ") + name);
        ui_.mnuSysInfo->setText(QStringLiteral("System &Info for ") + name);
        ui_.mnuRemoteMGT->setText(QStringLiteral("&Manage ") + name);
        ui_.mnuUsers->setText(QStringLiteral("Show &Users on ") + name);
        ui_.mnuMessage->setText(QStringLiteral("Send &Message to ") + name);
        ui_.mnuIPStats->setText(QStringLiteral("Show &IP Configuration on ") + name);
        ui_.mnuAdapterConfig->setText(QStringLiteral("Show &Adapter Configuration on ") + name);
        ui_.mnuReleaseDHCP->setText(QStringLiteral("Re&lease DHCP leases on ") + name);
        ui_.mnuRenewDNS->setText(QStringLiteral("Re&new DHCP leases on ") + name);
        CurrentNode = key;
        ui_.mnuNetwork->exec(at);
    }
    if (button == Qt::LeftButton && image == images::AvailableNode && !modQuorvane::RunGuard::planHeld()) {
        // An available node becomes a destination node.
        if (isDestinationNode(key)) {
            ui_.tvwNodes->setImage(selected, images::SelectedNode);
        } else if (!key.isEmpty()) {
            const QString name = key.toUpper();
            ui_.lstSelected->addItem(name);
            ui_.tvwNodes->setImage(selected, images::SelectedNode);
            AddSelectedNode(name);
            ShowSelectedNodesStatus();
        }
    }
}

void copyplan::CopyPlanPanel::lstSelected_MouseUp(Qt::MouseButton button, const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    // While another operation walks the plan, or a run over all selected
    // nodes still finishes its node after Abort, the list's menu does not open.
    if (s.TreeBusy || modQuorvane::RunGuard::active({modQuorvane::RunKind::AllNodes}))
        return;
    if (button == Qt::RightButton && ui_.lstSelected->count() > 0) {
        // The menu's runs select the list's entries without asking to remove them.
        const modQuorvane::TreesBusy busy;
        QListWidgetItem* entry = ui_.lstSelected->itemAt(position);
        if (entry) {
            ui_.lstSelected->setCurrentItem(entry);
            ClickedNodeName = entry->text();
            ui_.mnuAddNode->setText(QStringLiteral("Remove ") + entry->text().mid(2));
        }
        setNodeMenuShown(true);
        // Below the entries no node was chosen: there is none to remove.
        ui_.mnuAddNode->setVisible(entry != nullptr);
        for (QAction* item :
             {ui_.mnuExplore, ui_.sepshares, ui_.mnuRemoteMGT, ui_.mnuSysInfo, ui_.sep876, ui_.mnuRefresh})
            item->setVisible(false);
        ui_.mnuPing->setText(QStringLiteral("&Ping all selected nodes"));
        ui_.mnuTraceRoute->setText(QStringLiteral("&Trace Route to all selected nodes"));
        ui_.mnuSysSumm->setText(QStringLiteral("Operating System on all selected nodes"));
        ui_.mnuIPStats->setText(QStringLiteral("Show &IP Configurations on all selected nodes"));
        ui_.mnuAdapterConfig->setText(QStringLiteral("Show &Adapter Configurations on all selected nodes"));
        ui_.mnuUsers->setText(QStringLiteral("Show &Users on all selected nodes"));
        ui_.mnuMessage->setText(QStringLiteral("Send &Message to all selected nodes"));
        ui_.mnuReleaseDHCP->setText(QStringLiteral("Re&lease DHCP leases on all selected nodes"));
        ui_.mnuRenewDNS->setText(QStringLiteral("Re&new DHCP leases on all selected nodes"));
        form_.setStatusText(SelectedNodesStatusText());
        bAllNodes = true;
        ui_.mnuNetwork->exec(ui_.lstSelected->viewport()->mapToGlobal(position));
    }
    bAllNodes = false;
}

void copyplan::CopyPlanPanel::mnuRefreshDomains_Click()
{
    // A listing under way keeps its tree: the refresh is refused, as the
    // tree's clicks are meanwhile.
    if (modQuorvane::RunGuard::active({modQuorvane::RunKind::Browsing}))
        return;
    ui_.tvwNodes->clearNodes();
    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    platform::ui::DoEvents();
    modQuorvane::GetNetDomains();
    form_.setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
    bAllNodes = false;
}

void copyplan::CopyPlanPanel::mnuRefresh_Click()
{
    if (modQuorvane::RunGuard::active({modQuorvane::RunKind::Browsing}))
        return;
    modQuorvane::GetNetNeighborhood(CurrentDomain);
    form_.setStatusText(QStringLiteral("Ready."));
}
