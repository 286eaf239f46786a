// The node menu's reports, ping and trace route on one node and the runs over
// all selected nodes, in the real window (nodetoolsfixture.h).
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include "nodetools/nodetoolsfixture.h"
#include "platform/core/paths.h"
#include "platform/ui/doevents.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/support/state.h"
#include "support/noviewer.h"

namespace {

using platform::process::Kind;
using modQuorvane::RunGuard;
using modQuorvane::RunKind;

// ---- Commands on one node -----------------------------------------------------

TEST_F(NodeToolsTest, AWmiReportOnANodeGoesToTheHistoryView)
{
    form->portMonitor().setRunning(true);
    // The history's length before the command marks where its own text begins; mid() from there
    // leaves out whatever earlier steps wrote.
    const QString before = history();
    onNode("\\\\FULL", form->mnuSysSumm);
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Operating System on node \\\\FULL\n"));
    // The expected text comes from calling the report function directly, so this checks the way
    // from the menu to the history, not the report's wording.
    EXPECT_TRUE(added.endsWith(inHistory(modQuorvane::GetSystemSummary("\\\\FULL", plainAccess()))));
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_TRUE(form->txtLog->isVisible());
    EXPECT_EQ(status(), "Double click the History Log to toggle Full View Mode");
    // The pending request's text is back to the form's caption, so nothing of this node's request
    // is left behind.
    EXPECT_EQ(state().RequestPending.text, form->formCaption());
    EXPECT_EQ(form->copyPlanPanel().currentNode(), "\\\\FULL");
}

TEST_F(NodeToolsTest, EachReportHasItsHeadingAndOutput)
{
    // Pairs a menu command with the function that yields the same report, so one loop can compare
    // the history with a direct call.
    struct Case {
        QAction* command;
        const char* heading;
        QString (*report)(const QString&, const nodetools::WmiAccess&);
        const char* after;  // what follows the report
    };
    const Case cases[] = {
        {form->mnuSysSumm, "Operating System on node \\\\FULL", modQuorvane::GetSystemSummary, ""},
        {form->mnuIPStats, "IP Configuration for node \\\\FULL", modQuorvane::GetIPConfiguration, ""},
        {form->mnuAdapterConfig, "Adapter Configuration for node \\\\FULL", modQuorvane::GetAdapterConfiguration, "\n"},
        {form->mnuUsers, "Current Users Logged into node \\\\FULL", modQuorvane::GetCurrentUsers, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // Each command has to open the history view by itself. Without switching back, the
        // visibility check at the end of the pass would hold from the second report on, whatever
        // the command did.
        if (form->txtLog->isVisible())
            form->StatusBar1_PanelClick(1);  // back to the copy view
        const QString before = history();
        onNode("\\\\FULL", c.command);
        const QString added = history().mid(before.size());
        const qsizetype heading = added.indexOf(QString(c.heading) + "\n");
        ASSERT_GE(heading, 0);
        EXPECT_TRUE(added.endsWith(inHistory(c.report("\\\\FULL", plainAccess())) + c.after));
        EXPECT_TRUE(form->txtLog->isVisible());
    }
}

TEST_F(NodeToolsTest, AReportOnANodeThatCannotBeReachedStillWritesItsEntries)
{
    // The connection check reports the failure itself; the report is empty.
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    const QString before = history();
    onNode("\\\\OFFLINE", form->mnuIPStats);
    const QString added = history().mid(before.size());
    // The heading is written although the node could not be reached, and the error's name stands
    // in the same added text.
    EXPECT_TRUE(added.contains("IP Configuration for node \\\\OFFLINE\n"));
    EXPECT_TRUE(added.contains("ERROR_NETWORK_UNREACHABLE"));
    // The result entry holds only its time stamp.
    EXPECT_TRUE(QRegularExpression("\\d\\d:\\d\\d:\\d\\d \\S+  $").match(added).hasMatch()) << added.toStdString();
    EXPECT_TRUE(form->txtLog->isVisible());
}

TEST_F(NodeToolsTest, ASlowWmiServiceShowsTheBusyTextWithoutBlockingTheWindow)
{
    // SLOW answers after 300 ms, so a limit of 100 ms makes the busy box appear well before the
    // report is there.
    state().RequestPending.timeoutMs = 100;
    QStringList seen;
    bool windowServed = false;
    QTimer probe;
    // Between the limit at 100 ms and the answer at 300 ms there is room for about ten looks at 20
    // ms each, enough to catch the box while it is visible.
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        windowServed = true;
        // The command does not hand out its box, so the probe finds it among the application's
        // top-level windows by object name. That the timer fires while the box is visible shows
        // the event loop is being served during the wait.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box && box->objectName() == "RequestPending" && box->isVisible())
                seen << box->windowTitle() + "|" + box->text();
    });
    probe.start();
    onNode("\\\\SLOW", form->mnuSysSumm);
    probe.stop();
    EXPECT_TRUE(windowServed);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), "Quorvane: Pending WMI Request|The WMI Service on node \\\\SLOW is not responding.");
    // Lets events still queued be handled before checking that no busy box is left visible.
    platform::ui::DoEvents();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->objectName() == "RequestPending" && widget->isVisible());
    // The late answer is still used: the box announces the wait and does not end the request.
    EXPECT_TRUE(history().contains("Caption                    Slow"));
    EXPECT_EQ(state().RequestPending.text, form->formCaption());
}

