// The run guard: a run claims its kind for its lifetime and a run asked for
// inside it is refused as its kind says; while it shows, Abort stands in
// Start's place, and its end gives the window back.
#include <QPushButton>

#include "platform/ui/doevents.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/runguard.h"
#include "support/supportfixture.h"

using modQuorvane::RunGuard;
using modQuorvane::RunKind;
using platform::ui::MousePointer;

namespace {

class RunGuardTest : public SupportTest {
protected:
    QPushButton* start() const { return form->cmdGO; }
    QPushButton* abort() const { return form->cmdAbort; }
    MousePointer pointer() const { return platform::ui::mousePointer(form.get()); }

    // Start as an idle window shows it, Abort hidden.
    void idle()
    {
        start()->show();
        start()->setEnabled(true);
        abort()->hide();
        abort()->setEnabled(false);
    }
    // An idle window with a plan of `sources` source files on one node (none,
    // no plan), the request-pending text changed.
    void idleWithPlan(qint64 sources)
    {
        idle();
        state().RequestPending.text = QStringLiteral("node busy");
        if (sources < 1)
            return;
        form->CreateCopyPathRoot(frmQuorvane::RootStyle::StartUp);
        form->AddDestNode(QStringLiteral("\\\\ATLAS"));
        for (qint64 i = 0; i < sources; ++i)
            form->AddSources(QStringLiteral("Z:\\a\\a%1.txt").arg(i), std::nullopt);
    }
    // Start back in Abort's place, enabled only when the plan holds sources.
    void expectStartBack(qint64 sources) const
    {
        EXPECT_FALSE(start()->isHidden());
        EXPECT_EQ(start()->isEnabled(), sources > 0);
        EXPECT_TRUE(abort()->isHidden());
        EXPECT_FALSE(abort()->isEnabled());
    }
    void expectShown() const
    {
        EXPECT_TRUE(start()->isHidden());
        EXPECT_FALSE(start()->isEnabled());
        EXPECT_FALSE(abort()->isHidden());
        EXPECT_TRUE(abort()->isEnabled());
        EXPECT_EQ(abort()->text(), QStringLiteral("&Abort"));
    }
};

TEST_F(RunGuardTest, ARunInsideAnotherIsRefusedAsItsKindSays)
{
    struct Case {
        RunKind outer;
        RunKind inner;
        std::initializer_list<RunKind> refusedInside;
        bool started;
    };
    const Case cases[] = {
        {RunKind::Copy, RunKind::Copy, {RunKind::Copy, RunKind::AllNodes}, false},
        {RunKind::Copy, RunKind::AllNodes, {RunKind::AllNodes, RunKind::Copy}, false},
        {RunKind::AllNodes, RunKind::Copy, {RunKind::Copy, RunKind::AllNodes}, false},
        {RunKind::AllNodes, RunKind::AllNodes, {RunKind::AllNodes}, false},
        // The messages to all selected nodes are refused only inside their own kind.
        {RunKind::Copy, RunKind::AllNodes, {RunKind::AllNodes}, true},
        {RunKind::Browsing, RunKind::Browsing, {RunKind::Browsing}, false},
        {RunKind::Browsing, RunKind::Copy, {RunKind::Copy, RunKind::AllNodes}, true},
        {RunKind::Copy, RunKind::Browsing, {RunKind::Browsing}, true},
        // A change of the plan refuses no run, and no run refuses it.
        {RunKind::PlanChange, RunKind::PlanChange, {}, true},
        {RunKind::Copy, RunKind::PlanChange, {}, true},
        {RunKind::PlanChange, RunKind::Copy, {RunKind::Copy, RunKind::AllNodes}, true},
        {RunKind::PlanChange, RunKind::AllNodes, {RunKind::AllNodes, RunKind::Copy}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        {
            const RunGuard outer(c.outer);
            ASSERT_TRUE(outer.started());
            {
                const RunGuard inner(c.inner, c.refusedInside);
                EXPECT_EQ(inner.started(), c.started);
                EXPECT_EQ(RunGuard::active({c.inner}), c.started || c.inner == c.outer);
            }
            // A refused run leaves the claim of the one under way alone.
            EXPECT_TRUE(RunGuard::active({c.outer}));
            EXPECT_EQ(RunGuard::active({c.inner}), c.inner == c.outer);
        }
        EXPECT_FALSE(RunGuard::active({RunKind::Copy, RunKind::AllNodes, RunKind::Browsing, RunKind::PlanChange}));
    }
    // The record's claims are the guard's.
    {
        const RunGuard copy(RunKind::Copy);
        const RunGuard nodes(RunKind::AllNodes);
        const RunGuard browsing(RunKind::Browsing);
        EXPECT_TRUE(RunGuard::active({RunKind::Copy}));
        EXPECT_TRUE(RunGuard::active({RunKind::AllNodes}));
        EXPECT_TRUE(RunGuard::active({RunKind::Browsing}));
        // A fresh record (a program's, a test's) holds no run.
        {
            const modQuorvane::StateScope fresh;
            EXPECT_FALSE(RunGuard::active({RunKind::Copy, RunKind::AllNodes, RunKind::Browsing}));
        }
        EXPECT_TRUE(RunGuard::active({RunKind::Copy}));
    }
    EXPECT_FALSE(RunGuard::active({RunKind::Copy, RunKind::AllNodes, RunKind::Browsing}));
}

TEST_F(RunGuardTest, ARunShowsAbortAndItsEndGivesStartBack)
{
    idle();
    start()->setText(QStringLiteral("Start &Copy"));
    abort()->setText(QStringLiteral("&Abort (99%)"));  // as an earlier run left it
    state().AbortRequested = true;
    {
        RunGuard run(RunKind::Copy);
        run.show({start(), abort(), RunGuard::Ending::StartEnabled, true, MousePointer::ArrowHourglass});
        expectShown();
        EXPECT_FALSE(state().AbortRequested);
        EXPECT_TRUE(state().TreeBusy);
        EXPECT_EQ(pointer(), MousePointer::ArrowHourglass);
        EXPECT_TRUE(RunGuard::active({RunKind::Copy}));

        state().AbortRequested = true;
        abort()->setText(QStringLiteral("&Abort (50%)"));
        run.end();
        EXPECT_FALSE(start()->isHidden());
        EXPECT_TRUE(start()->isEnabled());
        EXPECT_TRUE(abort()->isHidden());
        EXPECT_FALSE(abort()->isEnabled());
        EXPECT_EQ(abort()->text(), QStringLiteral("&Abort (50%)"));
        EXPECT_FALSE(state().AbortRequested);
        EXPECT_FALSE(state().TreeBusy);
        EXPECT_EQ(pointer(), MousePointer::Default);
        // Ended, the run still holds its claim until it is released.
        EXPECT_TRUE(RunGuard::active({RunKind::Copy}));
        run.release();
        EXPECT_FALSE(RunGuard::active({RunKind::Copy}));
    }
    EXPECT_EQ(start()->text(), QStringLiteral("Start &Copy"));
}

// The end of a run over all selected nodes: Start comes back enabled only when
// the plan holds sources; Abort's caption, the request-pending text and the
// port monitor's run are reset; the trees taken before the run showed are
// given back. A guard that goes out of scope ends its run.
TEST_F(RunGuardTest, AbortProcessingGivesStartBackAsThePlanAllows)
{
    for (const qint64 sources : {qint64(0), qint64(3)}) {
        SCOPED_TRACE(sources);
        idleWithPlan(sources);
        ASSERT_EQ(form->copyPlan().sourceCount(), sources);
        {
            RunGuard run(RunKind::AllNodes);
            run.busyTrees();
            EXPECT_TRUE(state().TreeBusy);
            run.show({start(), abort(), RunGuard::Ending::AbortProcessing});
            expectShown();
            form->portMonitor().setRunning(true);
            abort()->setText(QStringLiteral("&Abort (40%)"));
        }
        expectStartBack(sources);
        EXPECT_EQ(abort()->text(), QStringLiteral("&Abort"));
        EXPECT_EQ(state().RequestPending.text, form->formCaption());
        EXPECT_FALSE(form->portMonitor().running());
        EXPECT_FALSE(state().TreeBusy);
        EXPECT_FALSE(RunGuard::active({RunKind::AllNodes}));
    }
}

// The end of a change of the plan (">>", "<<"): Start comes back enabled only
// when the plan holds sources; the abort request, Abort's caption, the
// request-pending text and the port monitor's run are left as they are.
TEST_F(RunGuardTest, AChangeOfThePlanGivesStartBackAsThePlanAllows)
{
    for (const qint64 sources : {qint64(0), qint64(2)}) {
        SCOPED_TRACE(sources);
        idleWithPlan(sources);
        ASSERT_EQ(form->copyPlan().sourceCount(), sources);
        form->portMonitor().setRunning(true);
        {
            RunGuard run(RunKind::PlanChange, {});
            run.show({start(), abort(), RunGuard::Ending::StartAsPlanAllows, true, MousePointer::Hourglass});
            expectShown();
            EXPECT_TRUE(state().TreeBusy);
            EXPECT_EQ(pointer(), MousePointer::Hourglass);
            state().AbortRequested = true;
            abort()->setText(QStringLiteral("&Abort (40%)"));
        }
        expectStartBack(sources);
        EXPECT_EQ(abort()->text(), QStringLiteral("&Abort (40%)"));
        EXPECT_TRUE(state().AbortRequested);
        EXPECT_EQ(state().RequestPending.text, QStringLiteral("node busy"));
        EXPECT_TRUE(form->portMonitor().running());
        EXPECT_FALSE(state().TreeBusy);
        EXPECT_EQ(pointer(), MousePointer::Default);
        EXPECT_FALSE(RunGuard::active({RunKind::PlanChange}));
        form->portMonitor().setRunning(false);
        state().AbortRequested = false;
    }
}

// A run's end gives the trees back as it found them: busy while another run
// holds them, free otherwise.
TEST_F(RunGuardTest, TheTreesAreGivenBackAsFound)
{
    {
        RunGuard outer(RunKind::Copy);
        outer.busyTrees();
        {
            RunGuard inner(RunKind::PlanChange, {});
            inner.show({.start = start(),
                        .abort = abort(),
                        .ending = RunGuard::Ending::StartAsPlanAllows,
                        .busyTrees = true});
            EXPECT_TRUE(state().TreeBusy);
        }
        EXPECT_TRUE(state().TreeBusy);
        outer.release();
        EXPECT_FALSE(state().TreeBusy);
    }
    // Found free, they are lowered.
    RunGuard run(RunKind::PlanChange, {});
    run.show({.start = start(), .abort = abort(), .ending = RunGuard::Ending::StartAsPlanAllows, .busyTrees = true});
    EXPECT_TRUE(state().TreeBusy);
    run.end();
    EXPECT_FALSE(state().TreeBusy);
}

// A command that raises the trees' busy flag for its lifetime gives it back
// as it found it.
TEST_F(RunGuardTest, ACommandGivesTheTreesBackAsFound)
{
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found);
        state().TreeBusy = found;
        {
            const modQuorvane::TreesBusy busy;
            EXPECT_TRUE(state().TreeBusy);
        }
        EXPECT_EQ(state().TreeBusy, found);
    }
    state().TreeBusy = false;
}

