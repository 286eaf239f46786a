// Destination nodes: the selected list's click, ">>", "<<" and dragging nodes onto the list.
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "copyplanfixture.h"
#include "platform/ui/controldrag.h"
#include "platform/ui/imagelist.h"

namespace {

// Tree items and list entries are looked up by this form, with the two leading backslashes. Where
// a bare name is needed, mid(2) cuts them off.
const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");

// Tests run on two domains: CORP with ATLAS, BOREAS and this computer, and WEST with WEGA and
// WOLF. In the network tree, image 5 marks a node that is in the selected list and image 4 one
// that is not. Most tests end in expectConsistent() after a change to the selection.
class NodeSelectionTest : public CopyPlanWindowTest {
protected:
    // A second domain, WEST, with two nodes.
    NodeSelectionTest()
    {
        world.addDomain(QStringLiteral("WEST"));
        world.addNode(QStringLiteral("WEST"), QStringLiteral("WEGA"), QStringLiteral("address=127.0.0.5\n"));
        world.addNode(QStringLiteral("WEST"), QStringLiteral("WOLF"), QStringLiteral("address=127.0.0.6\n"));
    }

    // This computer's name is known only at run time, so its place among the sorted nodes differs
    // between machines. Tests therefore find entries with indexOf or sort both sides before
    // comparing.
    QString local() { return QStringLiteral("\\\\") + state().LocalNodeName; }

    // Every node of CORP in the list and in the plan, each with a source.
    void selectCorp()
    {
        // The domain has to be expanded first, because ">>" passes over collapsed ones. The nodes
        // must then be in the plan before sources can be added below them.
        openDomain();
        form->CopyAll->click();
        for (const copyplan::Node& node : form->copyPlan().nodes()) {
            // Each node gets one file named after itself, for example Z:\data\ATLAS.txt for
            // \\ATLAS. The plan thus holds three sources, and removing one node brings it down to
            // two.
            form->AddSources(QStringLiteral("Z:\\data\\") + node.name.mid(2) + QStringLiteral(".txt"),
                             form->tvwCopyPath->index(form->tvwCopyPath->node(node.name)));
        }
        form->tvwCopyPath_Click();
    }

    // The point is in viewport coordinates, so mouse events that use it must go to the tree's
    // viewport and not to the tree itself.
    QPoint itemCentre(QTreeWidgetItem* item) const { return form->tvwNodes->visualItemRect(item).center(); }
    bool dragIconIs(int image) const
    {
        // QPixmap has no comparison of its own, so both sides are turned into QImage, which
        // compares by content.
        return form->copyPlanPanel().controlDrag().dragIcon(form->tvwNodes).toImage() ==
               form->ImageList1->pixmap(image).toImage();
    }
};

TEST_F(NodeSelectionTest, AClickInTheListAsksToRemoveTheNode)
{
    selectCorp();
    ASSERT_EQ(selected().size(), 3);
    form->lstSelected->clearSelection();

    // The answer is prepared before the click, because the question comes up while the click is
    // still being handled. With No, all three entries stay.
    dialogs.message("\r\nDo you want to remove \r\n" + atlas, platform::ui::msg::No, form->windowTitle(),
                    platform::ui::msg::Question | platform::ui::msg::YesNo);
    QTest::mouseClick(form->lstSelected->viewport(), Qt::LeftButton, {}, entryCentre(selected().indexOf(atlas)));
    EXPECT_EQ(selected().size(), 3);

    // With Yes, the node leaves the list and the plan and takes its source along: 3 - 1 = 2 in the
    // source count, the root caption and the status text.
    dialogs.message("Do you want to remove \r\n" + boreas, platform::ui::msg::Yes);
    QTest::mouseClick(form->lstSelected->viewport(), Qt::LeftButton, {}, entryCentre(selected().indexOf(boreas)));
    EXPECT_FALSE(selected().contains(boreas));
    EXPECT_EQ(nodes()->image(nodeItem(boreas)), 4);
    EXPECT_EQ(form->copyPlan().node(boreas), nullptr);
    EXPECT_EQ(form->copyPlan().sourceCount(), 2);
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 2 files."));
    EXPECT_EQ(status(), QStringLiteral("2 Selected Nodes"));
    expectConsistent();
}

TEST_F(NodeSelectionTest, ArrowKeysAskForEachEntryReached)
{
    selectCorp();
    form->lstSelected->setFocus();
    // Code that moves the selection raises TreeBusy: no question.
    state().TreeBusy = true;
    // Without the raised flag this move to row 0 would ask too, with no answer prepared. The flag
    // is lowered again before the keys, which have to ask: No at row 1, Yes at row 2, so two of
    // the three entries remain.
    form->lstSelected->setCurrentRow(0);
    state().TreeBusy = false;
    dialogs.message("Do you want to remove", platform::ui::msg::No);
    QTest::keyClick(form->lstSelected, Qt::Key_Down);
    dialogs.message("Do you want to remove", platform::ui::msg::Yes);
    QTest::keyClick(form->lstSelected, Qt::Key_Down);
    EXPECT_EQ(selected().size(), 2);
    expectConsistent();
}

TEST_F(NodeSelectionTest, TheLastNodeRemovedLeavesNoSourcesAndNoStart)
{
    openDomain();
    click(nodeItem(atlas));
    form->AddSources(QStringLiteral("Z:\\data\\a.txt"), form->tvwCopyPath->index(form->tvwCopyPath->node(atlas)));
    form->tvwCopyPath_Click();
    EXPECT_TRUE(form->cmdGO->isEnabled());
    // The name is given in lower case although the node is listed as \\ATLAS, so the removal must
    // ignore case. Called directly like this, it asks no question.
    form->RemoveDestNode(QStringLiteral("\\\\atlas"));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(rootCaption(), QStringLiteral("No Source Files"));
    EXPECT_FALSE(form->cmdGO->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("No Nodes Selected."));
    EXPECT_FALSE(state().TreeBusy);
    expectConsistent();
}

TEST_F(NodeSelectionTest, CopyAllAddsTheAvailableNodesOfTheExpandedDomainsOnce)
{
    // Every domain collapsed: nothing is added.
    form->CopyAll->click();
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("No Nodes Selected."));

