// The hand-over of log files to Pellicor, against a stand-in viewer that
// creates its control file as the viewer does.
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>

#include "../noviewer.h"
#include "../supportfixture.h"
#include "common/eventturns.h"
#include "common/processrecorder.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "quorvane/support/logs.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

namespace {

class HandOverTest : public SupportTest {
protected:
    void SetUp() override
    {
        stopViewers();
        ASSERT_TRUE(waitUntilNoViewerRuns()) << "another viewer keeps running";
    }
    void TearDown() override { stopViewers(); }

    const OwnProcesses ownProcesses;

    // Asks every running stand-in (the viewer beside this test, not another
    // viewer of this user) to end, and waits until it has.
    void stopViewers()
    {
        const QString standIn = QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor");
        // A process is matched by the full path of its first module, its executable. One whose
        // modules cannot be read, or are none, is passed over.
        for (const qint64 pid : platform::process::processIds()) {
            const std::optional<QStringList> modules = platform::process::modules(pid);
            if (!modules || modules->isEmpty() || modules->first() != standIn)
                continue;
            TempWorld::writeFile(qEnvironmentVariable("QUORVANE_APPDATA") + QLatin1Char('/') + QString::number(pid) +
                                     QStringLiteral(".stop"),
                                 {});
            QDeadlineTimer deadline(10000);
            while (platform::process::isRunning(pid) && !deadline.hasExpired())
                QThread::msleep(20);
            if (platform::process::isRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    QString received(qint64 pid) const
    {
        return QString::fromUtf8(
            TempWorld::readFile(world.appData() + QLatin1Char('/') + QString::number(pid) + QStringLiteral(".received")));
    }

    QString viewerPath() const
    {
        // The program works with the path in its Windows form, and that form appears in the
        // history and the boxes.
        return platform::paths::toWindows(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor")).path;
    }
};

TEST_F(HandOverTest, AViewerIsStartedAndEachPathArrivesOnALineOfItsOwn)
{
    form->mnuCreateLogs->setChecked(true);
    // No viewer runs yet, so this call has to start one, wait for its control file and append the
    // path there.
    ShowLog(QStringLiteral("Z:\\logs\\copy one.log"));
    QString exe;
    const qint64 pid = FindProcessId(QStringLiteral("Pellicor.exe"), &exe);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exe, viewerPath());
    EXPECT_TRUE(history().contains(QStringLiteral("Found Pellicor: \n") + viewerPath() +
                                   QStringLiteral("\nRunning with PID: ") + QString::number(pid)))
        << history().toStdString();

    // The running viewer takes the next one.
    ShowLog(QStringLiteral("Z:\\logs\\report.log"));
    // The same process number shows that the second call started no other viewer.
    EXPECT_EQ(FindProcessId(QStringLiteral("Pellicor.exe")), pid);
    QDeadlineTimer deadline(10000);
    while (received(pid).count(QStringLiteral("\r\n")) < 2 && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(received(pid), QStringLiteral("Z:\\logs\\copy one.log\r\nZ:\\logs\\report.log\r\n"));
    EXPECT_TRUE(form->mnuCreateLogs->isChecked());
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

// A viewer whose control file lies in another data folder (one started with
// another QUORVANE_APPDATA) never reads what is appended to a control file
// here: it is passed over, and a viewer of this data folder is started when
// none runs.
TEST_F(HandOverTest, OnlyAViewerOfThisDataFolderIsHandedFiles)
{
    state().Timings.ControlFilePauseMs = 100;
    form->mnuCreateLogs->setChecked(true);
    const QString otherFolder = world.root() + QStringLiteral("/other data");
    QDir().mkpath(otherFolder);

    // Only a foreign viewer runs (a stand-in that uses the other data folder):
    // one of this data folder is started for the log.
    const QByteArray appData = qgetenv("QUORVANE_APPDATA");
    // A process takes over the environment it is started with, so the variable is changed only
    // around the start. It is put back before ShowLog, which must work with the data folder of the
    // test.
    qputenv("QUORVANE_APPDATA", QFile::encodeName(otherFolder));
    platform::process::Request request;
    request.program = QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor");
    const platform::process::Started started = platform::process::start(request);
    qputenv("QUORVANE_APPDATA", appData);
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    const qint64 foreign = started.pid;
    const QString foreignControl = otherFolder + QStringLiteral("/%1.control").arg(foreign);
    QDeadlineTimer controlMade(10000);
    while (!QFileInfo::exists(foreignControl) && !controlMade.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(foreignControl));
    ShowLog(QStringLiteral("Z:\\logs\\first.log"));
    const QList<qint64> viewers = platform::process::processIds();
    ASSERT_EQ(viewers.size(), 2);
    // Of the two processes, the one that is not the foreign viewer is the one ShowLog started.
    const qint64 own = viewers.at(0) == foreign ? viewers.at(1) : viewers.at(0);
    EXPECT_TRUE(history().contains(QStringLiteral("Running with PID: ") + QString::number(own)))
        << history().toStdString();

    // Both run now, the foreign one found first: the file goes to this folder's viewer.
    ASSERT_LT(foreign, own) << "the process numbers wrapped round";
    // The foreign viewer has the lower number, so a search that simply took the first match would
    // hand it this file.
    ShowLog(QStringLiteral("Z:\\logs\\second.log"));
    // Comparing the whole list also shows that neither viewer has ended.
    EXPECT_EQ(platform::process::processIds(), viewers) << "no further viewer is started";

    QDeadlineTimer deadline(10000);
    while (received(own).count(QStringLiteral("\r\n")) < 2 && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(received(own), QStringLiteral("Z:\\logs\\first.log\r\nZ:\\logs\\second.log\r\n"));
    QThread::msleep(100);
    EXPECT_TRUE(TempWorld::readFile(otherFolder + QStringLiteral("/%1.received").arg(foreign)).isEmpty());
    QString error;
    // The foreign viewer is ended here because stopViewers puts the stop file in the data folder
    // of the test, where this one does not look.
    EXPECT_TRUE(platform::process::endTree(foreign, &error)) << error.toStdString();
    EXPECT_TRUE(form->mnuCreateLogs->isChecked());
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

// Both the capital letter and the ending count, although the program on disk is called plain
// pellicor. A name that is not found gives -1.
TEST_F(HandOverTest, TheViewerIsFoundByItsExactName)
{
    ShowLog(QStringLiteral("Z:\\x.log"));
    EXPECT_GT(FindProcessId(QStringLiteral("Pellicor.exe")), 0);
    EXPECT_EQ(FindProcessId(QStringLiteral("pellicor.exe")), -1);
    EXPECT_EQ(FindProcessId(QStringLiteral("Pellicor")), -1);
}

TEST_F(HandOverTest, AViewerThatDoesNotStartSwitchesLogMonitoringOff)
{
    ProcessRecorder processes;
    // The recorder answers in place of a real start, so ShowLog sees a failure and no process
    // runs.
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("cannot run")};
    });
    form->mnuCreateLogs->setChecked(true);
    // The answer to a box is set up before the call that shows it, because ShowLog returns only
    // after the box is closed.
    dialogs.message(QStringLiteral("Can't start: ") + viewerPath() + QStringLiteral("\r\n\r\nLog Monitoring will be disabled."),
                    platform::ui::msg::OK, QStringLiteral("Quorvane"), platform::ui::msg::Exclamation);
    ShowLog(QStringLiteral("Z:\\x.log"));
    EXPECT_FALSE(form->mnuCreateLogs->isChecked());
    EXPECT_TRUE(history().contains(QStringLiteral("Can't start: ")));
}

TEST_F(HandOverTest, AViewerWithoutAControlFileIsReported)
{
    // The started process never makes its control file; it is looked for
    // 15 times, 100 ms apart, while the window takes its events.
    state().Timings.ControlFilePauseMs = 100;
    // Each pause of 100 ms is cut into slices of 20 ms, with a turn of the event loop for each.
    state().Timings.SliceMs = 20;
    ProcessRecorder processes;
    // The start is reported as a success with a made-up process number, which is why 999999
    // appears in the name of the control file.
    processes.answerWith([](const platform::process::Request&) { return platform::process::Started{true, 999999, {}}; });
    form->mnuCreateLogs->setChecked(true);
    dialogs.message(QStringLiteral("Can't access Pellicor Control:   '999999.control'    in:\r\n"));
    const EventTurns turns;
    QElapsedTimer clock;
    clock.start();
    ShowLog(QStringLiteral("Z:\\x.log"));
    EXPECT_GE(clock.elapsed(), 15 * 100);
    // 15 pauses of 5 slices make at least 75 turns. Fewer would mean that the window stood still
    // during part of the wait.
    EXPECT_GE(turns.count(), 15 * 100 / 20);
    EXPECT_TRUE(history().contains(QStringLiteral("Can't access Pellicor Control:   '999999.control'")));
    // The option stays on: the viewer may answer next time.
    EXPECT_TRUE(form->mnuCreateLogs->isChecked());
}

TEST_F(HandOverTest, ToolsPellicorStartsTheViewerOnTheChosenFile)
{
    ProcessRecorder processes;
    TempWorld::writeFile(world.driveC() + QStringLiteral("/app log.txt"), "x");
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), QStringLiteral("C:\\app log.txt"));
    mnuMonitor_Click();
    ASSERT_EQ(processes.requests(platform::process::Kind::Program).size(), 1);
    const platform::process::Request request = processes.requests(platform::process::Kind::Program).first();
    // The program is started by its native path, while the argument keeps the Windows form that
    // the user chose.
    EXPECT_EQ(request.program, QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor"));
    EXPECT_EQ(request.arguments, QStringList{QStringLiteral("C:\\app log.txt")});
    EXPECT_EQ(dialogs.asked().first().filter, QStringLiteral("All Files (*.*)|*.*|Log (*.log)|*.log|Dat (*.dat)|*.dat"));

    // Cancel does nothing; a file that does not exist is reported.
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), std::nullopt);
    mnuMonitor_Click();
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), QStringLiteral("C:\\gone.log"));
    dialogs.message(QStringLiteral("C:\\gone.log\r\nDoes not exist."), platform::ui::msg::OK, QStringLiteral("Quorvane"),
                    platform::ui::msg::Critical);
    mnuMonitor_Click();
    // The count is still 1 from the first click, so neither Cancel nor the missing file started
    // anything.
    EXPECT_EQ(processes.requests(platform::process::Kind::Program).size(), 1);
}

// Unlike ShowLog, the menu command shows the reason the start gave, in a critical box, and says
// nothing about log monitoring.
TEST_F(HandOverTest, ToolsPellicorReportsAViewerThatCannotStart)
{
    ProcessRecorder processes;
    processes.answerWith([](const platform::process::Request&) {
        return platform::process::Started{false, -1, QStringLiteral("Cannot start pellicor: permission denied")};
    });
    // The file has to exist, or the click would end with the box for a missing file before any
    // start is tried.
    TempWorld::writeFile(world.driveC() + QStringLiteral("/app.log"), "x");
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), QStringLiteral("C:\\app.log"));
    const QString text = QStringLiteral("Can't start: ") + viewerPath() + QStringLiteral("\r\nCannot start pellicor: permission denied");
    dialogs.message(text, platform::ui::msg::OK, QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    mnuMonitor_Click();
    EXPECT_TRUE(history().contains(QStringLiteral("Can't start: ") + viewerPath()));
}

}  // namespace
