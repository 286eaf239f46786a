// The copy-paths tree shows the plan: items, keys, images, the root caption and Start.
#include <QAction>
#include <QGroupBox>
#include <QPushButton>

#include "copyplanfixture.h"
#include "platform/ui/imagelist.h"

namespace {

using platform::ui::TreeView;

const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");

// Sources enter through drop() with both nodes already chosen. Most checks then read the result
// back by item key, source count or root caption.
class CopyPathTreeTest : public CopyPlanWindowTest {
protected:
    void SetUp() override
    {
        CopyPlanWindowTest::SetUp();
        openDomain();
        // BOREAS is clicked before ATLAS so that the order added differs from the order shown: the
        // tree lists ATLAS first, while destNodeIndexes starts with BOREAS.
        click(nodeItem(boreas));
        click(nodeItem(atlas));
    }

    // Adds a dropped source under one node (or every node).
    void drop(const QString& source, const QString& node = {})
    {
        // No node means std::nullopt, which adds the source to every node; otherwise the node's
        // tree index is passed, so the node must already be in the tree. The result is true even
        // for a drop that is aborted or refused, so tests of those cases check the source count
        // and the history instead.
        EXPECT_TRUE(form->AddSources(source, node.isEmpty() ? std::nullopt
                                                            : std::optional<int>(form->tvwCopyPath->index(
                                                                  form->tvwCopyPath->node(node)))));
        form->tvwCopyPath_Click();
    }
    // A key is the node, folder and source texts joined without a separator, as in
    // \\ATLAS\C$\data\Z:\data\b.txt. The bars in the strings of tree() are not part of it.
    QTreeWidgetItem* item(const QString& key) const { return form->tvwCopyPath->node(key); }
    int image(const QString& key) const { return form->tvwCopyPath->image(item(key)); }
};

TEST_F(CopyPathTreeTest, TheRootCaptionAndStartFollowTheSources)
{
    EXPECT_EQ(rootCaption(), QStringLiteral("No Source Files"));
    EXPECT_FALSE(form->cmdGO->isEnabled());
    drop(QStringLiteral("Z:\\data\\a.txt"), atlas);
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 1 files."));
    EXPECT_TRUE(form->cmdGO->isEnabled());
    form->mnuDeleteSrc->setChecked(true);
    // The caption is checked after the click handler has run with the new check state; the count
    // stays 1 and only the verb changes.
    form->tvwCopyPath_Click();
    EXPECT_EQ(rootCaption(), QStringLiteral("Delete 1 files."));
    // The same file again in the same folder changes nothing.
    drop(QStringLiteral("Z:\\data\\a.txt"), atlas);
    EXPECT_EQ(form->copyPlan().sourceCount(), 1);
}

TEST_F(CopyPathTreeTest, ItemsCarryTheKeysImagesAndColoursOfTheirLevel)
{
    drop(QStringLiteral("Z:\\data\\b.txt"));
    // The upper-case extension matters: A.TXT must share its image with b.txt, so extensions are
    // matched without regard to case.
    drop(QStringLiteral("Z:\\data\\A.TXT"), atlas);
    drop(QStringLiteral("Z:\\tools\\one.exe"), atlas);
    drop(QStringLiteral("Z:\\tools\\two.exe"), atlas);

    // Destination nodes in the order added under a root sorted at start-up.
    EXPECT_EQ(tree(), (QStringList{atlas, atlas + "|\\C$\\data\\", atlas + "|\\C$\\data\\|Z:\\data\\A.TXT",
                                   atlas + "|\\C$\\data\\|Z:\\data\\b.txt", atlas + "|\\C$\\tools\\",
                                   atlas + "|\\C$\\tools\\|Z:\\tools\\one.exe",
                                   atlas + "|\\C$\\tools\\|Z:\\tools\\two.exe", boreas, boreas + "|\\C$\\data\\",
                                   boreas + "|\\C$\\data\\|Z:\\data\\b.txt"}));
    EXPECT_EQ(image(atlas), 5);
    EXPECT_EQ(TreeView::foreColor(item(atlas)), QColor(0, 0, 0x80));
    const QString folder = atlas + "\\C$\\data\\";
    EXPECT_EQ(image(folder), 19);
    EXPECT_EQ(form->tvwCopyPath->expandedImage(item(folder)), 20);
    // Files of one extension share an image; programs have one each.
    EXPECT_GT(image(folder + "Z:\\data\\b.txt"), 24);
    EXPECT_EQ(image(folder + "Z:\\data\\b.txt"), image(folder + "Z:\\data\\A.TXT"));
    EXPECT_EQ(image(boreas + "\\C$\\data\\Z:\\data\\b.txt"), image(folder + "Z:\\data\\b.txt"));
    EXPECT_NE(image(atlas + "\\C$\\tools\\Z:\\tools\\one.exe"), image(atlas + "\\C$\\tools\\Z:\\tools\\two.exe"));
    // Three images come on top of the first 24: one shared by the .txt files and one for each of
    // the two programs, 24 + 1 + 2 = 27.
    EXPECT_EQ(form->ImageList1->count(), 27);

    // destNodeIndexes gives the nodes in the order added.
    ASSERT_EQ(form->copyPlanPanel().destNodeIndexes().size(), 2);
    // The stored values are tree indexes, so nodeAt turns one back into an item before its key is
    // read.
    EXPECT_EQ(TreeView::key(form->tvwCopyPath->nodeAt(form->copyPlanPanel().destNodeIndexes().at(0))), boreas);
    expectConsistent();
}

TEST_F(CopyPathTreeTest, AbortStopsADropToEveryNode)
{
    // The flag is set before the drop, so not even the first node receives the source.
    state().AbortRequested = true;
    drop(QStringLiteral("Z:\\data\\a.txt"));
    EXPECT_EQ(form->copyPlan().sourceCount(), 0);
    EXPECT_TRUE(history().endsWith(QStringLiteral("Aborting...")));
}

TEST_F(CopyPathTreeTest, ASourceTheFileCantCarryIsRefusedWithAMessage)
{
    drop(QStringLiteral("Z:\\data\\say \"hi\".txt"), atlas);
    // Without a drive or server the path is refused, and the message ends with the offending text.
    drop(QStringLiteral("data\\relative.txt"), atlas);
    EXPECT_EQ(form->copyPlan().sourceCount(), 0);
    EXPECT_TRUE(history().contains(QStringLiteral("Can't add a source: A source path can't hold a double quote")));
    EXPECT_TRUE(history().contains(QStringLiteral("Can't add a source: A source is a path with a drive or a server: "
                                                  "data\\relative.txt")));
}

TEST_F(CopyPathTreeTest, RemovingANodeKeepsIndexesAndCountInStep)
{
    drop(QStringLiteral("Z:\\data\\a.txt"));
    click(nodes()->node("\\\\" + state().LocalNodeName));
    drop(QStringLiteral("Z:\\data\\b.txt"));
    // The first drop reaches two nodes and the second three, 2 + 3 = 5: a node chosen later does
    // not receive earlier sources. Removing ATLAS takes its two away and leaves 3.
    ASSERT_EQ(form->copyPlan().sourceCount(), 5);
    form->RemoveDestNode(atlas);
    EXPECT_EQ(form->copyPlan().sourceCount(), 3);
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 3 files."));
    expectConsistent();
}

TEST_F(CopyPathTreeTest, TheZoomHidesTheDestinationFrameAndBack)
{
    form->tvwCopyPath_DblClick();
    EXPECT_TRUE(form->copyPlanPanel().copyPathZoom());
    // isHidden reads the frame's own hidden state, so the check does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(form->DestFrame->isHidden());
    EXPECT_TRUE(form->mnuShowNodes->isVisible());
    form->mnuShowNodes->trigger();
    EXPECT_FALSE(form->copyPlanPanel().copyPathZoom());
    EXPECT_FALSE(form->DestFrame->isHidden());
    EXPECT_FALSE(form->mnuShowNodes->isVisible());
    // The tree's popup does not open while TreeBusy is set, so a zoom that left it set would block
    // the menu.
    EXPECT_FALSE(state().TreeBusy);
}

}  // namespace
