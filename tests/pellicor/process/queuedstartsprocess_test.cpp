// The viewer as a process of its own is asked to end while its filter has
// thousands of commands queued: by a signal from outside, or by its user
// closing its last window. It ends at once with status 0, and the commands
// still queued never start. The commands are the recorder program, really
// started by the viewer on each matching line.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "common/tempworld.h"
#include "pellicor/filters/recorder/recording.h"
#include "platform/core/paths.h"
#include "viewerprocess.h"

namespace {

// Far more than can start between the first start and the end.
constexpr qint64 Hits = 5000;

class QueuedStartsProcessTest : public ::testing::Test {
protected:
    QueuedStartsProcessTest() : recording(local(QStringLiteral("record.jsonl")))
    {
        TempWorld::writeFile(log, "start\r\n");
        // One window on the log, whose one filter starts the recorder at
        // each "hit", at any time of this century.
        TempWorld::writeFile(configuration, "#--- PELLICOR CONFIGURATION FILE ---\r\n"
                                            "Monitor=" + platform::paths::toWindows(log).path.toUtf8() + "\r\n"
                                            "WindowState=0\r\n"
                                            "Filter=hit\r\n"
                                            "Command=" + recording.command().toUtf8() + " x\r\n"
                                            "Start=01/1/2000 0:0:0\r\n"
                                            "End=12/31/2099 23:59:59\r\n");
    }
    ~QueuedStartsProcessTest() override
    {
        if (viewer.state() != QProcess::NotRunning) {
            viewer.kill();
            viewer.waitForFinished();
        }
        // No recorder of this test outlives it.
        waitUntilNoRecorderRuns();
    }

    QString local(const QString& name) const { return world.root() + QLatin1Char('/') + name; }

    // Starts the viewer on the configuration, writes the hits in one write
    // and waits until the first commands have started (or, with a marker,
    // until the marker file shows that the first start is held).
    bool startAndQueue(const QStringList& childOptions = {}, const QString& heldMarker = {})
    {
        viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        viewer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor_viewer_child"),
                     childOptions + QStringList{QStringLiteral("/POLL=20"), configuration});
        if (!viewer.waitForStarted()) {
            ADD_FAILURE() << "the viewer did not start";
            return false;
        }
        // The window follows the log once it holds it open.
        const QString canonical = QFileInfo(log).canonicalFilePath();
        if (!waitWhileRunning([&] { return viewerprocess::openFiles(viewer.processId()).contains(canonical); })) {
            ADD_FAILURE() << "the viewer did not open the log";
            return false;
        }
        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tail_writer"),
                     {log, QStringLiteral("lines:%1:hit ").arg(Hits)});
        if (!writer.waitForFinished(30000) || writer.exitCode() != 0) {
            ADD_FAILURE() << "the writer failed: " << writer.readAllStandardError().toStdString();
            return false;
        }
        if (!waitWhileRunning([&] {
                return heldMarker.isEmpty() ? !recording.starts().isEmpty() : QFileInfo::exists(heldMarker);
            })) {
            ADD_FAILURE() << "no command started";
            return false;
        }
        return true;
    }

    QString controlFile() const
    {
        return world.appData() + QStringLiteral("/%1.control").arg(viewer.processId());
    }

    // Waits (up to a minute) until the condition holds or the viewer ends.
    bool waitWhileRunning(const std::function<bool()>& condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && viewer.state() == QProcess::Running && waited.elapsed() < 60000)
            viewer.waitForFinished(5);
        return condition();
    }

    // Recorders of this test that run now (started, not yet written).
    qsizetype recordersRunning() const
    {
        const QByteArray file = QFile::encodeName(local(QStringLiteral("record.jsonl")));
        qsizetype running = 0;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(file))
                ++running;
        }
        return running;
    }

    void waitUntilNoRecorderRuns() const
    {
        QElapsedTimer waited;
        waited.start();
        while (recordersRunning() > 0 && waited.elapsed() < 30000)
            QThread::msleep(20);
        EXPECT_EQ(recordersRunning(), 0);
    }

    // The commands started so far: those recorded and those still running.
    qsizetype startsNow() const
    {
        const qsizetype running = recordersRunning();
        return recording.starts().size() + running;
    }

    // Once the viewer has been asked to end: it ends in order with status 0,
    // the starts stop growing, and they stay far below the hits.
    void expectEndedWithoutTheQueue(qsizetype startsWhenAsked)
    {
        EXPECT_TRUE(viewer.waitForFinished(20000)) << "the viewer still runs";
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(viewer.exitCode(), 0);
        waitUntilNoRecorderRuns();
        const qsizetype ended = recording.starts().size();
        EXPECT_GE(ended, 1);
        // What was under way when the request came may still start, but not
        // the queue (the event loop takes its time to see the request on a
        // busy machine: the bound is generous).
        EXPECT_LT(ended - startsWhenAsked, Hits / 10) << ended << " starts, " << startsWhenAsked << " when asked";
        EXPECT_LT(ended, Hits / 2);
        // A later look sees nothing new.
        QThread::msleep(2000);
        EXPECT_EQ(recordersRunning(), 0);
        EXPECT_EQ(recording.starts().size(), ended);
    }

    TempWorld world;
    const QString log = local(QStringLiteral("app.log"));
    const QString configuration = local(QStringLiteral("rows.pcr"));
    Recording recording;
    QProcess viewer;
};

}  // namespace