TEST_F(NodeToolsTest, PingOnANodeShowsTheReplyOrThatNoneCame)
{
    struct Case {
        const char* node;
        QString outcome;  // a reply: its beginning
        bool reply;
    };
    // OFFLINE has an address but is switched off, NOADDRESS has none at all; both must end in the
    // same kind of text. A reply contains a time that varies, so its beginning and its TTL at the
    // end are checked instead of the whole.
    const Case cases[] = {
        {"\\\\ATLAS", "Reply from 127.0.0.2: bytes=32 ", true},
        {"\\\\OFFLINE", "No reply from OFFLINE", false},
        {"\\\\NOADDRESS", "No reply from NOADDRESS", false},
    };
    // Set once before the loop and not renewed, so the check after it covers all three pings.
    form->portMonitor().setRunning(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const QString before = history();
        onNode(c.node, form->mnuPing);
        const QString added = history().mid(before.size());
        // Drops the two leading backslashes: \\ATLAS is pinged as ATLAS.
        const QString host = QString(c.node).mid(2);
        EXPECT_TRUE(added.contains("Pinging " + host + "...\n"));
        if (c.reply) {
            EXPECT_TRUE(status().startsWith(c.outcome)) << status().toStdString();
            EXPECT_TRUE(QRegularExpression(" TTL=\\d+$").match(status()).hasMatch()) << status().toStdString();
        } else {
            EXPECT_EQ(status(), c.outcome);
        }
        EXPECT_TRUE(added.endsWith(status()));
    }
    // Ping leaves a running port monitor alone and the view as it was.
    EXPECT_TRUE(form->portMonitor().running());
    EXPECT_FALSE(form->txtLog->isVisible());
}

TEST_F(NodeToolsTest, TraceRouteToANodeWritesTheTrace)
{
    const QString before = history();
    onNode("\\\\ATLAS", form->mnuTraceRoute);
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Trace Route to ATLAS\n"));
    EXPECT_TRUE(added.contains("Tracing route to ATLAS [127.0.0.2]")) << added.toStdString();
    EXPECT_TRUE(added.contains("Trace complete."));
    EXPECT_TRUE(form->txtLog->isVisible());
}

// ---- Runs over all selected nodes -----------------------------------------------

