// Start Copy in the real window on a temporary network folder: the run, what
// the window shows while it runs and after, the delete confirmation, the
// failure boxes, Abort, failing nodes, and the run options.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sys/stat.h>

#include "copyengine/copyworld.h"
#include "monitors/monitorfixture.h"
#include "platform/core/paths.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/copyengine/core/copylog.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/support/images.h"

namespace images = modQuorvane::images;

using platform::ui::msg::Cancel;
using platform::ui::msg::No;
using platform::ui::msg::OK;
using platform::ui::msg::Yes;
using modQuorvane::RunGuard;
using modQuorvane::RunKind;

namespace {

const QString atlas = QStringLiteral("\\\\ATLAS");
const QString boreas = QStringLiteral("\\\\BOREAS");

// Works the real window against a temporary network: add() builds the plan through the form,
// start() clicks Start and comes back when the run is over, and the other helpers read the tree,
// the history and the copy log. CALLISTO is a known node that is offline, for the test of failing
// connections.
class StartCopyTest : public WindowTest {
protected:
    StartCopyTest() { world.addNode("CORP", "CALLISTO", "address=127.0.0.4\nonline=false\n"); }

    QString source(const QString& name, const QByteArray& bytes) { return copytest::source(world, name, bytes); }
    QString share(const QString& node) const { return copytest::share(world, node); }

    // Adds a node (when new) and a source in one of its folders to the plan.
    void add(const QString& node, const QString& folder, const QString& sourcePath)
    {
        // The node has to be in the tree before the source, because the next line looks up its
        // index there.
        form->AddDestNode(node);
        form->AddSrcNode(form->tvwCopyPath->index(form->tvwCopyPath->node(node)), folder, sourcePath);
        form->tvwCopyPath_Click();
    }

    // The tree knows an item by a key that the plan computes, so the plan is asked first. Gives
    // null if the plan has no such node or folder.
    QTreeWidgetItem* folderItem(const QString& node, const QString& text) const
    {
        const copyplan::Node* n = form->copyPlan().node(node);
        const copyplan::Folder* f = form->copyPlan().folder(node, text);
        return n && f ? form->tvwCopyPath->node(copyplan::CopyPlan::folderKey(*n, *f)) : nullptr;
    }
    QTreeWidgetItem* sourceItem(const QString& node, const QString& text, const QString& path) const
    {
        const copyplan::Node* n = form->copyPlan().node(node);
        const copyplan::Folder* f = form->copyPlan().folder(node, text);
        return n && f ? form->tvwCopyPath->node(copyplan::CopyPlan::sourceKey(*n, *f, path)) : nullptr;
    }
    // Image and expanded image of an item, as "image/expanded".
    QString images(const QTreeWidgetItem* item) const
    {
        // A missing item gives a text that matches none of the number pairs, so the test fails
        // with a readable difference instead of reading a null item.
        if (!item)
            return "(none)";
        return QString::number(form->tvwCopyPath->image(item)) + "/" +
               QString::number(form->tvwCopyPath->expandedImage(item));
    }

    // Clicks Start; `during` runs at every turn of the event loop while the run is on.
    void start(const std::function<void()>& during = {})
    {
        // An interval of 0 fires at each pass through the event loop. The click returns when the
        // run is over, and the run turns the event loop itself, so the callback is called from
        // inside the click and can look at the window half-way.
        QTimer tick;
        tick.setInterval(0);
        if (during)
            QObject::connect(&tick, &QTimer::timeout, during);
        tick.start();
        QTest::mouseClick(form->cmdGO, Qt::LeftButton);
        tick.stop();
    }

    QString copyLogPath() const
    {
        // The name is built from this process's number and today's date, so two runs in one test
        // on the same day go to the same file.
        return world.appData() + "/Logs/" +
               copyengine::copyLogName(QCoreApplication::applicationPid(), QDate::currentDate());
    }
    QString copyLog() const { return QString::fromUtf8(TempWorld::readFile(copyLogPath())); }
    int count(const QString& text, const QString& part) const { return int(text.count(part)); }
    // The history log's text with its line breaks as the entries wrote them.
    QString log() const { return history().replace("\n", "\r\n"); }

