// Clicks in the network tree and the selected-nodes list, the node menu they
// open (for one node, a domain, or all selected nodes) and its refresh commands.
// The node menu's commands find their target in CurrentNode, or act on every
// selected node while bAllNodes is set, which is only while the menu is open
// from the selected list.
#include <QAction>
#include <QListWidget>
#include <QMenu>

#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/shared.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/support/history.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/state.h"

using platform::ui::TreeView;

using copypath::shiftState;

void frmQuorvane::setNodeMenuShown(bool shown)
{
    for (QAction* item : {mnuPing, mnuExplore, sep876, mnuTraceRoute, mnuRemoteMGT, mnuSysInfo, mnuAddNode, sepAddNode,
                          sepshares, sep18, mnuSysSumm, mnuIPStats, mnuAdapterConfig, mnuUsers, mnuMessage,
                          mnuReleaseDHCP, mnuRenewDNS, mnunetinfo->menuAction()})
        item->setVisible(shown);
    if (!shown)
        return;
    for (QAction* command : {mnuPing, mnuExplore, mnuTraceRoute, mnuRemoteMGT, mnuSysInfo, mnuSysSumm, mnuIPStats,
                             mnuAdapterConfig, mnuUsers, mnuMessage, mnuReleaseDHCP, mnuRenewDNS})
        command->setEnabled(true);
}

void frmQuorvane::tvwNodes_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    // While the tree is being listed (the click came during its wait), a
    // click would start a second listing: it is ignored.
    if (s.TreeBusy || s.NetBrowsing)
        return;
    QTreeWidgetItem* under = tvwNodes->itemAt(position);
    if (!under)
        return;
    const int shift = shiftState(modifiers);
    if (button == Qt::LeftButton)
        TreeRange(shift, under, tvwNodes);
    if (shift > 0)
        return;

    setNodeMenuShown(false);
    mnuRefresh->setVisible(false);

    // What follows acts on the tree's selected item.
    QTreeWidgetItem* selected = tvwNodes->currentItem();
    if (!selected) {
        modQuorvane::WriteHistory(QStringLiteral("tvwNodes_MouseUp: the network tree has no selected item."), true,
                                  modQuorvane::ErrorColor);
        return;
    }
    const int image = tvwNodes->image(selected);
    const QString key = TreeView::key(selected);
    const QPoint at = tvwNodes->viewport()->mapToGlobal(position);

    if (button == Qt::LeftButton) {
        if (selected->isExpanded()) {
            selected->setExpanded(false);
            return;
        }
        selected->setExpanded(true);
        if (image == images::Domain) {
            // A domain opened: list its nodes.
            s.CurrentDomain = key;
            setFormMousePointer(platform::ui::MousePointer::Hourglass);
            platform::ui::DoEvents();
            modQuorvane::GetNetNeighborhood();
            setFormMousePointer(platform::ui::MousePointer::Default);
            platform::ui::DoEvents();
            return;
        }
    }

    if (button == Qt::RightButton && image == images::NetworkRoot) {
        // On the root the menu bar's Network menu, with its two commands only.
        SEPCCC->setVisible(false);
        mnunetinfo1->menuAction()->setVisible(false);
        mnuDomains->exec(at - QPoint(mnuDomains->sizeHint().width(), 0));
        SEPCCC->setVisible(true);
        mnunetinfo1->menuAction()->setVisible(true);
        return;
    }
    if (button == Qt::RightButton && image == images::Domain) {
        mnuRefresh->setVisible(true);
        mnuNetwork->exec(at);
    }
    if (button == Qt::RightButton && image > images::Domain) {
        const QString name = key.mid(2);
        setNodeMenuShown(true);
        if (image == images::AvailableNode) {
            mnuAddNode->setText(QStringLiteral("Add ") + name);
        } else {
            ClickedNodeName = key;
            mnuAddNode->setText(QStringLiteral("Remove ") + name);
        }
        mnuPing->setText(QStringLiteral("&Ping ") + name);
        mnuTraceRoute->setText(QStringLiteral("&Trace Route to ") + name);
        mnuExplore->setText(QStringLiteral("&Explore ") + name);
        mnuSysSumm->setText(QStringLiteral("&Operating System on ") + name);
        mnuSysInfo->setText(QStringLiteral("System &Info for ") + name);
        mnuRemoteMGT->setText(QStringLiteral("&Manage ") + name);
        mnuUsers->setText(QStringLiteral("Show &Users on ") + name);
        mnuMessage->setText(QStringLiteral("Send &Message to ") + name);
        mnuIPStats->setText(QStringLiteral("Show &IP Configuration on ") + name);
        mnuAdapterConfig->setText(QStringLiteral("Show &Adapter Configuration on ") + name);
        mnuReleaseDHCP->setText(QStringLiteral("Re&lease DHCP leases on ") + name);
        mnuRenewDNS->setText(QStringLiteral("Re&new DHCP leases on ") + name);
        s.CurrentNode = key;
        mnuNetwork->exec(at);
    }
    if (button == Qt::LeftButton && image == images::AvailableNode) {
        // An available node becomes a destination node.
        if (selectedNodeRow(key) >= 0) {
            tvwNodes->setImage(selected, images::SelectedNode);
        } else if (!key.isEmpty()) {
            const QString name = key.toUpper();
            lstSelected->addItem(name);
            tvwNodes->setImage(selected, images::SelectedNode);
            AddSelectedNode(name);
            ShowSelectedNodesStatus();
        }
    }
}

