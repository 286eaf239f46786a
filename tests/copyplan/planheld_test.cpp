// The copy plan while runs hold the window: a copy run keeps its plan (the
// commands that change it are disabled and refused), a walk started inside
// another gives back only what it took, and a refresh of the domains waits
// for no listing but is refused during one.
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "copyengine/copyworld.h"
#include "copyplanfixture.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/support/runguard.h"

namespace {

using modQuorvane::RunGuard;
using modQuorvane::RunKind;

const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");

class PlanHeldTest : public CopyPlanWindowTest {
protected:
    // The commands that change the plan. An action hidden from its menu
    // reads as disabled whatever it would be when shown: it is shown here.
    QList<QAction*> planCommands() const
    {
        const QList<QAction*> commands = {form->mnuReset,         form->mnuGetConfig, form->mnuAddNode,
                                          form->mnuFindNode,      form->mnuFindDomain, form->mnuClearSrc,
                                          form->mnuDeleteSources, form->mnuChgDest,   form->mnuPasteNode};
        for (QAction* command : commands)
            command->setVisible(true);
        return commands;
    }
    void expectPlanCommandsEnabled(bool enabled) const
    {
        for (QAction* command : planCommands())
            EXPECT_EQ(command->isEnabled(), enabled) << command->objectName().toStdString();
        EXPECT_EQ(form->CopyAll->isEnabled(), enabled);
        EXPECT_EQ(form->RemoveAll->isEnabled(), enabled);
    }

    // A plan of `files` sources in one folder on ATLAS and on BOREAS.
    QStringList planFiles(int files)
    {
        QStringList sources;
        for (const QString& node : {atlas, boreas})
            form->AddDestNode(node);
        for (int i = 0; i < files; ++i) {
            sources << copytest::source(world, QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
            for (const QString& node : {atlas, boreas}) {
                form->AddSrcNode(form->tvwCopyPath->index(form->tvwCopyPath->node(node)),
                                 QStringLiteral("\\C$\\Apps\\"), sources.last());
            }
        }
        form->tvwCopyPath_Click();
        return sources;
    }

    // Domain BIG of 40 nodes listed, and all of them selected with ">>".
    void selectForty()
    {
        world.addDomain(QStringLiteral("BIG"));
        for (int i = 0; i < 40; ++i)
            world.addNode(QStringLiteral("BIG"), QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')));
        form->mnuRefreshDomains_Click();
        openDomain(QStringLiteral("BIG"));
        form->CopyAll->click();
    }

    // Clicks Start; `during` runs at every turn of the event loop while the copy runs.
    void copy(const std::function<void()>& during)
    {
        state().Timings.SliceMs = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (form->copyRunner().running())
                during();
        });
        tick.start();
        QTest::mouseClick(form->cmdGO, Qt::LeftButton);
        tick.stop();
    }
};

// Reset Configuration, Get Configuration, ">>", "<<", Clear Sources and the
// other changes of the plan, asked for while a copy runs: disabled, and
// refused when their handlers are reached all the same; the copy goes on to
// its end with Abort shown, the history log kept and the plan as it was.
TEST_F(PlanHeldTest, TheCommandsThatChangeThePlanAreRefusedDuringACopy)
{
    openDomain();
    planFiles(6);
    const QStringList before = plan();
    const QStringList listed = selected();
    expectPlanCommandsEnabled(true);

    int turns = 0;
    copy([&] {
        if (++turns > 3)
            return;
        SCOPED_TRACE(turns);
        expectPlanCommandsEnabled(false);
        for (QAction* command : planCommands())
            command->trigger();
        form->CopyAll->click();
        form->RemoveAll->click();
        // Reached by another road, the handlers refuse as well.
        form->mnuReset_Click();
        form->mnuGetConfig_Click();
        form->mnuClearSrc_Click();
        form->mnuFindNode_Click();
        form->mnuChgDest_click();
        form->mnuDeleteSources_click();
        form->CopyAll_Click();
        form->RemoveAll_Click();
        form->RemoveDestNode(atlas);
        EXPECT_EQ(plan(), before);
        EXPECT_EQ(selected(), listed);
        EXPECT_FALSE(form->cmdAbort->isHidden());
        EXPECT_TRUE(form->cmdGO->isHidden());
        EXPECT_TRUE(state().TreeBusy);
        EXPECT_TRUE(history().contains(QStringLiteral("Starting Quorvane")));
    });

    ASSERT_GT(turns, 3);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    for (int i = 0; i < 6; ++i) {
        for (const QString& node : {atlas, boreas})
            EXPECT_EQ(TempWorld::readFile(copytest::share(world, node) + QStringLiteral("/Apps/f%1.txt").arg(i)),
                      QByteArray::number(i));
    }
    EXPECT_TRUE(form->copyRunner().complete());
    EXPECT_EQ(plan(), before);
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_FALSE(form->cmdGO->isHidden());
    EXPECT_TRUE(form->cmdGO->isEnabled());
    EXPECT_FALSE(state().TreeBusy);
    expectPlanCommandsEnabled(true);
}

// Save Configuration during a copy saves the plan and leaves the copy-paths
// tree busy, so that its popup (Clear Sources) stays closed until the copy ends.
TEST_F(PlanHeldTest, SaveDuringACopyLeavesTheCopyPathsTreeBusy)
{
    planFiles(4);
    const QString saved = world.root() + QStringLiteral("/saved.xml");
    dialogs.saveFile(QStringLiteral("Save Configuration"), platform::paths::toWindows(saved).path);
    bool savedDuring = false;
    QStringList popupAfterSave;
    copy([&] {
        if (savedDuring)
            return;
        savedDuring = true;
        form->mnuSaveConfig->trigger();
        EXPECT_TRUE(state().TreeBusy);
        QTreeWidgetItem* root = form->tvwCopyPath->node(QStringLiteral("ROOT"));
        popupAfterSave = popup([&] {
            QTest::mouseClick(form->tvwCopyPath->viewport(), Qt::RightButton, {},
                              form->tvwCopyPath->visualItemRect(root).center());
        });
    });
    ASSERT_TRUE(savedDuring);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(popupAfterSave, QStringList{QStringLiteral("(no popup)")});
    EXPECT_EQ(form->copyPlan().sourceCount(), 8);
    EXPECT_FALSE(state().TreeBusy);
}

// ">>" clicked while "<<" walks a list of 40 nodes: when ">>" ends, "<<"
// goes on as it began (Abort shown, the trees busy), asks nothing, and
// empties the list; only then is Start back.
TEST_F(PlanHeldTest, CopyAllDuringRemoveAllLeavesRemoveAllItsWindow)
{
    selectForty();
    ASSERT_EQ(selected().size(), 40);

    bool clicked = false;
    int checkedAfter = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!RunGuard::active({RunKind::PlanChange}))
            return;
        if (!clicked && selected().size() < 30) {
            clicked = true;
            QTest::mouseClick(form->CopyAll, Qt::LeftButton);
        }
        // "<<" is still under way while it has entries to remove.
        if (!clicked || selected().isEmpty())
            return;
        ++checkedAfter;
        EXPECT_FALSE(form->cmdAbort->isHidden());
        EXPECT_TRUE(form->cmdAbort->isEnabled());
        EXPECT_TRUE(form->cmdGO->isHidden());
        EXPECT_TRUE(state().TreeBusy);
    });
    tick.start();
    QTest::mouseClick(form->RemoveAll, Qt::LeftButton);
    tick.stop();

    ASSERT_TRUE(clicked);
    EXPECT_GT(checkedAfter, 1);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(plan().isEmpty());
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_FALSE(form->cmdGO->isHidden());
    EXPECT_FALSE(form->cmdGO->isEnabled());
    EXPECT_FALSE(state().TreeBusy);
    expectConsistent();
}

