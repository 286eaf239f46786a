// The node menu's remote tools on one node: Explore, Manage, System Info.
#include <QDir>

#include "common/standinopener.h"
#include "nodetools/nodetoolsfixture.h"
#include "platform/ui/doevents.h"
#include "quorvane/monitors/portmonitor.h"

namespace {

using platform::process::Kind;
using platform::process::Request;
using platform::ui::MousePointer;

// Each test chooses one menu command on one node and then checks what it left behind: the requests
// recorded in processes, the boxes expected through dialogs, the history, the status text and the
// mouse pointer. Programs and openers are only recorded unless a test calls startsReally for their
// kind. Expected boxes and files must be set up before onNode, because the command runs within
// that call.
class RemoteToolCommandTest : public NodeToolsTest {
protected:
    // The list grows throughout a test, so a test that runs several commands compares its size
    // before and after each one.
    QList<Request> programs() const { return processes.requests(Kind::Program); }
    MousePointer pointer() const { return platform::ui::mousePointer(form.get()); }
    // Puts the System Information tool into a folder of drive C: (given below C:\).
    void msinfoIn(const QString& folder) const
    {
        // Two bytes are enough: the tool has to be found in the folder, and no test runs its
        // contents.
        TempWorld::writeFile(world.driveC() + "/" + folder + "/MSINFO32.EXE", "MZ");
    }
};

// The box gets this text with its CR LF; the history shows a plain LF, so checks there pass it
// through inHistory first.
const QString Unavailable = "Can't access local MSINFO32.exe\r\nSystem Information Is Unavailable.";

TEST_F(RemoteToolCommandTest, ExploreOpensTheNodesShareOrElseTheNode)
{
    // The node's folder stays and only its share goes, so \\EMPTY still answers but has no C$ to
    // open.
    QDir(world.network() + "/CORP/EMPTY/C$").removeRecursively();
    const struct {
        const char* node;
        QString opened;  // the folder the file manager is given
    } cases[] = {
        {"\\\\FULL", world.network() + "/CORP/FULL/C$"},
        // Without a C$ share the node itself shows its shares.
        {"\\\\EMPTY", world.network() + "/CORP/EMPTY"},
    };
    // Taken once ahead of both cases, so the comparison after the loop covers the two commands
    // together.
    const QString before = history();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const qsizetype requests = processes.requests(Kind::Opener).size();
        onNode(c.node, form->mnuExplore);
        // Stops here if no request was added, since last() would otherwise read the previous
        // case's request or an empty list.
        ASSERT_EQ(processes.requests(Kind::Opener).size(), requests + 1);
        EXPECT_EQ(processes.requests(Kind::Opener).last().arguments, QStringList{c.opened});
        EXPECT_EQ(pointer(), MousePointer::Default);
    }
    EXPECT_EQ(history(), before);
}

TEST_F(RemoteToolCommandTest, ExploreOnANodeThatDoesNotAnswerSaysSoInABox)
{
    // As the file manager would; the history log stays untouched.
    dialogs.message("\\\\OFFLINE: The network path was not found.", platform::ui::msg::OK, form->formCaption(),
                    platform::ui::msg::Critical);
    const QString before = history();
    onNode("\\\\OFFLINE", form->mnuExplore);
    // The failure is noticed before anything is handed to the file manager.
    EXPECT_TRUE(processes.requests(Kind::Opener).isEmpty());
    EXPECT_EQ(history(), before);
    EXPECT_EQ(pointer(), MousePointer::Default);
}

TEST_F(RemoteToolCommandTest, ExploreWhenNothingShowsTheShareSaysSoInABox)
{
    // The opener starts, finds no file manager and ends with an error.
    processes.startsReally(Kind::Opener);
    const StandInOpener opener(world.root(), 3);
    dialogs.message("Can't open \\\\FULL\\C$\r\n" + opener.path() +
                        " ended with exit code 3: no program on this system opened it.",
                    platform::ui::msg::OK, form->formCaption(), platform::ui::msg::Critical);
    const QString before = history();
    onNode("\\\\FULL", form->mnuExplore);
    EXPECT_EQ(dialogs.pending(), 0);
    // The opener gets the folder that stands for the share, while the box names the share as the
    // user knows it, \\FULL\C$.
    EXPECT_EQ(opener.targets(), QStringList{world.network() + "/CORP/FULL/C$"});
    EXPECT_EQ(history(), before);
    EXPECT_EQ(pointer(), MousePointer::Default);
}

TEST_F(RemoteToolCommandTest, ManageStartsComputerManagementForTheNode)
{
    // Switched on beforehand so that the last check can tell a monitor left alone from one the
    // command stopped.
    form->portMonitor().setRunning(true);
    const QString before = history();
    onNode("\\\\FULL", form->mnuRemoteMGT);
    ASSERT_EQ(programs().size(), 1);
    EXPECT_EQ(programs()[0].program, "mmc");
    // The node is joined to its switch in a single argument, unlike System Info, which passes
    // switch and node separately.
    EXPECT_EQ(programs()[0].arguments,
              (QStringList{qEnvironmentVariable("windir") + "\\system32\\compmgmt.msc", "-s", "/computer:\\\\FULL"}));
    // Cuts off the earlier history, so the heading must come from this command; this works because
    // the history is only added to at its end.
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Starting Remote Computer Management on node \\\\FULL\n"));
    EXPECT_EQ(styleOf("Starting Remote Computer Management"), (Style{true, DarkBlue}));
    EXPECT_EQ(status(), "Ready.");
    EXPECT_EQ(pointer(), MousePointer::Default);
    // The remote tools leave the port monitor alone.
    EXPECT_TRUE(form->portMonitor().running());
}

