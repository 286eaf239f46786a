// Editing the copy plan: removing folders and sources, renaming and merging
// folders, adding to a folder by its key, clearing the sources.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "copyplan/core/planoutline.h"
#include "quorvane/copyplan/core/copyplan.h"

using copyplan::Added;
using copyplan::CopyPlan;
using Renamed = copyplan::CopyPlan::Renamed;

namespace {

const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");
const QString data = QStringLiteral("\\C$\\Data\\");
const QString tools = QStringLiteral("\\C$\\Tools\\");

// Two nodes; ATLAS holds \C$\Data\ (a.txt, b.txt) and \C$\Tools\ (t.exe),
// BOREAS \C$\Data\ (a.txt).
class PlanEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plan.addNode(atlas);
        plan.addNode(boreas);
        plan.addSource(atlas, data, "Z:\\Data\\a.txt");
        plan.addSource(atlas, data, "Z:\\Data\\b.txt");
        plan.addSource(atlas, tools, "Z:\\Tools\\t.exe");
        plan.addSource(boreas, data, "Z:\\Data\\a.txt");
    }
    QStringList outline() const { return planOutline(plan); }

    CopyPlan plan;
};

TEST_F(PlanEditingTest, RemovingAFolderOrASourceKeepsTheCountAndSaysWhichItemWent)
{
    QSignalSpy folders(&plan, &CopyPlan::folderRemoved);
    QSignalSpy sources(&plan, &CopyPlan::sourceRemoved);
    EXPECT_TRUE(plan.removeSource(atlas, data, "Z:\\Data\\b.txt"));
    EXPECT_FALSE(plan.removeSource(atlas, data, "Z:\\Data\\b.txt"));
    EXPECT_FALSE(plan.removeSource(atlas, data, "Z:\\Data\\A.txt"));  // paths compare exactly
    EXPECT_TRUE(plan.removeFolder("\\\\atlas", tools));
    EXPECT_FALSE(plan.removeFolder(atlas, tools));
    EXPECT_FALSE(plan.removeFolder("\\\\CYGNUS", data));

    EXPECT_EQ(outline(), (QStringList{atlas, atlas + "|" + data, atlas + "|" + data + "|Z:\\Data\\a.txt", boreas,
                                      boreas + "|" + data, boreas + "|" + data + "|Z:\\Data\\a.txt"}));
    EXPECT_EQ(plan.sourceCount(), 2);
    ASSERT_EQ(sources.count(), 1);
    EXPECT_EQ(sources.at(0).at(0).toString(), atlas + data + "Z:\\Data\\b.txt");
    ASSERT_EQ(folders.count(), 1);
    EXPECT_EQ(folders.at(0).at(0).toString(), atlas + tools);

    // A folder left without sources stays; a later source for it lands there.
    EXPECT_TRUE(plan.removeSource(boreas, data, "Z:\\Data\\a.txt"));
    EXPECT_NE(plan.folder(boreas, data), nullptr);
    EXPECT_EQ(plan.addSourceToFolder(boreas, data, "Z:\\x.txt"), Added::Yes);
    EXPECT_EQ(plan.addSourceToFolder(boreas, tools, "Z:\\x.txt"), Added::NoSuchNode);
    EXPECT_EQ(plan.sourceCount(), 2);
}

