/*
 * Checks a tree widget that gives its items keys, 1-based indexes, tags, colours and images from
 * an image list. The index follows the order of addition over the whole tree and is independent of
 * where an item is displayed, so the tests compare two orders: keysInIndexOrder() for the index
 * and childTexts() for the display. Items can also leave through QTreeWidget's own calls, and the
 * keys and indexes must follow then too. The image tests read the colour of an item's icon to tell
 * which image it shows.
 */
#include "platform/ui/treeview.h"

#include <QImage>
#include <QTest>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/ui/imagelist.h"

using namespace platform::ui;

namespace {

// Items with an empty key show up as empty strings, so the list keeps one entry per item.
QStringList keysInIndexOrder(const TreeView& tree)
{
    QStringList keys;
    for (const QTreeWidgetItem* item : tree.nodesInIndexOrder())
        keys.append(TreeView::key(item));
    return keys;
}

// Gives the order on display, which differs from the index order once children are sorted.
QStringList childTexts(const QTreeWidgetItem* parent)
{
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i)
        texts.append(parent->child(i)->text(0));
    return texts;
}

// A tree whose items were added in this order:
//   1 A, 2 A/a1, 3 B, 4 A/a2, 5 B/b1, 6 C, 7 A/a1/x
class TreeIndexes : public ::testing::Test {
protected:
    // Parents and children are added in turn, so the index order differs from a walk through the
    // tree from top to bottom.
    void SetUp() override
    {
        a = tree.addNode(nullptr, "A", "A");
        a1 = tree.addNode(a, "a1", "a1");
        b = tree.addNode(nullptr, "B", "B");
        tree.addNode(a, "a2", "a2");
        tree.addNode(b, "b1", "b1");
        c = tree.addNode(nullptr, "C", "C");
        tree.addNode(a1, "x", "x");
    }
    TreeView tree;
    // The tree owns the items. After a test removes one, its pointer here dangles and must not be
    // used again, nor may those of items below it.
    QTreeWidgetItem* a = nullptr;
    QTreeWidgetItem* a1 = nullptr;
    QTreeWidgetItem* b = nullptr;
    QTreeWidgetItem* c = nullptr;
};

TEST_F(TreeIndexes, IndexIsTheOrderOfAddition)
{
    EXPECT_EQ(keysInIndexOrder(tree), QStringList({"A", "a1", "B", "a2", "b1", "C", "x"}));
    for (int i = 1; i <= tree.nodeCount(); ++i) {
        // index() and nodeAt() must undo each other, and so must key() and node().
        EXPECT_EQ(tree.index(tree.nodeAt(i)), i);
        EXPECT_EQ(tree.node(TreeView::key(tree.nodeAt(i))), tree.nodeAt(i));
    }
    EXPECT_EQ(tree.nodeAt(0), nullptr);
    // There are seven items, so 8 is the first index past the end.
    EXPECT_EQ(tree.nodeAt(8), nullptr);
    QTreeWidgetItem stranger;
    EXPECT_EQ(tree.index(&stranger), 0);
    EXPECT_EQ(tree.index(nullptr), 0);
}