    // Counts the batch commands requested so far. The mkdir of a copy run and the netstat sample
    // of the port monitor both count, so a test compares the number before and after.
    int batchRuns() const { return int(processes.requests(platform::process::Kind::Batch).size()); }
};

const QString MonitorOff = QStringLiteral("Local IP Port Monitoring is OFF.");

TEST_F(StartCopyTest, StartCopiesThePlanToEveryNodeAndRestoresTheWindow)
{
    const QString a = source("a.txt", "alpha");
    const QString b = source("b.bin", QByteArray(300000, 'b'));
    add(atlas, "\\C$\\Apps", a);  // no final backslash: the walk adds one
    add(atlas, "\\C$\\Apps", b);
    add(boreas, "\\C$\\Data\\Deep\\", a);
    ASSERT_TRUE(form->cmdGO->isEnabled());

    // What the window shows while the run is on, at each of the run's yields.
    state().Timings.SliceMs = 0;
    // Would stay false if the timer had not fired inside the run, in which case the checks in the
    // callback would have been skipped without notice.
    bool sawRunning = false;
    QStringList captions;
    start([&] {
        if (!form->copyRunner().running())
            return;
        sawRunning = true;
        EXPECT_TRUE(form->cmdGO->isHidden());
        EXPECT_FALSE(form->cmdAbort->isHidden());
        EXPECT_FALSE(form->ProgressBar1->isHidden());
        EXPECT_FALSE(form->DestFrame->isEnabled());
        EXPECT_FALSE(form->mnuBackup->isEnabled());
        EXPECT_TRUE(state().TreeBusy);
        if (captions.isEmpty() || captions.last() != form->cmdAbort->text())
            captions << form->cmdAbort->text();
    });

    EXPECT_TRUE(sawRunning);
    // Three files give 1/3 and 2/3 as 33% and 67%; with the third done the caption shows 99%, not
    // 100%.
    EXPECT_EQ(captions, QStringList({"&Abort", "&Abort (33%)", "&Abort (67%)", "&Abort (99%)"}));
    EXPECT_EQ(form->ProgressBar1->maximum(), 3);
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "alpha");
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/b.bin"), QByteArray(300000, 'b'));
    EXPECT_EQ(TempWorld::readFile(share(boreas) + "/Data/Deep/a.txt"), "alpha");

    EXPECT_FALSE(form->cmdGO->isHidden());
    EXPECT_TRUE(form->cmdGO->isEnabled());
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_TRUE(form->ProgressBar1->isHidden());
    EXPECT_TRUE(form->DestFrame->isEnabled());
    EXPECT_TRUE(form->mnuBackup->isEnabled());
    EXPECT_FALSE(state().TreeBusy);
    EXPECT_FALSE(form->copyRunner().running());
    EXPECT_TRUE(form->copyRunner().complete());

    EXPECT_EQ(images(folderItem(atlas, "\\C$\\Apps")), "19/20");
    // The path now ends with a backslash, yet the folder is still found by the text it was added
    // with.
    EXPECT_EQ(folderItem(atlas, "\\C$\\Apps")->text(0), "\\C$\\Apps\\");
    EXPECT_EQ(images(sourceItem(atlas, "\\C$\\Apps", b)), "2/2");
    EXPECT_EQ(images(sourceItem(boreas, "\\C$\\Data\\Deep\\", a)), "2/2");
    EXPECT_EQ(form->lstSID->count(), 2);
    EXPECT_EQ(form->lstSID->item(0)->text(), atlas);

    // a.txt goes to two nodes and counts twice: 5 + 300,000 + 5 bytes.
    EXPECT_TRUE(status().startsWith("300,010 bytes at ")) << status().toStdString();
    EXPECT_TRUE(log().contains("\tStarting Quorvane"));
    EXPECT_TRUE(log().contains("CREATED FOLDER: \\\\BOREAS\\C$\\Data\\Deep\\"));
    EXPECT_TRUE(log().contains("Copied 300,010 source bytes (3 files)"));
    // From here on the name means the copy log's text and hides the method that reads the history.
    const QString log = copyLog();
    EXPECT_TRUE(log.contains("\tStarted on: " + state().LocalNodeName + " By: " + state().LocalUserName + "\r\n"));
    // One block for each of the three sources; the two folders made on the way have no Success of
    // their own.
    EXPECT_EQ(count(log, "Success.\r\n\r\n"), 3);
    EXPECT_TRUE(log.contains("CREATED FOLDER: \r\n\\\\ATLAS\\C$\\Apps\\\r\n"));
}

