#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace copyplan {
class CopyPlan;
}

namespace monitors {
class PortMonitor;
}

namespace modQuorvane {
class MainForm;
}

namespace platform::ui {
class RichTextBox;
class TreeView;
}  // namespace platform::ui

// Start Copy, Abort and the run options in the window: the copy run of the
// copy plan, interactively and unattended. The walk itself is the copy
// engine's core (copyengine::CopyRun); the runner shows its progress on the
// progress bar, the Abort button and the copy-paths tree's items, answers its
// questions with boxes and lends it the shell pipe and the connection check.
namespace copyengine {

class CopyRun;

// The controls the runner drives; the window creates and owns them.
struct RunnerControls {
    QPushButton* start = nullptr;                 // cmdGO
    QPushButton* abort = nullptr;                 // cmdAbort
    QProgressBar* progress = nullptr;             // ProgressBar1
    QGroupBox* destFrame = nullptr;               // DestFrame
    platform::ui::TreeView* copyPaths = nullptr;  // tvwCopyPath
    QListWidget* triedNodes = nullptr;            // lstSID: the nodes tried since the program started
    QAction* backup = nullptr;                    // mnuBackup
    QAction* deleteSources = nullptr;             // mnuDeleteSrc
    QAction* createLogs = nullptr;                // mnuCreateLogs
    // The port monitor's controls: a run stops the monitor without a word.
    QTimer* monitorTimer = nullptr;                 // IPMonitor
    platform::ui::TreeView* monitorTree = nullptr;  // NetView
    QAction* monitorAll = nullptr;                  // mnuNetStatA
    QAction* monitorPrograms = nullptr;             // mnuNetstatB
    QLabel* sampleIndicator = nullptr;              // SampleIndicator
};

// What the runner asks of the window beside its controls.
struct RunnerWindow {
    modQuorvane::MainForm* form = nullptr;  // status text, caption, pointer, owner of boxes
    std::function<void()> relayout;         // lays the panes out again (Form_Resize)
    std::function<void()> recountPlan;      // recounts the plan: the root's caption, Start (tvwCopyPath_Click)
    std::function<void()> showHistory;      // brings the history view up (status bar panel 1)
};

class CopyRunner : public QObject {
    Q_OBJECT
public:
    CopyRunner(const RunnerControls& controls, platform::ui::RichTextBox* history, const copyplan::CopyPlan& plan,
               monitors::PortMonitor& monitor, RunnerWindow window, QObject* parent);

    // Start Copy: carries the copy plan out on every destination node (also
    // the unattended run's one step). Nothing starts inside another run.
    void start();
    // Abort: asks the run under way to stop and gives Start back once no run
    // is under way any more.
    void abort();
    // The run options of the Configuration menu: each click switches one and
    // says so.
    void switchBackup();
    void switchDeleteSources();
    void switchCreateLogs();

    // A copy run is under way.
    bool running() const;
    // The last run did every source of every node.
    bool complete() const { return complete_; }
    // The temporary file a copy is writing (a local path), as the run
    // announces it; empty when none.
    const QString& unfinishedCopy() const { return unfinishedCopy_; }
    void setUnfinishedCopy(const QString& localPath) { unfinishedCopy_ = localPath; }
    // Removes the file a copy cut short by the end of the program was
    // writing: it leaves no partial file.
    void removeUnfinishedCopy();
    // The program ends while a copy run is paused in it: the run's copy log
    // gets its end now, the cancel block with the reason and the summary of
    // what was done, so that it does not stop short. Nothing when no copy
    // runs.
    void endRun(const QString& reason);

private:
    void showHistoryForOption();
    monitors::PortMonitor& portMonitor() { return monitor_; }

    RunnerControls controls_;
    platform::ui::RichTextBox* history_;
    const copyplan::CopyPlan& plan_;
    monitors::PortMonitor& monitor_;  // a run stops it without a word
    RunnerWindow window_;
    bool complete_ = false;
    QString unfinishedCopy_;
    CopyRun* run_ = nullptr;  // the run under way, while start() holds it
};

}  // namespace copyengine
