// The layout of the panes in each view and zoom, and the view switches.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "common/window/windowfixture.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "quorvane/monitors/portmonitor.h"

using platform::ui::toPixelsX;
using platform::ui::toPixelsY;

namespace {

// A control's rectangle in the client area's coordinates.
QRect inClient(const frmQuorvane& form, const QWidget* widget)
{
    // mapTo needs client to be an ancestor of widget. A plain geometry() is relative to the
    // parent, so this mapping is what makes controls with different parents comparable.
    return QRect(widget->mapTo(form.client, QPoint(0, 0)), widget->size());
}

// Measures the panes in pixels after clicks, resizes and zoom changes. Distances given in twips
// are converted first; at 15 twips to a pixel, 120 twips are 8 pixels. Tolerances of 1 or 2 pixels
// allow for rounding.
class LayoutTest : public WindowTest {
protected:
    void resizeClient(int width, int height)
    {
        // The difference of the two heights is the part outside the client area, read before the
        // resize: with 620 and 600, a wanted 400 becomes 420. Pending events are then handled, so
        // that the new layout is in place when a test measures it.
        form->resize(width, height + (form->height() - form->client->height()));
        QCoreApplication::processEvents();
    }

    void clickPanel(int panel)
    {
        QTest::mouseClick(form->StatusBar1->panelLabel(panel), Qt::LeftButton);
    }