TEST_F(StartCopyTest, TheDeleteConfirmationAnsweredNoLeavesEverythingAsItWas)
{
    const QString b = source("b.txt", "local");
    add(atlas, "\\C$\\Apps\\", source("a.txt", "local"));
    add(atlas, "\\C$\\Apps\\", b);
    // Of the two planned files a.txt alone is put on the node; b.txt is missing there, which the
    // second half of the test needs.
    TempWorld::writeFile(share(atlas) + "/Apps/a.txt", "remote");
    form->mnuDeleteSrc->trigger();
    ASSERT_EQ(form->cmdGO->text(), "Start &Delete");

    // The count comes from the plan: 2 files, though one exists on the node.
    dialogs.message("Are you SURE you want to DELETE \r\n\t2 network files?", No,
                    QString("Delete All Source Files on Selected Nodes"),
                    platform::ui::msg::YesNo | platform::ui::msg::Critical);
    start();
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "remote");
    // The question comes before the copy log is opened, so No leaves no log file behind.
    EXPECT_FALSE(QFileInfo::exists(copyLogPath()));
    EXPECT_TRUE(form->DestFrame->isEnabled());
    EXPECT_TRUE(form->cmdGO->isEnabled());

    dialogs.message("Are you SURE you want to DELETE", Yes);
    start();
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/a.txt"));
    // A file that is already gone is no failure: no box appears, it counts among the 2 files and
    // adds no bytes, so the 6 are those of "remote".
    EXPECT_TRUE(log().contains("\r\n\\\\ATLAS\\C$\\Apps\\b.txt\r\nDoes not exist.\r\n"));
    EXPECT_TRUE(log().contains("Deleted 6 destination bytes (2 files)"));
    EXPECT_EQ(images(sourceItem(atlas, "\\C$\\Apps\\", b)), "2/2");
}

// Each failure box: OK skips the rest of the folder, Cancel stops all transfers.
TEST_F(StartCopyTest, TheFailureBoxSkipsTheFolderOnOkAndStopsEverythingOnCancel)
{
    const QString a = source("a.txt", "new a");
    const QString b = source("b.txt", "new b");
    add(atlas, "\\C$\\Apps\\", a);
    add(atlas, "\\C$\\Apps\\", b);
    add(atlas, "\\C$\\Docs\\", b);
    add(boreas, "\\C$\\Apps\\", a);
    // The one obstacle: a read-only target makes the first source of the first folder fail, so
    // everything after it shows what OK and Cancel do.
    TempWorld::writeFile(share(atlas) + "/Apps/a.txt", "kept");
    ::chmod(QFile::encodeName(share(atlas) + "/Apps/a.txt").constData(), 0444);

    const QString box = "Can't Copy \r\na.txt\r\nTo: \r\n\\\\ATLAS\\C$\\Apps\\a.txt\r\n\r\nAccess is denied.\r\n\r\n"
                        "Click OK to skip this Folder.\r\nClick Cancel to stop all transfers.";
    dialogs.message(box, OK, form->windowTitle(), platform::ui::msg::OKCancel | platform::ui::msg::Critical);
    start();
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "kept");
    // b.txt itself could have been copied; it is missing because OK gives up the rest of its
    // folder. The node's next folder and the next node go on.
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/b.txt"));
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Docs/b.txt"), "new b");
    EXPECT_EQ(TempWorld::readFile(share(boreas) + "/Apps/a.txt"), "new a");
    EXPECT_EQ(images(sourceItem(atlas, "\\C$\\Apps\\", a)), "1/1");
    // The failed source and its folder carry the same image, while the folder that went well on
    // the same node has the pair of a finished one.
    EXPECT_EQ(images(folderItem(atlas, "\\C$\\Apps\\")), "1/1");
    EXPECT_EQ(images(folderItem(atlas, "\\C$\\Docs\\")), "19/20");
    EXPECT_FALSE(form->copyRunner().complete());

    // Clears what the first run copied, so that the files' absence afterwards proves that Cancel
    // stopped the run. a.txt stays read-only and brings the same box again.
    QFile::remove(share(atlas) + "/Docs/b.txt");
    QFile::remove(share(boreas) + "/Apps/a.txt");
    dialogs.message(box, Cancel);
    start();
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Docs/b.txt"));
    EXPECT_FALSE(QFileInfo::exists(share(boreas) + "/Apps/a.txt"));
    EXPECT_TRUE(copyLog().contains("\tAccess is denied.\r\n\t*** COPY CANCELLED ***\r\n"));
    EXPECT_TRUE(log().contains("Copy cancelled"));
    EXPECT_TRUE(form->cmdGO->isEnabled());
    EXPECT_FALSE(state().AbortRequested);
}