TEST_F(NodeToolsTest, AReportOnAllSelectedNodesWritesItsFileAndHistory)
{
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    const QString before = history();
    // The node that can't be reached stands in the middle, so the test also shows that the run
    // goes on to the node after it.
    onAllSelected({"\\\\FULL", "\\\\OFFLINE", "\\\\PARTIAL"}, form->mnuIPStats);

    const QString full = modQuorvane::GetIPConfiguration("\\\\FULL", plainAccess());
    const QString partial = modQuorvane::GetIPConfiguration("\\\\PARTIAL", plainAccess());
    QStringList expected = {R50, version, "# IP Configurations for all nodes in Domain CORP", started, "#", R50,
                            "", "IP Configuration for node \\\\FULL:", "", full, R50,
                            // A node that cannot be reached gets an empty report.
                            "", "IP Configuration for node \\\\OFFLINE:", "", "", R50,
                            "", "IP Configuration for node \\\\PARTIAL:", "", partial, R50};
    // The reports contain line breaks of their own. Joining and splitting again turns an entry
    // such as "a\r\nb" into two elements, which matches the list fileLines returns with one
    // element a line.
    expected = expected.join("\r\n").split("\r\n");
    EXPECT_EQ(fileLines("Quorvane_IP_CONFIGS.log"), expected);

    const QString added = history().mid(before.size());
    const qsizetype start = added.indexOf("IP Configuration for all Selected Nodes:\n");
    const qsizetype fullAt = added.indexOf("IP Configuration for \\\\FULL\n");
    const qsizetype offlineAt = added.indexOf("IP Configuration for \\\\OFFLINE\n");
    const qsizetype partialAt = added.indexOf("IP Configuration for \\\\PARTIAL\n");
    // One chain checks presence and order together: a heading that is missing has position -1 and
    // breaks it.
    EXPECT_TRUE(start >= 0 && start < fullAt && fullAt < offlineAt && offlineAt < partialAt);
    EXPECT_TRUE(added.endsWith(inHistory(partial)));

    EXPECT_EQ(status(), "Ready.");
    EXPECT_FALSE(form->cmdAbort->isVisible());
    EXPECT_TRUE(form->cmdGO->isVisible());
    EXPECT_TRUE(form->txtLog->isVisible());
    // The run leaves its last node current, row 2 of the three.
    EXPECT_EQ(form->lstSelected->currentRow(), 2);
    EXPECT_EQ(state().RequestPending.text, form->formCaption());
}

TEST_F(NodeToolsTest, EveryReportWritesItsOwnFile)
{
    struct Case {
        QAction* command;
        const char* file;
        QStringList header;
        QStringList section;  // of \\EMPTY, whose WMI service knows nothing
    };
    // EMPTY's service knows no instances, so its reports are fixed texts that can be written out
    // here instead of being computed by the functions under test.
    const QString users = "\r\nCan't show current users on node EMPTY\r\n"
                          "WMI returns no items or WMI service is not accessible on remote node.\r\n\r\n";
    const QString adapters = "Can't get Adapter Configuration for node EMPTY\r\n"
                             "WMI returns no items or WMI service is not accessible on remote node.\r\n";
    const QString summary = "\r\n\tOperating Environment:\r\n\r\n\r\n\tOperating System:\r\n\r\n";
    // The files differ in where the rules and blank lines stand, so header and section are spelled
    // out for each. The users' file, for one, has its rule before the node's heading and none
    // after the text.
    const Case cases[] = {
        {form->mnuUsers, "Quorvane_USERS.log", {R50, version, "# Show Users on All Selected Nodes", started, "#"},
         {R50, "Users on node \\\\EMPTY:", users}},
        {form->mnuSysSumm, "Quorvane_SYSTEM_SUMMARY.log",
         {"", R50, version, "# Operating System on all Selected Nodes", started, "#", R50},
         {"", "Operating System on node EMPTY:", summary, R50}},
        {form->mnuAdapterConfig, "Quorvane_ADAPTERS.log",
         {R50, version, "# Adapter Configurations for all nodes in Domain CORP", started, "#", R50},
         {"Adapter Configuration for node \\\\EMPTY:", "", adapters, "", R50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        onAllSelected({"\\\\EMPTY"}, c.command);
        EXPECT_EQ(fileLines(c.file), (c.header + c.section).join("\r\n").split("\r\n"));
    }
}

TEST_F(NodeToolsTest, TraceRouteOnAllSelectedNodesWritesEachTrace)
{
    const QString before = history();
    onAllSelected({"\\\\ATLAS"}, form->mnuTraceRoute);
    const QStringList lines = fileLines("Quorvane_ROUTES.log");
    // Seven header lines, at least one line of trace and the closing rule make nine. The trace's
    // own length is left open.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 7),
              (QStringList{R50, "", version, "# Trace route to all nodes in Domain CORP", started, "#", R50}));
    EXPECT_TRUE(lines.contains("Tracing route to ATLAS [127.0.0.2]"));
    EXPECT_TRUE(lines.contains("Trace complete."));
    EXPECT_EQ(lines.last(), R50);
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Trace Route to All Selected Nodes:\n"));
    EXPECT_TRUE(added.contains("Tracing route to ATLAS [127.0.0.2]"));
}

TEST_F(NodeToolsTest, ASecondRunAppendsItsHeaderAndSections)
{
    onAllSelected({"\\\\EMPTY"}, form->mnuIPStats);
    const QStringList first = fileLines("Quorvane_IP_CONFIGS.log");
    onAllSelected({"\\\\EMPTY"}, form->mnuIPStats);
    // EMPTY gives the same report both times, so the appended file is exactly the first run's
    // lines twice, header included.
    EXPECT_EQ(fileLines("Quorvane_IP_CONFIGS.log"), first + first);
}

TEST_F(NodeToolsTest, AnEmptySelectionTouchesNothing)
{
    form->portMonitor().setRunning(true);
    const QString before = history();
    const QString statusBefore = status();
    // The list's menu does not open on an empty list; the runs themselves
    // find nothing to do either.
    EXPECT_EQ(popup([&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton); }),
              QStringList{"(no popup)"});
    using nodetools::NodeTools;
    // Calls the runs directly, because the list's menu can't be opened to reach them.
    for (void (NodeTools::*run)() :
         {&NodeTools::ShowUsersOnAllNodes, &NodeTools::TraceRouteOnAllNodes, &NodeTools::ShowIPConfigOnAllNodes,
          &NodeTools::ShowSystemSummaryOnAllNodes, &NodeTools::ShowAdapterConfigOnAllNodes,
          &NodeTools::PingOnAllNodes}) {
        // Renewed for each run: they stop the port monitor before finding that there is nothing to
        // do.
        form->portMonitor().setRunning(true);
        (form->nodeTools().*run)();
        EXPECT_FALSE(form->portMonitor().running());
    }
    // Not even the folder for the reports is created, so no run got as far as opening its file.
    EXPECT_FALSE(QDir(world.appData() + "/Logs").exists());
    EXPECT_EQ(history(), before);
    EXPECT_EQ(status(), statusBefore);
    EXPECT_FALSE(form->cmdAbort->isVisible());
    EXPECT_TRUE(processes.requests(Kind::Program).isEmpty()) << "no Notepad";
}

