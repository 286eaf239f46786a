// Clicks in the network tree and the selected list, and the node menu in its forms.
#include <QTest>
#include <QTimer>

#include "copyplanfixture.h"
#include "platform/ui/treeview.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/state.h"

namespace {

// Clicks rows of the network tree and entries of the selected list, then checks what the window
// did through the panel's current domain and node, the plan, the status line and the menu
// captions. Tests that need nodes first list CORP with openDomain(), because a domain has no
// children until it is listed. popup() runs the click it is given and returns the menu's captions,
// or "(no popup)"; it can also choose an item and run a callback. Several tests set
// state().TreeBusy by hand to stand for another operation that holds the trees.
class NodeTreeClickTest : public CopyPlanWindowTest {};

const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");

TEST_F(NodeTreeClickTest, ClickingADomainListsItsNodesAndAgainClosesIt)
{
    QTreeWidgetItem* domain = nodeItem(QStringLiteral("CORP"));
    ASSERT_NE(domain, nullptr);
    click(domain);
    EXPECT_EQ(form->copyPlanPanel().currentDomain(), QStringLiteral("CORP"));
    EXPECT_TRUE(domain->isExpanded());
    EXPECT_EQ(domain->childCount(), 3);
    EXPECT_NE(nodeItem(atlas), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Domain CORP has 3 nodes."));

    // The same click toggles: on an open domain it folds the row up again.
    click(domain);
    EXPECT_FALSE(domain->isExpanded());
}

// An unlisted domain has no children, so a child count of 0 after each click shows that no listing
// was started.
TEST_F(NodeTreeClickTest, NothingHappensWhileTheTreesAreBusyOrWithAModifier)
{
    QTreeWidgetItem* domain = nodeItem(QStringLiteral("CORP"));
    state().TreeBusy = true;
    click(domain);
    EXPECT_EQ(domain->childCount(), 0);
    // The flag has to be down again before the Shift click; otherwise the busy state alone would
    // explain the refusal and the modifier would go untested.
    state().TreeBusy = false;
    click(domain, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(domain->childCount(), 0);
    EXPECT_TRUE(form->copyPlanPanel().currentDomain().isEmpty());
    // Nor does a right click with a modifier open a menu.
    EXPECT_EQ(popup([&] { click(domain, Qt::RightButton, Qt::ControlModifier); }), QStringList{"(no popup)"});
}

// One left click has to change three things together: the selected list, the plan and the node's
// picture in the tree. Picture 5 marks a destination node, and 4 one that is merely available.
TEST_F(NodeTreeClickTest, ALeftClickOnAnAvailableNodeMakesItADestinationNode)
{
    openDomain();
    click(nodeItem(atlas));
    EXPECT_EQ(selected(), QStringList{atlas});
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 5);
    EXPECT_EQ(plan(), QStringList{atlas});
    EXPECT_EQ(status(), QStringLiteral("1 Selected Node"));
    click(nodeItem(boreas));
    EXPECT_EQ(selected(), (QStringList{atlas, boreas}));
    EXPECT_EQ(status(), QStringLiteral("2 Selected Nodes"));
    // A click on a destination node never removes it.
    click(nodeItem(atlas));
    click(nodeItem(atlas));
    EXPECT_EQ(selected(), (QStringList{atlas, boreas}));
    expectConsistent();
}

// The captions come back in menu order: a plain line is an item or a submenu's title, "> " marks
// an entry of the submenu above it, and "> -" is a separator.
TEST_F(NodeTreeClickTest, TheNodeMenuInItsForms)
{
    openDomain();
    click(nodeItem(boreas));
    // Row 1 is the root, so the tree's rows count from 1 here. BOREAS is already selected at this
    // point, but the root's menu still offers only the two commands that need no node.
    const QStringList root = popup([&] { click(nodes()->nodeAt(1), Qt::RightButton); });
    EXPECT_EQ(root, (QStringList{"Refresh Domains", "Find Node"}));
    // The menu bar's Network menu has all its items again.
    EXPECT_TRUE(form->SEPCCC->isVisible());
    // A submenu is shown or hidden through its menuAction(), so that is what has to be visible
    // again after the short popup.
    EXPECT_TRUE(form->mnunetinfo1->menuAction()->isVisible());

    const QStringList domain = popup([&] { click(nodeItem("CORP"), Qt::RightButton); });
    EXPECT_EQ(domain, (QStringList{"Node &Info", "> Find Node", "&Refresh Nodes"}));

    // Captions use the bare name ATLAS, while the tree item and the panel keep the form with two
    // leading backslashes.
    const QStringList nodeForm = popup([&] { click(nodeItem(atlas), Qt::RightButton); });
    EXPECT_EQ(nodeForm, (QStringList{"Node &Info",
                                     "> Add ATLAS",
                                     "> Find Node",
                                     "> -",
                                     "> &Ping ATLAS",
                                     "> &Trace Route to ATLAS",
                                     "> -",
                                     "> &Explore ATLAS",
                                     "> &Operating System on ATLAS",
                                     "> -",
                                     "> System &Info for ATLAS",
                                     "> &Manage ATLAS",
                                     "> -",
                                     "> Show &Users on ATLAS",
                                     "> Send &Message to ATLAS",
                                     "&Network Info",
                                     "> Show &IP Configuration on ATLAS",
                                     "> Show &Adapter Configuration on ATLAS",
                                     "> -",
                                     "> Re&lease DHCP leases on ATLAS",
                                     "> Re&new DHCP leases on ATLAS"}));
    // The right click alone makes the node current, before any command is chosen, so the commands
    // have a node to work on.
    EXPECT_EQ(form->copyPlanPanel().currentNode(), atlas);
    EXPECT_TRUE(form->mnuPing->isEnabled());
    EXPECT_TRUE(form->mnuRenewDNS->isEnabled());

    // On a destination node the first item removes it.
    const QStringList selectedForm = popup([&] { click(nodeItem(boreas), Qt::RightButton); });
    // Entry 0 is the title "Node &Info", which puts the add or remove item at index 1.
    EXPECT_EQ(selectedForm.at(1), QStringLiteral("> Remove BOREAS"));
    EXPECT_EQ(form->copyPlanPanel().clickedNodeName(), boreas);
    EXPECT_EQ(form->copyPlanPanel().currentNode(), boreas);
    // A menu opened from the tree concerns the one node clicked, even though a selected list
    // exists.
    EXPECT_FALSE(form->copyPlanPanel().allNodes());
}

// The same action, mnuAddNode, is chosen both times. Whether it adds or removes depends on whether
// the node is already a destination, so two rounds bring ATLAS from picture 4 to 5 and back to 4.
TEST_F(NodeTreeClickTest, TheNodeMenuAddsAndRemovesTheNode)
{
    openDomain();
    popup([&] { click(nodeItem(atlas), Qt::RightButton); }, form->mnuAddNode);
    EXPECT_EQ(selected(), QStringList{atlas});
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 5);
    popup([&] { click(nodeItem(atlas), Qt::RightButton); }, form->mnuAddNode);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 4);
    EXPECT_TRUE(plan().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("No Nodes Selected."));
}

