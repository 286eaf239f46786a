// The copy-paths tree's popup: its items, captions and enabled states, the
// shortcuts, and the commands that only look: Expand and Collapse All, Add
// Sources, Select All, Find and Open Source File.
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <optional>

#include "common/standinopener.h"
#include "copypathfixture.h"
#include "platform/core/process.h"
#include "quorvane/mainwindow/frmfind.h"

namespace {

using platform::ui::TreeView;

const QString sep = QStringLiteral("-");

class CopyPathPopupTest : public CopyPathTest {
protected:
    void highlight(const QStringList& labels)
    {
        for (const QString& label : labels)
            form->copyPlanPanel().setHighlight(tree(), item(label), true);
    }
};

TEST_F(CopyPathPopupTest, TheRootShowsWhatTheWholePlanOffers)
{
    tree()->setCurrentItem(item("A"));
    EXPECT_EQ(rightClick(item("root")), (QStringList{"Add Sources", "Clear Sources", sep, "Select All  Ctrl+A",
                                                      "Find...     Ctrl+F", sep, "Expand All", "Collaspe All"}));
    // Zoomed, the menu can bring the destination nodes back.
    form->tvwCopyPath_DblClick();
    EXPECT_EQ(rightClick(item("root")).mid(8), (QStringList{sep, "Show Destination Nodes"}));
    // A root click selects nothing.
    EXPECT_EQ(tree()->currentItem(), item("A"));
}

TEST_F(CopyPathPopupTest, AnEmptyPlanOffersToAddSourcesOnly)
{
    dialogs.message(QStringLiteral("Do you want to remove ALL the Sources"), platform::ui::msg::Yes);
    form->mnuClearSrc_Click();
    EXPECT_EQ(rightClick(item("root")), QStringList{"Add Sources"});
    // On a node: remove it, copy nothing; Paste only with a full clipboard.
    EXPECT_EQ(rightClick(item("A")),
              (QStringList{"Add Sources", "Remove \\\\ATLAS", "Copy", sep, "Expand All", "Collaspe All"}));
    EXPECT_FALSE(form->mnuCopyNode->isEnabled());
    form->copyPlanPanel().setClipboardFull(true);
    EXPECT_EQ(rightClick(item("A")), (QStringList{"Add Sources", "Remove \\\\ATLAS", "Copy", "Paste", sep,
                                                   "Expand All", "Collaspe All"}));
}

TEST_F(CopyPathPopupTest, ItemsOfThePlanAndTheHighlightGiveTheCaptions)
{
    const QStringList head{"Add Sources", "Clear Sources", sep};
    const QStringList tail{sep, "Copy", sep, "Select All  Ctrl+A", "Find...     Ctrl+F", sep, "Expand All",
                           "Collaspe All"};
    struct Case {
        const char* what;
        const char* clicked;
        QStringList highlighted;
        QStringList captions;  // between head and tail
        bool copyEnabled;
    };
    const std::vector<Case> cases = {
        {"a source", "A/a/1", {}, {"Remove a1.txt", "Open a1.txt"}, true},
        {"a folder", "A/b", {}, {"Remove \\C$\\b\\"}, true},
        {"a node", "B", {}, {"Remove \\\\BOREAS"}, false},
        {"three sources and two folders", "A", {"A/a/1", "A/a/2", "B/a/1", "A/a", "A/b"},
         {"Edit 2 Destination Folders", "Remove 3 Source Files and 2 Destination Folders"}, false},
        {"three sources and one folder", "A/a/1", {"A/a/1", "A/a/2", "B/a/1", "A/a"},
         {"Remove 3 Source Files and 1 Destination Folders"}, true},
        {"two sources", "A/a/1", {"A/a/1", "B/a/1"}, {"Remove 2 Source Files"}, true},
        {"two folders", "A", {"A/a", "B/a"}, {"Edit 2 Destination Folders", "Remove 2 Destination Folders"}, false},
        {"one folder", "A/a/1", {"A/b"}, {"Edit 1 Destination Folders", "Remove 1 Destination Folders"}, true},
        // One highlighted source: the caption names it, wherever the click was.
        {"one highlighted source, a node clicked", "B", {"A/a/2"}, {"Remove a2.txt"}, false},
        {"one highlighted source, another source clicked", "A/a/1", {"A/a/2"}, {"Remove a2.txt", "Open a1.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickTree(item("root"));
        highlight(c.highlighted);
        EXPECT_EQ(rightClick(item(c.clicked)), head + c.captions + tail);
        EXPECT_EQ(form->mnuCopyNode->isEnabled(), c.copyEnabled);
        // The clicked item is the tree's selected item; the counts are the popup's.
        EXPECT_EQ(tree()->currentItem(), item(c.clicked));
    }
    EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 1);
    EXPECT_EQ(form->copyPlanPanel().selectedFolderCount(), 0);
}

TEST_F(CopyPathPopupTest, CopyNeedsSourcesPasteAnImageBelowTheFileTypes)
{
    // A folder left without sources can't be copied.
    rightClick(item("A/b/1"), form->mnuDeleteSources);
    ASSERT_EQ(item("A/b")->childCount(), 0);
    rightClick(item("A/b"));
    EXPECT_FALSE(form->mnuCopyNode->isEnabled());

    // A source marked done by a copy run can take a paste; one with its file-type image can't.
    form->copyPlanPanel().setClipboardFull(true);
    EXPECT_FALSE(rightClick(item("A/a/1")).contains("Paste"));
    tree()->setImage(item("A/a/1"), 2);
    EXPECT_TRUE(rightClick(item("A/a/1")).contains("Paste"));
    EXPECT_TRUE(rightClick(item("A/a")).contains("Paste"));
    EXPECT_TRUE(form->mnuCopyNode->isEnabled());
}

TEST_F(CopyPathPopupTest, NoMenuWithoutAPlainRightPressOnAnItem)
{
    EXPECT_EQ(rightClick(item("A/a/1"), nullptr, Qt::ControlModifier), QStringList{"(no popup)"});
    EXPECT_EQ(rightClick(item("A/a/1"), nullptr, Qt::ShiftModifier), QStringList{"(no popup)"});
    EXPECT_EQ(popup([&] {
                  const QPoint below(10, tree()->viewport()->height() - 2);
                  ASSERT_EQ(tree()->itemAt(below), nullptr);
                  QTest::mousePress(tree()->viewport(), Qt::RightButton, {}, below);
              }),
              QStringList{"(no popup)"});
    state().TreeBusy = true;
    EXPECT_EQ(rightClick(item("A/a/1")), QStringList{"(no popup)"});
    state().TreeBusy = false;
    // A left press opens nothing either.
    EXPECT_EQ(popup([&] { QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, centre(item("A"))); }),
              QStringList{"(no popup)"});
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, centre(item("A")));
}

