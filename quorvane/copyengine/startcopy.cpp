// Start Copy and Abort: the copy run of the copy plan driven from the main
// window, interactively and unattended. The walk itself is the copy
// engine's core (copyengine::CopyRun); the window shows its progress on the
// progress bar, the Abort button and the copy-paths tree's items, answers its
// questions with boxes and lends it the shell pipe and the connection check.
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <optional>

#include "platform/core/process.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyengine/core/copylog.h"
#include "quorvane/copyengine/core/copyrun.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/mainwindow/images.h"
#include "quorvane/support/modquorvane.h"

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

// What the copy run needs of the main window.
class WindowHost : public copyengine::Host {
public:
    WindowHost(frmQuorvane& form, qint64 progressMax)
        : form_(form), progressMax_(progressMax), hidden_(state().CommandLineMode), yield_(state().Timings.SliceMs)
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
            historyBatch_.emplace(form_.txtLog->document());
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
            form_.ProgressBar1->setValue(barValue(reached, progressMax_));
        form_.cmdAbort->setText(QStringLiteral("&Abort (") + QString::number(percent) + QStringLiteral("%)"));
    }
    void setItemState(const QString& key, copyengine::ItemState state) override
    {
        if (hidden_)
            return;
        platform::ui::TreeView* tree = form_.tvwCopyPath;
        QTreeWidgetItem* item = tree->node(key);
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
                                    form_.formCaption(), &form_) == platform::ui::msg::OK;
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
        // lstSID: the nodes tried since the program started, compared exactly.
        QListWidget* tried = form_.lstSID;
        for (int i = 0; i < tried->count(); ++i)
            if (tried->item(i)->text() == nodeName)
                return false;
        tried->addItem(nodeName);
        return true;
    }
    bool checkConnection(const QString& nodeName) override
    {
        settle();
        return CheckNetConnection(nodeName);
    }
    void unfinishedFile(const QString& localPath) override { state().UnfinishedCopy = localPath; }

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
            form_.txtLog->ensureCursorVisible();
        }
        if (shownLast_) {
            for (QTreeWidgetItem* parent = shownLast_->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            form_.tvwCopyPath->scrollToItem(shownLast_);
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
        platform::ui::TreeView* tree = form_.tvwCopyPath;
        tree->setImage(item, image);
        tree->setExpandedImage(item, expandedImage);
        // Only what is on the screen at the next repaint needs scrolling to.
        shownLast_ = item;
    }

    frmQuorvane& form_;
    qint64 progressMax_;
    const bool hidden_;  // unattended: no window is shown
    platform::ui::SlicedYield yield_;
    std::optional<QTextCursor> historyBatch_;
    QTreeWidgetItem* shownLast_ = nullptr;  // not owned: an item of tvwCopyPath
};

}  // namespace