TEST_F(NodeToolsTest, AbortEndsTheRunAfterTheNodeInProgress)
{
    // SLOW's WMI service takes a while; Abort comes while it is asked.
    QTimer abort;
    abort.setInterval(10);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        // Row 1 is SLOW. The timer is stopped before the click, so Abort is pressed once.
        if (form->lstSelected->currentRow() == 1 && form->cmdAbort->isVisible()) {
            abort.stop();
            QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        }
    });
    // Must start before the run, since onAllSelected returns when the run is over.
    abort.start();
    const QString before = history();
    onAllSelected({"\\\\EMPTY", "\\\\SLOW", "\\\\FULL"}, form->mnuSysSumm);

    const QStringList lines = fileLines("Quorvane_SYSTEM_SUMMARY.log");
    // The node in progress keeps its complete section: heading, data and closing rule. FULL, which
    // comes after it, gets nothing in the file or the history.
    EXPECT_TRUE(lines.contains("Operating System on node SLOW:"));
    EXPECT_TRUE(lines.contains("Caption                    Slow"));
    EXPECT_EQ(lines.last(), R50);
    EXPECT_FALSE(lines.contains("Operating System on node FULL:"));
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Operating System on node SLOW:\n"));
    EXPECT_FALSE(added.contains("Operating System on node FULL:"));
    EXPECT_EQ(form->lstSelected->currentRow(), 1);
    EXPECT_EQ(status(), "Ready.");
    // The request is cleared along with the run and does not linger for the next one.
    EXPECT_FALSE(state().AbortRequested);
    EXPECT_FALSE(form->cmdAbort->isVisible());
    EXPECT_TRUE(form->cmdGO->isVisible());
}