// A run shown inside another gives back only what it took: Abort stays in
// Start's place, the trees stay busy and the pointer is the outer run's, the
// abort request and the port monitor are left alone; the outermost run's end
// gives the window back as its ending says.
TEST_F(RunGuardTest, ARunInsideAnotherGivesBackOnlyWhatItTook)
{
    struct Case {
        RunKind outerKind;
        RunGuard::Ending outerEnding;
        RunKind innerKind;
        RunGuard::Ending innerEnding;
    };
    const Case cases[] = {
        // ">>" clicked while "<<" walks the list.
        {RunKind::PlanChange, RunGuard::Ending::StartAsPlanAllows, RunKind::PlanChange,
         RunGuard::Ending::StartAsPlanAllows},
        // A run over all selected nodes started from the list during a walk.
        {RunKind::PlanChange, RunGuard::Ending::StartAsPlanAllows, RunKind::AllNodes,
         RunGuard::Ending::AbortProcessing},
        {RunKind::AllNodes, RunGuard::Ending::AbortProcessing, RunKind::PlanChange, RunGuard::Ending::StartEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        idleWithPlan(2);
        {
            RunGuard outer(c.outerKind, {});
            outer.show({.start = start(),
                        .abort = abort(),
                        .ending = c.outerEnding,
                        .busyTrees = true,
                        .pointer = MousePointer::Hourglass});
            form->portMonitor().setRunning(true);
            {
                RunGuard inner(c.innerKind, {});
                ASSERT_TRUE(inner.started());
                inner.show({.start = start(),
                            .abort = abort(),
                            .ending = c.innerEnding,
                            .busyTrees = true,
                            .pointer = MousePointer::ArrowHourglass});
                expectShown();
                EXPECT_EQ(pointer(), MousePointer::ArrowHourglass);
                state().AbortRequested = true;
                abort()->setText(QStringLiteral("&Abort (40%)"));
            }
            expectShown();
            EXPECT_TRUE(state().TreeBusy);
            EXPECT_EQ(pointer(), MousePointer::Hourglass);
            EXPECT_TRUE(state().AbortRequested);
            EXPECT_EQ(state().RequestPending.text, QStringLiteral("node busy"));
            EXPECT_TRUE(form->portMonitor().running());
            state().AbortRequested = false;
            form->portMonitor().setRunning(false);
        }
        expectStartBack(2);
        EXPECT_FALSE(state().TreeBusy);
        EXPECT_EQ(pointer(), MousePointer::Default);
    }
}

// A run refused inside another shows nothing and gives nothing back.
TEST_F(RunGuardTest, ARefusedRunLeavesTheRunningOneAsItShows)
{
    idle();
    RunGuard outer(RunKind::AllNodes);
    outer.show({start(), abort(), RunGuard::Ending::AbortProcessing});
    state().TreeBusy = false;
    {
        RunGuard inner(RunKind::AllNodes);
        ASSERT_FALSE(inner.started());
        inner.busyTrees();
        inner.show({start(), abort(), RunGuard::Ending::StartEnabled, true, MousePointer::Hourglass});
        EXPECT_FALSE(state().TreeBusy);
        EXPECT_NE(pointer(), MousePointer::Hourglass);
        inner.end();
    }
    expectShown();
    EXPECT_TRUE(RunGuard::active({RunKind::AllNodes}));
}

}  // namespace