TEST_F(NodeTreeClickTest, TheSelectedListOpensTheMenuForAllSelectedNodes)
{
    openDomain();
    click(nodeItem(atlas));
    click(nodeItem(boreas));
    // With no entry selected beforehand, the right click itself has to select the one under the
    // pointer.
    form->lstSelected->clearSelection();
    bool allNodesInside = false;
    bool busyInside = false;
    QString statusInside;
    // entryCentre() counts from 0, so entry 1 is BOREAS. The callback samples the state while the
    // chosen command is in force; afterwards the flags are down again and could no longer be seen.
    const QStringList captions = popup(
        [&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton, {}, entryCentre(1)); },
        form->mnuPing, [&] {
            allNodesInside = form->copyPlanPanel().allNodes();
            busyInside = state().TreeBusy;
            statusInside = status();
        });
    // Only the remove item names the clicked node. Explore, Manage and System Info, which the
    // single-node form offers, are absent from this one.
    EXPECT_EQ(captions, (QStringList{"Node &Info",
                                     "> Remove BOREAS",
                                     "> Find Node",
                                     "> -",
                                     "> &Ping all selected nodes",
                                     "> &Trace Route to all selected nodes",
                                     "> Operating System on all selected nodes",
                                     "> -",
                                     "> Show &Users on all selected nodes",
                                     "> Send &Message to all selected nodes",
                                     "&Network Info",
                                     "> Show &IP Configurations on all selected nodes",
                                     "> Show &Adapter Configurations on all selected nodes",
                                     "> -",
                                     "> Re&lease DHCP leases on all selected nodes",
                                     "> Re&new DHCP leases on all selected nodes"}));
    // The command ran with bAllNodes up; the entry was selected without the removal question.
    EXPECT_TRUE(allNodesInside);
    EXPECT_TRUE(busyInside);
    // Both flags have to fall once the menu is done, or later tree clicks would be refused as busy
    // and single-node commands would go to all nodes.
    EXPECT_FALSE(form->copyPlanPanel().allNodes());
    EXPECT_FALSE(state().TreeBusy);
    EXPECT_EQ(form->copyPlanPanel().clickedNodeName(), boreas);
    EXPECT_EQ(statusInside, QStringLiteral("2 Selected Nodes"));

    // Below the entries no node was chosen: nothing to remove is offered.
    const QPoint below(5, form->lstSelected->viewport()->height() - 3);
    // Three pixels above the viewport's bottom edge lies under the two entries, so the click hits
    // none. Find Node then moves up to index 1, where the remove item stood before.
    const QStringList blank =
        popup([&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton, {}, below); });
    EXPECT_EQ(blank.at(1), QStringLiteral("> Find Node"));
}