TEST_F(CopyPathPopupTest, ShortcutsSelectAllAndFindWhateverTheTreeIsDoing)
{
    state().TreeBusy = true;
    QTest::keyClick(tree(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(status(), QStringLiteral("4 Source Files selected."));
    EXPECT_EQ(highlighted(), keys({"A/a/1", "A/a/2", "A/b/1", "B/a/1"}));
    state().TreeBusy = false;
    clickTree(item("root"));

    // Ctrl+F opens the find dialog in source mode; a find highlights the hit.
    bool found = false;
    std::optional<frmFind::Target> target;
    whenIdle([&] {
        auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        target = dialog->target();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Find Source File In Copy Paths"));
        dialog->txtFind->setText(QStringLiteral("b1"));
        dialog->cmdFind->click();
        found = highlighted() == keys({"A/b/1"});
        dialog->cmdClose->click();
    });
    QTest::keyClick(tree(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(found);
    EXPECT_EQ(target, frmFind::Target::Sources);

    // Ctrl with another letter is discarded; keys without Ctrl reach the tree.
    tree()->setCurrentItem(item("A"));
    QTest::keyClick(tree(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(tree()->currentItem(), item("A"));
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(tree()->currentItem(), item("A/a"));
}

TEST_F(CopyPathPopupTest, SelectAllCountsInTheUsersDigitGrouping)
{
    dialogs.message(QStringLiteral("Do you want to remove ALL the Sources"), platform::ui::msg::Yes);
    form->mnuClearSrc_Click();
    form->mnuSelectAllFiles_Click();
    EXPECT_EQ(status(), QStringLiteral("0 Source Files selected."));
    for (int i = 0; i < 1500; ++i)
        add(QStringLiteral("Z:\\many\\f%1.txt").arg(i), atlas);
    form->mnuSelectAllFiles_Click();
    EXPECT_EQ(status(), QLocale::system().toString(1500) + QStringLiteral(" Source Files selected."));
    EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 1500);
}

TEST_F(CopyPathPopupTest, CollapseAndExpandAllLeaveTheRootAlone)
{
    rightClick(item("A"), form->mnuCollaspe);
    EXPECT_TRUE(item("root")->isExpanded());
    for (const char* label : {"A", "A/a", "A/b", "B", "B/a"})
        EXPECT_FALSE(item(label)->isExpanded()) << label;
    rightClick(item("A"), form->mnuExpand);
    for (const char* label : {"root", "A", "A/a", "A/b", "B", "B/a"})
        EXPECT_TRUE(item(label)->isExpanded()) << label;
    // An open folder shows its open picture.
    EXPECT_EQ(tree()->expandedImage(item("A/a")), 20);
    EXPECT_FALSE(state().TreeBusy);
}

TEST_F(CopyPathPopupTest, AddSourcesLaysTheWindowOutForDropsAndOpensTheFileManager)
{
    form->move(200, 150);
    form->StatusBar1_PanelClick(1);  // the history view
    ASSERT_FALSE(form->txtLog->isHidden());
    form->mnuAddSource->trigger();

    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_TRUE(form->txtLog->isHidden());
    EXPECT_TRUE(form->copyPlanPanel().copyPathZoom());
    EXPECT_TRUE(form->DestFrame->isHidden());
    EXPECT_EQ(status(), QStringLiteral("Drop Files or Folders from Explorer\u00A9 onto the Source Files list."));
    const QList<platform::process::Request> started = processes.requests(platform::process::Kind::Program);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().arguments, QStringList{QDir::homePath()});

    // The File menu's item does the same; the tree stays zoomed.
    form->mnuAddSource2->trigger();
    EXPECT_TRUE(form->copyPlanPanel().copyPathZoom());
    EXPECT_EQ(processes.requests(platform::process::Kind::Program).size(), 2);
}

// The file manager is started through the desktop's opener, which ends with
// an error when nothing on the machine shows folders: the window stays laid
// out for drops, and says that the file manager did not start.
TEST_F(CopyPathPopupTest, AddSourcesSaysSoWhenTheFileManagerEndsWithAnError)
{
    processes.startsReally(platform::process::Kind::Program);
    const StandInOpener opener(world.root(), 4);
    form->mnuAddSource->trigger();

    EXPECT_EQ(opener.targets(), QStringList{QDir::homePath()});
    EXPECT_TRUE(form->copyPlanPanel().copyPathZoom());
    EXPECT_TRUE(form->DestFrame->isHidden());
    EXPECT_EQ(status(), QStringLiteral("No file manager: drop Files or Folders onto the Source Files list."));
    // The only hint left is shown whole.
    const QLabel* panel = form->StatusBar1->panelLabel(2);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(status()), panel->contentsRect().width());
    EXPECT_TRUE(history().contains(QStringLiteral("mnuAddSource_Click: Can't open ") + QDir::homePath() +
                                   QStringLiteral("\n") + opener.path() +
                                   QStringLiteral(" ended with exit code 4: no program on this system opened it.")))
        << history().toStdString();
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(CopyPathPopupTest, OpenSourceFileOpensTheFileOrSaysWhyNot)
{
    const QString local = world.root() + "/open/a1.txt";
    TempWorld::writeFile(local, "text");
    const QString path = platform::paths::toWindows(local).path;
    add(path, atlas);
    tree()->expandAll();
    QTreeWidgetItem* source = tree()->node(atlas + "\\C$" + path.mid(2, path.lastIndexOf('\\') - 1) + path);
    ASSERT_NE(source, nullptr);
    rightClick(source, form->mnuOpenSource);
    const QList<platform::process::Request> opened = processes.requests(platform::process::Kind::Opener);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().arguments, QStringList{local});

    // A file that is gone: the shell's text for its code.
    QFile::remove(local);
    dialogs.message("Can't open " + path + "\r\n\r\nThe specified file was not found.\r\n", platform::ui::msg::OK,
                    form->windowTitle(), platform::ui::msg::Critical);
    rightClick(source, form->mnuOpenSource);
    EXPECT_EQ(dialogs.pending(), 0);
    // No program to open it with: the two-line text of code 31.
    TempWorld::writeFile(local, "text");
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("not found")};
    });
    dialogs.message("There is no application associated with the given file name extension.\r\nThis error will "
                    "also be returned if you attempt to print a file that is not printable.",
                    platform::ui::msg::OK);
    rightClick(source, form->mnuOpenSource);
    EXPECT_EQ(dialogs.pending(), 0);
}

}  // namespace