TEST_F(StartCopyTest, AbortStopsTheRunAndStartWaitsUntilItHasReturned)
{
    QStringList sources;
    for (int i = 1; i <= 4; ++i)
        sources << source(QString("%1.txt").arg(i), QByteArray(10, char('0' + i)));
    for (const QString& s : sources)
        add(atlas, "\\C$\\Apps\\", s);
    // Five sources in all, so two done make 40%, the point at which the callback aborts.
    add(boreas, "\\C$\\Apps\\", sources[0]);
    state().Timings.SliceMs = 0;

    bool aborted = false;
    int startsInside = 0;
    start([&] {
        if (aborted || form->cmdAbort->text() != "&Abort (40%)")
            return;
        aborted = true;
        QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        // Start is back but cannot begin a run inside this one.
        EXPECT_FALSE(form->cmdGO->isHidden());
        EXPECT_FALSE(form->cmdGO->isEnabled());
        EXPECT_TRUE(form->cmdAbort->isHidden());
        EXPECT_FALSE(state().TreeBusy);
        // Calls the handler directly, since a mouse click on the disabled button would do nothing.
        // The count of start entries shows that no second run began.
        form->cmdGO_Click();
        startsInside = int(log().count("\tStarting Quorvane"));
    });
    ASSERT_TRUE(aborted);
    EXPECT_EQ(startsInside, 1);
    EXPECT_TRUE(QFileInfo::exists(share(atlas) + "/Apps/2.txt"));
    // File 2 was complete when Abort was pressed, and the run stopped before file 3. The 20 bytes
    // in the log are files 1 and 2 at 10 each.
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/3.txt"));
    EXPECT_FALSE(QFileInfo::exists(share(boreas) + "/Apps/1.txt"));
    EXPECT_TRUE(copyLog().contains("\t*** COPY CANCELLED ***\r\n"));
    EXPECT_TRUE(copyLog().contains("\tCopied 20 source bytes (2 files)\r\n"));
    // A folder cut short gets a pair of its own, neither that of success (19/20) nor that of
    // failure (1/1).
    EXPECT_EQ(images(folderItem(atlas, "\\C$\\Apps\\")), "8/8");
    EXPECT_TRUE(form->cmdGO->isEnabled());

    // Start again: the rest is done, and the log gets a second run.
    start();
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(TempWorld::readFile(share(atlas) + QString("/Apps/%1.txt").arg(i)), QByteArray(10, char('0' + i)));
    EXPECT_TRUE(QFileInfo::exists(share(boreas) + "/Apps/1.txt"));
    EXPECT_EQ(count(copyLog(), "\tStarted on: "), 2);
    EXPECT_TRUE(form->copyRunner().complete());
}

// Abort while the run waits for the console's mkdir: the command goes on and
// makes the folder, the source under way goes on to its copy, and the run
// stops before the next source.
TEST_F(StartCopyTest, AbortWhileMkdirRunsLetsThatSourceFinishAndStopsBeforeTheNext)
{
    const QString a = source("a.txt", "alpha");
    add(atlas, "\\C$\\Apps\\", a);
    add(atlas, "\\C$\\Apps\\", source("b.txt", "bee"));
    add(boreas, "\\C$\\Apps\\", a);

    bool aborted = false;
    start([&] {
        // A pending shell job while the copy run is on means that its mkdir has been handed to the
        // shell and has not been answered yet.
        if (aborted || !form->copyRunner().running() || !state().PendingShellJob)
            return;
        aborted = true;
        QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
    });

    ASSERT_TRUE(aborted);
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "alpha");
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/b.txt"));
    EXPECT_FALSE(QFileInfo::exists(share(boreas) + "/Apps"));
    // The cancel line comes straight after the block of a.txt, which has its Success: the abort
    // took effect between two sources, not within one.
    EXPECT_TRUE(copyLog().contains("CREATED FOLDER: \r\n\\\\ATLAS\\C$\\Apps\\\r\nSuccess.\r\n\r\n"
                                   "\t*** COPY CANCELLED ***\r\n"))
        << copyLog().toStdString();
    EXPECT_TRUE(copyLog().contains("\tCopied 5 source bytes (1 files)\r\n"));
    EXPECT_EQ(images(sourceItem(atlas, "\\C$\\Apps\\", a)), "2/2");
    EXPECT_EQ(images(folderItem(atlas, "\\C$\\Apps\\")), "8/8");
    EXPECT_FALSE(form->copyRunner().complete());
    EXPECT_TRUE(form->cmdGO->isEnabled());
}

