// Starting, pausing, resuming and stopping the port monitor from the Tools
// menu and the light bulb, the sample interval, and the samples themselves.
#include <QLabel>
#include <QTimer>

#include "monitorfixture.h"
#include "platform/ui/doevents.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using namespace monitors::netstat;

namespace {

// Drives the port monitor through its menu items, its timer and the light bulb, and reads the
// outcome from the check marks, the bulb, the timer and the history. Choosing a menu item takes a
// sample at once; after that IPMonitor calls for the next ones, and a new sample replaces the old
// one at the top of the log. Choosing the checked item again ends the monitor directly, while
// stop() leaves a request that the next tick carries out. Tests that act in the middle of a sample
// hand a lambda to whenIdle, which runs it while the sample waits for netstat.
const QString Hint = QStringLiteral("Click the Flashing Light Bulb to Stop Monitoring Local IP Ports ...");
// The entry that a logged stop puts at the end of the history. Choosing the checked menu item
// stops without it.
const QString Off = QStringLiteral("Local IP Port Monitoring is OFF.");

class MonitorControlTest : public MonitorTest {
protected:
    // The ways to stop differ in what they leave in the history, so each test looks at that
    // itself; the idle state they share is checked here.
    void expectOff()
    {
        expectMonitorOff(*form);
        EXPECT_EQ(status(), QStringLiteral("Ready."));
        EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
    }
};

TEST_F(MonitorControlTest, ChoosingBoundPortsStartsTheMonitorWithASampleAtOnce)
{
    // Start-up has run batch commands already, so runs are compared with this count and not with
    // zero.
    const int before = batchRuns();
    form->mnuNetStatA->trigger();

    const monitors::PortMonitor& monitor = form->portMonitor();
    EXPECT_TRUE(monitor.running());
    EXPECT_TRUE(monitor.treeView());
    EXPECT_EQ(monitor.command(), QStringLiteral("netstat -a"));
    EXPECT_TRUE(form->mnuNetStatA->isChecked());
    EXPECT_FALSE(form->mnuNetstatB->isChecked());
    // Exactly one run: the choice itself takes the first sample and does not wait 4000 ms for the
    // timer.
    EXPECT_EQ(batchRuns(), before + 1);
    EXPECT_EQ(processes.requests().last().kind, platform::process::Kind::Batch);

    // The history view with the tree under the log's band.
    EXPECT_FALSE(form->txtLog->isHidden());
    EXPECT_FALSE(form->NetView->isHidden());
    EXPECT_FALSE(form->SampleIndicator->isHidden());
    EXPECT_TRUE(form->tvwCopyPath->isHidden());
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbIdle);
    EXPECT_TRUE(form->IPMonitor->isActive());
    EXPECT_EQ(form->IPMonitor->interval(), 4000);
    // The pointer stays an arrow with an hourglass for as long as the monitor runs: work goes on,
    // but the window can be used.
    EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::ArrowHourglass);

    // The bulb stands over the log's top right corner, where it can be clicked.
    EXPECT_EQ(form->client->childAt(form->SampleIndicator->geometry().center()), form->SampleIndicator);

    // The header's view link: blue, bold, italic and underlined with its
    // blank, then one plain blue blank.
    const int link = int(history().indexOf(QStringLiteral("Show_Report_View ")));
    // A missing link gives -1, and the positions computed from it below would then point at
    // unrelated text.
    ASSERT_GE(link, 0);
    QTextCursor cursor(form->txtLog->document());
    // A cursor reports the format of the character before it, so the range starts at link + 1. The
    // link has 16 characters and its blank makes 17; link + 18 is therefore the second, plain
    // blank.
    for (int at = link + 1; at <= link + 17; ++at) {
        cursor.setPosition(at);
        const QTextCharFormat format = cursor.charFormat();
        EXPECT_EQ(format.foreground().color(), QColor(0, 0, 0xFF)) << at;
        EXPECT_TRUE(format.fontUnderline() && format.fontItalic() && format.fontWeight() == QFont::Bold) << at;
    }
    cursor.setPosition(link + 18);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0, 0xFF));
    EXPECT_FALSE(cursor.charFormat().fontUnderline() || cursor.charFormat().fontItalic());

    // The log holds the sample's header only: the banner was cleared.
    const QString log = history();
    EXPECT_FALSE(log.contains(QStringLiteral("Tessavolt Quorvane")));
    EXPECT_TRUE(log.contains(QStringLiteral(" Bound IP Ports on ") + state().LocalNodeName + QStringLiteral(":")));
    EXPECT_TRUE(log.contains(QStringLiteral("\t\t\t\tShow_Report_View  ")));
    // How many ports are bound depends on the machine, so the text around the number is compared.
    EXPECT_TRUE(status().startsWith(QStringLiteral("Found "))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(QStringLiteral(" Bound IP Ports.")));
}

