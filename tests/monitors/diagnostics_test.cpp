// The local diagnostics of the Network Info menu.
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "monitorfixture.h"
#include "platform/ui/doevents.h"
#include "quorvane/support/history.h"
#include "quorvane/support/state.h"

namespace {

// Runs the local commands of the Network Info menu and checks what they add to the history log. A
// test keeps the history from before a command and cuts it off with since(), so the new entries
// alone are compared. The console commands bring up the history view and leave this hint in the
// status bar; the performance monitor starts as a program of its own and leaves the view and the
// port monitor alone. The resolver file is named in the constructor, which runs before the base
// set-up.
const QString HistoryHint = QStringLiteral("Double click the History Log to toggle Full View Mode");

class DiagnosticsTest : public MonitorTest {
protected:
    // A resolver without name servers: the lookup answers at once.
    DiagnosticsTest()
    {
        TempWorld::writeFile(world.root() + QStringLiteral("/resolv.conf"), "search corp.example\n");
        qputenv("QUORVANE_RESOLV_CONF", QFile::encodeName(world.root() + QStringLiteral("/resolv.conf")));
    }
    // The variable belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    ~DiagnosticsTest() override { qunsetenv("QUORVANE_RESOLV_CONF"); }

    // The entries the history gained since a text.
    QString since(const QString& before) const { return history().mid(before.size()); }
};

TEST_F(DiagnosticsTest, EachCommandWritesItsHeadingAndOutputInTheHistoryView)
{
    struct Case {
        QAction* item;
        const char* heading;
        bool leadingBreak;  // the output starts on a line of its own
        const char* output; // a line the command's output begins with
    };
    const Case cases[] = {
        {form->mnuNETStats, "Local Network Counters", false, "Interface Statistics"},
        {form->mnuWorkStats, "Local Worksation Statistics", false, "Workstation Statistics for \\\\"},
        {form->mnuRouting, "Routing Table", true, "==="},
        {form->mnuDNServer, "Name Server", true, "*** Default servers are not available"},
        {form->mnuDNSCache, "Local DNS cache", false, "\nWindows IP Configuration\n"},
        {form->mnuRegisterDNS, "Register DNS ", false, "\nWindows IP Configuration\n"},
        {form->mnuPurgeDNS, "Purge Local DNS Resolver Cache", false, "\nWindows IP Configuration\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // From the copy view.
        if (!form->txtLog->isHidden())
            form->StatusBar1_PanelClick(1);
        // Each round starts from the copy view; otherwise the log left open by the round before
        // would hide a command that fails to bring it up.
        ASSERT_TRUE(form->txtLog->isHidden());
        const QString before = history();
        c.item->trigger();

        // Two entries: the heading, then the output (after a line break for two).
        const QStringList entries = since(before).split(QLatin1Char('\n'));
        // The new text is a line break, stamp and heading, then a line break, stamp and output.
        // Splitting gives an empty piece, the heading and at least one piece of output, so three
        // at the least.
        ASSERT_GE(entries.size(), 3);
        EXPECT_EQ(entries[0], QString());
        // The stamp is cut off by its length, not its text, since the clock may have moved on by
        // now.
        EXPECT_EQ(entries[1].mid(modQuorvane::HistoryTimeStamp().size()), QString::fromLatin1(c.heading));
        // The output can run over several lines, so the pieces are joined again before its stamp
        // is cut. For the routing table the stamp stands alone on its line, and the body begins
        // with a line break and "===".
        const QString body = entries.mid(2).join(QLatin1Char('\n')).mid(modQuorvane::HistoryTimeStamp().size());
        EXPECT_TRUE(body.startsWith((c.leadingBreak ? QStringLiteral("\n") : QString()) + QString::fromLatin1(c.output)))
            << body.toStdString();

        EXPECT_FALSE(form->txtLog->isHidden());
        EXPECT_EQ(status(), HistoryHint);
        EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
        // The cursor ends up behind the last character, at the newest output.
        EXPECT_EQ(form->txtLog->textCursor().position(), form->txtLog->textLength());
    }
}

TEST_F(DiagnosticsTest, ShowIpModulesWritesABannerBeforeTheOutput)
{
    // The banner takes its domain from the copy plan panel; CORP comes back below in front of the
    // node's name.
    form->copyPlanPanel().setCurrentDomain(QStringLiteral("CORP"));
    const QString before = history();
    form->mnuHelper->trigger();
    const QStringList entries = since(before).split(QLatin1Char('\n'));
    // The banner reaches up to entries[9], and at least one line of output has to follow it, which
    // makes eleven.
    ASSERT_GE(entries.size(), 11);
    EXPECT_TRUE(entries[1].endsWith(QStringLiteral("Show IP Modules")));
    EXPECT_TRUE(entries[2].endsWith(QStringLiteral("  ")));  // the time stamp, then a line break
    const QString rule(68, QLatin1Char('#'));
    EXPECT_EQ(entries[3], rule);
    EXPECT_EQ(entries[4], QStringLiteral("#  QUORVANE v1.0.0"));
    EXPECT_EQ(entries[5], QStringLiteral("#"));
    EXPECT_EQ(entries[6], QStringLiteral("#  IP Modules on Node CORP\\") + state().LocalNodeName);
    EXPECT_EQ(entries[7], QStringLiteral("#  Running ") + state().LocalOSVersion);
    EXPECT_TRUE(entries[8].startsWith(QStringLiteral("#  On ")));
    EXPECT_EQ(entries[9], rule);
    EXPECT_EQ(status(), HistoryHint);
}

TEST_F(DiagnosticsTest, ACommandStopsARunningMonitor)
{
    form->mnuNetStatA->trigger();
    ASSERT_TRUE(form->portMonitor().running());
    // The command asks the monitor to stop; its next tick stops it.
    form->IPMonitor->setInterval(10);
    // The monitor starts with an interval of 4000 ms; 10 brings the tick soon. The wait below runs
    // the event loop, without which the timer could not fire.
    form->IPMonitor->start();
    form->mnuRouting->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->mnuNetStatA->isChecked(); }, 5000));
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_FALSE(form->mnuNetStatA->isChecked());
    EXPECT_TRUE(form->SampleIndicator->isHidden());
    const QString log = history();
    EXPECT_TRUE(log.contains(QStringLiteral("Local IP Port Monitoring is OFF.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Routing Table")));
}

