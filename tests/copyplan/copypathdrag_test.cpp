// Moving highlighted sources by dragging them onto a destination node or folder.
#include <QAction>
#include <QApplication>
#include <QScrollBar>

#include "copypathfixture.h"
#include "platform/ui/controldrag.h"
#include "platform/ui/imagelist.h"

namespace {

using platform::ui::TreeView;

// Plays drags on the copy path tree with simulated mouse events and checks the saved plan, the
// highlight and the drag's state afterwards. Items are named by label: A is atlas and B is boreas,
// then the folder, then the source, so A/a/3 is a3.txt in atlas's folder a. At the start atlas
// holds a1, a2, a3 and b1 and boreas holds a1, five sources in all; the expected lists and counts
// build on that.
class CopyPathDragTest : public CopyPathTest {
protected:
    void SetUp() override
    {
        CopyPathTest::SetUp();
        add("Z:\\a\\a3.txt", atlas);
        // The items must lie inside the visible part of the tree, since the mouse is aimed at
        // their places on screen. Expanding and processing the events then settles the layout
        // before a test asks for a position.
        form->tvwCopyPath_DblClick();  // the whole height for the tree
        tree()->expandAll();
        QApplication::processEvents();
    }
    QWidget* viewport() const { return tree()->viewport(); }
    bool dragIconIs(int image) const
    {
        // Pixmaps have no comparison of their own, so both are turned into images, which compare
        // by content.
        return form->copyPlanPanel().controlDrag().dragIcon(tree()).toImage() ==
               form->ImageList1->pixmap(image).toImage();
    }
    // Presses on `from`, drags past the drag distance onto `to` and, unless
    // `release` is false, lets go there.
    void drag(QTreeWidgetItem* from, QTreeWidgetItem* to, bool release = true)
    {
        const QPoint start = centre(from);
        // Without a target the drag ends 30 pixels above the lower edge, where the short tree of
        // these tests has no items.
        const QPoint end = to ? centre(to) : QPoint(20, viewport()->height() - 30);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
        // The first move goes 2 pixels beyond the start distance, as a shorter one would still
        // count as part of a click.
        QTest::mouseMove(viewport(), start + QPoint(QApplication::startDragDistance() + 2, 0));
        QTest::mouseMove(viewport(), end);
        QTest::mouseMove(viewport(), end + QPoint(1, 0));
        // With `release` false the button stays down and the drag stays alive, so the test has to
        // end it itself with Escape or a release.
        if (release)
            QTest::mouseRelease(viewport(), Qt::LeftButton, {}, end + QPoint(1, 0));
    }
    void highlight(const QStringList& labels)
    {
        // Sets the highlight directly and not by clicking, so no other effect of a click gets
        // mixed in.
        for (const QString& label : labels)
            form->copyPlanPanel().setHighlight(tree(), item(label), true);
    }
    static QString moveQuestion(int count, const QString& where)
    {
        // The wording stays plural for a count of 1 too. `where` is a node, or a node followed
        // directly by the folder, as in \\ATLAS\C$\b\.
        return "Do you want to move " + QString::number(count) + " Source Files to\r\n" + where;
    }
};

TEST_F(CopyPathDragTest, HighlightedSourcesDraggedOntoANodeKeepTheirFolder)
{
    // The question counts the three highlighted sources, although a1.txt is already in boreas's
    // folder.
    highlight({"A/a/1", "A/a/2", "A/a/3"});
    dialogs.message(moveQuestion(3, boreas), platform::ui::msg::Yes, platform::ui::applicationTitle(),
                    platform::ui::msg::YesNo | platform::ui::msg::Question);
    drag(item("A/a/2"), item("B"));

    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    // The folder stays, empty; the one the target held already merges.
    EXPECT_EQ(saved(), (QStringList{nodeLine(atlas), folderLine("\\C$\\a\\"), folderLine("\\C$\\b\\"),
                                    sourceLine("Z:\\b\\b1.txt"), nodeLine(boreas), folderLine("\\C$\\a\\"),
                                    sourceLine("Z:\\a\\a1.txt"), sourceLine("Z:\\a\\a2.txt"),
                                    sourceLine("Z:\\a\\a3.txt")}));
    // Five sources before and four after: the a1.txt from atlas falls together with the one boreas
    // had.
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 4 files."));
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_FALSE(form->copyPlanPanel().copyPathDragging());
    EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 0);
    expectConsistent();
}