TEST_F(PlanEditingTest, ARenamedFolderKeepsItsKeyAndTakesSourcesForEitherText)
{
    QSignalSpy renamed(&plan, &CopyPlan::folderRenamed);
    EXPECT_EQ(plan.renameFolder(atlas, data, "\\D$\\New"), Renamed::Yes);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), atlas + data);
    EXPECT_EQ(renamed.at(0).at(1).toString(), "\\D$\\New");

    // Sorted by its new text, saved under it, still found by its key.
    EXPECT_EQ(outline().mid(0, 5), (QStringList{atlas, atlas + "|\\C$\\Tools\\", atlas + "|\\C$\\Tools\\|Z:\\Tools\\t.exe",
                                                atlas + "|\\D$\\New", atlas + "|\\D$\\New|Z:\\Data\\a.txt"}));
    ASSERT_NE(plan.folderByKey(atlas, data), nullptr);
    EXPECT_EQ(plan.folderByKey(atlas, data)->text, "\\D$\\New");

    // A source for the old text and one for the new text land in the same folder.
    QSignalSpy folders(&plan, &CopyPlan::folderAdded);
    QSignalSpy sources(&plan, &CopyPlan::sourceAdded);
    EXPECT_EQ(plan.addSource(atlas, data, "Z:\\Data\\c.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource(atlas, "\\D$\\New", "Z:\\Data\\d.txt"), Added::Yes);
    EXPECT_EQ(plan.addFolder(atlas, data), Added::AlreadyThere);
    EXPECT_EQ(folders.count(), 0);
    ASSERT_EQ(sources.count(), 2);
    EXPECT_EQ(sources.at(1).at(1).toString(), atlas + data + "Z:\\Data\\d.txt");
    EXPECT_EQ(plan.folderByKey(atlas, data)->sources.size(), 4);
    // Another node's folder of the old text is not touched.
    EXPECT_EQ(plan.folder(boreas, data)->sources, QStringList{"Z:\\Data\\a.txt"});

    EXPECT_EQ(plan.renameFolder(atlas, data, "\\D$\\New"), Renamed::Unchanged);
    EXPECT_EQ(plan.renameFolder(atlas, data, "\\D$\\..\\x\\"), Renamed::Refused);
    EXPECT_EQ(plan.renameFolder(atlas, "\\C$\\Gone\\", "\\C$\\x\\"), Renamed::NoSuchFolder);
    EXPECT_EQ(plan.folderByKey(atlas, data)->text, "\\D$\\New");

    // Back to the text it was made with: no way round left.
    EXPECT_EQ(plan.renameFolder(atlas, data, data), Renamed::Yes);
    EXPECT_EQ(plan.folder(atlas, data), plan.folderByKey(atlas, data));
    EXPECT_EQ(plan.folderFor(atlas, "\\D$\\New"), nullptr);
}

TEST_F(PlanEditingTest, AFolderRenamedToTheTextOfAnotherMergesIntoIt)
{
    plan.addSource(atlas, tools, "Z:\\Data\\a.txt");  // also in \C$\Data\: one copy survives
    QSignalSpy removed(&plan, &CopyPlan::folderRemoved);
    QSignalSpy added(&plan, &CopyPlan::sourceAdded);
    EXPECT_EQ(plan.renameFolder(atlas, data, tools), Renamed::Merged);

    EXPECT_EQ(outline().mid(0, 5),
              (QStringList{atlas, atlas + "|" + tools, atlas + "|" + tools + "|Z:\\Data\\a.txt",
                           atlas + "|" + tools + "|Z:\\Data\\b.txt", atlas + "|" + tools + "|Z:\\Tools\\t.exe"}));
    EXPECT_EQ(plan.nodes().first().folders.size(), 1);
    EXPECT_EQ(plan.sourceCount(), 4);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), atlas + data);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(1).toString(), atlas + tools + "Z:\\Data\\b.txt");

    // Sources for the merged folder's text land in the folder it joined, and
    // so do they after that folder is renamed and merged in turn.
    EXPECT_EQ(plan.addSource(atlas, data, "Z:\\Data\\c.txt"), Added::Yes);
    EXPECT_EQ(plan.folder(atlas, tools)->sources.size(), 4);
    plan.addSource(atlas, "\\C$\\Other\\", "Z:\\o.txt");
    EXPECT_EQ(plan.renameFolder(atlas, tools, "\\C$\\Other\\"), Renamed::Merged);
    EXPECT_EQ(plan.addSource(atlas, data, "Z:\\Data\\d.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource(atlas, tools, "Z:\\Tools\\u.exe"), Added::Yes);
    EXPECT_EQ(plan.nodes().first().folders.size(), 1);
    EXPECT_EQ(plan.folder(atlas, "\\C$\\Other\\")->sources.size(), 7);

    // Removing that folder forgets the ways to it: a new folder is made.
    EXPECT_TRUE(plan.removeFolder(atlas, "\\C$\\Other\\"));
    EXPECT_EQ(plan.addSource(atlas, data, "Z:\\Data\\a.txt"), Added::Yes);
    EXPECT_EQ(plan.folder(atlas, data)->key, data);
    EXPECT_EQ(plan.sourceCount(), 2);
}

TEST_F(PlanEditingTest, ClearingTheSourcesKeepsTheNodesInTheirOrder)
{
    plan.renameFolder(atlas, data, "\\D$\\x\\");
    QSignalSpy cleared(&plan, &CopyPlan::sourcesCleared);
    plan.clearSources();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(outline(), (QStringList{atlas, boreas}));
    EXPECT_EQ(plan.sourceCount(), 0);
    // The renamed folder is forgotten with the rest.
    plan.addSource(atlas, data, "Z:\\Data\\a.txt");
    EXPECT_EQ(plan.folder(atlas, data)->key, data);
}

TEST(PlanSizeTest, CountsGrowPastSixteenBits)
{
    CopyPlan plan;
    plan.addNode(atlas);
    for (int i = 0; i < 70000; ++i)
        plan.addSource(atlas, data, QStringLiteral("Z:\\Data\\f%1.txt").arg(i, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(plan.sourceCount(), 70000);
    EXPECT_TRUE(plan.removeSource(atlas, data, "Z:\\Data\\f069999.txt"));
    EXPECT_EQ(plan.folder(atlas, data)->sources.size(), 69999);
}

}  // namespace