TEST_F(DiagnosticsTest, ThePerformanceMonitorStartsAsAProgram)
{
    form->mnuPerfmon->trigger();
    // The request is of the kind Program, not Batch: no output comes back for the log, so the
    // heading stays its last entry.
    const QList<platform::process::Request> programs = processes.requests(platform::process::Kind::Program);
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs[0].program, QStringLiteral("mmc"));
    EXPECT_EQ(programs[0].arguments,
              QStringList{qEnvironmentVariable("windir") + QStringLiteral("\\system32\\perfmon.msc")});
    EXPECT_TRUE(history().trimmed().endsWith(QStringLiteral("Starting Performance Monitor")));
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_TRUE(form->txtLog->isHidden());  // the view is left alone
}

TEST_F(DiagnosticsTest, APerformanceMonitorThatCannotStartIsReported)
{
    // The monitor starts before the failing answer is installed, because that answer ignores which
    // request it gets and would fail netstat as well.
    form->mnuNetStatA->trigger();
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("Cannot start mmc: no such program.")};
    });
    dialogs.message(QStringLiteral("mnuPerfmon_Click(): Cannot start mmc: no such program."), platform::ui::msg::OK,
                    form->windowTitle(), platform::ui::msg::Critical);
    form->mnuPerfmon->trigger();
    EXPECT_TRUE(history().trimmed().endsWith(QStringLiteral("mnuPerfmon_Click(): Cannot start mmc: no such program.")));
    // The status keeps naming the step that failed, while the pointer goes back to normal. After a
    // successful start it reads "Ready." instead.
    EXPECT_EQ(status(), QStringLiteral("Starting Performance Monitor"));
    EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
    EXPECT_TRUE(form->portMonitor().running());  // it leaves the monitor alone
}

}  // namespace