TEST_F(TreeIndexes, RemovingAnItemRemovesItsSubtreeAndLaterItemsMoveDown)
{
    // Four of the seven items go: A, a1, a2 and x. B, b1 and C close the gaps and become 1, 2 and
    // 3.
    tree.removeNode(a);
    EXPECT_EQ(keysInIndexOrder(tree), QStringList({"B", "b1", "C"}));
    EXPECT_EQ(tree.index(b), 1);
    EXPECT_EQ(tree.index(c), 3);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    // Looked up by key, because the pointers to these items are no longer valid.
    for (const char* gone : {"A", "a1", "a2", "x"})
        EXPECT_EQ(tree.node(gone), nullptr) << gone;

    // The keys are free again; a new item comes last.
    QTreeWidgetItem* again = tree.addNode(nullptr, "a1", "again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(tree.index(again), 4);
}

TEST_F(TreeIndexes, ItemsLeavingByQtsOwnCallsAreForgottenToo)
{
    // Deleting an item also deletes its children and detaches it from the widget without a call to
    // removeNode(), so the tree has to notice by other means.
    delete a1;  // and x below it
    EXPECT_EQ(keysInIndexOrder(tree), QStringList({"A", "B", "a2", "b1", "C"}));
    // takeTopLevelItem() hands the item to the caller, who must delete it; b1 goes with its
    // parent.
    delete tree.takeTopLevelItem(tree.indexOfTopLevelItem(b));
    EXPECT_EQ(keysInIndexOrder(tree), QStringList({"A", "a2", "C"}));
    EXPECT_EQ(tree.node("b1"), nullptr);
    tree.clear();
    EXPECT_EQ(tree.nodeCount(), 0);
    EXPECT_EQ(tree.node("A"), nullptr);
}

TEST_F(TreeIndexes, ClearNodesEmptiesEverything)
{
    tree.clearNodes();
    EXPECT_EQ(tree.nodeCount(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.node("C"), nullptr);
    // Both the key and the numbering start afresh: C had index 6 before and now gets 1.
    EXPECT_EQ(tree.index(tree.addNode(nullptr, "C", "C")), 1);
}

TEST(TreeKeys, KeysAreUniqueAndExact)
{
    TreeView tree;
    QTreeWidgetItem* first = tree.addNode(nullptr, "NODE1", "one");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tree.addNode(nullptr, "NODE1", "duplicate"), nullptr);
    // A key must be unique in the whole tree, not just among siblings.
    EXPECT_EQ(tree.addNode(first, "NODE1", "duplicate below"), nullptr);
    QTreeWidgetItem* otherCase = tree.addNode(nullptr, "node1", "other case");
    ASSERT_NE(otherCase, nullptr);  // keys compare exactly
    EXPECT_EQ(tree.node("NODE1"), first);
    EXPECT_EQ(tree.node("node1"), otherCase);
    EXPECT_EQ(tree.node("Node1"), nullptr);
    // The two refused items left nothing behind, neither in the count nor below the first item.
    EXPECT_EQ(tree.nodeCount(), 2);
    EXPECT_EQ(first->childCount(), 0);
}

TEST(TreeKeys, EmptyKeysAreNoKeys)
{
    TreeView tree;
    QTreeWidgetItem* one = tree.addNode(nullptr, "", "one");
    QTreeWidgetItem* two = tree.addNode(nullptr, "", "two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Any number of items may have an empty key, so a lookup by it could not name one of them and
    // finds none.
    EXPECT_EQ(tree.node(""), nullptr);
    EXPECT_EQ(TreeView::key(one), "");
    EXPECT_EQ(tree.index(two), 2);
}

TEST(TreeKeys, AParentFromElsewhereIsRefused)
{
    TreeView tree;
    TreeView other;
    QTreeWidgetItem* foreign = other.addNode(nullptr, "F", "foreign");
    // The parent decides where the child would go, so a foreign one is refused, and neither tree
    // may change.
    EXPECT_EQ(tree.addNode(foreign, "k", "child"), nullptr);
    EXPECT_EQ(tree.nodeCount(), 0);
    EXPECT_EQ(foreign->childCount(), 0);
}

TEST(TreeItems, TagBoldAndColoursAreTheItemsOwn)
{
    TreeView tree;
    QTreeWidgetItem* item = tree.addNode(nullptr, "k", "text");
    // An item without colours of its own reports invalid ones, which tells them apart from a
    // colour that was set.
    EXPECT_FALSE(TreeView::bold(item));
    EXPECT_FALSE(TreeView::backColor(item).isValid());
    EXPECT_FALSE(TreeView::foreColor(item).isValid());

    TreeView::setTag(item, QString("C:\\data"));
    TreeView::setBold(item, true);
    TreeView::setBackColor(item, QColor(1, 2, 3));
    TreeView::setForeColor(item, QColor(200, 0, 0));
    EXPECT_EQ(TreeView::tag(item).toString(), "C:\\data");
    EXPECT_TRUE(TreeView::bold(item));
    EXPECT_TRUE(item->font(0).bold());
    // The values must also reach the item's own font and brushes, since these are what the view
    // draws with.
    EXPECT_EQ(item->background(0).color(), QColor(1, 2, 3));
    EXPECT_EQ(item->foreground(0).color(), QColor(200, 0, 0));
    EXPECT_EQ(TreeView::backColor(item), QColor(1, 2, 3));
    EXPECT_EQ(TreeView::foreColor(item), QColor(200, 0, 0));

    TreeView::setBold(item, false);
    EXPECT_FALSE(TreeView::bold(item));
    tree.setTreeBackColor(Qt::darkCyan);
    EXPECT_EQ(tree.treeBackColor(), QColor(Qt::darkCyan));
}

TEST(TreeItems, AnItemPreparedBeforeItEntersChangesNothingAfterwards)
{
    TreeView tree;
    QTreeWidgetItem* parent = tree.addNode(nullptr, "p", "parent");
    // A sorted parent makes the item go to its place on entry, which must not cost an extra change
    // signal either.
    tree.setChildrenSorted(parent, true);
    // The spies start after the parent is set up, so they see only what adding the next item does.
    QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(tree.model(), &QAbstractItemModel::rowsInserted);
    QTreeWidgetItem* seenInPrepare = nullptr;
    QTreeWidgetItem* item = tree.addNode(parent, "k", "text", 1, 2, [&](QTreeWidgetItem* added) {
        seenInPrepare = added;
        // An item outside a widget has no model to notify, which is why the changes made here
        // raise no dataChanged.
        EXPECT_EQ(added->treeWidget(), nullptr);  // not in the tree yet
        TreeView::setTag(added, QString("NEW"));
        TreeView::setBold(added, true);
        TreeView::setForeColor(added, Qt::blue);
    });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(seenInPrepare, item);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(TreeView::key(item), "k");
    EXPECT_EQ(TreeView::tag(item).toString(), "NEW");
    EXPECT_TRUE(TreeView::bold(item));
    EXPECT_EQ(TreeView::foreColor(item), QColor(Qt::blue));
    // No image list is set, yet the image numbers are kept.
    EXPECT_EQ(tree.image(item), 1);
    EXPECT_EQ(tree.selectedImage(item), 2);
    EXPECT_EQ(tree.index(item), 2);

    // A refused item is never prepared.
    bool prepared = false;
    // The key is already taken, so the call must fail before the callback runs.
    EXPECT_EQ(tree.addNode(parent, "k", "again", 0, 0, [&](QTreeWidgetItem*) { prepared = true; }), nullptr);
    EXPECT_FALSE(prepared);
}

// Images: 1 red, 2 green, 3 blue, 4 yellow.
class TreeImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Image numbers start at 1, so the colour at position 0 of the list becomes image 1.
        for (const QColor& color : colors) {
            QPixmap pixmap(16, 16);
            pixmap.fill(color);
            images.add(pixmap);
        }
        tree.setImageList(&images);
    }

    // The colour of the icon an item shows in a mode, or an invalid colour for no icon.
    static QColor shown(const QTreeWidgetItem* item, QIcon::Mode mode = QIcon::Normal)
    {
        const QIcon icon = item->icon(0);
        if (icon.isNull())
            return {};
        // The images are filled with one colour, so the centre pixel is enough to tell them apart.
        return icon.pixmap(QSize(16, 16), mode).toImage().pixelColor(8, 8);
    }

    const QList<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    ImageList images;
    // Declared after the image list, so the tree is destroyed first and the list outlives it.
    TreeView tree;
};