// Start stops a running port monitor without a word, also when the delete
// confirmation is answered No, and no sample follows.
TEST_F(StartCopyTest, StartStopsARunningPortMonitorWithoutAnEntry)
{
    add(atlas, "\\C$\\Apps\\", source("a.txt", "alpha"));
    QDir().mkpath(share(atlas) + "/Apps");  // no mkdir: a batch run would be a sample
    struct Case {
        const char* what;
        bool deleteMode;
        const char* summary;  // the run's, if it took place
    } cases[] = {
        {"a copy run", false, "Copied 5 source bytes (1 files)"},
        {"a delete run answered No", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The item toggles, so it is triggered when its state differs from the one the row needs.
        if (form->mnuDeleteSrc->isChecked() != c.deleteMode)
            form->mnuDeleteSrc->trigger();
        form->mnuNetStatA->trigger();
        ASSERT_TRUE(form->portMonitor().running());
        ASSERT_TRUE(form->IPMonitor->isActive());
        // A timer left on would take a sample at every turn of the run.
        form->IPMonitor->setInterval(1);
        // Taken after the monitor has started, so the batch command of its first sample is already
        // in the number and a later one would show.
        const int batches = batchRuns();
        if (c.deleteMode)
            dialogs.message("Are you SURE you want to DELETE", No);

        start();

        expectMonitorOff(*form);
        EXPECT_EQ(batchRuns(), batches);
        EXPECT_FALSE(history().contains(MonitorOff));
        EXPECT_TRUE(history().contains(" Bound IP Ports on "));  // the last sample stays
        if (c.summary) {
            EXPECT_TRUE(history().contains(c.summary));
        }
        EXPECT_TRUE(form->DestFrame->isEnabled());
        EXPECT_TRUE(form->cmdGO->isEnabled());
        // Holds in both rows: the first copies the file, the second is answered No and leaves it
        // there.
        EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "alpha");
    }

    // The monitor starts again as before.
    form->mnuNetStatA->trigger();
    EXPECT_TRUE(form->portMonitor().running());
    EXPECT_TRUE(form->IPMonitor->isActive());
    EXPECT_FALSE(form->SampleIndicator->isHidden());
}

// Start clicked while a sample waits for netstat: the run waits for the
// shell pipe in its turn (mkdir), and the sample then ends with the logged
// stop, after the run's entries.
TEST_F(StartCopyTest, StartDuringASampleRunsAfterItsCommandAndTheSampleStopsTheMonitor)
{
    add(atlas, "\\C$\\Apps\\", source("a.txt", "alpha"));
    form->mnuNetStatA->trigger();
    ASSERT_TRUE(form->portMonitor().running());

    bool clicked = false;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Waits for the moment when the sample has handed its command to the shell and has no
        // answer yet, so that the click falls into the wait.
        if (clicked || !form->portMonitor().sampleInProgress() || !state().PendingShellJob)
            return;
        clicked = true;
        QTest::mouseClick(form->cmdGO, Qt::LeftButton);
    });
    tick.start();
    // Calls the timer's handler directly instead of waiting for the interval. It returns when the
    // sample is over, with the copy run nested in it already finished.
    form->IPMonitor_Timer();
    tick.stop();

    ASSERT_TRUE(clicked);
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "alpha");
    EXPECT_TRUE(form->copyRunner().complete());
    expectMonitorOff(*form);
    EXPECT_EQ(state().PendingShellJob, nullptr);
    const QString text = history();
    EXPECT_TRUE(text.contains("CREATED FOLDER: \\\\ATLAS\\C$\\Apps\\"));
    // An assertion, because indexOf gives -1 for a missing text, which would be less than the
    // position of the stop and let the next check pass.
    ASSERT_TRUE(text.contains("Copied 5 source bytes (1 files)"));
    EXPECT_LT(text.indexOf("Copied 5 source bytes (1 files)"), text.indexOf(MonitorOff));
    EXPECT_TRUE(text.trimmed().endsWith(MonitorOff));
    EXPECT_TRUE(form->cmdGO->isEnabled());
}

