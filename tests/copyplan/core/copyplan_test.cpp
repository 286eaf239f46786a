// The copy plan's model and the rules for its names and paths.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "copyplan/core/planoutline.h"
#include "quorvane/copyplan/core/copyplan.h"

using copyplan::Added;
using copyplan::CopyPlan;

namespace {

// Two folders or sources that differ only in letter case are separate entries, though they count
// as equal when sorted. Node names are different: there the case doesn't matter at all, so \\zeta
// finds \\ZETA.
TEST(CopyPlanTest, NodesKeepTheirOrderFoldersAndSourcesAreSortedWithoutRegardToCase)
{
    CopyPlan plan;
    EXPECT_EQ(plan.addNode("\\\\ZETA"), Added::Yes);
    EXPECT_EQ(plan.addNode("\\\\alpha"), Added::Yes);
    // The folder doesn't exist yet; addSource creates it together with its first source.
    EXPECT_EQ(plan.addSource("\\\\ZETA", "\\C$\\b\\", "Z:\\b\\x.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\ZETA", "\\C$\\B\\", "Z:\\B\\y.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\zeta", "\\C$\\a\\", "Z:\\a\\Beta.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\ZETA", "\\C$\\a\\", "Z:\\a\\alpha.txt"), Added::Yes);
    // Sorts level with alpha.txt and was added later, so it comes after it, while Beta.txt, added
    // before both, moves behind them.
    EXPECT_EQ(plan.addSource("\\\\ZETA", "\\C$\\a\\", "Z:\\a\\ALPHA.txt"), Added::Yes);
    EXPECT_EQ(plan.addFolder("\\\\ALPHA", "\\D$\\empty\\"), Added::Yes);

    // Node names come back in capitals; equal texts keep the order added.
    EXPECT_EQ(planOutline(plan), (QStringList{"\\\\ZETA", "\\\\ZETA|\\C$\\a\\", "\\\\ZETA|\\C$\\a\\|Z:\\a\\alpha.txt",
                                          "\\\\ZETA|\\C$\\a\\|Z:\\a\\ALPHA.txt", "\\\\ZETA|\\C$\\a\\|Z:\\a\\Beta.txt",
                                          "\\\\ZETA|\\C$\\b\\", "\\\\ZETA|\\C$\\b\\|Z:\\b\\x.txt", "\\\\ZETA|\\C$\\B\\",
                                          "\\\\ZETA|\\C$\\B\\|Z:\\B\\y.txt", "\\\\ALPHA", "\\\\ALPHA|\\D$\\empty\\"}));
    // The empty folder under ALPHA adds nothing to the count.
    EXPECT_EQ(plan.sourceCount(), 5);
}

TEST(CopyPlanTest, NothingIsAddedTwice)
{
    CopyPlan plan;
    ASSERT_EQ(plan.addNode("\\\\ATLAS"), Added::Yes);
    EXPECT_EQ(plan.addNode("\\\\atlas"), Added::AlreadyThere);
    ASSERT_EQ(plan.addNode("\\\\BOREAS"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\ATLAS", "\\C$\\x\\", "Z:\\x\\a.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\Atlas", "\\C$\\x\\", "Z:\\x\\a.txt"), Added::AlreadyThere);
    // The folder is there already, because the first addSource created it.
    EXPECT_EQ(plan.addFolder("\\\\ATLAS", "\\C$\\x\\"), Added::AlreadyThere);
    // The same path in another folder, under another node, or in another letter case is another source.
    EXPECT_EQ(plan.addSource("\\\\ATLAS", "\\C$\\y\\", "Z:\\x\\a.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\BOREAS", "\\C$\\x\\", "Z:\\x\\a.txt"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\ATLAS", "\\C$\\x\\", "Z:\\x\\A.txt"), Added::Yes);
    // A source never brings its node along: CYGNUS is not created, and the plan still has two
    // nodes at the end.
    EXPECT_EQ(plan.addSource("\\\\CYGNUS", "\\C$\\x\\", "Z:\\x\\a.txt"), Added::NoSuchNode);
    // Of the seven addSource and addFolder calls, four added a source: a.txt in two folders of
    // ATLAS, a.txt under BOREAS and A.txt under ATLAS.
    EXPECT_EQ(plan.sourceCount(), 4);
    EXPECT_EQ(plan.nodes().size(), 2);
}

TEST(CopyPlanTest, WhatAConfigurationFileCouldNotCarryIsRefused)
{
    CopyPlan plan;
    EXPECT_EQ(plan.addNode("ATLAS"), Added::Refused);
    EXPECT_EQ(plan.addNode("\\\\AT LAS"), Added::Refused);
    ASSERT_EQ(plan.addNode("\\\\ATLAS"), Added::Yes);
    EXPECT_EQ(plan.addSource("\\\\ATLAS", "\\C$\\..\\", "Z:\\a.txt"), Added::Refused);
    EXPECT_EQ(plan.addSource("\\\\ATLAS", "\\C$\\", "Z:\\a\"b.txt"), Added::Refused);
    EXPECT_EQ(plan.addFolder("\\\\ATLAS", "C$\\x\\"), Added::Refused);
    EXPECT_TRUE(plan.nodes().first().folders.isEmpty());
    EXPECT_EQ(plan.sourceCount(), 0);
}

TEST(CopyPlanTest, RemovingANodeTakesItsFoldersAndSources)
{
    CopyPlan plan;
    // Three nodes with two sources each make six sources, of which four are left once a node is
    // removed. The middle node is the one removed, so that one behind it has to move up.
    for (const char* node : {"\\\\A", "\\\\B", "\\\\C"}) {
        plan.addNode(node);
        plan.addSource(node, "\\C$\\x\\", "Z:\\x\\1.txt");
        plan.addSource(node, "\\C$\\y\\", "Z:\\y\\2.txt");
    }
    QSignalSpy removed(&plan, &CopyPlan::nodeRemoved);
    EXPECT_TRUE(plan.removeNode("\\\\b"));
    // The node is gone, so this answers false and sends no signal; the count of one below covers
    // both calls.
    EXPECT_FALSE(plan.removeNode("\\\\B"));
    EXPECT_EQ(removed.count(), 1);
    // The signal carries the name as the plan holds it, in capitals, not as the caller wrote it.
    EXPECT_EQ(removed.at(0).at(0).toString(), "\\\\B");
    EXPECT_EQ(plan.sourceCount(), 4);
    // The nodes after it keep their order and are still found by name.
    ASSERT_EQ(plan.nodes().size(), 2);
    EXPECT_EQ(plan.nodes().at(1).name, "\\\\C");
    // C has moved from index 2 to index 1. A lookup by name that still used the old position would
    // miss it or reach past the end of the list.
    EXPECT_EQ(plan.addSource("\\\\C", "\\C$\\x\\", "Z:\\x\\3.txt"), Added::Yes);
    EXPECT_NE(plan.folder("\\\\c", "\\C$\\x\\"), nullptr);

    QSignalSpy cleared(&plan, &CopyPlan::cleared);
    plan.clear();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(plan.nodes().isEmpty());
    EXPECT_EQ(plan.sourceCount(), 0);
}

// A folder's key is the node's name followed by the folder text, and a source's key is the
// folder's key followed by the path. Each signal names the parent's key first, then the item's own
// key where it differs from its text, so a tree can place the item without searching the plan.
TEST(CopyPlanTest, SignalsCarryTheKeysOfTheTreeItems)
{
    CopyPlan plan;
    QSignalSpy nodes(&plan, &CopyPlan::nodeAdded);
    QSignalSpy folders(&plan, &CopyPlan::folderAdded);
    QSignalSpy sources(&plan, &CopyPlan::sourceAdded);
    plan.addNode("\\\\atlas");
    // One call sends two signals, folderAdded for the new folder and sourceAdded for the source.
    plan.addSource("\\\\ATLAS", "\\C$\\Data\\", "Z:\\Data\\x.txt");
    // Adding the same source again must stay silent, or a view fed by the signals would show it
    // twice; the counts of one below depend on this.
    plan.addSource("\\\\ATLAS", "\\C$\\Data\\", "Z:\\Data\\x.txt");

    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes.at(0).at(0).toString(), "\\\\ATLAS");
    ASSERT_EQ(folders.count(), 1);
    EXPECT_EQ(folders.at(0).at(0).toString(), "\\\\ATLAS");
    EXPECT_EQ(folders.at(0).at(1).toString(), "\\\\ATLAS\\C$\\Data\\");
    EXPECT_EQ(folders.at(0).at(2).toString(), "\\C$\\Data\\");
    ASSERT_EQ(sources.count(), 1);
    EXPECT_EQ(sources.at(0).at(0).toString(), "\\\\ATLAS\\C$\\Data\\");
    EXPECT_EQ(sources.at(0).at(1).toString(), "\\\\ATLAS\\C$\\Data\\Z:\\Data\\x.txt");
    EXPECT_EQ(sources.at(0).at(2).toString(), "Z:\\Data\\x.txt");
}

TEST(CopyPlanRulesTest, NamesFoldersAndSources)
{
    enum What { NodeName, FolderText, SourcePath };
    struct Case {
        What what;
        const char* text;
        bool accepted;
    };
    // A folder may end without a backslash, as \C$ does, but it needs a share name after exactly
    // one leading backslash. Dots, a colon, a slash or a doubled backslash are refused in any
    // later part as well. Blanks are allowed in folders and sources but not in node names.
    const Case cases[] = {
        // Node names: two backslashes and a computer name or an address.
        {NodeName, "\\\\ATLAS", true},
        {NodeName, "\\\\web-01.corp_x", true},
        {NodeName, "\\\\10.1.2.3", true},
        {NodeName, "ATLAS", false},
        {NodeName, "\\\\", false},
        {NodeName, "\\\\AT LAS", false},
        {NodeName, "\\\\ATLAS\\C$", false},
        // Folder texts stay on the node's share.
        {FolderText, "\\C$\\Data\\", true},
        {FolderText, "\\C$", true},
        {FolderText, "\\ADMIN$\\a b\\c\\", true},
        {FolderText, "", false},
        {FolderText, "\\", false},
        {FolderText, "C$\\Data\\", false},
        {FolderText, "\\\\SRV\\C$\\", false},
        {FolderText, "\\C$\\..\\x\\", false},
        {FolderText, "\\C$\\.\\", false},
        {FolderText, "\\C$\\a\\\\b\\", false},
        {FolderText, "\\C$\\a\\..", false},
        {FolderText, "\\C$\\Z:\\x\\", false},
        {FolderText, "\\C$\\a\"b\\", false},
        {FolderText, "\\C$\\a<b\\", false},
        {FolderText, "\\C$\\a\tb\\", false},
        {FolderText, "\\C$\\a/b\\", false},
        // Source paths: anything a line of the file can carry.
        {SourcePath, "Z:\\home\\ann\\a.txt", true},
        {SourcePath, "\\\\SRV\\share\\a b.txt", true},
        {SourcePath, "", false},
        {SourcePath, "Z:\\a\"b.txt", false},
        {SourcePath, "Z:\\a<b>.txt", false},
        {SourcePath, "Z:\\a\nb.txt", false},
        {SourcePath, "Z:\\a\tb.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Each rule answers with an empty text when it accepts and with a message when it refuses,
        // so the three can be checked in the same way.
        const QString error = c.what == NodeName     ? copyplan::nodeNameError(text)
                              : c.what == FolderText ? copyplan::folderTextError(text)
                                                     : copyplan::sourcePathError(text);
        EXPECT_EQ(error.isEmpty(), c.accepted) << error.toStdString();
        if (!c.accepted) {
            // A refusal must end with the text it is about, so the message shows what was refused.
            EXPECT_TRUE(error.endsWith(text) || text.isEmpty()) << error.toStdString();
        }
    }
}

TEST(CopyPlanRulesTest, TheDestinationFolderOfADroppedSource)
{
    struct Case {
        const char* source;
        const char* folder;
    };
    const Case cases[] = {
        // The drive or the server goes, the folders stay, on the node's C$.
        {"D:\\Data\\x.txt", "\\C$\\Data\\"},
        {"Z:\\home\\ann\\tool.exe", "\\C$\\home\\ann\\"},
        {"C:\\x.txt", "\\C$\\"},
        {"\\\\SRV\\Share\\x.txt", "\\C$\\Share\\"},
        // An administrative share of the source is dropped too, only as "\<letter>$\".
        {"\\\\SRV\\d$\\Data\\x.txt", "\\C$\\Data\\"},
        {"Z:\\d$\\x.txt", "\\C$\\"},
        {"C:\\a$b\\x.txt", "\\C$\\a$b\\"},
        {"\\\\SRV\\ab$\\x.txt", "\\C$\\ab$\\"},
        // A server without a share, and paths of no known form.
        {"\\\\SRV", "\\C$"},
        {"relative\\x.txt", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(copyplan::destinationFolder(QString::fromUtf8(c.source)), QString::fromUtf8(c.folder));
    }
}

TEST(CopyPlanRulesTest, TheImageCacheKeyOfASource)
{
    struct Case {
        const char* source;
        const char* key;
    };
    // The extensions exe and ico are recognised in any letter case, but the key is then the whole
    // path as written. The other keys are in capitals, so a.txt and B.TXT share one.
    const Case cases[] = {
        // One image per extension, in capitals.
        {"Z:\\a.txt", ".TXT"},
        {"Z:\\x\\B.TXT", ".TXT"},
        {"Z:\\x\\archive.tar.gz", ".GZ"},
        // No point at all: the file name in capitals.
        {"Z:\\x\\Makefile", "MAKEFILE"},
        // The last point of the whole path counts, also in a folder's name.
        {"C:\\Tools.old\\readme", ".OLD\\README"},
        // Programs, icons and names ending in a point get an image each.
        {"Z:\\x\\a.exe", "Z:\\x\\a.exe"},
        {"Z:\\x\\b.Ico", "Z:\\x\\b.Ico"},
        {"Z:\\x\\name.", "Z:\\x\\name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(copyplan::imageCacheKey(QString::fromUtf8(c.source)), QString::fromUtf8(c.key));
    }
}

TEST(CopyPlanRulesTest, TheFullPathOfAnItemInItsParts)
{
    struct Case {
        const char* fullPath;
        const char* node;
        const char* destination;
        const char* source;
    };
    // The text is split at the bars. The first part, the caption of the root, is skipped, and the
    // next three are node, destination and source. Parts that are not there stay empty, and a
    // fifth part is ignored.
    const Case cases[] = {
        {"Copy 2 files.|\\\\ATLAS|\\C$\\x\\|Z:\\x\\a.txt", "\\\\ATLAS", "\\C$\\x\\", "Z:\\x\\a.txt"},
        {"Copy 2 files.|\\\\ATLAS|\\C$\\x\\", "\\\\ATLAS", "\\C$\\x\\", ""},
        {"Copy 2 files.|\\\\ATLAS", "\\\\ATLAS", "", ""},
        {"No Source Files", "", "", ""},
        {"r|n|d|s|later", "n", "d", "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullPath);
        const copyplan::CopyPathParts parts = copyplan::parseFullPath(QString::fromUtf8(c.fullPath));
        EXPECT_EQ(parts.Node, QString::fromUtf8(c.node));
        EXPECT_EQ(parts.Destination, QString::fromUtf8(c.destination));
        EXPECT_EQ(parts.Source, QString::fromUtf8(c.source));
    }
}

}  // namespace