    openDomain(QStringLiteral("WEST"));
    openDomain(QStringLiteral("CORP"));
    // Clicked by hand before ">>", this node comes first in the list and must not be added a
    // second time. The other two are compared sorted, since the order of this computer and ATLAS
    // depends on its name.
    click(nodeItem(boreas));
    openDomain(QStringLiteral("WEST"));  // collapsed again: its nodes stay out
    form->CopyAll->click();
    QStringList added = selected();
    EXPECT_EQ(added.takeFirst(), boreas);
    added.sort();
    QStringList expected{atlas, local()};
    expected.sort();
    EXPECT_EQ(added, expected);
    EXPECT_EQ(status(), QStringLiteral("3 Selected Nodes"));
    for (const QString& key : {atlas, boreas, local()})
        EXPECT_EQ(nodes()->image(nodeItem(key)), 5) << key.toStdString();
    EXPECT_EQ(nodes()->image(nodeItem(QStringLiteral("\\\\WEGA"))), 4);
    // The buttons are back, Start disabled without sources.
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_FALSE(form->cmdGO->isHidden());
    EXPECT_FALSE(form->cmdGO->isEnabled());
    EXPECT_FALSE(state().TreeBusy);

    // A second press finds the three nodes already listed and adds none of them again.
    form->CopyAll->click();
    EXPECT_EQ(selected().size(), 3);
    expectConsistent();
}

TEST_F(NodeSelectionTest, AbortStopsCopyAllAndKeepsWhatItAdded)
{
    // With both domains open there are 2 + 3 = 5 nodes to add, so fewer than five in the list
    // shows that the walk was cut short.
    openDomain(QStringLiteral("WEST"));
    openDomain(QStringLiteral("CORP"));
    // Abort is pressed while ">>" waits on its first node.
    whenIdle([&] {
        EXPECT_FALSE(form->cmdAbort->isHidden());
        form->cmdAbort->click();
    });
    form->CopyAll->click();
    EXPECT_LT(selected().size(), 5);
    // How many nodes got in before the stop is left open, so the expected text is taken from the
    // form and not written out as a number.
    EXPECT_EQ(status(), form->SelectedNodesStatusText());
    EXPECT_FALSE(state().AbortRequested);
    EXPECT_TRUE(form->cmdAbort->isHidden());
    expectConsistent();
}