TEST_F(MonitorControlTest, ChoosingTheCheckedItemAgainStopsWithoutAnEntry)
{
    form->mnuNetStatA->trigger();
    const QString sample = history();
    form->mnuNetStatA->trigger();
    expectOff();
    // The tree is emptied although the log keeps its sample; the two are not cleared together.
    EXPECT_EQ(form->NetView->nodeCount(), 0);
    EXPECT_EQ(history(), sample);  // the latest sample stays, no entry follows
}

TEST_F(MonitorControlTest, TheOtherItemSwitchesTheMode)
{
    form->mnuNetStatA->trigger();
    const int runs = batchRuns();
    form->mnuNetstatB->trigger();
    // The switch costs one run, the first sample of the new mode. The mode it leaves takes no
    // further one.
    EXPECT_EQ(batchRuns(), runs + 1);
    EXPECT_EQ(form->portMonitor().command(), QStringLiteral("netstat -b"));
    EXPECT_TRUE(form->mnuNetstatB->isChecked());
    EXPECT_FALSE(form->mnuNetStatA->isChecked());
    EXPECT_TRUE(form->portMonitor().treeView());
    EXPECT_TRUE(history().contains(QStringLiteral(" Active IP Executables on ")));
    EXPECT_TRUE(status().endsWith(QStringLiteral(" Active IP Executables.")));
}

TEST_F(MonitorControlTest, AStopRequestEndsTheMonitorAtItsNextSampleWithAnEntry)
{
    form->mnuNetstatB->trigger();
    // An entry from elsewhere is put between the sample and the stop, to see that the stop neither
    // drops it nor writes ahead of it.
    modQuorvane::WriteHistory(QStringLiteral("written meanwhile"), false, 0);
    // This leaves a request and nothing more; the timer call below carries it out in place of a
    // sample.
    form->portMonitor().stop();
    const int runs = batchRuns();
    // The tip is set by hand so that the check below can see the stop clear it.
    form->txtLog->setToolTip(QStringLiteral("tip"));
    form->IPMonitor_Timer();
    EXPECT_EQ(batchRuns(), runs);  // no command ran
    expectOff();
    EXPECT_TRUE(form->txtLog->toolTip().isEmpty());
    const QString log = history();
    EXPECT_TRUE(log.contains(QStringLiteral(" Active IP Executables on ")));  // the sample stays
    EXPECT_LT(log.indexOf(QStringLiteral("written meanwhile")), log.indexOf(Off));
    EXPECT_TRUE(log.trimmed().endsWith(Off));
}

TEST_F(MonitorControlTest, AStopRequestedDuringTheWaitEndsThatSample)
{
    form->mnuNetStatA->trigger();
    const QString sample = history();
    // The request comes while the sample waits for netstat.
    whenIdle([this] { form->portMonitor().stop(); });
    // The call returns when the sample is over, but events are handled while it waits for netstat,
    // so the stop() queued above arrives inside it.
    form->IPMonitor_Timer();
    expectOff();
    // The sample under way was dropped: had it been written, it would have replaced the text
    // compared here.
    EXPECT_TRUE(history().startsWith(sample));  // the previous sample stays
    EXPECT_TRUE(history().trimmed().endsWith(Off));
}

TEST_F(MonitorControlTest, TheTimerTakesTheNextSampleAfterTheInterval)
{
    form->mnuNetStatA->trigger();
    form->IPMonitor->setInterval(50);
    form->IPMonitor->start();
    const int runs = batchRuns();
    // Two further runs are awaited, since a single one would not show that the timer goes on after
    // a sample it has started.
    EXPECT_TRUE(QTest::qWaitFor([&] { return batchRuns() >= runs + 2; }, 10000));
    EXPECT_TRUE(form->portMonitor().running());
}