    // The copy view's panes do not overlap, stay inside the client area and
    // are not clipped by it.
    void expectCopyViewFits()
    {
        const QRect client = form->client->rect();
        const QRect tree = inClient(*form, form->tvwCopyPath);
        const QRect frame = inClient(*form, form->DestFrame);
        const QRect go = inClient(*form, form->cmdGO);
        const QRect status = inClient(*form, form->StatusBar1);
        for (const QRect& r : {tree, frame, go, status})
            EXPECT_TRUE(client.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // QRect's bottom() is the last row inside, top + height - 1. So less-than means no shared
        // row, while less-or-equal allows one.
        EXPECT_LE(inClient(*form, form->Label4).bottom(), tree.top());
        EXPECT_LT(tree.bottom(), frame.top());
        EXPECT_LT(frame.bottom(), go.top());
        EXPECT_LT(go.bottom(), status.top());
        // Inside the frame: the node tree, the two buttons and the list side by side.
        const QRect inside = form->DestFrame->rect();
        // geometry() is relative to the frame, so it is compared with the frame's own rect(),
        // which starts at 0,0, and not with client coordinates.
        const QRect nodes = form->tvwNodes->geometry();
        const QRect copyAll = form->CopyAll->geometry();
        const QRect removeAll = form->RemoveAll->geometry();
        const QRect list = form->lstSelected->geometry();
        for (const QRect& r : {nodes, copyAll, removeAll, list, form->Label1->geometry(), form->Label3->geometry()})
            EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                                            << " in " << inside.width() << "x" << inside.height();
        EXPECT_LT(nodes.right(), copyAll.left());
        EXPECT_LT(copyAll.right(), list.left());
        EXPECT_LT(copyAll.bottom(), removeAll.top());
        EXPECT_LE(form->Label1->geometry().bottom(), nodes.top());
    }
};

TEST_F(LayoutTest, TheCopyViewAtTheStartSize)
{
    const int left = toPixelsX(120);
    const QRect tree = inClient(*form, form->tvwCopyPath);
    EXPECT_NEAR(tree.left(), left, 1);
    // The margin is 120 twips on both sides: at 15 twips to a pixel and a client width of 800,
    // that is 800 - 8 - 8 = 784.
    EXPECT_NEAR(tree.width(), form->client->width() - left - toPixelsX(120), 2);
    EXPECT_NEAR(tree.height(), 0.35 * form->client->height(), 2);
    const QRect frame = inClient(*form, form->DestFrame);
    // The + 1 steps from the last row inside the tree to the first one below it; the gap is
    // counted from there.
    EXPECT_NEAR(frame.top(), tree.bottom() + 1 + toPixelsY(32), 2);
    // Start and Abort share the bottom right corner above the progress bar.
    const QRect go = inClient(*form, form->cmdGO);
    EXPECT_EQ(inClient(*form, form->cmdAbort), go);
    EXPECT_NEAR(go.right() + 1, form->client->width() - toPixelsX(240), 2);
    EXPECT_NEAR(go.bottom() + 1, inClient(*form, form->ProgressBar1).top(), 2);
    expectCopyViewFits();
}

TEST_F(LayoutTest, NothingOverlapsAtTheSmallestAndALargeSize)
{
    resizeClient(toPixelsX(frmQuorvane::MinClientWidth), toPixelsY(frmQuorvane::MinClientHeight));
    expectCopyViewFits();
    // The window does not shrink further.
    resizeClient(200, 150);
    // The request for 200 by 150 is held at the minimum; one pixel is allowed for the conversion
    // from twips.
    EXPECT_GE(form->client->width(), toPixelsX(frmQuorvane::MinClientWidth) - 1);
    expectCopyViewFits();
    resizeClient(1600, 1200);
    expectCopyViewFits();
}

TEST_F(LayoutTest, TheQuestionMarkSwitchesBetweenTheViews)
{
    clickPanel(1);
    EXPECT_FALSE(form->txtLog->isHidden());
    EXPECT_TRUE(form->tvwCopyPath->isHidden());
    EXPECT_TRUE(form->DestFrame->isHidden());
    EXPECT_EQ(status(), QStringLiteral("Double click the History Log to toggle Full View Mode"));
    // The log fills the area down to the buttons, its caret at the end.
    const QRect log = inClient(*form, form->txtLog);
    EXPECT_EQ(log.top(), 0);
    EXPECT_LT(log.bottom(), inClient(*form, form->cmdGO).top());
    // What remains after the status bar, two progress bar heights and the button: for example 600
    // - 20 - 2 * 16 - 32 = 516.
    EXPECT_NEAR(log.height(),
                form->client->height() - form->StatusBar1->height() - 2 * form->ProgressBar1->height() -
                    form->cmdGO->height(),
                2);
    EXPECT_EQ(form->txtLog->selStart(), form->txtLog->textLength());
    // The light bulb sits at the top right of the log.
    const QRect bulb = inClient(*form, form->SampleIndicator);
    EXPECT_NEAR(bulb.top(), log.top() + toPixelsY(24), 1);
    EXPECT_NEAR(bulb.right() + 1, log.width() - toPixelsX(120), 2);

    // The other panels do nothing.
    clickPanel(2);
    clickPanel(3);
    EXPECT_FALSE(form->txtLog->isHidden());

    clickPanel(1);
    EXPECT_TRUE(form->txtLog->isHidden());
    EXPECT_FALSE(form->tvwCopyPath->isHidden());
    EXPECT_FALSE(form->DestFrame->isHidden());
    EXPECT_EQ(status(), QStringLiteral("Ready."));
}

TEST_F(LayoutTest, DoubleClickingTheLogOrHidingItReturnsToTheCopyView)
{
    // Hidden, a double click on the log does nothing.
    form->txtLog_DblClick();
    EXPECT_TRUE(form->txtLog->isHidden());

    form->StatusBar1_PanelClick(1);
    QTest::mouseDClick(form->txtLog->viewport(), Qt::LeftButton);
    EXPECT_TRUE(form->txtLog->isHidden());
    EXPECT_FALSE(form->DestFrame->isHidden());

    // Hide History ends in the copy view from either view.
    form->mnuHideHistory->trigger();
    // The copy view was showing already, so a plain toggle would have brought the log up; Hide
    // History goes one way.
    EXPECT_TRUE(form->txtLog->isHidden());
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    form->StatusBar1_PanelClick(1);
    form->mnuHideHistory->trigger();
    EXPECT_TRUE(form->txtLog->isHidden());
    EXPECT_FALSE(form->tvwCopyPath->isHidden());
}

TEST_F(LayoutTest, DoubleClickingTheFrameZoomsTheDestinations)
{
    // A point of the frame itself, below its last control.
    const QPoint onFrame(form->DestFrame->width() / 2, form->DestFrame->height() - 4);
    QTest::mouseDClick(form->DestFrame, Qt::LeftButton, {}, onFrame);
    EXPECT_TRUE(form->destFrameZoom());
    EXPECT_TRUE(form->tvwCopyPath->isHidden());
    const QRect frame = inClient(*form, form->DestFrame);
    EXPECT_EQ(frame.top(), 0);
    EXPECT_LT(frame.bottom(), inClient(*form, form->cmdGO).top());
    EXPECT_TRUE(form->DestFrame->rect().contains(form->lstSelected->geometry()));

    // The point is worked out anew because the zoom changed the frame's size, and the old one
    // might hit a control.
    QTest::mouseDClick(form->DestFrame, Qt::LeftButton, {}, QPoint(form->DestFrame->width() / 2,
                                                                     form->DestFrame->height() - 4));
    EXPECT_FALSE(form->destFrameZoom());
    EXPECT_FALSE(form->tvwCopyPath->isHidden());
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    expectCopyViewFits();
}

TEST_F(LayoutTest, TheCopyPathsZoomWinsOverTheDestinationZoom)
{
    form->copyPlanPanel().setCopyPathZoom(true);
    form->setDestFrameZoom(true);
    // Run after both flags are set, so that one layout pass has to choose between them.
    form->Form_Resize();
    EXPECT_TRUE(form->DestFrame->isHidden());
    const QRect tree = inClient(*form, form->tvwCopyPath);
    EXPECT_EQ(tree.top(), inClient(*form, form->Label4).bottom() + 1);
    EXPECT_LT(tree.bottom(), inClient(*form, form->cmdGO).top());
    // In the normal copy view the tree takes 0.35 of the client height, so more than 0.6 shows
    // that the zoom is in force.
    EXPECT_GT(tree.height(), 0.6 * form->client->height());
}

TEST_F(LayoutTest, TheMonitorTreeSitsUnderABandOfTheLog)
{
    form->portMonitor().setTreeView(true);
    form->StatusBar1_PanelClick(1);
    EXPECT_FALSE(form->NetView->isHidden());
    const QRect log = inClient(*form, form->txtLog);
    const QRect tree = inClient(*form, form->NetView);
    // 1500 twips are 100 pixels at 15 twips to a pixel, and the tree's indent of 960 twips is 64.
    EXPECT_NEAR(log.height(), toPixelsY(1500), 1);
    EXPECT_NEAR(tree.left(), log.left() + toPixelsX(960), 1);
    EXPECT_NEAR(tree.width(), log.width() - toPixelsX(960), 1);
    EXPECT_GT(tree.top(), log.bottom());
    EXPECT_LT(tree.bottom(), inClient(*form, form->cmdGO).top());
    // No monitor item checked: the status invites the full view.
    EXPECT_EQ(status(), QStringLiteral("Double click the History Log to toggle Full View Mode"));

    // The status is written on entering the history view, so the view is left, the item checked
    // and the view entered again.
    form->StatusBar1_PanelClick(1);
    form->mnuNetStatA->setChecked(true);
    form->StatusBar1_PanelClick(1);
    EXPECT_EQ(status(), QStringLiteral("Click the Flashing Light Bulb to Stop Monitoring Local IP Ports ..."));

    // In the destination zoom the monitor tree is 1500 twips narrower than the log.
    form->setDestFrameZoom(true);
    form->Form_Resize();
    EXPECT_NEAR(inClient(*form, form->NetView).width(), inClient(*form, form->txtLog).width() - toPixelsX(1500), 1);
}

TEST_F(LayoutTest, MinimisingChangesNothing)
{
    const QRect before = inClient(*form, form->tvwCopyPath);
    form->showMinimized();
    // The flag gives a layout pass something to change, so the unchanged tree shows that
    // Form_Resize does nothing while minimised. The rectangle to compare with was taken before
    // minimising.
    form->copyPlanPanel().setCopyPathZoom(true);
    form->Form_Resize();
    EXPECT_EQ(inClient(*form, form->tvwCopyPath), before);
    EXPECT_FALSE(form->DestFrame->isHidden());
}

// One case: how many nodes to add and the status that a click on the frame must then show.
struct FrameClick {
    int selected;
    const char* status;
};

TEST_F(LayoutTest, ClickingTheFrameCountsTheSelectedNodes)
{
    const FrameClick cases[] = {{0, "No Nodes Selected."}, {1, "1 Selected Node"}, {2, "2 Selected Nodes"}};
    for (const FrameClick& c : cases) {
        // Clears the nodes left by the case before, so the count starts from 0. The names added
        // next run from \\NODE0 and differ within a case.
        form->RemoveAll_Click();
        for (int i = 0; i < c.selected; ++i)
            form->AddDestNode(QStringLiteral("\\\\NODE%1").arg(i));
        // Four pixels above the frame's lower edge there is no control, so the click reaches the
        // frame itself.
        QTest::mouseClick(form->DestFrame, Qt::LeftButton, {},
                          QPoint(form->DestFrame->width() / 2, form->DestFrame->height() - 4));
        EXPECT_EQ(status(), QString::fromLatin1(c.status));
    }
}

}  // namespace