// Abort frees the trees at once while the run still finishes its node (SLOW
// answers slowly): neither the list's menu nor the tree's (bAllNodes still
// holds while the run's handler runs) may start a second run inside it.
TEST_F(NodeToolsTest, NoSecondRunStartsWhileAnAbortedRunFinishesItsNode)
{
    QStringList listMenu;
    bool tried = false;
    QTimer abort;
    abort.setInterval(10);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        // SLOW's service is being asked.
        if (!history().contains("Operating System on node SLOW:") || !form->cmdAbort->isVisible())
            return;
        abort.stop();
        // The menu that started the run is gone by now, as a real menu closes
        // before its command runs.
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
        QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        // The premise of the test: the trees are free although the run has not ended. A failure
        // here leaves only the timer's handler, and the check of tried below then fails too.
        ASSERT_FALSE(state().TreeBusy);
        // popup returns what the menu offered, and "(no popup)" if none opened; mnuUsers is the
        // command to choose if one does.
        listMenu = popup([&] { QTest::mouseClick(form->lstSelected->viewport(), Qt::RightButton, {}, entryCentre(0)); },
                         form->mnuUsers);
        // What the tree's menu offers is not checked. If it opens, IP configuration is chosen, and
        // the missing log file below shows that no run came of it.
        popup([&] { click(nodeItem("\\\\FULL"), Qt::RightButton); }, form->mnuIPStats);
        tried = true;
    });
    abort.start();
    onAllSelected({"\\\\SLOW", "\\\\FULL"}, form->mnuSysSumm);

    // Without this the test would pass even if the timer had never found the moment to try.
    EXPECT_TRUE(tried);
    EXPECT_EQ(listMenu, QStringList{"(no popup)"});
    // A second run would have written its own file, so the absence of both files is the proof that
    // none started.
    EXPECT_FALSE(QFileInfo::exists(logFile("Quorvane_USERS.log")));
    EXPECT_FALSE(QFileInfo::exists(logFile("Quorvane_IP_CONFIGS.log")));
    const QStringList lines = fileLines("Quorvane_SYSTEM_SUMMARY.log");
    EXPECT_TRUE(lines.contains("Operating System on node SLOW:"));
    EXPECT_FALSE(lines.contains("Operating System on node FULL:"));
    EXPECT_EQ(status(), "Ready.");
    EXPECT_FALSE(RunGuard::active({RunKind::AllNodes}));
    EXPECT_FALSE(form->copyPlanPanel().allNodes());
}

TEST_F(NodeToolsTest, AReportFileThatCannotBeWrittenIsReportedAndTheRunGoesOn)
{
    // A directory with the log file's name makes opening the file for writing fail.
    QDir().mkpath(logFile("Quorvane_IP_CONFIGS.log"));
    // Queued once although the run has two nodes: the failure is reported for the file, not for
    // each node.
    dialogs.message("ShowIPConfigOnAllNodes: Can't write ", platform::ui::msg::OK, form->formCaption(),
                    platform::ui::msg::Critical);
    const QString before = history();
    onAllSelected({"\\\\EMPTY", "\\\\FULL"}, form->mnuIPStats);
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("ShowIPConfigOnAllNodes: Can't write "));
    EXPECT_TRUE(added.contains("Quorvane_IP_CONFIGS.log"));
    // The history still receives the last node's report, so losing the file does not cost the
    // output on screen.
    EXPECT_TRUE(added.endsWith(inHistory(modQuorvane::GetIPConfiguration("\\\\FULL", plainAccess()))));
    EXPECT_EQ(status(), "Ready.");
}

TEST_F(NodeToolsTest, WithLogMonitoringOnAViewerThatCannotStartSwitchesItOff)
{
    // The viewer lies beside the program; here it fails to start.
    const OwnProcesses ownProcesses;
    ASSERT_TRUE(waitUntilNoViewerRuns()) << "another viewer keeps running";
    // Answers each request to start a process with a failed start, so no real viewer is launched.
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("cannot run")};
    });
    form->mnuCreateLogs->setChecked(true);
    dialogs.message("Can't start: ");
    onAllSelected({"\\\\EMPTY"}, form->mnuUsers);
    EXPECT_FALSE(form->mnuCreateLogs->isChecked());
    // The report itself is complete: five header lines, the rule and the node's heading, and five
    // lines from EMPTY's text, whose line breaks yield three empty lines around its two sentences.
    EXPECT_EQ(fileLines("Quorvane_USERS.log").size(), 12);
    EXPECT_EQ(status(), "Ready.");
}

// ---- Ping on all selected nodes -----------------------------------------------------

