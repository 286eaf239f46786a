// The find dialog in history mode and in source mode.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "common/window/windowfixture.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmfind.h"

namespace {

using platform::ui::TreeView;

// Runs searches through a live modal dialog and checks what they leave on the main window: the
// find memory, the status text, the log's selection and the look of tree items. The dialog blocks
// while it is open, so the steps are queued first and run inside its event loop. The last text and
// position sit in the form's find memory, which outlasts the dialog, so the order of searches in a
// test matters.
class FindTest : public WindowTest {
protected:
    // Opens the dialog as the main window does (modal) and runs the steps
    // while it is open; the last step closes it.
    void withDialog(bool sourceMode, const std::function<void(frmFind&)>& steps)
    {
        bool ran = false;
        // Must be queued before exec(), which does not return until the dialog closes. The
        // references stay valid because this function is still on the stack then. The ASSERT
        // leaves just the lambda, so ran stays false if it fails.
        whenIdle([&] {
            auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            ran = true;
            QTest::mouseClick(dialog->cmdClose, Qt::LeftButton);
        });
        frmFind dialog(form.get(), sourceMode ? frmFind::Target::Sources : frmFind::Target::History,
                       form->findMemory());
        dialog.exec();
        EXPECT_TRUE(ran);
    }

    // Replaces the text and presses the real button, so a repeated call with the same text means
    // find next.
    static void find(frmFind& dialog, const QString& text)
    {
        dialog.txtFind->setText(text);
        QTest::mouseClick(dialog.cmdFind, Qt::LeftButton);
    }

