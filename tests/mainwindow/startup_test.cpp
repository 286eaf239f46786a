// Start-up of the main window on a temporary world.
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHelpEvent>
#include <QTest>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "common/rtfreader.h"
#include "common/window/windowfixture.h"
#include "platform/core/net.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

namespace {

// Checks what the main window shows and has read once start-up is over, and the order in which
// start-up works. The base fixture brings the window up on a temporary world, so the StartupTest
// cases start from the finished form, the state and the history. Two further fixtures point drive
// C elsewhere through an environment variable before the base set-up runs. The last test builds
// its own form, because it has to install a process interceptor between the construction and
// Form_Load.
class StartupTest : public WindowTest {};

TEST_F(StartupTest, TheWindowShowsTheCopyViewWithTheNetworkListed)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_TRUE(form->isVisible());
    // The casts give the list one element type, since the controls are of different classes.
    // isHidden reads the widget's own flag and does not depend on whether its parents are on the
    // screen.
    for (QWidget* shown : {static_cast<QWidget*>(form->tvwCopyPath), static_cast<QWidget*>(form->DestFrame),
                           static_cast<QWidget*>(form->tvwNodes), static_cast<QWidget*>(form->cmdGO)})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
    for (QWidget* hidden :
         {static_cast<QWidget*>(form->cmdAbort), static_cast<QWidget*>(form->ProgressBar1),
          static_cast<QWidget*>(form->SampleIndicator), static_cast<QWidget*>(form->NetView),
          static_cast<QWidget*>(form->txtLog), static_cast<QWidget*>(form->rtfDouble),
          static_cast<QWidget*>(form->Picture1), static_cast<QWidget*>(form->lstSID)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(form->cmdGO->isEnabled());

    QTreeWidgetItem* root = form->tvwCopyPath->node(QStringLiteral("ROOT"));
    // A missing root ends the test here, because the lines below dereference it.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("No Source Files"));
    EXPECT_EQ(form->tvwCopyPath->image(root), 23);
    EXPECT_EQ(form->tvwCopyPath->expandedImage(root), 24);
    EXPECT_TRUE(root->isExpanded());

    ASSERT_NE(form->tvwNodes->node(QStringLiteral("CORP")), nullptr);
    // The world lists the single domain CORP, hence the count 1 and the singular.
    EXPECT_EQ(status(), QStringLiteral("Network shows 1 Windows Domain."));
    // The expected date is built with the system locale too, so the names of day and month match
    // in whatever language the test runs.
    EXPECT_EQ(form->StatusBar1->panelText(3),
              QLocale::system().toString(QDate::currentDate(), QStringLiteral("dddd, MMM d yyyy")));
}

TEST_F(StartupTest, TheWindowHasItsStartSizeAndIsCentred)
{
    const QRect frame = form->frameGeometry();
    // The start size is given in twips for the frame, title bar and borders included. At 96 dpi a
    // pixel is 15 twips, so the margin of 30 allows for two pixels of rounding.
    EXPECT_NEAR(platform::ui::toTwipsX(frame.width()), frmQuorvane::StartWidth, 30);
    EXPECT_NEAR(platform::ui::toTwipsY(frame.height()), frmQuorvane::StartHeight, 30);
    const QRect screen = form->screen()->geometry();
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 2);
    // The window sits a little above the middle of the screen: 120 twips, which is 8 pixels at 96
    // dpi.
    EXPECT_NEAR(frame.center().y(), screen.center().y() - platform::ui::toPixelsY(120), 2);
}

TEST_F(StartupTest, IdentityAndTheVersionLineAreRead)
{
    const modQuorvane::State& s = state();
    EXPECT_EQ(s.LocalNodeName, platform::net::computerName());
    // The user name is kept in upper case however the system spells it; the node name is kept as
    // the system gives it.
    EXPECT_EQ(s.LocalUserName, platform::net::userName().toUpper());
    // The "ver" output without its leading line break, cut after the "]".
    EXPECT_TRUE(s.LocalOSVersion.contains(QStringLiteral(" [Version "))) << s.LocalOSVersion.toStdString();
    EXPECT_TRUE(s.LocalOSVersion.endsWith(QLatin1Char(']')));
    EXPECT_FALSE(s.LocalOSVersion.startsWith(QLatin1Char('\r')));
    // The table is indexed by the Windows error number, with the symbolic name in column 0: number
    // 53 is ERROR_BAD_NETPATH.
    EXPECT_EQ(s.WNET_ERRORS[53][0], QStringLiteral("ERROR_BAD_NETPATH"));
    // This system's netstat names the executables.
    EXPECT_TRUE(form->mnuNetstatB->isEnabled());

    const modQuorvane::RequestPendingDialog& pending = s.RequestPending;
    EXPECT_EQ(pending.title, QStringLiteral("Quorvane: Pending WMI Request"));
    // The values before any request: a wait of 20000 ms is 20 seconds, and the text names no node.
    // AbortProcessing later replaces the text with the program's name.
    EXPECT_EQ(pending.timeoutMs, 20000);
    EXPECT_EQ(pending.text, QStringLiteral("The WMI service on the remote node is not responding."));
}

TEST_F(StartupTest, TheHistoryLogOpensWithTheBanner)
{
    const modQuorvane::State& s = state();
    const QStringList lines = history().split(QLatin1Char('\n'));
    // The log starts with a line break, so lines[0] is empty and the banner's title is lines[1].
    // Eight lines are needed to reach lines[7], the first entry after the rule.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("Tessavolt Quorvane  v1.0.0"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("Starting on node ") + s.LocalNodeName + QStringLiteral(" by ") + s.LocalUserName);
    EXPECT_EQ(lines[4], QStringLiteral("Local Environment is: ") + s.LocalOSVersion);
    EXPECT_EQ(lines[5], QString(80, QLatin1Char('_')));
    EXPECT_EQ(lines[6], QString());
    // The time stamp in front of the entry differs from run to run, so the end of the line is
    // compared.
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("Getting Domains..."))) << lines[7].toStdString();

    // The look of the three segments, as rich text.
    const RtfDocument doc = readRtf(form->txtLog->textRtf());
    // Gives the first run that holds the text. When there is none it records a failure and returns
    // an empty run, so the checks after it still execute and report.
    auto runWith = [&](const QString& part) {
        for (const RtfRun& run : doc.runs)
            if (run.text.contains(part))
                return run;
        ADD_FAILURE() << "no run holds " << part.toStdString();
        return RtfRun{};
    };
    const RtfRun title = runWith(QStringLiteral("Tessavolt Quorvane"));
    EXPECT_DOUBLE_EQ(title.size, 12);
    EXPECT_TRUE(title.bold);
    EXPECT_TRUE(title.italic);
    EXPECT_EQ(title.color, QColor(0, 0, 0x80));
    const RtfRun identity = runWith(QStringLiteral("Starting on node"));
    EXPECT_DOUBLE_EQ(identity.size, 8);
    EXPECT_FALSE(identity.bold);
    EXPECT_FALSE(identity.italic);
    const RtfRun rule = runWith(QString(80, QLatin1Char('_')));
    EXPECT_TRUE(rule.underline);
    // The underline has to stop with the 80 underscores and not run on into the entry that
    // follows.
    EXPECT_FALSE(runWith(QStringLiteral("Getting Domains...")).underline);
}