TEST_F(NodeToolsTest, PingOnAllSelectedNodesWritesTheHostsFileAndOpensIt)
{
    // Content from before must be gone afterwards: this file is written anew by each run, while
    // the report files are appended to.
    TempWorld::writeFile(logFile("Quorvane.hosts"), "an earlier run\r\n");
    QStringList captions;
    bool treesFree = false;
    // At every turn of the event loop: Abort's first caption lasts only the
    // run's first turns.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form->cmdAbort->isVisible())
            return;
        treesFree = treesFree || !state().TreeBusy;
        // Records a caption when it differs from the last one, so the list holds the sequence of
        // changes however many turns each caption lasted.
        if (captions.isEmpty() || captions.last() != form->cmdAbort->text())
            captions << form->cmdAbort->text();
    });
    watch.start();
    const QString before = history();
    onAllSelected({"\\\\ATLAS", "\\\\OFFLINE", "\\\\NOADDRESS", "\\\\FULL"}, form->mnuPing);
    watch.stop();

    const QString hostsPath = logFile("Quorvane.hosts");
    QStringList lines = fileLines("Quorvane.hosts");
    // Five header lines, the line for localhost and one for each of the four nodes.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], R50);
    EXPECT_EQ(lines[1], version);
    // The folder in front depends on the test's world, so only the start and the end of the path
    // are compared.
    EXPECT_TRUE(lines[2].startsWith("# ") && lines[2].endsWith("\\Logs\\Quorvane.hosts")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], started);
    EXPECT_EQ(lines.mid(4),
              (QStringList{R50, "127.0.0.1                \t\tlocalhost                ",
                           "127.0.0.2                \t\tATLAS                    ",
                           "0.0.0.0\t\tOFFLINE                  ", "0.0.0.0\t\tNOADDRESS                ",
                           "127.0.0.12               \t\tFULL                     "}));

    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Ping all Selected Nodes:\n"));
    EXPECT_TRUE(added.contains("Reply from 127.0.0.2: bytes=32 "));
    EXPECT_TRUE(added.contains("No reply from OFFLINE\n"));
    EXPECT_TRUE(added.contains("No reply from NOADDRESS\n"));
    // With four nodes each finished one adds 25 percent: after the first the caption is 25%, after
    // the third 75%. The run ends without showing 100%.
    EXPECT_EQ(captions, (QStringList{"&Abort", "&Abort (25%)", "&Abort (50%)", "&Abort (75%)"}));

    // The trees were busy throughout; the window is idle again.
    EXPECT_FALSE(treesFree);
    EXPECT_EQ(status(), "Ready.");
    EXPECT_FALSE(form->ProgressBar1->isVisible());
    EXPECT_EQ(form->cmdAbort->text(), "&Abort");
    // Notepad: the text editor on the file, the path as one argument.
    const QList<platform::process::Request> editors = processes.requests(Kind::Program);
    // Guards the access to the first element below, and shows that the editor is opened once for
    // the run, not once a node.
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors[0].arguments, QStringList{QFileInfo(hostsPath).absoluteFilePath()});
}

// Save Configuration while "Ping all selected nodes" runs: the file is
// saved, and the run goes on over every node with the trees still busy, its
// steps selecting the list's entries without asking to remove them; the
// commands that change the plan stay disabled and refused until it ends.
TEST_F(NodeToolsTest, SaveDuringPingOnAllSelectedNodesLeavesTheRunItsTrees)
{
    const QStringList nodes = {"\\\\ATLAS", "\\\\OFFLINE", "\\\\NOADDRESS", "\\\\FULL", "\\\\EMPTY",
                               "\\\\PARTIAL"};
    const QString saved = world.root() + "/during.xml";
    dialogs.saveFile("Save Configuration", platform::paths::toWindows(saved).path);
    bool savedDuring = false;
    bool treesFreed = false;
    bool planChangeUsable = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!RunGuard::active({RunKind::AllNodes}))
            return;
        // The status names the first node, so nearly the whole run still lies ahead when the save
        // takes place.
        if (!savedDuring && status().startsWith("Pinging ATLAS")) {
            // Set before the trigger, so that a turn of this timer during the save does not start
            // another one.
            savedDuring = true;
            form->mnuSaveConfig->trigger();
        }
        if (!savedDuring)
            return;
        // From the save on, each turn looks again; once either flag is set it stays set, so even a
        // brief lapse is caught.
        treesFreed = treesFreed || !state().TreeBusy;
        planChangeUsable = planChangeUsable || form->CopyAll->isEnabled() || form->RemoveAll->isEnabled() ||
                           form->mnuReset->isEnabled() || form->mnuClearSrc->isEnabled();
        // Reached all the same, they change nothing.
        form->RemoveAll_Click();
        form->mnuReset_Click();
    });
    watch.start();
    onAllSelected(nodes, form->mnuPing);
    watch.stop();

    // If the save never happened, the two flags below would be false without having been tested.
    ASSERT_TRUE(savedDuring);
    EXPECT_FALSE(treesFreed);
    EXPECT_FALSE(planChangeUsable);
    // The calls to RemoveAll_Click and mnuReset_Click were refused without a question; one would
    // have been counted here.
    EXPECT_EQ(dialogs.asked().size(), 1) << "only the save dialog";
    EXPECT_TRUE(QString::fromUtf8(TempWorld::readFile(saved)).contains("FULL"));
    const QStringList lines = fileLines("Quorvane.hosts");
    // The header, the local node's line, and one line a node in the list's order.
    ASSERT_EQ(lines.size(), 6 + nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i)
        EXPECT_TRUE(lines[6 + i].contains(nodes[i].mid(2))) << lines[6 + i].toStdString();
    // The selection is the same as before, so the refused commands removed nothing.
    EXPECT_EQ(selected(), nodes);
    EXPECT_EQ(form->lstSelected->currentRow(), nodes.size() - 1);
    EXPECT_EQ(status(), "Ready.");
    EXPECT_TRUE(form->CopyAll->isEnabled());
    EXPECT_TRUE(form->mnuReset->isEnabled());
}

