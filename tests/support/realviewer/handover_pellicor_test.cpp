// The hand-over of log files from Quorvane to the real Pellicor, which lies
// beside the test as it lies beside Quorvane.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>

#include "../../pellicor/process/viewerprocess.h"
#include "../noviewer.h"
#include "../supportfixture.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "quorvane/support/logs.h"

using namespace modQuorvane;

namespace {

// Keeps the id of the viewer a test started, so that TearDown can end it even when an assertion
// has left the test early.
class HandOverToPellicorTest : public SupportTest {
protected:
    // A failed assertion here skips the test body; TearDown still runs, finds pid at -1 and
    // signals nothing.
    void SetUp() override
    {
        ASSERT_TRUE(waitUntilNoViewerRuns()) << "another viewer keeps running";
    }

    void TearDown() override
    {
        // The test for a positive pid must come first: kill with -1 would signal every process
        // this user may signal.
        if (pid > 0 && platform::process::isRunning(pid)) {
            ::kill(pid_t(pid), SIGTERM);
            QDeadlineTimer deadline(20000);
            while (platform::process::isRunning(pid) && !deadline.hasExpired())
                QThread::msleep(20);
            EXPECT_FALSE(platform::process::isRunning(pid));
        }
    }

    // Writes through the local path but returns the Windows one, which is the form ShowLog is
    // given.
    QString logFile(const QString& name, const QByteArray& content)
    {
        const QString path = CreateLogPath(name);
        TempWorld::writeFile(platform::paths::toLocal(path).path, content);
        return path;
    }

    // Being a member, it exists before SetUp looks for viewers and lasts until TearDown is over.
    const OwnProcesses ownProcesses;
    qint64 pid = -1;
};

}  // namespace

TEST_F(HandOverToPellicorTest, LogsHandedOverAreOpenedByTheViewerThatQuorvaneStarted)
{
    form->mnuCreateLogs->setChecked(true);
    const QString copyLog = logFile(QStringLiteral("copy log.txt"), "copy started\r\n");
    ShowLog(copyLog);
    QString exe;
    // There is no wait after ShowLog, so the viewer must be running, with the log open, by the
    // time it returns.
    pid = FindProcessId(QStringLiteral("Pellicor.exe"), &exe);
    // Stops here without a viewer, since pid is passed to kill further down.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exe, platform::paths::toWindows(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor")).path);
    EXPECT_TRUE(viewerprocess::holdsOpen(pid, platform::paths::toLocal(copyLog).path));
    EXPECT_TRUE(history().contains(QStringLiteral("Running with PID: ") + QString::number(pid))) << history().toStdString();

    // The running viewer takes the next one.
    const QString report = logFile(QStringLiteral("report.txt"), "report\r\n");
    ShowLog(report);
    // The same id shows that the second log went to the running viewer and that no other one was
    // found in its place.
    EXPECT_EQ(FindProcessId(QStringLiteral("Pellicor.exe")), pid);
    EXPECT_TRUE(viewerprocess::holdsOpen(pid, platform::paths::toLocal(report).path));
    EXPECT_TRUE(form->mnuCreateLogs->isChecked());
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // Ended, it deletes its control file.
    const QString control = world.appData() + QStringLiteral("/%1.control").arg(pid);
    // The file, such as 4321.control for process 4321, must exist before the signal; otherwise its
    // absence afterwards would prove nothing.
    EXPECT_TRUE(QFileInfo::exists(control));
    ::kill(pid_t(pid), SIGTERM);
    // The file is looked for once the viewer has gone or 20 seconds have passed, as the signal
    // returns before the process has ended.
    QDeadlineTimer deadline(20000);
    while (platform::process::isRunning(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(QFileInfo::exists(control));
}