void frmQuorvane::cmdGO_Click()
{
    State& s = state();
    // One run at a time: Start may be clicked again while an aborted run
    // (this one, or one over all selected nodes) finishes its last step; a
    // run started inside it would clear the abort it is stopping for.
    if (s.CopyRunning || s.AllNodesRunning)
        return;

    // The port monitor stops without a word.
    s.MonitorRunning = false;
    s.MonitorView = false;
    IPMonitor->stop();
    platform::ui::DoEvents();
    NetView->hide();
    mnuNetStatA->setChecked(false);
    mnuNetstatB->setChecked(false);
    SampleIndicator->hide();

    DestFrame->setEnabled(false);
    txtLog->setToolTip(QString());
    Form_Resize();
    tvwCopyPath_Click();

    if (mnuDeleteSrc->isChecked() && !s.CommandLineMode) {
        const int answer = platform::ui::msgBox(
            QStringLiteral("Are you SURE you want to DELETE \r\n\t") + copyengine::grouped(copyPlan().sourceCount()) +
                QStringLiteral(" network files?"),
            platform::ui::msg::YesNo | platform::ui::msg::Critical,
            QStringLiteral("Delete All Source Files on Selected Nodes"), this);
        if (answer != platform::ui::msg::Yes) {
            DestFrame->setEnabled(true);
            return;
        }
    }

    // The run's mode and options are fixed from here to its end.
    copyengine::RunSettings settings;
    settings.deleteMode = mnuDeleteSrc->isChecked();
    settings.backup = mnuBackup->isChecked();
    const bool handOver = mnuCreateLogs->isChecked() && !s.CommandLineMode;
    settings.caption = formCaption();
    settings.localNode = s.LocalNodeName;
    settings.userName = s.LocalUserName;
    // The plan as it stands now: changes made to it during the run's yields
    // do not reach the run.
    const QList<copyplan::Node> nodes = copyPlan().nodes();

    const qint64 progressMax = qMax<qint64>(copyPlan().sourceCount(), 2);
    ProgressBar1->setRange(1, barValue(progressMax, progressMax));
    ProgressBar1->setValue(1);
    ProgressBar1->show();
    s.AbortRequested = false;
    cmdAbort->show();
    cmdAbort->setEnabled(true);
    cmdAbort->setText(QStringLiteral("&Abort"));
    cmdGO->hide();
    cmdGO->setEnabled(false);
    setFormMousePointer(platform::ui::MousePointer::ArrowHourglass);
    s.TreeBusy = true;
    s.CopyRunning = true;
    for (QAction* option : {mnuBackup, mnuDeleteSrc, mnuCreateLogs})
        option->setEnabled(false);

    // One copy log per program instance and day: the process's number
    // stands for the instance.
    const QString logName = copyengine::copyLogName(QCoreApplication::applicationPid(), QDate::currentDate());
    settings.copyLogPath = CreateLogPath(logName);
    // A log that can't be made is named in the report of its failure.
    if (settings.copyLogPath.isEmpty())
        settings.copyLogPath = LogFilePath(logName);
    copyengine::RunResult result;
    {
        WindowHost host(*this, progressMax);
        copyengine::CopyRun run(host, settings);
        if (run.openLog()) {
            if (handOver)
                ShowLog(run.logPath());
        } else if (s.CommandLineMode) {
            platform::process::endProgram(copyplan::RunFailed);
        }
        run.run(nodes);
        result = run.result();
    }

    cmdAbort->setEnabled(false);
    cmdAbort->hide();
    cmdGO->show();
    cmdGO->setEnabled(true);
    ProgressBar1->hide();
    DestFrame->setEnabled(true);
    for (QAction* option : {mnuBackup, mnuDeleteSrc, mnuCreateLogs})
        option->setEnabled(true);
    s.TreeBusy = false;
    s.AbortRequested = false;
    s.CopyRunning = false;
    s.CopyRunComplete = result.complete();
    setFormMousePointer(platform::ui::MousePointer::Default);
    platform::ui::DoEvents();
}

void frmQuorvane::cmdAbort_Click()
{
    State& s = state();
    s.AbortRequested = true;
    platform::ui::DoEvents();
    s.MonitorRunning = false;
    IPMonitor->stop();
    // Whatever an operation wrote last, the history log goes on plainly.
    txtLog->setSelStart(txtLog->textLength());
    txtLog->setSelLength(0);
    txtLog->setSelFontName(QStringLiteral("Courier New"));
    txtLog->setSelFontSize(8);
    txtLog->setSelColor(Qt::black);
    txtLog->setSelBold(false);
    txtLog->setSelUnderline(false);
    cmdAbort->hide();
    cmdAbort->setEnabled(false);
    s.TreeBusy = false;
    cmdGO->show();
    // Start waits for the run under way to return before it can be used again.
    if (copyPlan().sourceCount() > 0 && !s.CopyRunning && !s.AllNodesRunning)
        cmdGO->setEnabled(true);
    platform::ui::DoEvents();
}