TEST_F(MonitorControlTest, ASampleAskedForDuringASampleFollowsIt)
{
    form->mnuNetStatA->trigger();
    const int runs = batchRuns();
    bool nested = false;
    whenIdle([&] {
        nested = form->portMonitor().sampleInProgress();
        form->IPMonitor_Timer();  // as the view link or the bulb would
    });
    form->IPMonitor_Timer();
    EXPECT_TRUE(nested);
    // The outer sample and the one asked for during it make two runs. The inner call leaves a
    // request, which is served once the first sample is done, and both flags are clear afterwards.
    EXPECT_EQ(batchRuns(), runs + 2);
    EXPECT_FALSE(form->portMonitor().sampleInProgress());
    EXPECT_FALSE(form->portMonitor().sampleRequested());
    EXPECT_TRUE(form->IPMonitor->isActive());
}

TEST_F(MonitorControlTest, EntriesWrittenWhileTheMonitorRunsAreNotLostToTheNextSample)
{
    form->mnuNetStatA->trigger();
    modQuorvane::WriteHistory(QStringLiteral("first note"), true, modQuorvane::ErrorColor);
    form->IPMonitor_Timer();
    modQuorvane::WriteHistory(QStringLiteral("second note"), false, modQuorvane::OutputColor);
    // By now the first note has outlived two samples and the second note one. The notes also
    // differ in weight and colour, so neither kind of entry may be taken for part of a sample.
    form->IPMonitor_Timer();
    const QString log = history();
    // One sample at the top, the notes after it, in their order.
    EXPECT_EQ(log.count(QStringLiteral(" Bound IP Ports on ")), 1);
    EXPECT_LT(log.indexOf(QStringLiteral("Show_Report_View")), log.indexOf(QStringLiteral("first note")));
    EXPECT_LT(log.indexOf(QStringLiteral("first note")), log.indexOf(QStringLiteral("second note")));
}

TEST_F(MonitorControlTest, PausingAndResumingFromTheLightBulb)
{
    form->mnuNetStatA->trigger();
    // Yes means PAUSE here and START in the question asked while paused, so the same click with
    // the same answer leads back and forth between the two states.
    dialogs.message(QStringLiteral("Do you want to PAUSE or STOP the IP Port Monitor?"), platform::ui::msg::Yes,
                    form->windowTitle(), platform::ui::msg::YesNoCancel | platform::ui::msg::Question);
    clickBulb(Qt::LeftButton);
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbPaused);
    EXPECT_FALSE(form->IPMonitor->isActive());
    // Paused is not stopped: running() stays true while the timer stands still, so an inactive
    // timer alone does not tell that the monitor is off.
    EXPECT_TRUE(form->portMonitor().running());

    // Cancel in the START question: still paused.
    dialogs.message(QStringLiteral("Press Yes to START the IP Port Monitor."), platform::ui::msg::Cancel);
    clickBulb(Qt::LeftButton);
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbPaused);
    EXPECT_FALSE(form->IPMonitor->isActive());

    const int runs = batchRuns();
    dialogs.message(QStringLiteral("Do you want to START or STOP the IP Port Monitor?"), platform::ui::msg::Yes);
    clickBulb(Qt::LeftButton);
    // Resuming takes a sample at once, just as starting does, and does not wait for the first
    // tick.
    EXPECT_EQ(batchRuns(), runs + 1);
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbIdle);
    EXPECT_TRUE(form->IPMonitor->isActive());

    // Cancel in the PAUSE question: sampling goes on.
    dialogs.message(QStringLiteral("Press No  to STOP  the IP Port Monitor."), platform::ui::msg::Cancel);
    clickBulb(Qt::LeftButton);
    // The timer has to be active again once the question is closed; a Cancel that left it stopped
    // would amount to a pause.
    EXPECT_TRUE(form->IPMonitor->isActive());
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbIdle);
}