TEST_F(RemoteToolCommandTest, ManageOnANodeThatCannotBeReachedStartsNothing)
{
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    onNode("\\\\OFFLINE", form->mnuRemoteMGT);
    EXPECT_TRUE(programs().isEmpty());
    // The heading is written even when nothing starts, so it is no proof of a launch; the empty
    // program list is.
    EXPECT_TRUE(history().contains("Starting Remote Computer Management on node \\\\OFFLINE\n"));
    EXPECT_EQ(status(), "Ready.");
    EXPECT_EQ(pointer(), MousePointer::Default);
}

TEST_F(RemoteToolCommandTest, ManageReportsThatTheConsoleCannotStartHere)
{
    // For real: the layer has nothing that stands for the management console.
    processes.startsReally(Kind::Program);
    const QString error = "mnuRemoteMGT_Click(): Cannot start mmc: The Microsoft Management Console is a Windows tool "
                          "that has no counterpart on this system.";
    dialogs.message(error, platform::ui::msg::OK, form->formCaption(), platform::ui::msg::Critical);
    onNode("\\\\FULL", form->mnuRemoteMGT);
    // The leading line break demands that the error begins its own line, and endsWith that nothing
    // follows it.
    EXPECT_TRUE(history().endsWith("\n" + error)) << history().toStdString();
    EXPECT_EQ(styleOf(error), (Style{true, DarkRed}));
    // The error ends the command with the contacting text still showing, whereas the pointer is
    // restored.
    EXPECT_EQ(status(), "Contacting \\\\FULL...");
    EXPECT_EQ(pointer(), MousePointer::Default);
}

TEST_F(RemoteToolCommandTest, SystemInfoStartsTheToolWhereItIsFound)
{
    const struct {
        const char* why;
        const char* toolIn;
        QByteArray registry;
        // Compared exactly, including case: the fixed folder is expected in lower case although
        // msinfoIn creates it in mixed case, so the search must find it regardless of case.
        QString program;
    } cases[] = {
        {"the fixed folder", "Program Files/Common Files/Microsoft Shared/MSINFO", {},
         "c:\\program files\\common files\\microsoft shared\\msinfo\\MSINFO32.EXE"},
        {"the folder the registry names", "Tools",
         "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n\"MSINFO\"=\"C:\\\\Tools\"\r\n",
         "C:\\Tools\\MSINFO32.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the tool of the previous case; left in the fixed folder, it could be found there
        // and the registry's folder would go untested.
        QDir(world.driveC()).removeRecursively();
        msinfoIn(c.toolIn);
        // Rewritten in each round; the first case leaves it empty, so only the fixed folder can
        // lead to the tool.
        TempWorld::writeFile(world.registryFile(), c.registry);
        const qsizetype before = programs().size();
        onNode("\\\\FULL", form->mnuSysInfo);
        ASSERT_EQ(programs().size(), before + 1);
        // The path with its blanks is the program, the node one argument.
        EXPECT_EQ(programs().last().program, c.program);
        EXPECT_EQ(programs().last().arguments, (QStringList{"/computer", "\\\\FULL"}));
        EXPECT_TRUE(history().contains("Starting System Info on node \\\\FULL\n"));
        EXPECT_EQ(status(), "Ready.");
        EXPECT_EQ(pointer(), MousePointer::Default);
    }
}

TEST_F(RemoteToolCommandTest, SystemInfoThatCannotBeHadIsUnavailable)
{
    // The order matters: drive C: is not cleared between rounds, so the case without the tool has
    // to come first.
    const struct {
        const char* why;
        bool toolThere;  // in the fixed folder; the layer then refuses to start it
    } cases[] = {
        {"no tool anywhere", false},
        {"the tool has no counterpart here", true},
    };
    // With requests merely recorded, the second case would count as a successful start and show no
    // box.
    processes.startsReally(Kind::Program);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.toolThere)
            msinfoIn("Program Files/Common Files/Microsoft Shared/MSINFO");
        dialogs.message(Unavailable, platform::ui::msg::OK, form->formCaption(), platform::ui::msg::Exclamation);
        onNode("\\\\FULL", form->mnuSysInfo);
        // Shows that this round's box appeared; the history check alone could be met by the text
        // left from the round before.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(history().endsWith(inHistory(Unavailable)));
        EXPECT_EQ(styleOf(inHistory(Unavailable)), (Style{true, DarkRed}));
        EXPECT_EQ(status(), "Ready.");
        EXPECT_EQ(pointer(), MousePointer::Default);
    }
}

TEST_F(RemoteToolCommandTest, SystemInfoOnANodeThatCannotBeReachedLooksForNothing)
{
    // With the tool in place, a missing start can only come from the unreachable node.
    msinfoIn("Program Files/Common Files/Microsoft Shared/MSINFO");
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    onNode("\\\\OFFLINE", form->mnuSysInfo);
    EXPECT_TRUE(programs().isEmpty());
    EXPECT_TRUE(history().contains("Starting System Info on node \\\\OFFLINE\n"));
    EXPECT_FALSE(history().contains("System Information Is Unavailable."));
}

}  // namespace
