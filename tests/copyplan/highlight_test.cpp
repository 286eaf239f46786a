// The highlight of the trees: Shift ranges, Ctrl toggles and plain clicks.
#include <QListWidget>

#include "copypathfixture.h"

namespace {

using platform::ui::TreeView;

class HighlightTest : public CopyPathTest {};

TEST_F(HighlightTest, ClickSequencesInTheCopyPathsTree)
{
    const Qt::KeyboardModifiers plain{};
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Click {
        const char* label;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        QStringList highlighted;
        const char* failedSource = nullptr;  // shows the failure image of a copy run
    };
    const std::vector<Case> cases = {
        // Ctrl toggles one item; on a folder it takes in everything below it,
        // and takes the highlight off the folder alone.
        {"ctrl source", {{"A/a/1", ctrl}}, {"A/a/1"}},
        {"ctrl folder", {{"A/a", ctrl}}, {"A/a", "A/a/1", "A/a/2"}},
        {"ctrl folder twice", {{"A/a", ctrl}, {"A/a", ctrl}}, {"A/a/1", "A/a/2"}},
        {"ctrl two", {{"A/a/2", ctrl}, {"B/a/1", ctrl}}, {"A/a/2", "B/a/1"}},
        // A plain click clears every highlight, also on a destination node.
        {"plain clears", {{"A/a/1", ctrl}, {"B/a/1", ctrl}, {"A/b", plain}}, {}},
        {"plain on a node clears", {{"A/a/1", ctrl}, {"A", plain}}, {}},
        // Shift and Ctrl on a destination node change nothing.
        {"ctrl on a node", {{"A/a/1", ctrl}, {"A", ctrl}}, {"A/a/1"}},
        // A range runs from the topmost to the bottommost highlighted item,
        // whichever came first, past nodes (which stay plain).
        {"range down", {{"A/a/2", shift}, {"B/a/1", shift}}, {"A/a/2", "A/b", "A/b/1", "B/a", "B/a/1"}},
        {"range up", {{"B/a/1", shift}, {"A/a/2", shift}}, {"A/a/2", "A/b", "A/b/1", "B/a", "B/a/1"}},
        {"range on one item", {{"A/a/1", shift}, {"A/a/1", shift}}, {"A/a/1"}},
        {"range on one folder", {{"A/b", shift}, {"A/b", shift}}, {"A/b", "A/b/1"}},
        {"range ends on a folder", {{"A/a/1", shift}, {"A/b", shift}}, {"A/a/1", "A/a/2", "A/b", "A/b/1"}},
        {"a shift on a node does not count", {{"A/a/1", shift}, {"B", shift}, {"A/b/1", shift}},
         {"A/a/1", "A/a/2", "A/b", "A/b/1"}},
        {"a third shift starts anew", {{"A/a/1", shift}, {"A/a/2", shift}, {"B/a/1", shift}}, {"B/a/1"}},
        {"ctrl inside a range", {{"A/a/1", shift}, {"B/a/1", ctrl}, {"A/b/1", shift}},
         {"A/a/1", "A/a/2", "A/b", "A/b/1", "B/a", "B/a/1"}},
        // The root as a range start clears and highlights nothing.
        {"shift on the root", {{"A/a/1", ctrl}, {"root", shift}}, {}},
        {"shift on the root, then an item", {{"A/a/1", ctrl}, {"root", shift}, {"B/a/1", shift}}, {"B/a/1"}},
        // An item that failed in a copy run stays plain inside a range.
        {"failed source", {{"A/a/1", shift}, {"B/a/1", shift}}, {"A/a/1", "A/a/2", "A/b", "B/a", "B/a/1"}, "A/b/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickTree(item("root"));  // a plain click: a clean start
        const int imageBefore = c.failedSource ? tree()->image(item(c.failedSource)) : 0;
        if (c.failedSource)
            tree()->setImage(item(c.failedSource), 1);
        for (const Click& click : c.clicks)
            clickTree(item(click.label), click.modifiers);
        EXPECT_EQ(highlighted(), keys(c.highlighted));
        if (c.failedSource)
            tree()->setImage(item(c.failedSource), imageBefore);
    }
}

TEST_F(HighlightTest, ARangeCountsWhatItHighlightsAndLooksLikeAHighlight)
{
    clickTree(item("A/a/2"), Qt::ShiftModifier);
    EXPECT_EQ(form->copyPlanPanel().shiftClickCount(), 1);
    clickTree(item("B/a/1"), Qt::ShiftModifier);
    EXPECT_EQ(form->copyPlanPanel().shiftClickCount(), 0);
    EXPECT_EQ(form->copyPlanPanel().currentDestIndex(), 0);
    // Folders count like sources.
    EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 5);
    EXPECT_EQ(status(), QStringLiteral("Ready."));

    QTreeWidgetItem* on = item("A/b/1");
    EXPECT_EQ(TreeView::backColor(on), QColor(0x00, 0x40, 0x40));
    EXPECT_EQ(TreeView::foreColor(on), QColor(Qt::white));
    // The tree's own selection leaves the clicked item, so the highlight shows.
    EXPECT_FALSE(item("B/a/1")->isSelected());
    // Destination nodes keep their own colour.
    EXPECT_EQ(TreeView::foreColor(item("B")), QColor(0, 0, 0x80));

    clickTree(item("A"));
    EXPECT_EQ(TreeView::foreColor(on), QColor(Qt::black));
    EXPECT_FALSE(TreeView::bold(on));
    EXPECT_EQ(TreeView::foreColor(item("B")), QColor(0, 0, 0x80));
    // The plain click leaves the clicked item selected.
    EXPECT_EQ(tree()->currentItem(), item("A"));
}

TEST_F(HighlightTest, TheNetworkTreeHighlightsNodesButNotDomains)
{
    platform::ui::TreeView* network = nodes();
    const QString local = "\\\\" + state().LocalNodeName;
    // The domain's nodes sorted: ATLAS, BOREAS and this computer in name order.
    QStringList names{atlas, boreas, local};
    names.sort(Qt::CaseInsensitive);

    click(nodeItem("CORP"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(form->copyPlanPanel().shiftClickCount(), 0);
    click(nodeItem(names.first()), Qt::LeftButton, Qt::ShiftModifier);
    click(nodeItem(names.last()), Qt::LeftButton, Qt::ShiftModifier);
    for (const QString& name : names)
        EXPECT_TRUE(TreeView::bold(nodeItem(name))) << name.toStdString();
    EXPECT_FALSE(TreeView::bold(nodeItem("CORP")));
    // Nothing of the network tree is counted as a source.
    EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 0);

    click(nodeItem(names.at(1)), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(TreeView::bold(nodeItem(names.at(1))));
    // Plain again: the colour of the selected list, not black.
    EXPECT_EQ(TreeView::foreColor(nodeItem(names.at(1))), form->lstSelected->palette().color(QPalette::Text));
    EXPECT_NE(TreeView::foreColor(nodeItem(names.at(1))), QColor(Qt::black));
    EXPECT_EQ(network->image(nodeItem(atlas)), 5);
}

}  // namespace