TEST_F(MonitorControlTest, ALeftClickWhileASampleWaitsDoesNothing)
{
    form->mnuNetStatA->trigger();
    int shown = -1;
    whenIdle([&] {
        // The bulb is read inside the sample, because it shows BulbSampling just for that time;
        // the tests that look after a sample find BulbIdle.
        shown = form->portMonitor().bulb();
        clickBulb(Qt::LeftButton);  // no question is asked
    });
    form->IPMonitor_Timer();
    EXPECT_EQ(shown, images::BulbSampling);
    EXPECT_TRUE(form->IPMonitor->isActive());
    // A question here would open on top of a sample that is still waiting for netstat. No answer
    // was queued for one either.
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(MonitorControlTest, NoInTheQuestionStopsAndKeepsWhatOthersWrote)
{
    form->mnuNetStatA->trigger();
    modQuorvane::WriteHistory(QStringLiteral("a note"), false, 0);
    // Part of the question is enough to pick it out; the full text also explains the buttons.
    dialogs.message(QStringLiteral("PAUSE or STOP"), platform::ui::msg::No);
    // No stops at once, without another tick. Unlike a stop through the menu item, it takes the
    // sample out of the log and adds the closing entry.
    clickBulb(Qt::LeftButton);
    expectOff();
    const QString log = history();
    EXPECT_FALSE(log.contains(QStringLiteral("Bound IP Ports on")));  // the sample is gone
    EXPECT_TRUE(log.contains(QStringLiteral("a note")));
    EXPECT_TRUE(log.trimmed().endsWith(Off));
}

TEST_F(MonitorControlTest, TheRightButtonSetsTheIntervalWithinItsBounds)
{
    form->mnuNetStatA->trigger();
    const QString prompt = QStringLiteral("Enter the IP Port Monitor Update Interval in milliseconds");
    // Anything but whole milliseconds from 500 to an hour asks again.
    for (const char* refused : {"abc", "499", "3600001", "1000.5", "-1000", "0"})
        dialogs.input(prompt, QString::fromLatin1(refused));
    // One click leads through seven prompts, six refused and this one accepted. Of the refused
    // values, 499 and 3600001 lie just outside the bounds and 1000.5 is not a whole number.
    dialogs.input(prompt, QStringLiteral("1000"));
    clickBulb(Qt::RightButton);
    EXPECT_EQ(form->IPMonitor->interval(), 1000);
    EXPECT_TRUE(form->IPMonitor->isActive());
    EXPECT_EQ(status(), QStringLiteral("Port Monitor Polling Interval = 1000 mSeconds."));
    EXPECT_EQ(dialogs.asked().first().title, QStringLiteral("Monitor Local IP Ports"));
    EXPECT_EQ(dialogs.asked().first().defaultText, QStringLiteral("4000"));
    // The last prompt still offers 4000, the interval in force: a refused entry does not become
    // the new default.
    EXPECT_EQ(dialogs.asked().last().defaultText, QStringLiteral("4000"));

    // Cancel keeps the interval and restarts the timer.
    dialogs.input(prompt, std::nullopt);
    clickBulb(Qt::RightButton);
    EXPECT_EQ(form->IPMonitor->interval(), 1000);
    EXPECT_TRUE(form->IPMonitor->isActive());
    // The upper bound itself is accepted: 3600000 ms is exactly one hour, and one more was refused
    // above.
    dialogs.input(prompt, QStringLiteral("3600000"));
    clickBulb(Qt::RightButton);
    EXPECT_EQ(form->IPMonitor->interval(), 3600000);
}

TEST_F(MonitorControlTest, AfterAbortTheBulbLeadsToTheLoggedStop)
{
    form->mnuNetStatA->trigger();
    // The Abort button leaves it stalled.
    form->cmdAbort_Click();
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_FALSE(form->IPMonitor->isActive());
    EXPECT_EQ(form->portMonitor().bulb(), images::BulbIdle);
    // Abort leaves the monitor half ended: running() is false, yet the menu item stays checked.
    // The mark goes with the logged stop, so the wait below watches for it.
    EXPECT_TRUE(form->mnuNetStatA->isChecked());
    dialogs.message(QStringLiteral("PAUSE or STOP"), platform::ui::msg::Cancel);
    // Cancel sets the timer going again. Its next tick finds the monitor no longer running and
    // carries out the full stop with its entry.
    clickBulb(Qt::LeftButton);
    // Changing the interval of an active timer takes effect at once, so the tick comes after 10 ms
    // instead of 4000.
    form->IPMonitor->setInterval(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->mnuNetStatA->isChecked(); }, 5000));
    expectOff();
    EXPECT_TRUE(history().trimmed().endsWith(Off));
}

}  // namespace
