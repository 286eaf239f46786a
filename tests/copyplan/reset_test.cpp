// Reset Configuration.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "copyplanfixture.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/twips.h"
#include "quorvane/monitors/portmonitor.h"

namespace {

// Puts the window far from its starting state, triggers Reset Configuration and checks that
// everything has gone back. The reset empties the plan, clears the options, monitors, zoom and
// colour, and lists the domains anew. Two further tests cover a reset with nothing selected and
// one during which Abort is clicked.
class ResetTest : public CopyPlanWindowTest {};

TEST_F(ResetTest, ResetReturnsTheWindowToItsStartingState)
{
    openDomain();
    click(nodeItem(QStringLiteral("\\\\ATLAS")));
    form->AddSources(QStringLiteral("Z:\\data\\a.txt"), std::nullopt);
    form->tvwCopyPath_Click();
    // Kept only to compare addresses later; the reset replaces this item, so it must not be
    // dereferenced afterwards.
    QTreeWidgetItem* oldRoot = form->tvwCopyPath->node(QStringLiteral("ROOT"));
    // A port monitor running, options on, zoomed, coloured, moved.
    form->portMonitor().setRunning(true);
    form->portMonitor().setTreeView(true);
    form->IPMonitor->start();
    form->NetView->show();
    form->SampleIndicator->show();
    for (QAction* option : {form->mnuBackup, form->mnuDeleteSrc, form->mnuCreateLogs, form->mnuNetStatA})
        option->setChecked(true);
    form->cmdGO->setText(QStringLiteral("Start &Delete"));
    form->DestFrame_DblClick();
    form->SetBackColor(false, 0x336699);
    form->move(0, 0);

    form->mnuReset->trigger();

    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_FALSE(form->portMonitor().treeView());
    EXPECT_FALSE(form->IPMonitor->isActive());
    EXPECT_TRUE(form->NetView->isHidden());
    EXPECT_TRUE(form->SampleIndicator->isHidden());
    for (QAction* option : {form->mnuBackup, form->mnuDeleteSrc, form->mnuCreateLogs, form->mnuNetStatA,
                            form->mnuNetstatB})
        EXPECT_FALSE(option->isChecked()) << option->objectName().toStdString();
    EXPECT_EQ(form->cmdGO->text(), QStringLiteral("Start &Copy"));
    // Start needs a plan, and the reset has just emptied it.
    EXPECT_FALSE(form->cmdGO->isEnabled());
    // The copy view, no zoom.
    EXPECT_TRUE(form->txtLog->isHidden());
    EXPECT_FALSE(form->DestFrame->isHidden());
    EXPECT_FALSE(form->tvwCopyPath->isHidden());
    EXPECT_FALSE(form->copyPlanPanel().copyPathZoom());
    EXPECT_FALSE(form->destFrameZoom());
    // An empty plan under a new root.
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(plan().isEmpty());
    EXPECT_NE(form->tvwCopyPath->node(QStringLiteral("ROOT")), oldRoot);
    EXPECT_EQ(rootCaption(), QStringLiteral("No Source Files"));
    EXPECT_EQ(form->hwndTip->tipText(form->lstSelected),
              QStringLiteral("Select Available Nodes from the Tree View at the left.\r\n"));
    // White, at the start-up size and place.
    EXPECT_EQ(form->BackColor(), 0xFFFFFFu);
    EXPECT_EQ(form->hwndTip->tipBackColor(), 0xFFFFFFu);
    const QRect frame = form->frameGeometry();
    // StartWidth is in twips, so the pixel width is converted first. The tolerance of 30 twips
    // equals two pixels at 96 dpi, where a pixel is 15 twips.
    EXPECT_NEAR(platform::ui::toTwipsX(frame.width()), frmQuorvane::StartWidth, 30);
    EXPECT_NEAR(frame.center().x(), form->screen()->geometry().center().x(), 2);
    // The history holds the domain listing and the reset; the domains are listed anew.
    const QStringList lines = history().split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("Getting Domains..."))) << history().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Reset Configuration.")));
    // This line was written when CORP was opened above; its absence shows that the old history was
    // cleared and not merely added to.
    EXPECT_FALSE(history().contains(QStringLiteral("Domain CORP has")));
    EXPECT_EQ(nodeItem(QStringLiteral("\\\\ATLAS")), nullptr);
    EXPECT_NE(nodeItem(QStringLiteral("CORP")), nullptr);
}

// With nothing selected the root item is kept, so the same pointer is expected here, whereas a
// reset of a filled plan puts a new root in its place.
TEST_F(ResetTest, WithNoSelectedNodesTheRootStaysAndAMaximisedWindowIsRestored)
{
    QTreeWidgetItem* root = form->tvwCopyPath->node(QStringLiteral("ROOT"));
    form->showMaximized();
    form->mnuReset->trigger();
    EXPECT_EQ(form->tvwCopyPath->node(QStringLiteral("ROOT")), root);
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(status(), QStringLiteral("Network shows 1 Windows Domain."));
}

// An abort may cut other work short, but it must not leave a half-emptied plan: the list, the plan
// and the tree still have to agree.
TEST_F(ResetTest, AbortDuringTheResetStillEmptiesThePlan)
{
    openDomain();
    form->CopyAll->click();
    ASSERT_EQ(selected().size(), 3);
    // With an interval of 0 the timer fires at each turn of the event loop, so it can catch Abort
    // as soon as the reset shows the button.
    QTimer abort;
    abort.setInterval(0);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (!form->cmdAbort->isHidden()) {
            form->cmdAbort->click();
            // One click is enough; stopping the timer keeps it from aborting anything that runs
            // later.
            abort.stop();
        }
    });
    abort.start();
    form->mnuReset->trigger();
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(plan().isEmpty());
    expectConsistent();
}

}  // namespace