TEST_F(TreeImages, ItemsShowTheirImageAndSelectedImage)
{
    QTreeWidgetItem* item = tree.addNode(nullptr, "k", "text", 1, 2);
    EXPECT_EQ(tree.image(item), 1);
    EXPECT_EQ(tree.selectedImage(item), 2);
    EXPECT_EQ(shown(item), QColor(Qt::red));
    EXPECT_EQ(shown(item, QIcon::Selected), QColor(Qt::green));

    tree.setImage(item, 3);
    tree.setSelectedImage(item, 4);
    EXPECT_EQ(shown(item), QColor(Qt::blue));
    EXPECT_EQ(shown(item, QIcon::Selected), QColor(Qt::yellow));

    // Number 0 stands for no image, and with both at 0 the icon is gone.
    tree.setImage(item, 0);
    tree.setSelectedImage(item, 0);
    EXPECT_FALSE(shown(item).isValid());
}

TEST_F(TreeImages, TheExpandedImageShowsWhileExpanded)
{
    QTreeWidgetItem* parent = tree.addNode(nullptr, "p", "parent", 1);
    // The child is needed: the right arrow key expands only an item that has children.
    tree.addNode(parent, "c", "child", 2);
    tree.setExpandedImage(parent, 3);
    EXPECT_EQ(tree.expandedImage(parent), 3);
    // Setting the expanded image must not change the icon while the item is collapsed.
    EXPECT_EQ(shown(parent), QColor(Qt::red));

    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Expanded as the user does it: the item current, the right arrow key.
    tree.setCurrentItem(parent);
    // Covers the way through the view's key handling; the calls to setExpanded() below cover the
    // way through the item.
    QTest::keyClick(&tree, Qt::Key_Right);
    ASSERT_TRUE(parent->isExpanded());
    EXPECT_EQ(shown(parent), QColor(Qt::blue));

    parent->setExpanded(false);
    EXPECT_EQ(shown(parent), QColor(Qt::red));
    parent->setExpanded(true);
    EXPECT_EQ(shown(parent), QColor(Qt::blue));
}