// A monitor started from the menu while a run goes on samples beside it; Abort
// stops the run and leaves the monitor stalled: checked, its bulb idle, no
// further sample.
TEST_F(StartCopyTest, AbortLeavesAMonitorStartedDuringTheRunStalled)
{
    for (int i = 1; i <= 4; ++i)
        add(atlas, "\\C$\\Apps\\", source(QString("%1.txt").arg(i), QByteArray(10, char('0' + i))));
    state().Timings.SliceMs = 0;

    bool monitorStarted = false;
    bool aborted = false;
    start([&] {
        if (!form->copyRunner().running() || aborted)
            return;
        const QString caption = form->cmdAbort->text();
        // Four files make steps of 25%: the monitor starts after the first and Abort comes after
        // the second, so files 1 and 2 are there and 3 is not.
        if (!monitorStarted && caption == "&Abort (25%)") {
            monitorStarted = true;
            form->mnuNetStatA->trigger();
        } else if (monitorStarted && caption == "&Abort (50%)") {
            aborted = true;
            QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        }
    });

    ASSERT_TRUE(monitorStarted);
    ASSERT_TRUE(aborted);
    EXPECT_TRUE(QFileInfo::exists(share(atlas) + "/Apps/2.txt"));
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/3.txt"));
    EXPECT_TRUE(copyLog().contains("\tCopied 20 source bytes (2 files)\r\n"));
    // The sample stands at the top of the log, the run's entries after it.
    const QString text = history();
    EXPECT_LT(text.indexOf(" Bound IP Ports on "), text.indexOf("Copying: "));
    EXPECT_TRUE(text.contains("Copied 20 source bytes (2 files)"));

    // The stalled state is a mix: the monitor does not run and its timer is off, yet the menu item
    // stays checked and the indicator visible.
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_TRUE(form->mnuNetStatA->isChecked());
    EXPECT_FALSE(form->SampleIndicator->isHidden());
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbIdle);
    EXPECT_FALSE(form->IPMonitor->isActive());
    EXPECT_FALSE(text.contains(MonitorOff));

    // Choosing the checked item stops it.
    form->mnuNetStatA->trigger();
    expectMonitorOff(*form);
}

// After Abort a run may still be finishing its step; no other run starts
// inside it (its start and end would clear the abort): neither the ping over
// all selected nodes inside a copy run, nor a copy run inside that ping.
TEST_F(StartCopyTest, AfterAbortNoRunStartsInsideTheRunThatIsStopping)
{
    for (int i = 1; i <= 4; ++i)
        add(atlas, "\\C$\\Apps\\", source(QString("%1.txt").arg(i), QByteArray(10, char('0' + i))));
    // With the folder there, the run needs no mkdir and does not wait for the shell, so its
    // progress depends on the copies alone.
    QDir().mkpath(share(atlas) + "/Apps");
    state().Timings.SliceMs = 0;

    bool aborted = false;
    start([&] {
        if (aborted || form->cmdAbort->text() != "&Abort (25%)")
            return;
        aborted = true;
        QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        // The copy run is still on the call stack here with its abort pending, so this call must
        // return without a ping.
        form->nodeTools().PingOnAllNodes();  // as the selected nodes' menu would
    });
    ASSERT_TRUE(aborted);
    EXPECT_FALSE(log().contains("Ping all Selected Nodes:"));
    EXPECT_TRUE(QFileInfo::exists(share(atlas) + "/Apps/1.txt"));
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/2.txt"));
    EXPECT_TRUE(copyLog().contains("\tCopied 10 source bytes (1 files)\r\n"));
    EXPECT_FALSE(RunGuard::active({RunKind::AllNodes}));

    // Removes the traces of the first run: if either file is back at the end, a copy run has
    // started inside the ping.
    QFile::remove(copyLogPath());
    QFile::remove(share(atlas) + "/Apps/1.txt");
    bool abortedPing = false;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (abortedPing || !RunGuard::active({RunKind::AllNodes}) || form->cmdAbort->isHidden())
            return;
        abortedPing = true;
        QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        EXPECT_FALSE(form->cmdGO->isEnabled());
        // The handler is called directly, past the disabled button, and has to turn the call away
        // while the ping is ending.
        form->cmdGO_Click();
    });
    tick.start();
    form->nodeTools().PingOnAllNodes();
    tick.stop();
    ASSERT_TRUE(abortedPing);
    EXPECT_TRUE(log().contains("Ping all Selected Nodes:"));
    EXPECT_FALSE(QFileInfo::exists(copyLogPath()));
    EXPECT_FALSE(QFileInfo::exists(share(atlas) + "/Apps/1.txt"));
    // The ping's end gives Start back.
    EXPECT_FALSE(RunGuard::active({RunKind::AllNodes}));
    EXPECT_TRUE(form->cmdGO->isEnabled());
    EXPECT_FALSE(state().AbortRequested);
}