TEST_F(StartupTest, RestingOnAMainControlShowsItsBalloon)
{
    platform::ui::BalloonTip* tip = form->hwndTip;
    ASSERT_NE(tip, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (QWidget* tool : {static_cast<QWidget*>(form->tvwNodes), static_cast<QWidget*>(form->lstSelected),
                          static_cast<QWidget*>(form->cmdGO), static_cast<QWidget*>(form->DestFrame),
                          static_cast<QWidget*>(form->tvwCopyPath)}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        const QPoint at = tool->rect().center();
        // Qt sends this event when the mouse has rested on a widget; sending it directly spares
        // the test the real delay. It carries the same point twice, in the widget's and in the
        // screen's coordinates.
        QHelpEvent rest(QEvent::ToolTip, at, tool->mapToGlobal(at));
        QApplication::sendEvent(tool, &rest);
        EXPECT_TRUE(tip->isVisible());
        // One balloon serves all five controls and may still be up from the round before, so
        // visibility alone would not show that it has moved on to this one.
        EXPECT_EQ(tip->currentTool(), tool);
        EXPECT_FALSE(tip->tipText(tool).isEmpty());
    }
    EXPECT_EQ(tip->tipText(form->cmdGO), QStringLiteral("Press here to begin."));
    // The balloon is drawn on the window's white.
    EXPECT_EQ(tip->tipBackColor(), form->BackColor());
}

TEST_F(StartupTest, NodeCommandsWaitForANodeButTheSystemSummary)
{
    // These commands act on a chosen node, and start-up has chosen none. The system summary needs
    // no node and is open from the start.
    for (QAction* command : {form->mnuPing, form->mnuTraceRoute, form->mnuExplore, form->mnuSysInfo,
                             form->mnuRemoteMGT, form->mnuUsers, form->mnuMessage, form->mnuIPStats,
                             form->mnuAdapterConfig, form->mnuReleaseDHCP, form->mnuRenewDNS})
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    EXPECT_TRUE(form->mnuSysSumm->isEnabled());
    for (QAction* option : {form->mnuBackup, form->mnuDeleteSrc, form->mnuCreateLogs})
        EXPECT_FALSE(option->isChecked());
}

// Drive C: named by the environment but not there yet.
class StartupWithoutDriveCTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Start-up runs inside the base set-up, so the variable has to be set before it. The path
        // lacks two levels, fresh and drive_c, and both have to be made.
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(world.root() + QStringLiteral("/fresh/drive_c")));
        WindowTest::SetUp();
    }
};