// Get Configuration and Reset Configuration while "<<" walks the list: a
// plan loaded or reset inside the walk would be emptied by its next steps,
// so both are disabled and refused until the walk has ended.
TEST_F(PlanHeldTest, NoConfigurationIsLoadedOrResetWhileRemoveAllWalks)
{
    selectForty();
    ASSERT_EQ(selected().size(), 40);
    const QString historyBefore = history();

    int tried = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!RunGuard::active({RunKind::PlanChange}) || selected().isEmpty())
            return;
        ++tried;
        form->mnuGetConfig->setVisible(true);
        form->mnuReset->setVisible(true);
        EXPECT_FALSE(form->mnuGetConfig->isEnabled());
        EXPECT_FALSE(form->mnuReset->isEnabled());
        // Asked all the same (a shortcut, a menu opened before the walk).
        form->mnuGetConfig_Click();
        form->mnuReset_Click();
    });
    tick.start();
    QTest::mouseClick(form->RemoveAll, Qt::LeftButton);
    tick.stop();

    EXPECT_GT(tried, 1);
    // No file dialog, no question: nothing was loaded, and nothing reset.
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_FALSE(history().contains(QStringLiteral("Reset Configuration.")))
        << history().mid(historyBefore.size()).toStdString();
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(plan().isEmpty());
    EXPECT_TRUE(form->mnuGetConfig->isEnabled());
    EXPECT_TRUE(form->mnuReset->isEnabled());
    expectConsistent();
}

// Network > Refresh Domains while a domain's nodes are listed is refused, as
// the tree's clicks are: the listing fills its domain and counts its nodes.
TEST_F(PlanHeldTest, RefreshDomainsDuringANodeListingIsRefused)
{
    world.addDomain(QStringLiteral("BIG"));
    for (int i = 0; i < 300; ++i)
        world.addNode(QStringLiteral("BIG"), QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
    form->mnuRefreshDomains_Click();
    state().Timings.SliceMs = 0;
    int refreshes = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (refreshes < 3 && RunGuard::active({RunKind::Browsing})) {
            ++refreshes;
            form->mnuRefreshDomains->trigger();
            form->mnuRefresh->trigger();
        }
    });
    tick.start();
    openDomain(QStringLiteral("BIG"));
    tick.stop();

    EXPECT_EQ(refreshes, 3);
    ASSERT_NE(nodeItem(QStringLiteral("BIG")), nullptr);
    EXPECT_EQ(nodeItem(QStringLiteral("BIG"))->childCount(), 300);
    EXPECT_NE(nodeItem(QStringLiteral("CORP")), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Domain BIG has 300 nodes."));
    EXPECT_EQ(history().count(QStringLiteral("Getting Domains...")), 2);

    // Once the listing has ended, the refresh lists the domains again.
    form->mnuRefreshDomains->trigger();
    EXPECT_EQ(history().count(QStringLiteral("Getting Domains...")), 3);
    EXPECT_NE(nodeItem(QStringLiteral("BIG")), nullptr);
}

}  // namespace
