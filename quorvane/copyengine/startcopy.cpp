// Start Copy and Abort: the copy run of the copy plan, interactively and
// unattended.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/copyengine/core/copylog.h"
#include "quorvane/copyengine/core/copyrun.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/cmdline.h"
#include "quorvane/support/history.h"
#include "quorvane/support/identity.h"
#include "quorvane/support/images.h"
#include "quorvane/support/logs.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace {

// The progress bar takes int values: a count beyond their range is scaled.
int barValue(qint64 count, qint64 maximum)
{
    constexpr qint64 limit = 1'000'000'000;
    if (maximum <= limit)
        return int(count);
    return int(double(count) * double(limit) / double(maximum));
}

// What the copy run needs of the window.
class WindowHost : public copyengine::Host {
public:
    WindowHost(const copyengine::RunnerControls& controls, platform::ui::RichTextBox* history, MainForm& form,
               QString& unfinishedCopy, qint64 progressMax)
        : controls_(controls), history_(history), form_(form), unfinishedCopy_(unfinishedCopy),
          progressMax_(progressMax), hidden_(state().CommandLineMode), yield_(state().Timings.SliceMs)
    {
    }

    ~WindowHost() override { settle(); }

    // An unattended run shows no window: what only the window would show
    // (history entries, status, progress, the tree's images) is left out.
    void writeHistory(const QString& text, bool bold, std::uint32_t color) override
    {
        if (hidden_)
            return;
        // The entries written between two yields are laid out together.
        if (!historyBatch_) {
            historyBatch_.emplace(history_->document());
            historyBatch_->beginEditBlock();
        }
        WriteHistory(text, bold, color);
    }
    void setStatus(const QString& text) override
    {
        if (!hidden_)
            form_.setStatusText(text);
    }
    void setProgress(qint64 reached, int percent) override
    {
        if (hidden_)
            return;
        // A value above the bar's maximum is not taken.
        if (reached <= progressMax_)
            controls_.progress->setValue(barValue(reached, progressMax_));
        controls_.abort->setText(QStringLiteral("&Abort (") + QString::number(percent) + QStringLiteral("%)"));
    }
    void setItemState(const QString& key, copyengine::ItemState state) override
    {
        if (hidden_)
            return;
        QTreeWidgetItem* item = controls_.copyPaths->node(key);
        if (!item)
            return;  // no longer in the tree: the plan was changed during the run
        switch (state) {
        case copyengine::ItemState::Working:
            show(item, images::Busy, images::Busy);
            // A folder's text ends with a backslash once the walk has reached it.
            if (isFolder(item) && !item->text(0).endsWith(QLatin1Char('\\')))
                item->setText(0, item->text(0) + QLatin1Char('\\'));
            break;
        case copyengine::ItemState::Done: show(item, images::HandledFile, images::HandledFile); break;
        case copyengine::ItemState::Failed: show(item, images::Failure, images::Failure); break;
        case copyengine::ItemState::FolderFinished: show(item, images::Folder, images::FolderExpanded); break;
        }
    }
    bool unattended() const override { return state().CommandLineMode; }
    bool okCancelBox(const QString& text) override
    {
        settle();
        return platform::ui::msgBox(text, platform::ui::msg::OKCancel | platform::ui::msg::Critical,
                                    form_.formCaption(), form_.formWidget()) == platform::ui::msg::OK;
    }
    // The run yields after every folder, source and success; the window
    // handles its events (repaint, Abort) once a slice has passed, so that a
    // run of many small files does not spend its time repainting.
    void yield() override
    {
        if (yield_.due()) {
            settle();
            yield_();
        }
    }
    bool abortRequested() const override { return state().AbortRequested; }
    void requestAbort() override { state().AbortRequested = true; }
    QString makeFolder(const QString& folderPath) override
    {
        settle();
        return ShellPipe(QStringLiteral("mkdir ") + MakeDosPath(folderPath));
    }
    bool firstUse(const QString& nodeName) override
    {
        // lstSID: the nodes tried since the program started, compared
        // exactly; read once a run, then asked through a set beside it (a
        // plan of thousands of nodes asks it once a node).
        QListWidget* tried = controls_.triedNodes;
        if (!triedRead_) {
            for (int i = 0; i < tried->count(); ++i)
                tried_.insert(tried->item(i)->text());
            triedRead_ = true;
        }
        if (tried_.contains(nodeName))
            return false;
        tried_.insert(nodeName);
        tried->addItem(nodeName);
        return true;
    }
    bool checkConnection(const QString& nodeName) override
    {
        settle();
        return CheckNetConnection(nodeName);
    }
    void unfinishedFile(const QString& localPath) override { unfinishedCopy_ = localPath; }

private:
    // Before the window handles events (a yield, a box, a console command):
    // the history entries written since the last time are laid out, and the
    // item the run reached last is scrolled into view.
    void settle()
    {
        if (historyBatch_) {
            historyBatch_->endEditBlock();
            historyBatch_.reset();
            // The log shows its end, as after every single entry.
            history_->ensureCursorVisible();
        }
        if (shownLast_) {
            for (QTreeWidgetItem* parent = shownLast_->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            controls_.copyPaths->scrollToItem(shownLast_);
            shownLast_ = nullptr;
        }
    }
    bool isFolder(const QTreeWidgetItem* item) const
    {
        const QTreeWidgetItem* node = item->parent();
        return node && node->parent() && platform::ui::TreeView::key(node->parent()) == QLatin1String("ROOT");
    }
    void show(QTreeWidgetItem* item, int image, int expandedImage)
    {
        platform::ui::TreeView* tree = controls_.copyPaths;
        tree->setImage(item, image);
        tree->setExpandedImage(item, expandedImage);
        // Only what is on the screen at the next repaint needs scrolling to.
        shownLast_ = item;
    }

    const copyengine::RunnerControls& controls_;
    platform::ui::RichTextBox* history_;
    MainForm& form_;
    QString& unfinishedCopy_;
    qint64 progressMax_;
    const bool hidden_;  // unattended: no window is shown
    platform::ui::SlicedYield yield_;
    std::optional<QTextCursor> historyBatch_;
    QTreeWidgetItem* shownLast_ = nullptr;  // not owned: an item of tvwCopyPath
    QSet<QString> tried_;                   // lstSID's names, once read
    bool triedRead_ = false;
};

}  // namespace