TEST_F(CopyPathDragTest, OntoAFolderTheSourcesTakeItAndKeepTheirImages)
{
    // The image is set on atlas's a1.txt and has to be found on the entry in the new folder, even
    // though boreas's a1.txt is moved to the same place and merges with it.
    tree()->setImage(item("A/a/1"), 2);  // copied by a run
    clickTree(item("A/a/1"), Qt::ControlModifier);
    clickTree(item("B/a/1"), Qt::ControlModifier);
    dialogs.message(moveQuestion(2, atlas + "\\C$\\b\\"), platform::ui::msg::Yes);
    drag(item("A/a/1"), item("A/b"));

    EXPECT_EQ(saved(), (QStringList{nodeLine(atlas), folderLine("\\C$\\a\\"), sourceLine("Z:\\a\\a2.txt"),
                                    sourceLine("Z:\\a\\a3.txt"), folderLine("\\C$\\b\\"), sourceLine("Z:\\a\\a1.txt"),
                                    sourceLine("Z:\\b\\b1.txt"), nodeLine(boreas), folderLine("\\C$\\a\\")}));
    EXPECT_EQ(tree()->image(tree()->node(atlas + "\\C$\\b\\Z:\\a\\a1.txt")), 2);
    EXPECT_TRUE(item("A/b")->isExpanded());
    expectConsistent();
}

TEST_F(CopyPathDragTest, ADragStartedAnywhereMovesTheHighlightedSources)
{
    // On a folder, with a source highlighted elsewhere.
    highlight({"B/a/1"});
    dialogs.message(moveQuestion(1, atlas + "\\C$\\b\\"), platform::ui::msg::Yes);
    // Where the drag starts does not decide what moves: the folder A/a keeps its sources, and the
    // highlighted one under B goes.
    drag(item("A/a"), item("A/b"));
    EXPECT_EQ(item("B/a")->childCount(), 0);
    EXPECT_NE(tree()->node(atlas + "\\C$\\b\\Z:\\a\\a1.txt"), nullptr);

    // A plain source dragged alone is highlighted and moves.
    dialogs.message(moveQuestion(1, boreas), platform::ui::msg::Yes);
    // The folder now holds a1.txt too, but the label still means b1.txt, as the checks below show.
    // boreas had no folder b, so the move creates it there.
    drag(item("A/b/1"), item("B"));
    EXPECT_EQ(item("A/b")->childCount(), 1);
    EXPECT_NE(tree()->node(boreas + "\\C$\\b\\Z:\\b\\b1.txt"), nullptr);
    expectConsistent();
}

TEST_F(CopyPathDragTest, ARefusedDropLeavesThePlanAndClearsTheHighlight)
{
    const QStringList before = saved();
    struct Case {
        const char* what;
        const char* target;  // nullptr: blank space below the items
        bool asked;
    };
    // Only the drop on a node gets as far as the question; the other targets are refused without
    // one. A queued question that never came would show up as pending.
    const Case cases[] = {
        {"answered No", "B", true},
        {"onto a source", "B/a/1", false},
        {"onto the root", "root", false},
        {"onto blank space", nullptr, false},
        {"onto the start item", "A/a/1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickTree(item("root"));
        highlight({"A/a/1", "A/a/2"});
        form->copyPlanPanel().setHighlight(tree(), item("B"), true);  // as the find dialog leaves a node
        if (c.asked)
            dialogs.message(moveQuestion(2, boreas), platform::ui::msg::No);
        drag(item("A/a/1"), c.target ? item(c.target) : nullptr);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(saved(), before);
        // Destination nodes keep theirs.
        EXPECT_EQ(highlighted(), keys({"B"}));
        // The hint is shown after each of these drops, the one answered No included.
        EXPECT_EQ(status(), QStringLiteral("Drop Source Files on Destination Nodes or Paths."));
        EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 0);
    }
}