TEST_F(NodeTreeClickTest, TheSelectedListOpensNoMenuWhenEmptyOrWhileAnotherOperationRuns)
{
    EXPECT_EQ(popup([&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton, {}, QPoint(5, 5)); }),
              QStringList{"(no popup)"});
    openDomain();
    click(nodeItem(atlas));
    state().TreeBusy = true;
    EXPECT_EQ(popup([&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton, {}, entryCentre(0)); }),
              QStringList{"(no popup)"});
    // A refused click must leave the flag up, since it belongs to the operation that raised it.
    EXPECT_TRUE(state().TreeBusy);
}

TEST_F(NodeTreeClickTest, RefreshDomainsListsTheDomainsAnewAndKeepsThePlan)
{
    openDomain();
    click(nodeItem(atlas));
    form->mnuRefreshDomains->trigger();
    // The refresh drops the listed nodes from the tree, but the selected list and the plan do not
    // depend on those rows and keep ATLAS.
    EXPECT_EQ(nodeItem(atlas), nullptr);
    EXPECT_EQ(nodes()->nodeCount(), 2);  // the root and CORP
    EXPECT_EQ(selected(), QStringList{atlas});
    EXPECT_EQ(plan(), QStringList{atlas});
    openDomain();
    // Listing CORP again has to take the pictures from the plan: ATLAS returns as a destination,
    // BOREAS as available.
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 5);
    EXPECT_EQ(nodes()->image(nodeItem(boreas)), 4);

    // Refresh Nodes lists the domain last opened, and says it is ready.
    world.addNode(QStringLiteral("CORP"), QStringLiteral("CYGNUS"), QStringLiteral("address=127.0.0.4\n"));
    form->mnuRefresh->trigger();
    EXPECT_NE(nodeItem(QStringLiteral("\\\\CYGNUS")), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Ready."));
}

TEST_F(NodeTreeClickTest, AClickWhileADomainIsListedIsIgnored)
{
    // SLOW answers its listing after 1.5 s; a click on CORP comes meanwhile.
    world.addDomain(QStringLiteral("SLOW"), 0, 1500);
    world.addNode(QStringLiteral("SLOW"), QStringLiteral("LATE"));
    // SLOW was added after the window came up, so the domains are fetched again to give it a row.
    modQuorvane::GetNetDomains();
    QTreeWidgetItem* slow = form->tvwNodes->node(QStringLiteral("SLOW"));
    ASSERT_NE(slow, nullptr);
    bool clicked = false;
    // 300 ms falls well inside the 1500 ms the listing takes. The timer can fire there only
    // because the listing keeps the event loop turning while click(slow) has not yet returned.
    QTimer::singleShot(300, [&] {
        click(form->tvwNodes->node(QStringLiteral("CORP")));
        clicked = true;
    });
    click(slow);
    // Without this check the test would also pass if the second click had never been made.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(form->copyPlanPanel().currentDomain(), QStringLiteral("SLOW"));
    EXPECT_EQ(slow->childCount(), 1);
    QTreeWidgetItem* corp = form->tvwNodes->node(QStringLiteral("CORP"));
    // The ignored click is not kept for later either: CORP stays closed and empty after the
    // listing of SLOW has ended.
    EXPECT_FALSE(corp->isExpanded());
    EXPECT_EQ(corp->childCount(), 0);
    EXPECT_EQ(status(), QStringLiteral("Domain SLOW has 1 nodes."));
}

}  // namespace