TEST_F(TreeImages, IconsFollowTheImageList)
{
    QTreeWidgetItem* item = tree.addNode(nullptr, "k", "text", 5);
    // A number past the end of the list is kept with the item and simply shows nothing for now.
    EXPECT_FALSE(shown(item).isValid());  // no image 5 yet
    QPixmap magenta(16, 16);
    magenta.fill(Qt::magenta);
    ASSERT_EQ(images.add(magenta), 5);
    // Nothing was called on the tree or the item since, so the tree must follow changes to the
    // list by itself.
    EXPECT_EQ(shown(item), QColor(Qt::magenta));

    tree.setImageList(nullptr);
    EXPECT_FALSE(shown(item).isValid());
}

TEST_F(TreeImages, AnImageListDestroyedFirstLeavesNoIcons)
{
    auto list = std::make_unique<ImageList>();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    list->add(red);
    // Replaces the fixture's list, which stays alive; only the local one is destroyed below.
    tree.setImageList(list.get());
    QTreeWidgetItem* item = tree.addNode(nullptr, "k", "text", 1);
    EXPECT_EQ(shown(item), QColor(Qt::red));
    list.reset();
    // The tree doesn't own the list, so it must drop its pointer when the list goes.
    EXPECT_EQ(tree.imageList(), nullptr);
    // Setting an image makes the tree look for the list again, which would reach freed memory if
    // the old pointer were kept.
    tree.setImage(item, 1);
    EXPECT_FALSE(shown(item).isValid());
}

