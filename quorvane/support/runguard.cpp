/*
 * Counts the runs under way and passes the Start and Abort buttons, the pointer and the TreeBusy
 * flag between runs that nest. A guard claims its kind when constructed, may then call busyTrees
 * and show, and gives back through end or release. Counts and flags live in state(), where all
 * guards meet. Guards shown form a chain through outer_, and one that ends puts Start back only
 * when no other is left in it.
 */
#include "quorvane/support/runguard.h"

#include <QPushButton>

#include "quorvane/support/mainform.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

namespace {

void setPointer(platform::ui::MousePointer pointer)
{
    if (MainForm* form = mainForm())
        form->setFormMousePointer(pointer);
}

bool planHasSources()
{
    const MainForm* form = mainForm();
    return form && form->planHasSources();
}

// Abort, captioned "&Abort", in Start's place.
void showAbort(QPushButton* start, QPushButton* abort)
{
    if (abort) {
        abort->show();
        abort->setEnabled(true);
        abort->setText(QStringLiteral("&Abort"));
    }
    if (start) {
        start->hide();
        start->setEnabled(false);
    }
}

}  // namespace

void showStart(QPushButton* start, QPushButton* abort, std::optional<bool> enabled)
{
    if (abort) {
        abort->hide();
        abort->setEnabled(false);
    }
    if (start) {
        start->show();
        if (enabled)
            start->setEnabled(*enabled);
    }
}

RunGuard::RunGuard(RunKind kind, std::initializer_list<RunKind> refusedInside)
    : kind_(kind), started_(!active(refusedInside))
{
    // Whether the run may start was settled before its own claim is counted, so a kind refused
    // inside itself does not refuse its first run.
    if (started_)
        ++state().Runs.of(kind_);
    claimed_ = started_;
    if (claimed_)
        runsChanged();
}

void RunGuard::release()
{
    // The claim is still held here: AbortProcessing may handle events inside end(), and a run
    // asked for then finds this one under way.
    end();
    const bool claimed = claimed_;
    // After an early release() the destructor finds claimed_ false, so the count is not lowered
    // twice.
    if (claimed_)
        --state().Runs.of(kind_);
    claimed_ = false;
    if (claimed)
        runsChanged();
}

void RunGuard::runsChanged()
{
    if (MainForm* form = mainForm())
        form->runsChanged();
}

bool RunGuard::active(std::initializer_list<RunKind> kinds)
{
    for (RunKind kind : kinds)
        if (state().Runs.of(kind) > 0)
            return true;
    return false;
}

void RunGuard::busyTrees()
{
    if (!started_)
        return;
    // Only the first call records the flag; a second would store the true this run raised itself,
    // and the trees would stay busy after it.
    if (!treesTaken_)
        treesFound_ = state().TreeBusy;
    state().TreeBusy = true;
    treesTaken_ = true;
}

void RunGuard::show(const View& view)
{
    if (!started_)
        return;
    State& s = state();
    start_ = view.start;
    abort_ = view.abort;
    ending_ = view.ending;
    // A repeated show() keeps the run's place in the chain; linking it again could make it its own
    // outer_, a loop.
    if (!shown_) {
        outer_ = s.Runs.shown_;
        s.Runs.shown_ = this;
    }
    shown_ = true;
    // Inside another run the abort request is that run's as well.
    if (!outer_)
        s.AbortRequested = false;
    showAbort(start_, abort_);
    if (view.pointer) {
        pointer_ = view.pointer;
        setPointer(*view.pointer);
        pointerShown_ = true;
    }
    if (view.busyTrees)
        busyTrees();
}

void RunGuard::leaveShown()
{
    RunGuard*& innermost = state().Runs.shown_;
    if (innermost == this) {
        innermost = outer_;
    } else {
        // Runs need not end innermost first. With C shown inside B inside A, the end of B makes A
        // the outer_ of C, so no link to B's guard remains.
        for (RunGuard* run = innermost; run; run = run->outer_) {
            if (run->outer_ == this) {
                run->outer_ = outer_;
                break;
            }
        }
    }
    outer_ = nullptr;
}

void RunGuard::end()
{
    // The run shown that holds the window once this one has ended, if any.
    const RunGuard* holder = nullptr;
    if (shown_) {
        leaveShown();
        holder = state().Runs.shown_;
        giveBack(holder != nullptr);
    }
    if (treesTaken_) {
        state().TreeBusy = treesFound_;
        treesTaken_ = false;
    }
    if (pointerShown_) {
        setPointer(holder && holder->pointer_ ? *holder->pointer_ : platform::ui::MousePointer::Default);
        pointerShown_ = false;
    }
}

void RunGuard::giveBack(bool held)
{
    shown_ = false;
    if (held) {
        // Another run still holds the window: Abort stays in Start's place.
        showAbort(start_, abort_);
        return;
    }
    switch (ending_) {
    case Ending::StartEnabled:
        showStart(start_, abort_, true);
        state().AbortRequested = false;
        break;
    case Ending::AbortProcessing:
        AbortProcessing(start_, abort_);
        break;
    case Ending::StartAsPlanAllows:
        showStart(start_, abort_, planHasSources());
        break;
    }
}

TreesBusy::TreesBusy() : found_(state().TreeBusy)
{
    state().TreeBusy = true;
}

TreesBusy::~TreesBusy()
{
    state().TreeBusy = found_;
}

void AbortProcessing(QPushButton* start, QPushButton* abort)
{
    State& s = state();
    s.AbortRequested = false;
    if (MainForm* form = mainForm())
        form->stopPortMonitor();
    // Without sources the empty value leaves Start enabled or disabled as it was, whereas
    // StartAsPlanAllows disables it.
    showStart(start, abort, planHasSources() ? std::optional<bool>(true) : std::nullopt);
    if (abort)
        abort->setText(QStringLiteral("&Abort"));
    if (MainForm* form = mainForm())
        s.RequestPending.text = form->formCaption();
    platform::ui::DoEvents();
}

}  // namespace modQuorvane
