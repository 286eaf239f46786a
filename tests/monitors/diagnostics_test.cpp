// The local diagnostics of the Network Info menu.
#include <QLabel>
#include <QTimer>

#include "monitorfixture.h"
#include "platform/ui/doevents.h"
#include "quorvane/support/modquorvane.h"

namespace {

const QString HistoryHint = QStringLiteral("Double click the History Log to toggle Full View Mode");

class DiagnosticsTest : public MonitorTest {
protected:
    // The entries the history gained since a text.
    QString since(const QString& before) const { return history().mid(before.size()); }
};

TEST_F(DiagnosticsTest, EachCommandWritesItsHeadingAndOutputInTheHistoryView)
{
    struct Case {
        QAction* item;
        const char* command;
        const char* heading;
        bool leadingBreak;  // the output starts on a line of its own
    };
    const Case cases[] = {
        {form->mnuNETStats, "NETSTAT /es", "Local Network Counters", false},
        {form->mnuWorkStats, "net statistics workstation", "Local Worksation Statistics", false},
        {form->mnuRouting, "netstat /r", "Routing Table", true},
        {form->mnuDNServer, "nslookup localhost", "Name Server", true},
        {form->mnuDNSCache, "IPCONFIG /displaydns", "Local DNS cache", false},
        {form->mnuRegisterDNS, "IPCONFIG /registerdns", "Register DNS ", false},
        {form->mnuPurgeDNS, "IPCONFIG /flushdns", "Purge Local DNS Resolver Cache", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // From the copy view.
        if (!form->txtLog->isHidden())
            form->StatusBar1_PanelClick(1);
        ASSERT_TRUE(form->txtLog->isHidden());
        const QString before = history();
        const QString output = modQuorvane::ShellPipe(QString::fromLatin1(c.command));
        c.item->trigger();

        const QStringList entries = since(before).split(QLatin1Char('\n'));
        ASSERT_GE(entries.size(), 3);
        EXPECT_EQ(entries[0], QString());
        EXPECT_EQ(entries[1].mid(modQuorvane::HistoryTimeStamp().size()), QString::fromLatin1(c.heading));
        QString body = entries.mid(2).join(QLatin1Char('\n')).mid(modQuorvane::HistoryTimeStamp().size());
        QString expected = output;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(body, (c.leadingBreak ? QStringLiteral("\n") : QString()) + expected);

        EXPECT_FALSE(form->txtLog->isHidden());
        EXPECT_EQ(status(), HistoryHint);
        EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
        EXPECT_EQ(form->txtLog->textCursor().position(), form->txtLog->textLength());
    }
}

TEST_F(DiagnosticsTest, ShowIpModulesWritesABannerBeforeTheOutput)
{
    state().CurrentDomain = QStringLiteral("CORP");
    const QString before = history();
    form->mnuHelper->trigger();
    const QStringList entries = since(before).split(QLatin1Char('\n'));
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
    ASSERT_TRUE(state().MonitorRunning);
    // The command asks the monitor to stop; its next tick stops it.
    form->IPMonitor->setInterval(10);
    form->IPMonitor->start();
    form->mnuRouting->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->mnuNetStatA->isChecked(); }, 5000));
    EXPECT_FALSE(state().MonitorRunning);
    EXPECT_FALSE(form->mnuNetStatA->isChecked());
    EXPECT_TRUE(form->SampleIndicator->isHidden());
    const QString log = history();
    EXPECT_TRUE(log.contains(QStringLiteral("Local IP Port Monitoring is OFF.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Routing Table")));
}

TEST_F(DiagnosticsTest, ThePerformanceMonitorStartsAsAProgram)
{
    form->mnuPerfmon->trigger();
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
    form->mnuNetStatA->trigger();
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("Cannot start mmc: no such program.")};
    });
    dialogs.message(QStringLiteral("mnuPerfmon_Click(): Cannot start mmc: no such program."), platform::ui::msg::OK,
                    form->windowTitle(), platform::ui::msg::Critical);
    form->mnuPerfmon->trigger();
    EXPECT_TRUE(history().trimmed().endsWith(QStringLiteral("mnuPerfmon_Click(): Cannot start mmc: no such program.")));
    EXPECT_EQ(status(), QStringLiteral("Starting Performance Monitor"));
    EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
    EXPECT_TRUE(state().MonitorRunning);  // it leaves the monitor alone
}

}  // namespace