TEST_F(StartCopyTest, NodesWhoseConnectionFailsAreSkippedWithTheirBlockInTheCopyLog)
{
    const QString a = source("a.txt", "alpha");
    add("\\\\GHOST", "\\C$\\Apps\\", a);
    add("\\\\CALLISTO", "\\C$\\Apps\\", a);
    add(boreas, "\\C$\\Apps\\", a);

    // The boxes are queued in the order of the nodes. Each failing node brings one box with the
    // error of its own connection: a bad path for GHOST, an unreachable network for the offline
    // CALLISTO.
    dialogs.message("Can't access Security Descriptor on node \\\\GHOST\r\n\r\nERROR_BAD_NETPATH\r\n"
                    "The specified network path is invalid.");
    dialogs.message("Can't access Security Descriptor on node \\\\CALLISTO\r\n\r\nERROR_NETWORK_UNREACHABLE\r\n");
    start();

    EXPECT_EQ(TempWorld::readFile(share(boreas) + "/Apps/a.txt"), "alpha");
    for (const char* node : {"\\\\GHOST", "\\\\CALLISTO"}) {
        EXPECT_EQ(images(form->tvwCopyPath->node(node)), "1/1") << node;
        EXPECT_TRUE(copyLog().contains(QString("\r\n\r\nCan't access Security Descriptor on node ") + node + "\r\n\r\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(share("\\\\CALLISTO") + "/Apps"));
    EXPECT_FALSE(form->copyRunner().complete());

    // The next run tries them without a check: their folders fail.
    dialogs.message("Can't create folder: \r\n\\\\GHOST\\C$\\Apps\\", OK);
    // OK skips one folder, and as each of these nodes has a single folder in the plan, that is the
    // whole node; the run then goes on to the next.
    dialogs.message("Can't create folder: \r\n\\\\CALLISTO\\C$\\Apps\\", OK);
    start();
    EXPECT_EQ(form->lstSID->count(), 3);
}

TEST_F(StartCopyTest, BackupsAreMadeWhenTheOptionIsOn)
{
    add(atlas, "\\C$\\Apps\\", source("a.txt", "new"));
    // Twelve more files make the history longer than its view, which the scroll bar check below
    // needs. They have no older copy on the node, so they add no backups.
    for (int i = 0; i < 12; ++i)
        add(atlas, "\\C$\\More\\", source(QString("m%1.txt").arg(i), "more"));
    TempWorld::writeFile(share(atlas) + "/Apps/a.txt", "old");
    form->mnuBackup->trigger();
    ASSERT_FALSE(form->txtLog->isHidden());
    start();
    // The history view shows the run's last entries.
    EXPECT_GT(form->txtLog->verticalScrollBar()->maximum(), 0);
    // The cursor at the end and inside the visible part together show that the view has followed
    // the last entry.
    EXPECT_EQ(form->txtLog->textCursor().position(), form->txtLog->textLength());
    EXPECT_TRUE(form->txtLog->viewport()->rect().contains(form->txtLog->cursorRect()));
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/a.txt"), "new");
    // The suffix holds the time of the run, which the test cannot know beforehand, so the backup
    // is found by pattern. a.txt itself does not match, having no dot after its full name.
    const QStringList backups = QDir(share(atlas) + "/Apps").entryList({"a.txt.*"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(TempWorld::readFile(share(atlas) + "/Apps/" + backups[0]), "old");
    EXPECT_TRUE(log().contains("CREATED BACKUP: \r\n\\\\ATLAS\\C$\\Apps\\" + backups[0]));
}

TEST_F(StartCopyTest, ClosingTheWindowDuringACopyRemovesTheUnfinishedFile)
{
    // What the run announces while a file is being written (see the engine's
    // tests), as the window keeps it.
    const QString unfinished = share(atlas) + "/.a.txt.qvn1.tmp";
    TempWorld::writeFile(unfinished, "half");
    // The path is handed over directly, so no copy has to be stopped half-way for this test.
    form->copyRunner().setUnfinishedCopy(unfinished);
    form->cmdGO->setEnabled(false);  // a run is on: nothing is asked
    // The handler returns true without a box, and the unfinished file has to be gone by then.
    EXPECT_TRUE(form->Form_QueryUnload());
    EXPECT_FALSE(QFileInfo::exists(unfinished));
}

// The option items: status text, the grey note, the Start caption and the root's text.
TEST_F(StartCopyTest, EachOptionItemSwitchesItsOptionAndSaysSo)
{
    add(atlas, "\\C$\\Apps\\", source("a.txt", "a"));
    add(atlas, "\\C$\\Apps\\", source("b.txt", "b"));
    struct Case {
        QAction* item;
        const char* status;
        const char* note;
        const char* caption;
        const char* root;
    };
    // The rows build on each other: each item comes twice in a row, first switching its option on,
    // then off again, so a change of order would break the expected texts. The Start caption and
    // the root's text change with the delete option alone.
    const Case cases[] = {
        {form->mnuBackup, "Remote Backup is On.",
         "\r\n\tRemote Backup is On.\r\nQuorvane will first create backups named\r\nafter the local system time and the "
         "Source File name\r\non each Selected Node if the Source File exists before\r\noverwriting it on the Selected "
         "Node.\r\n",
         "Start &Copy", "Copy 2 files."},
        {form->mnuBackup, "Remote Backup is Off.",
         "\r\n\tRemote Backup is Off.\r\nQuorvane will overwrite the Source File on the\r\nSelected Node if it exists "
         "without making a backup first.\r\n",
         "Start &Copy", "Copy 2 files."},
        {form->mnuDeleteSrc, "Delete Destination Files is On.",
         "\r\n\tDelete Detination Files is On.\r\nQuorvane will DELETE any source files it finds in the\r\nDestination "
         "Folder on any Selected Nodes instead of copying them.\r\n",
         "Start &Delete", "Delete 2 files."},
        {form->mnuDeleteSrc, "Delete Destination Files is Off.",
         "\r\n\tDelete Destination Files is Off.\r\nQuorvane will COPY Source Files to\r\nDestination Folders on all "
         "Selected Nodes.\r\n",
         "Start &Copy", "Copy 2 files."},
        {form->mnuCreateLogs, "Log Monitoring is On.",
         "\r\n\tLog Monitoring is On.\r\nQuorvane will monitor any Logs or Reports\r\nit creates using Pellicor.\r\n",
         "Start &Copy", "Copy 2 files."},
        {form->mnuCreateLogs, "Log Monitoring is Off.",
         "\r\n\tLog Monitoring is Off.\r\nQuorvane will NOT monitor any Logs or Reports\r\nit creates with Pellicor.\r\n",
         "Start &Copy", "Copy 2 files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // In the history view the status text stays the option's.
        form->txtLog->show();
        const bool was = c.item->isChecked();
        c.item->trigger();
        EXPECT_EQ(c.item->isChecked(), !was);
        EXPECT_EQ(status(), c.status);
        // The note has to be the last entry, so the check is for the end of the history; log() has
        // put the line breaks back into the form used in the notes.
        EXPECT_TRUE(log().endsWith(c.note)) << log().right(300).toStdString();
        EXPECT_EQ(form->cmdGO->text(), c.caption);
        EXPECT_EQ(form->tvwCopyPath->node("ROOT")->text(0), c.root);
    }

    // From the copy view, the note brings the history view up.
    form->txtLog->hide();
    // The rows above left backup off, so this switches it on. Coming from the copy view, the
    // status does not keep the option's text, unlike in those rows.
    form->mnuBackup->trigger();
    EXPECT_FALSE(form->txtLog->isHidden());
    EXPECT_NE(status(), "Remote Backup is On.");
}

}  // namespace
