// The popup's editing commands and the in-place rename, checked against the
// plan as Save Configuration writes it.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "copypathfixture.h"

namespace {

using platform::ui::TreeView;

class CopyPathEditingTest : public CopyPathTest {
protected:
    void highlight(const QStringList& labels)
    {
        for (const QString& label : labels)
            form->copyPlanPanel().setHighlight(tree(), item(label), true);
    }
    // The plan of the fixture, as saved, with lines changed by `edit`.
    const QStringList fixturePlan{nodeLine(atlas),
                                  folderLine("\\C$\\a\\"),
                                  sourceLine("Z:\\a\\a1.txt"),
                                  sourceLine("Z:\\a\\a2.txt"),
                                  folderLine("\\C$\\b\\"),
                                  sourceLine("Z:\\b\\b1.txt"),
                                  nodeLine(boreas),
                                  folderLine("\\C$\\a\\"),
                                  sourceLine("Z:\\a\\a1.txt")};
    // Renames a folder in place: the edit of its label, the text typed, Enter.
    void renameInPlace(QTreeWidgetItem* folder, const QString& text)
    {
        tree()->setCurrentItem(folder);
        tree()->editItem(folder);
        auto* editor = tree()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit ends, then the plan takes the text.
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

TEST_F(CopyPathEditingTest, CopyTakesTheHighlightedSourcesOrTheClickedOne)
{
    rightClick(item("A/a/2"), form->mnuCopyNode);
    EXPECT_EQ(form->copyPlanPanel().nodeClipboard(), QStringList{"Copy 4 files.|\\\\ATLAS|\\C$\\a\\|Z:\\a\\a2.txt"});
    EXPECT_EQ(status(), QStringLiteral("Copied 1 Source Files."));
    EXPECT_TRUE(form->copyPlanPanel().clipboardFull());

    // A folder: all its sources; afterwards nothing is highlighted.
    highlight({"B/a/1"});
    rightClick(item("A/a"), form->mnuCopyNode);
    EXPECT_EQ(form->copyPlanPanel().nodeClipboard().size(), 3);  // the folder's two and the one highlighted before
    EXPECT_EQ(status(), QStringLiteral("Copied 3 Source Files."));
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 0);
}

TEST_F(CopyPathEditingTest, PasteOnANodeKeepsTheFoldersOnAFolderTakesIt)
{
    const QString local = "\\\\" + state().LocalNodeName;
    click(nodeItem(local));
    tree()->expandAll();
    highlight({"A/a/2", "A/b/1", "B/a/1"});
    rightClick(item("A/b/1"), form->mnuCopyNode);
    ASSERT_EQ(form->copyPlanPanel().nodeClipboard().size(), 3);

    rightClick(tree()->node(local), form->mnuPasteNode);
    EXPECT_EQ(status(), QStringLiteral("Pasted 3 Source Files."));
    EXPECT_EQ(saved().mid(9), (QStringList{nodeLine(local), folderLine("\\C$\\a\\"), sourceLine("Z:\\a\\a1.txt"),
                                           sourceLine("Z:\\a\\a2.txt"), folderLine("\\C$\\b\\"),
                                           sourceLine("Z:\\b\\b1.txt")}));
    // Again on the same node: nothing new, and the count says so.
    rightClick(tree()->node(local), form->mnuPasteNode);
    EXPECT_EQ(status(), QStringLiteral("Pasted 0 Source Files."));

    // On a folder: every source into it, whatever folder it came from.
    rightClick(item("B/a"), form->mnuPasteNode);
    EXPECT_EQ(status(), QStringLiteral("Pasted 2 Source Files."));
    EXPECT_EQ(saved().mid(6, 5), (QStringList{nodeLine(boreas), folderLine("\\C$\\a\\"), sourceLine("Z:\\a\\a1.txt"),
                                              sourceLine("Z:\\a\\a2.txt"), sourceLine("Z:\\b\\b1.txt")}));
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 9 files."));

    // On an item that a copy run marked: nothing.
    tree()->setImage(item("A/b/1"), 2);
    rightClick(item("A/b/1"), form->mnuPasteNode);
    EXPECT_EQ(status(), QStringLiteral("Pasted 0 Source Files."));
    expectConsistent();
}

TEST_F(CopyPathEditingTest, ClearSourcesKeepsTheNodesAndTheClipboard)
{
    rightClick(item("A/a"), form->mnuCopyNode);
    dialogs.message(QStringLiteral("Do you want to remove ALL the Sources from ALL the Selected Nodes?"),
                    platform::ui::msg::No, form->windowTitle(), platform::ui::msg::YesNo | platform::ui::msg::Question);
    rightClick(item("root"), form->mnuClearSrc);
    EXPECT_EQ(saved(), fixturePlan);

    dialogs.message(QStringLiteral("Do you want to remove ALL the Sources"), platform::ui::msg::Yes);
    rightClick(item("root"), form->mnuClearSrc);
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_EQ(saved(), (QStringList{nodeLine(atlas), nodeLine(boreas)}));
    EXPECT_EQ(rootCaption(), QStringLiteral("No Source Files"));
    EXPECT_FALSE(form->cmdGO->isEnabled());
    EXPECT_EQ(form->copyPlan().sourceCount(), 0);
    expectConsistent();

    // The copied sources can be pasted into the emptied plan.
    rightClick(item("B"), form->mnuPasteNode);
    EXPECT_EQ(saved(), (QStringList{nodeLine(atlas), nodeLine(boreas), folderLine("\\C$\\a\\"),
                                    sourceLine("Z:\\a\\a1.txt"), sourceLine("Z:\\a\\a2.txt")}));
    EXPECT_TRUE(form->cmdGO->isEnabled());
}

TEST_F(CopyPathEditingTest, EditDestinationFoldersRenamesTheHighlightedFoldersAndMergesOnANode)
{
    // An empty answer changes nothing.
    highlight({"A/a", "B/a"});
    dialogs.input(QStringLiteral("Enter a New Destination Folder:"), QString());
    rightClick(item("A/a"), form->mnuChgDest);
    EXPECT_EQ(saved(), fixturePlan);

    // A folder off the node's share is refused, with the reason.
    dialogs.input(QStringLiteral("Enter a New Destination Folder:"), QStringLiteral("\\C$\\..\\Windows\\"));
    dialogs.message(QStringLiteral("mnuChgDest_click: A destination folder can't hold an empty"),
                    platform::ui::msg::OK, form->windowTitle(), platform::ui::msg::Critical);
    rightClick(item("A/a"), form->mnuChgDest);
    EXPECT_EQ(saved(), fixturePlan);
    EXPECT_TRUE(history().contains(QStringLiteral("mnuChgDest_click: A destination folder")));

    // Each highlighted folder takes the text as typed; the highlight stays.
    dialogs.input(QStringLiteral("Enter a New Destination Folder:"), QStringLiteral("\\D$\\New"));
    rightClick(item("A/a"), form->mnuChgDest);
    EXPECT_EQ(item("A/a")->text(0), QStringLiteral("\\D$\\New"));
    EXPECT_TRUE(TreeView::bold(item("B/a")));
    EXPECT_EQ(saved(), (QStringList{nodeLine(atlas), folderLine("\\C$\\b\\"), sourceLine("Z:\\b\\b1.txt"),
                                    folderLine("\\D$\\New"), sourceLine("Z:\\a\\a1.txt"), sourceLine("Z:\\a\\a2.txt"),
                                    nodeLine(boreas), folderLine("\\D$\\New"), sourceLine("Z:\\a\\a1.txt")}));
    // A later source for the old folder lands in the renamed one.
    add("Z:\\a\\a3.txt");
    EXPECT_EQ(item("A/a")->childCount(), 3);
    EXPECT_EQ(item("B/a")->childCount(), 2);

    // Two folders of one node given one text become one folder.
    clickTree(item("root"));
    highlight({"A/a", "A/b"});
    dialogs.input(QStringLiteral("Enter a New Destination Folder:"), QStringLiteral("\\C$\\All\\"));
    rightClick(item("A/b"), form->mnuChgDest);
    EXPECT_EQ(saved().mid(0, 6), (QStringList{nodeLine(atlas), folderLine("\\C$\\All\\"), sourceLine("Z:\\a\\a1.txt"),
                                              sourceLine("Z:\\a\\a2.txt"), sourceLine("Z:\\a\\a3.txt"),
                                              sourceLine("Z:\\b\\b1.txt")}));
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 6 files."));
    // Sources for either old text land there.
    add("Z:\\a\\a4.txt", atlas);
    add("Z:\\b\\b2.txt", atlas);
    EXPECT_EQ(saved().at(7), sourceLine("Z:\\b\\b2.txt"));
    EXPECT_EQ(saved().at(8), nodeLine(boreas));
    expectConsistent();
}

TEST_F(CopyPathEditingTest, DeleteRemovesExactlyWhatItsCaptionNames)
{
    struct Case {
        const char* what;
        const char* clicked;
        QStringList highlighted;
        const char* caption;
        QStringList gone;  // the fixture's lines (by index) that go
        bool nodeListed;   // \\BOREAS still a selected node
    };
    const std::vector<Case> cases = {
        {"two sources, another item clicked", "B", {"A/a/1", "B/a/1"}, "Remove 2 Source Files", {"2", "8"}, true},
        {"the clicked source", "A/a/2", {}, "Remove a2.txt", {"3"}, true},
        {"one highlighted source, another clicked", "A/a/1", {"B/a/1"}, "Remove a1.txt", {"8"}, true},
        {"a highlighted folder goes with its sources", "A", {"A/a", "A/a/1", "A/a/2"},
         "Remove 2 Source Files and 1 Destination Folders", {"1", "2", "3"}, true},
        {"the clicked folder", "A/b", {}, "Remove \\C$\\b\\", {"4", "5"}, true},
        {"two folders, not the node clicked", "B", {"A/b", "B/a"}, "Remove 2 Destination Folders",
         {"4", "5", "7", "8"}, true},
        {"the clicked node", "B", {}, "Remove \\\\BOREAS", {"6", "7", "8"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh plan for each case.
        form->RemoveAll->click();
        form->AddDestNode(atlas);
        form->AddDestNode(boreas);
        add("Z:\\a\\a1.txt");
        add("Z:\\a\\a2.txt", atlas);
        add("Z:\\b\\b1.txt", atlas);
        tree()->expandAll();
        highlight(c.highlighted);
        const QStringList captions = rightClick(item(c.clicked), form->mnuDeleteSources);
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c.caption))) << captions.join(", ").toStdString();
        EXPECT_EQ(status(), QStringLiteral("Ready."));
        QStringList expected = fixturePlan;
        for (auto at = c.gone.crbegin(); at != c.gone.crend(); ++at)
            expected.removeAt(at->toInt());
        EXPECT_EQ(saved(), expected);
        EXPECT_EQ(selected().contains(boreas), c.nodeListed);
        EXPECT_TRUE(highlighted().isEmpty());
        expectConsistent();
    }
}

TEST_F(CopyPathEditingTest, ANodeThatFailedInARunIsRemovedAsANode)
{
    tree()->setImage(item("B"), 1);
    EXPECT_TRUE(rightClick(item("B"), form->mnuDeleteSources).contains("Remove \\\\BOREAS"));
    EXPECT_EQ(selected(), QStringList{atlas});
    EXPECT_EQ(nodes()->image(nodeItem(boreas)), 4);
    expectConsistent();
}

TEST_F(CopyPathEditingTest, AFolderIsRenamedInPlaceAndOnlyAFolder)
{
    // Sources and nodes refuse the edit at its start.
    for (const char* label : {"A/a/1", "A"}) {
        tree()->setCurrentItem(item(label));
        tree()->editItem(item(label));
        EXPECT_EQ(tree()->viewport()->findChild<QLineEdit*>(), nullptr) << label;
    }
    // Erasing the text brings the old one back.
    renameInPlace(item("A/b"), QString());
    EXPECT_EQ(item("A/b")->text(0), QStringLiteral("\\C$\\b\\"));
    EXPECT_EQ(saved(), fixturePlan);

    renameInPlace(item("A/b"), QStringLiteral("\\D$\\Tools\\"));
    EXPECT_EQ(item("A/b")->text(0), QStringLiteral("\\D$\\Tools\\"));
    EXPECT_EQ(saved().mid(4, 2), (QStringList{folderLine("\\D$\\Tools\\"), sourceLine("Z:\\b\\b1.txt")}));

    // Not while a drag runs.
    form->copyPlanPanel().setCopyPathDragging(true);
    tree()->editItem(item("A/b"));
    EXPECT_EQ(tree()->viewport()->findChild<QLineEdit*>(), nullptr);
    form->copyPlanPanel().setCopyPathDragging(false);

    // Onto the text of another folder of the node: the two merge.
    renameInPlace(item("A/b"), QStringLiteral("\\C$\\a\\"));
    EXPECT_EQ(item("A/b"), nullptr);
    EXPECT_EQ(saved().mid(0, 6), (QStringList{nodeLine(atlas), folderLine("\\C$\\a\\"), sourceLine("Z:\\a\\a1.txt"),
                                              sourceLine("Z:\\a\\a2.txt"), sourceLine("Z:\\b\\b1.txt"),
                                              nodeLine(boreas)}));
    expectConsistent();

    // A text off the share is refused with its reason.
    dialogs.message(QStringLiteral("tvwCopyPath_AfterLabelEdit: A destination folder begins with a backslash"),
                    platform::ui::msg::OK);
    renameInPlace(item("B/a"), QStringLiteral("D:\\x\\"));
    EXPECT_EQ(item("B/a")->text(0), QStringLiteral("\\C$\\a\\"));
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(CopyPathEditingTest, ASecondSlowClickOnASelectedFolderBeginsTheEdit)
{
    clickTree(item("A/b"));
    clickTree(item("A/b"));
    QTRY_VERIFY(tree()->viewport()->findChild<QLineEdit*>() != nullptr);
    EXPECT_EQ(form->copyPlanPanel().labelBeforeEdit(), QStringLiteral("\\C$\\b\\"));
}

}  // namespace