TEST_F(CopyPathDragTest, TheDragIconSaysWhereADropIsTaken)
{
    highlight({"A/a/1"});
    // The button is kept down, so the icon can be watched while the pointer goes from item to
    // item.
    drag(item("A/a/1"), item("B"), false);
    ASSERT_EQ(form->copyPlanPanel().controlDrag().source(), tree());
    EXPECT_TRUE(dragIconIs(21));
    // The item under the pointer becomes the current one during a drag.
    EXPECT_EQ(tree()->currentItem(), item("B"));
    for (const char* refused : {"B/a/1", "root"}) {
        QTest::mouseMove(viewport(), centre(item(refused)));
        EXPECT_TRUE(dragIconIs(22)) << refused;
    }
    QTest::mouseMove(viewport(), centre(item("A/b")));
    EXPECT_TRUE(dragIconIs(21));
    // Escape ends the drag without a drop.
    QTest::keyClick(tree(), Qt::Key_Escape);
    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    // Escape ends the drag of the control, but the panel's own flag stays set until the mouse
    // button is dealt with.
    EXPECT_TRUE(form->copyPlanPanel().copyPathDragging());
    // The next release on the tree ends what is left of it, without a click's effect.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, centre(item("A/b")));
    EXPECT_FALSE(form->copyPlanPanel().copyPathDragging());
    // Had the click been taken as an ordinary one on A/b, the highlight could have changed.
    EXPECT_EQ(highlighted(), keys({"A/a/1"}));
}

TEST_F(CopyPathDragTest, NearTheTopEdgeTheTreeScrollsUpOneItemAStep)
{
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("Z:\\many\\m%1.txt").arg(i, 2, 10, QLatin1Char('0')), atlas);
    tree()->expandAll();
    highlight({"B/a/1"});
    drag(item("B/a/1"), item("B"), false);
    // An item in the middle at the top of the view, under the pointer.
    QTreeWidgetItem* middle = tree()->node(atlas + "\\C$\\many\\Z:\\many\\m20.txt");
    ASSERT_NE(middle, nullptr);
    tree()->scrollToItem(middle, QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // Taken after the events are processed, when the scrolling has settled; the check further down
    // counts from this value.
    const int scrolled = tree()->verticalScrollBar()->value();
    // The lower edge of the top item is outside the scroll zone, so this move selects the item
    // without taking a step.
    QTest::mouseMove(viewport(), QPoint(30, tree()->visualItemRect(middle).bottom() - 1));
    ASSERT_EQ(tree()->currentItem(), middle);

    // Each step in the zone moves the selection up one item, and the view with it.
    QTest::mouseMove(viewport(), QPoint(30, 1));
    QTreeWidgetItem* above = tree()->itemAbove(middle);
    EXPECT_EQ(tree()->currentItem(), above);
    // One pixel to the side, so that it is a new position and a second step is taken.
    QTest::mouseMove(viewport(), QPoint(31, 1));
    EXPECT_EQ(tree()->currentItem(), tree()->itemAbove(above));
    EXPECT_EQ(form->copyPlanPanel().scrollSteps(), 2);
    // The scroll bar counts in items here, so two steps up lower its value by exactly 2.
    EXPECT_EQ(tree()->verticalScrollBar()->value(), scrolled - 2);

    // Over the root nothing scrolls: the root is the item under the pointer.
    tree()->scrollToTop();
    QTest::mouseMove(viewport(), QPoint(30, 2));
    EXPECT_EQ(tree()->currentItem(), item("root"));
    EXPECT_EQ(form->copyPlanPanel().scrollSteps(), 0);
    // Ends the drag begun above without a drop, so no question about moving comes up.
    QTest::keyClick(tree(), Qt::Key_Escape);
}

TEST_F(CopyPathDragTest, NoDragWithoutSourcesNorWhileTheTreeIsBusy)
{
    state().TreeBusy = true;
    // No release is asked for, because no drag should be running; the press is ended separately
    // while the tree is still marked busy.
    drag(item("A/a/1"), item("B"), false);
    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre(item("B")));
    state().TreeBusy = false;

    dialogs.message(QStringLiteral("Do you want to remove ALL the Sources"), platform::ui::msg::Yes);
    form->mnuClearSrc_Click();
    // With the sources gone only nodes and folders could be dragged, and a press on a node must
    // not start anything. No question is queued for the release that follows.
    drag(item("A"), item("B"), false);
    EXPECT_EQ(form->copyPlanPanel().controlDrag().source(), nullptr);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre(item("B")));
}

}  // namespace