TEST_F(NodeSelectionTest, AbortStopsCopyAllOfABigDomainWhereverItIs)
{
    world.addDomain(QStringLiteral("BIG"));
    QStringList big;
    for (int i = 0; i < 300; ++i) {
        // The number is padded to three digits, 7 giving \\B007, so name order equals number order
        // and the list can be compared directly with this one.
        big << QStringLiteral("\\\\B%1").arg(i, 3, 10, QLatin1Char('0'));
        world.addNode(QStringLiteral("BIG"), big.last().mid(2));
    }
    // BIG joins the world when the window already exists, so the domains are read again before it
    // can be opened.
    form->mnuRefreshDomains_Click();
    openDomain(QStringLiteral("BIG"));
    ASSERT_EQ(nodes()->node(QStringLiteral("BIG"))->childCount(), 300);
    // The walk yields as often as it can; Abort comes once 100 nodes are listed.
    state().Timings.SliceMs = 0;
    // click() returns only when the walk has ended, so Abort has to be pressed from inside it. A
    // timer with interval 0 fires whenever the walk lets events through, and its check of the
    // button keeps it from clicking Abort outside a run.
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (form->lstSelected->count() >= 100 && form->cmdAbort->isVisible())
            form->cmdAbort->click();
    });
    watcher.start();
    form->CopyAll->click();
    watcher.stop();

    // What was added is the start of the domain, once, in the list, the tree and the plan.
    const QStringList added = selected();
    // At least 100, because the watcher waits for that many, and fewer than 300, because otherwise
    // the abort came too late to test anything. With 120 added, for instance, items 0 to 119 show
    // image 5 and the rest image 4.
    ASSERT_GE(added.size(), 100);
    ASSERT_LT(added.size(), 300);
    EXPECT_EQ(added, big.mid(0, added.size()));
    for (qsizetype i = 0; i < big.size(); ++i)
        EXPECT_EQ(nodes()->image(nodeItem(big.at(i))), i < added.size() ? 5 : 4) << big.at(i).toStdString();
    EXPECT_FALSE(state().AbortRequested);
    EXPECT_TRUE(form->cmdAbort->isHidden());
    expectConsistent();

    // Pressed again, it adds the rest.
    form->CopyAll->click();
    // Equality with the full list also proves that the nodes from the first press were neither
    // doubled nor moved.
    EXPECT_EQ(selected(), big);
    expectConsistent();
}

TEST_F(NodeSelectionTest, RemoveAllEmptiesTheListAndThePlan)
{
    selectCorp();
    // The pointer serves for comparison only. "<<" puts a new root in place, so the item behind it
    // must not be used afterwards.
    QTreeWidgetItem* oldRoot = form->tvwCopyPath->node(QStringLiteral("ROOT"));
    form->RemoveAll->click();
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(plan().isEmpty());
    EXPECT_TRUE(form->copyPlanPanel().destNodeIndexes().isEmpty());
    EXPECT_EQ(form->copyPlan().sourceCount(), 0);
    EXPECT_EQ(rootCaption(), QStringLiteral("No Source Files"));
    EXPECT_NE(form->tvwCopyPath->node(QStringLiteral("ROOT")), oldRoot);
    EXPECT_FALSE(form->cmdGO->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("No Nodes Selected."));
    for (const QString& key : {atlas, boreas, local()})
        EXPECT_EQ(nodes()->image(nodeItem(key)), 4) << key.toStdString();
    EXPECT_FALSE(state().TreeBusy);

    // The new root keeps nodes in the order they are added.
    click(nodeItem(boreas));
    click(nodeItem(atlas));
    EXPECT_EQ(tree(), (QStringList{boreas, atlas}));

    // With an empty list "<<" leaves the root alone.
    form->RemoveAll->click();
    QTreeWidgetItem* root = form->tvwCopyPath->node(QStringLiteral("ROOT"));
    form->RemoveAll->click();
    EXPECT_EQ(form->tvwCopyPath->node(QStringLiteral("ROOT")), root);
}

TEST_F(NodeSelectionTest, AbortStopsRemoveAllWithEveryListedNodeStillPlanned)
{
    selectCorp();
    // Registered before the click, since "<<" runs to its end inside click(). The walk finishes
    // the node it is on and then stops, which leaves two of three nodes, each with its source.
    whenIdle([&] { form->cmdAbort->click(); });
    form->RemoveAll->click();
    EXPECT_EQ(selected().size(), 2);
    EXPECT_EQ(status(), QStringLiteral("2 Selected Nodes"));
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 2 files."));
    EXPECT_TRUE(form->cmdGO->isEnabled());
    for (const QString& entry : selected())
        EXPECT_EQ(nodes()->image(nodeItem(entry)), 5) << entry.toStdString();
    expectConsistent();

    // "<<" again completes it.
    form->RemoveAll->click();
    EXPECT_TRUE(selected().isEmpty());
    expectConsistent();
}