TEST_F(StartupWithoutDriveCTest, TheFolderIsCreatedAndTheNetworkListed)
{
    EXPECT_TRUE(QFileInfo(world.root() + QStringLiteral("/fresh/drive_c")).isDir());
    // A version and a listed domain show more than the folder's existence: both come from commands
    // that keep their work files on drive C.
    EXPECT_TRUE(state().LocalOSVersion.contains(QStringLiteral("[Version ")));
    EXPECT_NE(form->tvwNodes->node(QStringLiteral("CORP")), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Network shows 1 Windows Domain."));
}

// Drive C: cannot be made (a file stands in the way): the batch file cannot
// be written, and each command of start-up says so at once.
class StartupWithBrokenDriveCTest : public WindowTest {
protected:
    void SetUp() override
    {
        // No folder can be made beneath a plain file, whatever rights the test runs with.
        TempWorld::writeFile(world.root() + QStringLiteral("/plain"), "x");
        qputenv("QUORVANE_DRIVE_C", QFile::encodeName(world.root() + QStringLiteral("/plain/drive_c")));
        // The boxes come up during the base set-up, so they are queued ahead of it. Their titles
        // tell the two commands apart: ShellOutput first, then GetNetDomains for the domain
        // listing.
        dialogs.message(QStringLiteral("Can't write ") + modQuorvane::ShellBatchFile(), platform::ui::msg::OK,
                        QStringLiteral("ShellOutput"));
        dialogs.message(QStringLiteral("Can't write ") + modQuorvane::ShellBatchFile(), platform::ui::msg::OK,
                        QStringLiteral("GetNetDomains"));
        WindowTest::SetUp();
    }
};

TEST_F(StartupWithBrokenDriveCTest, EachCommandReportsTheBatchFileAndTheWindowIsIdle)
{
    // Both boxes were shown: the failure of the first command did not keep the second from being
    // tried.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(state().LocalOSVersion, QString());
    // Status and pointer go back to idle although both commands failed; a start-up that gave up
    // halfway could leave the window looking busy.
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
    EXPECT_TRUE(history().contains(QStringLiteral("Can't write ") + modQuorvane::ShellBatchFile()));
}

TEST(StartupOrder, TheWindowIsShownBeforeAnyCommandRuns)
{
    // Every console command of start-up (ver, the domain listing) runs with
    // the window on the screen already.
    TempWorld world;
    world.addDomain(QStringLiteral("CORP"));
    // Locals are destroyed in reverse order, so the form goes first, while the state and the world
    // it works on still exist.
    modQuorvane::StateScope state;
    DialogScript dialogs;
    frmQuorvane form;
    QList<bool> shownAtCommand;
    // The interceptor notes whether the window is visible at each batch command. The empty
    // optional means that it supplies no result of its own.
    platform::process::setInterceptor([&](const platform::process::Request& request) {
        if (request.kind == platform::process::Kind::Batch)
            shownAtCommand.append(form.isVisible());
        return std::optional<platform::process::Started>();
    });
    form.Form_Load();
    // The interceptor holds references to locals of this test, so it is taken out before they go.
    platform::process::setInterceptor(nullptr);
    // One entry for ver and one for the domain listing. A command run too early would give false,
    // and an additional command a third entry.
    EXPECT_EQ(shownAtCommand, (QList<bool>{true, true}));
    EXPECT_FALSE(form.txtLog->text().isEmpty());
}

}  // namespace