namespace copyengine {

CopyRunner::CopyRunner(const RunnerControls& controls, platform::ui::RichTextBox* history,
                       const copyplan::CopyPlan& plan, monitors::PortMonitor& monitor, RunnerWindow window,
                       QObject* parent)
    : QObject(parent), controls_(controls), history_(history), plan_(plan), monitor_(monitor), window_(std::move(window))
{
    setObjectName(QStringLiteral("copyRunner"));
}

bool CopyRunner::running() const
{
    return RunGuard::active({RunKind::Copy});
}

void CopyRunner::removeUnfinishedCopy()
{
    if (!unfinishedCopy_.isEmpty())
        QFile::remove(unfinishedCopy_);
}

void CopyRunner::endRun(const QString& reason)
{
    if (run_)
        run_->endNow(reason);
}

void CopyRunner::start()
{
    State& s = state();
    MainForm& form = *window_.form;
    const RunnerControls& c = controls_;
    // One run at a time: Start may be clicked again while an aborted run
    // (this one, or one over all selected nodes) finishes its last step; a
    // run started inside it would clear the abort it is stopping for.
    if (RunGuard::active({RunKind::Copy, RunKind::AllNodes}))
        return;

    // The port monitor stops without a word.
    portMonitor().stop();
    portMonitor().setTreeView(false);
    c.monitorTimer->stop();
    platform::ui::DoEvents();
    c.monitorTree->hide();
    c.monitorAll->setChecked(false);
    c.monitorPrograms->setChecked(false);
    c.sampleIndicator->hide();

    c.destFrame->setEnabled(false);
    history_->setToolTip(QString());
    window_.relayout();
    window_.recountPlan();

    if (c.deleteSources->isChecked() && !s.CommandLineMode) {
        const int answer = platform::ui::msgBox(
            QStringLiteral("Are you SURE you want to DELETE \r\n\t") + grouped(plan_.sourceCount()) +
                QStringLiteral(" network files?"),
            platform::ui::msg::YesNo | platform::ui::msg::Critical,
            QStringLiteral("Delete All Source Files on Selected Nodes"), form.formWidget());
        if (answer != platform::ui::msg::Yes) {
            c.destFrame->setEnabled(true);
            return;
        }
    }

    RunGuard copyRun(RunKind::Copy, {RunKind::Copy, RunKind::AllNodes});
    if (!copyRun.started()) {
        c.destFrame->setEnabled(true);
        return;
    }
    // The run's mode and options are fixed from here to its end.
    RunSettings settings;
    settings.deleteMode = c.deleteSources->isChecked();
    settings.backup = c.backup->isChecked();
    const bool handOver = c.createLogs->isChecked() && !s.CommandLineMode;
    settings.caption = form.formCaption();
    settings.localNode = s.LocalNodeName;
    settings.userName = s.LocalUserName;
    // The plan as it stands now: changes made to it during the run's yields
    // do not reach the run.
    const QList<copyplan::Node> nodes = plan_.nodes();

    const qint64 progressMax = qMax<qint64>(plan_.sourceCount(), 2);
    c.progress->setRange(1, barValue(progressMax, progressMax));
    c.progress->setValue(1);
    c.progress->show();
    copyRun.show({.start = c.start,
                  .abort = c.abort,
                  .ending = RunGuard::Ending::StartEnabled,
                  .busyTrees = true,
                  .pointer = platform::ui::MousePointer::ArrowHourglass});
    for (QAction* option : {c.backup, c.deleteSources, c.createLogs})
        option->setEnabled(false);

    // One copy log per program instance and day: the process's number
    // stands for the instance.
    const QString logName = copyLogName(QCoreApplication::applicationPid(), QDate::currentDate());
    settings.copyLogPath = CreateLogPath(logName);
    // A log that can't be made is named in the report of its failure.
    if (settings.copyLogPath.isEmpty())
        settings.copyLogPath = LogFilePath(logName);
    RunResult result;
    {
        WindowHost host(controls_, history_, form, unfinishedCopy_, progressMax);
        CopyRun run(host, settings);
        run_ = &run;
        const auto forget = qScopeGuard([this] { run_ = nullptr; });
        if (run.openLog()) {
            if (handOver)
                ShowLog(run.logPath());
        } else if (s.CommandLineMode) {
            EndUnattendedRun(copyplan::RunFailed);
        }
        run.run(nodes);
        result = run.result();
    }

    copyRun.end();
    c.progress->hide();
    c.destFrame->setEnabled(true);
    for (QAction* option : {c.backup, c.deleteSources, c.createLogs})
        option->setEnabled(true);
    complete_ = result.complete();
    copyRun.release();
    platform::ui::DoEvents();
}

void CopyRunner::abort()
{
    State& s = state();
    s.AbortRequested = true;
    platform::ui::DoEvents();
    portMonitor().stop();
    controls_.monitorTimer->stop();
    // Whatever an operation wrote last, the history log goes on plainly.
    history_->setSelStart(history_->textLength());
    history_->setSelLength(0);
    history_->setSelFontName(QStringLiteral("Courier New"));
    history_->setSelFontSize(8);
    history_->setSelColor(Qt::black);
    history_->setSelBold(false);
    history_->setSelUnderline(false);
    s.TreeBusy = false;
    // Start waits for the run under way to return before it can be used again.
    const bool startUsable = plan_.sourceCount() > 0 && !RunGuard::active({RunKind::Copy, RunKind::AllNodes});
    showStart(controls_.start, controls_.abort, startUsable ? std::optional<bool>(true) : std::nullopt);
    platform::ui::DoEvents();
}

}  // namespace copyengine