// ">>" and "<<" show Abort as every run shows it: "&Abort", without the
// percentage an earlier copy run left on it.
TEST_F(NodeSelectionTest, TheWalksShowAbortWithoutAnEarlierRunsPercentage)
{
    selectCorp();
    // The order matters: "<<" empties the list, which gives ">>" three nodes to add again. Each
    // pass puts the old percentage back on the button first.
    for (QPushButton* walk : {form->RemoveAll, form->CopyAll}) {
        SCOPED_TRACE(walk == form->CopyAll ? ">>" : "<<");
        form->cmdAbort->setText(QStringLiteral("&Abort (99%)"));
        QString shown;
        // The caption is read during the walk. "(hidden)" tells a button that was not shown apart
        // from a callback that did not run, which would leave the string empty.
        whenIdle([&] { shown = form->cmdAbort->isVisible() ? form->cmdAbort->text() : QStringLiteral("(hidden)"); });
        walk->click();
        EXPECT_EQ(shown, QStringLiteral("&Abort"));
    }
    EXPECT_EQ(selected().size(), 3);
}

TEST_F(NodeSelectionTest, HighlightedNodesDraggedOntoTheListBecomeDestinationNodes)
{
    openDomain();
    click(nodeItem(boreas));
    form->copyPlanPanel().setHighlight(form->tvwNodes, nodeItem(atlas), true);
    // Both nodes are highlighted although BOREAS is already listed, so the drop has one node to
    // add and one to pass over. The expected list is BOREAS, then ATLAS, without a duplicate.
    form->copyPlanPanel().setHighlight(form->tvwNodes, nodeItem(boreas), true);

    QWidget* tree = form->tvwNodes->viewport();
    QWidget* list = form->lstSelected->viewport();
    QTest::mousePress(tree, Qt::LeftButton, {}, itemCentre(nodeItem(atlas)));
    // A press alone is not enough: the drag starts with this move of 4 pixels while the button is
    // down.
    QTest::mouseMove(tree, itemCentre(nodeItem(atlas)) + QPoint(4, 0));
    ASSERT_EQ(form->copyPlanPanel().controlDrag().source(), form->tvwNodes);
    // The icon follows what is under the mouse: image 9 over the tree, image 10 over the list,
    // where a drop is accepted, and 9 again on the way back.
    EXPECT_TRUE(dragIconIs(9));
    QTest::mouseMove(list, QPoint(10, 10));
    EXPECT_TRUE(dragIconIs(10));
    QTest::mouseMove(tree, QPoint(10, 10));
    EXPECT_TRUE(dragIconIs(9));
    QTest::mouseMove(list, QPoint(10, 10));
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(10, 10));

    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    EXPECT_EQ(selected(), (QStringList{boreas, atlas}));
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 5);
    for (const QString& key : {atlas, boreas})
        EXPECT_FALSE(platform::ui::TreeView::bold(nodeItem(key))) << key.toStdString();
    EXPECT_EQ(status(), QStringLiteral("2 Selected Nodes"));
    // Once the drop is done the drag has no source and no icon left, and the highlight is gone
    // from both nodes.
    EXPECT_TRUE(form->copyPlanPanel().controlDrag().dragIcon(form->tvwNodes).isNull());
    expectConsistent();
}

TEST_F(NodeSelectionTest, ADropElsewhereOrADragFromAPlainNodeAddsNothing)
{
    openDomain();
    QWidget* tree = form->tvwNodes->viewport();
    // A plain (not highlighted) node starts no drag.
    QTest::mousePress(tree, Qt::LeftButton, {}, itemCentre(nodeItem(atlas)));
    // The same 4 pixel move that starts a drag from a highlighted node, so the missing highlight
    // is the one difference here.
    QTest::mouseMove(tree, itemCentre(nodeItem(atlas)) + QPoint(4, 0));
    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    QTest::mouseRelease(tree, Qt::LeftButton, {}, itemCentre(nodeItem(atlas)) + QPoint(4, 0));

    // A highlighted node dropped on the copy-paths tree stays highlighted and is not added.
    form->copyPlanPanel().setHighlight(form->tvwNodes, nodeItem(boreas), true);
    QTest::mousePress(tree, Qt::LeftButton, {}, itemCentre(nodeItem(boreas)));
    QTest::mouseMove(tree, itemCentre(nodeItem(boreas)) + QPoint(4, 0));
    ASSERT_EQ(form->copyPlanPanel().controlDrag().source(), form->tvwNodes);
    QTest::mouseMove(form->tvwCopyPath->viewport(), QPoint(10, 10));
    QTest::mouseRelease(form->tvwCopyPath->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    // The drag ends on release even where nothing accepts the drop. The highlight is kept, unlike
    // after a drop on the list.
    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    EXPECT_FALSE(selected().contains(boreas));
    EXPECT_TRUE(platform::ui::TreeView::bold(nodeItem(boreas)));
}

}  // namespace