// A handler of the list's selection that takes the entry away (as answering
// a question to remove the node did) leaves the run's step with the row it
// selected: the entry that went is not touched again, and the run goes on
// with the entries that followed it.
TEST_F(NodeToolsTest, ARunsStepTouchesNoEntryTheSelectionsHandlersTookAway)
{
    const QStringList nodes = {"\\\\ATLAS", "\\\\OFFLINE", "\\\\FULL", "\\\\EMPTY"};
    for (const QString& node : nodes)
        click(nodeItem(node));
    ASSERT_EQ(selected(), nodes);
    bool removed = false;
    const QMetaObject::Connection handler =
        QObject::connect(form->lstSelected, &QListWidget::itemSelectionChanged, form.get(), [&] {
            // Acts once, during the run and on row 1, which is OFFLINE. Selections made before the
            // run starts pass through untouched.
            if (removed || !RunGuard::active({RunKind::AllNodes}) || form->lstSelected->currentRow() != 1)
                return;
            // Set before the entry is taken, because taking it changes the selection and can call
            // this handler again.
            removed = true;
            // takeItem hands the entry over to the caller, who has to delete it.
            delete form->lstSelected->takeItem(1);
        });
    onAllSelected(nodes, form->mnuPing);
    // The handler refers to local variables of this test, while the list lives on in the fixture's
    // form.
    QObject::disconnect(handler);

    ASSERT_TRUE(removed);
    const QStringList lines = fileLines("Quorvane.hosts");
    // OFFLINE went before it was pinged and has no line. FULL moved up into row 1 and must not be
    // skipped for it, so three nodes follow the six fixed lines.
    ASSERT_EQ(lines.size(), 6 + 3);
    EXPECT_TRUE(lines[6].contains("ATLAS"));
    EXPECT_TRUE(lines[7].contains("FULL"));
    EXPECT_TRUE(lines[8].contains("EMPTY"));
    EXPECT_EQ(status(), "Ready.");
}

TEST_F(NodeToolsTest, AbortDuringThePingStillWritesThatNodesLine)
{
    QTimer abort;
    abort.setInterval(5);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        // The status text marks the very ping that is to be interrupted, and the short interval
        // keeps the click within it.
        if (status() == "Pinging OFFLINE..." && form->cmdAbort->isVisible()) {
            abort.stop();
            QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        }
    });
    abort.start();
    onAllSelected({"\\\\ATLAS", "\\\\OFFLINE", "\\\\FULL"}, form->mnuPing);
    const QStringList lines = fileLines("Quorvane.hosts");
    // Index 6 is the first node's line. OFFLINE, during whose ping Abort came, is still written;
    // FULL is not.
    EXPECT_EQ(lines.mid(6), (QStringList{"127.0.0.2                \t\tATLAS                    ",
                                         "0.0.0.0\t\tOFFLINE                  "}));
    EXPECT_EQ(processes.requests(Kind::Program).size(), 1) << "Notepad opens as after a full run";
    EXPECT_EQ(status(), "Ready.");
}

}  // namespace
