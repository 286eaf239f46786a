// The background colour of the main window and everything in it.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "common/window/windowfixture.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treeview.h"

namespace {

using platform::ui::TreeView;

// The tests set a colour, by the menu item or by SetBackColor(), and then read it back from
// palettes and trees rather than from drawn pixels.
class BackColorTest : public WindowTest {
protected:
    void expectEverySurface(const QColor& color)
    {
        // The casts give the braced list one element type; with pointers to different widget
        // classes it could not be deduced.
        for (QWidget* surface :
             {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->DestFrame),
              static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Label3),
              static_cast<QWidget*>(form->Label4), static_cast<QWidget*>(form->SampleIndicator),
              static_cast<QWidget*>(form->Picture1)})
            EXPECT_EQ(surface->palette().color(QPalette::Window), color) << surface->objectName().toStdString();
        // Buttons are checked by the Button role and the list by Base, so a change to Window alone
        // would not pass here.
        for (QPushButton* button : {form->CopyAll, form->RemoveAll, form->cmdGO, form->cmdAbort})
            EXPECT_EQ(button->palette().color(QPalette::Button), color);
        EXPECT_EQ(form->lstSelected->palette().color(QPalette::Base), color);
        EXPECT_EQ(form->txtLog->backColor(), color);
        EXPECT_EQ(form->ImageList1->backColor(), color);
        for (TreeView* tree : {form->tvwNodes, form->NetView, form->tvwCopyPath}) {
            EXPECT_EQ(tree->treeBackColor(), color);
            EXPECT_EQ(tree->treeStyle(), 3);
            // Every node carries a background of its own, so the tree's colour alone does not
            // prove that its nodes follow.
            for (QTreeWidgetItem* item : tree->nodesInIndexOrder())
                EXPECT_EQ(TreeView::backColor(item), color) << item->text(0).toStdString();
        }
        EXPECT_EQ(form->menuBar()->palette().color(QPalette::Window), color);
        EXPECT_EQ(form->mnuConfig->palette().color(QPalette::Window), color);
        EXPECT_EQ(form->mnunetinfo1->palette().color(QPalette::Window), color);
    }
};

TEST_F(BackColorTest, StartUpMakesEverythingWhite)
{
    EXPECT_EQ(form->BackColor(), 0xFFFFFFu);
    expectEverySurface(Qt::white);
}

TEST_F(BackColorTest, AChosenColourReachesEverySurfaceAndBlackStaysBlack)
{
    dialogs.color(QStringLiteral("Select a Background Color: "), QColor(Qt::black));
    form->mnuBackground->trigger();
    EXPECT_EQ(dialogs.asked().last().color, QColor(Qt::white));  // the dialog starts from the current colour
    EXPECT_EQ(dialogs.asked().last().flags, 3);
    EXPECT_EQ(form->BackColor(), 0u);
    expectEverySurface(Qt::black);
    EXPECT_EQ(form->hwndTip->tipBackColor(), 0u);

    // Applied without asking, a stored colour is applied as it is, black too.
    form->SetBackColor(false, 0x00C0FF);
    EXPECT_EQ(form->BackColor(), 0x00C0FFu);
    // The number holds red in its low byte and blue in its high one: 0x00C0FF is red FF, green C0,
    // blue 00.
    expectEverySurface(QColor(0xFF, 0xC0, 0x00));
    // Zero is black here, not a mark for no colour.
    form->SetBackColor(false, 0);
    expectEverySurface(Qt::black);
}

TEST_F(BackColorTest, CancellingTheDialogChangesNothing)
{
    // An empty answer stands for Cancel; BackColor() must keep the white of the start.
    dialogs.color(QStringLiteral("Select a Background Color: "), std::nullopt);
    form->mnuBackground_Click();
    EXPECT_EQ(form->BackColor(), 0xFFFFFFu);
    expectEverySurface(Qt::white);
}

TEST_F(BackColorTest, HighlightedItemsKeepTheirTextButLoseTheHighlight)
{
    QTreeWidgetItem* root = form->tvwCopyPath->node(QStringLiteral("ROOT"));
    // Gives the node all three marks of a highlight; only the background is to be replaced by the
    // new colour.
    TreeView::setBackColor(root, QColor(0, 0x40, 0x40));
    TreeView::setForeColor(root, Qt::white);
    TreeView::setBold(root, true);
    // All three bytes are equal, so the expected colour doesn't depend on the byte order.
    form->SetBackColor(false, 0x808080);
    EXPECT_EQ(TreeView::backColor(root), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(TreeView::foreColor(root), QColor(Qt::white));
    EXPECT_TRUE(TreeView::bold(root));
}

}  // namespace