TEST(TreeSorting, SortedChildrenIgnoreCaseAndKeepTheirOrderOfAddition)
{
    TreeView tree;
    QTreeWidgetItem* parent = tree.addNode(nullptr, "p", "parent");
    for (const char* text : {"delta", "Bravo", "alpha", "Charlie"})
        tree.addNode(parent, text, text);
    EXPECT_EQ(childTexts(parent), QStringList({"delta", "Bravo", "alpha", "Charlie"}));

    // Sorting applies at once to the children already there, not just to later ones.
    tree.setChildrenSorted(parent, true);
    EXPECT_TRUE(tree.childrenSorted(parent));
    EXPECT_EQ(childTexts(parent), QStringList({"alpha", "Bravo", "Charlie", "delta"}));

    // Later children go to their place; equal texts after the ones there.
    for (const char* text : {"echo", "ALPHA", "beta", "0"})
        tree.addNode(parent, QString("k-") + text, text);
    // ALPHA equals alpha when case is ignored, so it goes behind the one that came first.
    EXPECT_EQ(childTexts(parent), QStringList({"0", "alpha", "ALPHA", "beta", "Bravo", "Charlie", "delta", "echo"}));

    // The indexes still follow the order of addition.
    EXPECT_EQ(tree.index(tree.node("delta")), 2);
    // The parent is 1 and its first four children are 2 to 5, so echo is 6, and 0, added last, is
    // 9 although it is displayed first.
    EXPECT_EQ(tree.index(tree.node("k-echo")), 6);
    EXPECT_EQ(tree.index(tree.node("k-0")), 9);

    // Unsorted again: new children are appended.
    tree.setChildrenSorted(parent, false);
    tree.addNode(parent, "k-aaa", "aaa");
    // In sorted order aaa would come right after 0; at the end it shows that the setting is off.
    EXPECT_EQ(childTexts(parent).last(), "aaa");
}

TEST(TreeSorting, TheTopLevelSortsToo)
{
    TreeView tree;
    for (const char* text : {"b", "C", "a"})
        tree.addNode(nullptr, text, text);
    EXPECT_FALSE(tree.childrenSorted(nullptr));
    // A null parent stands for the top level, as it does in addNode().
    tree.setChildrenSorted(nullptr, true);
    tree.addNode(nullptr, "B2", "B2");
    // The invisible root holds the top-level items as its children, so childTexts() works for them
    // too.
    EXPECT_EQ(childTexts(tree.invisibleRootItem()), QStringList({"a", "b", "B2", "C"}));
    QTreeWidgetItem* a = tree.node("a");
    tree.addNode(a, "z", "z");
    tree.addNode(a, "y", "y");
    EXPECT_EQ(childTexts(a), QStringList({"z", "y"}));  // only the top level is sorted
}

TEST(TreeStyle, StyleOneHidesTheExpandDecorations)
{
    TreeView tree;
    tree.resize(200, 120);
    tree.setTreeBackColor(Qt::white);
    QTreeWidgetItem* parent = tree.addNode(nullptr, "p", "parent");
    QTreeWidgetItem* child = tree.addNode(parent, "c", "child");
    // Gives the child something to expand, so that its row has a button to look for.
    tree.addNode(child, "g", "grandchild");
    parent->setExpanded(true);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    // The area left of the child's text, where the branch indicators are drawn.
    const auto branchArea = [&] {
        // The row rectangle starts where the item's own content does, so the columns left of it
        // hold only indentation and branch indicators.
        const QRect row = tree.visualItemRect(child);
        const QImage image = tree.viewport()->grab().toImage();
        // Counts distinct colours: a single one means that nothing was drawn over the background.
        QSet<QRgb> seen;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = 0; x < row.left(); ++x)
                seen.insert(image.pixel(x, y));
        return seen;
    };

    EXPECT_EQ(tree.treeStyle(), 7);
    EXPECT_TRUE(tree.rootIsDecorated());
    EXPECT_GT(branchArea().size(), 1);  // the child's expand button

    tree.setTreeStyle(1);
    EXPECT_EQ(tree.treeStyle(), 1);
    EXPECT_FALSE(tree.rootIsDecorated());
    // Exactly the background set above, so neither lines nor buttons remain.
    EXPECT_EQ(branchArea(), QSet<QRgb>({QColor(Qt::white).rgb()}));

    // Going back to a decorated style must bring the indicators back, so style 1 may not change
    // the view for good.
    tree.setTreeStyle(3);
    EXPECT_TRUE(tree.rootIsDecorated());
    EXPECT_GT(branchArea().size(), 1);
}

}  // namespace