    QTextCharFormat formatAt(int position)
    {
        QTextCursor cursor(form->txtLog->document());
        // QTextCursor reports the format of the character before it, so the cursor goes one past
        // the wanted one: for a hit at 9 it stands at 10 and reads the E.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
};

TEST_F(FindTest, HistoryModeWrapsFromTheEndAndMarksEachHit)
{
    form->txtLog->setText(QStringLiteral("start\nan Error here\nno hit\nanother ERROR there"));
    form->txtLog->setSelStart(form->txtLog->textLength());
    // These case-sensitive lookups tell the two hits apart: "Error" starts at 9 and "ERROR" at 35.
    // The lower-case search below has to find both, so it must ignore case.
    const int first = int(form->txtLog->text().indexOf(QStringLiteral("Error")));
    const int second = int(form->txtLog->text().indexOf(QStringLiteral("ERROR")));

    withDialog(false, [&](frmFind& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find Text In History"));
        EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Enter text to find: "));
        // From the end nothing is found; the search wraps to the top.
        find(dialog, QStringLiteral("error"));
        EXPECT_EQ(form->findMemory().FindPosition, first);
        // Lines are counted from 0: offset 9 lies in the second line and gives 1, offset 35 in the
        // fourth and gives 3.
        EXPECT_EQ(status(), QStringLiteral("Found at line: 1"));
        EXPECT_EQ(form->txtLog->selStart(), first);
        EXPECT_EQ(form->txtLog->selLength(), 5);
        find(dialog, QStringLiteral("error"));
        EXPECT_EQ(form->findMemory().FindPosition, second);
        EXPECT_EQ(status(), QStringLiteral("Found at line: 3"));
    });
    // The hits stay marked blue, bold and large.
    for (int hit : {first, second}) {
        const QTextCharFormat format = formatAt(hit);
        EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
        EXPECT_EQ(format.fontWeight(), QFont::Bold);
        EXPECT_DOUBLE_EQ(format.fontPointSize(), 12);
    }
    EXPECT_EQ(form->findMemory().FindText, QStringLiteral("error"));
}

// A miss sets FindPosition to -1. The status is then overwritten with a marker, because a leftover
// "Text Not Found." could not tell a silent empty search from one that reported a miss again.
TEST_F(FindTest, TextThatIsNotThereIsReported)
{
    form->txtLog->setText(QStringLiteral("nothing to see"));
    withDialog(false, [&](frmFind& dialog) {
        find(dialog, QStringLiteral("absent"));
        EXPECT_EQ(form->findMemory().FindPosition, -1);
        EXPECT_EQ(status(), QStringLiteral("Text Not Found."));
        EXPECT_EQ(form->txtLog->selStart(), 1);
        // An empty search text does nothing.
        form->setStatusText(QStringLiteral("unchanged"));
        find(dialog, QString());
        EXPECT_EQ(status(), QStringLiteral("unchanged"));
    });
}

TEST_F(FindTest, EnterRunsFindAndTheLastTextIsOfferedAgain)
{
    form->txtLog->setText(QStringLiteral("one two three"));
    withDialog(false, [&](frmFind& dialog) {
        dialog.txtFind->setText(QStringLiteral("two"));
        QTest::keyClick(dialog.txtFind, Qt::Key_Return);
        EXPECT_EQ(dialog.txtFind->text(), QStringLiteral("two"));
        EXPECT_EQ(form->findMemory().FindPosition, 4);
    });
    // This is a new dialog object, so the text it offers has to come from the form's find memory.
    withDialog(false, [&](frmFind& dialog) { EXPECT_EQ(dialog.txtFind->text(), QStringLiteral("two")); });
}

TEST_F(FindTest, TheDialogSitsAtTheTopRightOfTheMainWindow)
{
    withDialog(false, [&](frmFind& dialog) {
        const QRect main = form->frameGeometry();
        EXPECT_EQ(dialog.frameGeometry().top(), main.top());
        EXPECT_EQ(dialog.frameGeometry().right(), main.right());
    });
}

TEST_F(FindTest, SourceModeHighlightsEachMatchingItemOnce)
{
    TreeView* tree = form->tvwCopyPath;
    QTreeWidgetItem* root = tree->node(QStringLiteral("ROOT"));
    QTreeWidgetItem* node = tree->addNode(root, QStringLiteral("\\\\ATLAS"), QStringLiteral("\\\\ATLAS"), 5);
    QTreeWidgetItem* folder = tree->addNode(node, QStringLiteral("\\\\ATLAS|\\C$\\Apps\\"), QStringLiteral("\\C$\\Apps\\"), 19);
    QTreeWidgetItem* setup = tree->addNode(folder, QStringLiteral("k1"), QStringLiteral("Z:\\src\\setup.exe"), 25);
    QTreeWidgetItem* readme = tree->addNode(folder, QStringLiteral("k2"), QStringLiteral("Z:\\src\\SETUP.txt"), 26);
    tree->addNode(folder, QStringLiteral("k3"), QStringLiteral("Z:\\src\\notes.doc"), 27);
    // Collapsed first, so that the expansion checked later is the work of the search. The count is
    // zeroed so that the totals below are those of this test.
    root->setExpanded(false);
    form->copyPlanPanel().setSelectedSourceCount(0);

    withDialog(true, [&](frmFind& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find Source File In Copy Paths"));
        EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Enter any part of a Source Filename: "));
        find(dialog, QStringLiteral("setup"));
        EXPECT_TRUE(TreeView::bold(setup));
        EXPECT_EQ(TreeView::backColor(setup), QColor(0, 0x40, 0x40));
        EXPECT_EQ(TreeView::foreColor(setup), QColor(Qt::white));
        EXPECT_EQ(status(), QStringLiteral("Found in \\\\ATLAS|\\C$\\Apps\\"));
        // The hit is made visible.
        EXPECT_TRUE(root->isExpanded());
        EXPECT_TRUE(folder->isExpanded());
        find(dialog, QStringLiteral("setup"));
        // Case is ignored here too, so SETUP.txt is the second hit. notes.doc does not match, and
        // the count stops at 2.
        EXPECT_TRUE(TreeView::bold(readme));
        EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 2);
        // The pass ends silently after the last hit, then starts at the top
        // again, where highlighted hits are neither changed nor counted.
        form->setStatusText(QStringLiteral("unchanged"));
        find(dialog, QStringLiteral("setup"));
        EXPECT_EQ(status(), QStringLiteral("unchanged"));
        find(dialog, QStringLiteral("setup"));
        EXPECT_EQ(status(), QStringLiteral("Found in \\\\ATLAS|\\C$\\Apps\\"));
        EXPECT_EQ(form->copyPlanPanel().selectedSourceCount(), 2);
    });
}

TEST_F(FindTest, SourceModeWithoutAnyHit)
{
    withDialog(true, [&](frmFind& dialog) {
        find(dialog, QStringLiteral("nothing"));
        EXPECT_EQ(status(), QStringLiteral("Source File Not Found."));
        // A part of a node's name finds the node: any item text matches.
        form->tvwCopyPath->addNode(form->tvwCopyPath->node(QStringLiteral("ROOT")), QStringLiteral("\\\\BOREAS"),
                                   QStringLiteral("\\\\BOREAS"), 5);
        find(dialog, QStringLiteral("bore"));
        // The status gives the key of the hit's parent, here ROOT. The node was added while the
        // dialog was open, so the search reads the tree as it stands at that moment.
        EXPECT_EQ(status(), QStringLiteral("Found in ROOT"));
    });
}

}  // namespace