TEST_F(QueuedStartsProcessTest, ASignalEndsTheViewerAndNoQueuedCommandStarts)
{
    ASSERT_TRUE(startAndQueue());
    const qsizetype startsWhenAsked = startsNow();
    ASSERT_EQ(::kill(pid_t(viewer.processId()), SIGTERM), 0);
    expectEndedWithoutTheQueue(startsWhenAsked);
}

TEST_F(QueuedStartsProcessTest, ClosingTheLastWindowEndsTheViewerAndNoQueuedCommandStarts)
{
    const QString closeNow = local(QStringLiteral("close"));
    ASSERT_TRUE(startAndQueue({QStringLiteral("--close-when"), closeNow}));
    const qsizetype startsWhenAsked = startsNow();
    TempWorld::writeFile(closeNow, {});
    expectEndedWithoutTheQueue(startsWhenAsked);
}

// Window > Close All while the window's filter has thousands of starts
// queued: the frame does not wait for them, so a signal right after ends the
// viewer at once, and of what was queued only the start under way is made.
// The starts are held at the process seam until the frame has closed, so that
// the queue is there whatever the speed of the machine.
TEST_F(QueuedStartsProcessTest, ClosingAllWindowsLeavesTheFrameFreeToEndAtASignal)
{
    const QString hold = local(QStringLiteral("starts-go-on"));
    const QString closeAll = local(QStringLiteral("close-all"));
    ASSERT_TRUE(startAndQueue({QStringLiteral("--hold-starts"), hold, QStringLiteral("--close-all-when"), closeAll},
                              hold + QStringLiteral(".held")));
    const QString control = controlFile();
    ASSERT_TRUE(QFileInfo::exists(control));
    const QString canonical = QFileInfo(log).canonicalFilePath();
    TempWorld::writeFile(closeAll, {});
    ASSERT_TRUE(waitWhileRunning([&] { return !viewerprocess::openFiles(viewer.processId()).contains(canonical); }));

    ASSERT_EQ(::kill(pid_t(viewer.processId()), SIGTERM), 0);
    // The frame takes the signal while the start is still held: it closes,
    // and its control file goes with it.
    EXPECT_TRUE(waitWhileRunning([&] { return !QFileInfo::exists(control); }))
        << "the frame waited for the queue of the window it closed";
    TempWorld::writeFile(hold, {});
    EXPECT_TRUE(viewer.waitForFinished(20000)) << "the viewer still runs";
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    waitUntilNoRecorderRuns();
    EXPECT_EQ(recording.starts().size(), 1);
}