void frmQuorvane::lstSelected_MouseUp(Qt::MouseButton button, const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    // While another operation walks the plan, or a run over all selected
    // nodes still finishes its node after Abort, the list's menu does not open.
    if (s.TreeBusy || s.AllNodesRunning)
        return;
    if (button == Qt::RightButton && lstSelected->count() > 0) {
        s.TreeBusy = true;
        QListWidgetItem* entry = lstSelected->itemAt(position);
        if (entry) {
            lstSelected->setCurrentItem(entry);
            ClickedNodeName = entry->text();
            mnuAddNode->setText(QStringLiteral("Remove ") + entry->text().mid(2));
        }
        setNodeMenuShown(true);
        // Below the entries no node was chosen: there is none to remove.
        mnuAddNode->setVisible(entry != nullptr);
        for (QAction* item : {mnuExplore, sepshares, mnuRemoteMGT, mnuSysInfo, sep876, mnuRefresh})
            item->setVisible(false);
        mnuPing->setText(QStringLiteral("&Ping all selected nodes"));
        mnuTraceRoute->setText(QStringLiteral("&Trace Route to all selected nodes"));
        mnuSysSumm->setText(QStringLiteral("Operating System on all selected nodes"));
        mnuIPStats->setText(QStringLiteral("Show &IP Configurations on all selected nodes"));
        mnuAdapterConfig->setText(QStringLiteral("Show &Adapter Configurations on all selected nodes"));
        mnuUsers->setText(QStringLiteral("Show &Users on all selected nodes"));
        mnuMessage->setText(QStringLiteral("Send &Message to all selected nodes"));
        mnuReleaseDHCP->setText(QStringLiteral("Re&lease DHCP leases on all selected nodes"));
        mnuRenewDNS->setText(QStringLiteral("Re&new DHCP leases on all selected nodes"));
        setStatusText(SelectedNodesStatusText());
        bAllNodes = true;
        mnuNetwork->exec(lstSelected->viewport()->mapToGlobal(position));
    }
    s.TreeBusy = false;
    bAllNodes = false;
}

void frmQuorvane::mnuRefreshDomains_Click()
{
    tvwNodes->clearNodes();
    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    platform::ui::DoEvents();
    modQuorvane::GetNetDomains();
    setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
    bAllNodes = false;
}

void frmQuorvane::mnuRefresh_Click()
{
    modQuorvane::GetNetNeighborhood();
    setStatusText(QStringLiteral("Ready."));
}
