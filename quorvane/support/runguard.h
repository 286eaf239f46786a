#pragma once

#include <QPointer>
#include <array>
#include <initializer_list>
#include <optional>

#include "platform/ui/doevents.h"

class QPushButton;

// The run guard: what every run that yields to the event loop between its
// steps shares. A run claims its kind for its lifetime, so that a run asked
// for during its yields (a click, a menu, a timer) finds it under way and
// does nothing; while it shows, Abort stands in Start's place and the trees
// may be busy. A run that starts inside another gives back at its end only
// what it took: the trees and the pointer as it found them, and Start stays
// in Abort's place until the outermost run shown ends and gives the window
// back as its ending says.
namespace modQuorvane {

// The kinds of run the guard keeps apart.
enum class RunKind {
    Copy,      // Start Copy (Start waits for it to return)
    AllNodes,  // a run over all selected nodes (it yields between nodes)
    Browsing,  // a listing of the domains or of a domain's nodes (it waits for NET VIEW)
    // A change of the copy plan's panel that yields between its steps (">>",
    // "<<", loading a configuration, a drop of files): it refuses no run; its
    // callers refuse it inside a copy run or a run over all nodes (planHeld),
    // and a drop of files inside one of its own kind too.
    PlanChange,
};

class RunGuard {
public:
    // The runs under way: the claims held, by kind. The program's record
    // holds one (a fresh record, no run under way); only a RunGuard writes
    // it, and active() reads it.
    class Runs {
        friend class RunGuard;
        int& of(RunKind kind) { return claims_[static_cast<std::size_t>(kind)]; }
        std::array<int, static_cast<std::size_t>(RunKind::PlanChange) + 1> claims_{};  // one a kind
        RunGuard* shown_ = nullptr;  // the innermost run shown; each names the one it showed inside
    };

    // How the window is given back when the outermost run shown ends (a run
    // shown inside another leaves Abort in Start's place).
    enum class Ending {
        // Abort hidden and disabled, Start shown and enabled; the abort
        // request cleared, and the trees and the pointer given back when the
        // run took them.
        StartEnabled,
        // AbortProcessing (below), the trees given back when the run took them.
        AbortProcessing,
        // Abort hidden and disabled, Start shown and enabled only when the
        // copy plan holds sources; the abort request left as the run leaves
        // it, and the trees and the pointer given back when the run took them.
        StartAsPlanAllows,
    };

    // What a run shows while it lives.
    struct View {
        QPushButton* start = nullptr;
        QPushButton* abort = nullptr;
        Ending ending = Ending::AbortProcessing;
        bool busyTrees = false;  // TreeBusy raised, and given back as found
        // The pointer the run shows (at its end the one of the run it showed
        // inside, else the default one again), if any.
        std::optional<platform::ui::MousePointer> pointer = std::nullopt;
    };

    // Claims a run of `kind`. It is refused (started() false, and the guard
    // does nothing) while a run of a kind in `refusedInside` is under way;
    // runs of a kind that is not refused inside itself may nest.
    RunGuard(RunKind kind, std::initializer_list<RunKind> refusedInside);
    // A run refused only inside one of its own kind.
    explicit RunGuard(RunKind kind) : RunGuard(kind, {kind}) {}
    // release()
    ~RunGuard() { release(); }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // False when another run was under way: the run does nothing.
    bool started() const { return started_; }

    // True while a run of one of these kinds is under way.
    static bool active(std::initializer_list<RunKind> kinds);
    // True while a copy run or a run over all selected nodes is under way:
    // the copy plan is not changed meanwhile (its commands are refused).
    static bool planHeld() { return active({RunKind::Copy, RunKind::AllNodes}); }
    // Whether a plan loaded or reset now would be undone or mixed with
    // another: the plan is held, or a change of it (">>", "<<", a load, a
    // drop) is under way.
    static bool planBusy() { return active({RunKind::Copy, RunKind::AllNodes, RunKind::PlanChange}); }

    // Raises TreeBusy now, before the run shows; its end gives it back as
    // it found it.
    void busyTrees();
    // Shows the run: the abort request cleared (unless another run shows:
    // the request is that run's too), Abort shown, enabled and captioned
    // "&Abort", Start hidden and disabled; the trees busy and the pointer
    // shown when the view asks for them.
    void show(const View& view);
    // Gives the window back as the view's ending says (once; the destructor
    // does it if the run has not).
    void end();
    // Ends the run (end()) and releases its claim: a run of its kind may
    // start again.
    void release();

private:
    // held: another run shown still holds the window.
    void giveBack(bool held);
    // Takes the run off the chain of runs shown.
    void leaveShown();
    // The window told that the runs under way changed.
    static void runsChanged();

    RunKind kind_;
    bool started_ = false;
    bool claimed_ = false;
    bool shown_ = false;
    bool treesTaken_ = false;
    bool treesFound_ = false;  // TreeBusy when the run took the trees
    bool pointerShown_ = false;
    std::optional<platform::ui::MousePointer> pointer_;
    RunGuard* outer_ = nullptr;  // the run shown when this one showed
    Ending ending_ = Ending::AbortProcessing;
    QPointer<QPushButton> start_;
    QPointer<QPushButton> abort_;
};

// TreeBusy raised for a command's lifetime and given back as found: a
// command run inside a run leaves that run's trees busy.
class TreesBusy {
public:
    TreesBusy();
    ~TreesBusy();
    TreesBusy(const TreesBusy&) = delete;
    TreesBusy& operator=(const TreesBusy&) = delete;

private:
    bool found_;
};

// Start back in Abort's place: Abort hidden and disabled, Start shown, and
// enabled or disabled when `enabled` says so.
void showStart(QPushButton* start, QPushButton* abort, std::optional<bool> enabled);

// The common end of a run: the abort request and the port monitor's run
// cleared, Abort hidden, disabled and captioned "&Abort" again, Start shown
// (and enabled when the copy plan holds sources), the request-pending text
// the window's caption; the window's events handled once.
void AbortProcessing(QPushButton* start, QPushButton* abort);

}  // namespace modQuorvane
