// The viewer ends while its filters still have thousands of commands queued:
// the session's end and the closing of the last window both stop the queue,
// so the windows close at once and the queued commands never start. The
// commands are the recorder program, really started.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <csignal>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/recorder/recording.h"
#include "pellicorfixture.h"
#include "platform/core/termination.h"

using namespace pellicor::filters;
namespace msg = platform::ui::msg;

namespace {

// Far more than can start before the end comes, however fast the machine.
constexpr qint64 Hits = 20000;

class QueuedStartsTest : public PellicorTest {
protected:
    QueuedStartsTest() : recording(local(QStringLiteral("record.jsonl"))) {}

    // A window following a log whose one filter starts the recorder at each
    // "hit"; then one write of Hits matching lines, read and dispatched.
    frmTarvik* followAndQueue()
    {
        TempWorld::writeFile(log, "start\r\n");
        frmTarvik* window = open(log);
        if (!window)
            return nullptr;
        window->pane()->filterRows().append(recorderRow(recording, QStringLiteral("hit"), QStringLiteral("x"), {},
                                                        QDateTime::currentDateTime().addDays(-1),
                                                        QDateTime::currentDateTime().addDays(1)));
        write(log, {QStringLiteral("lines:%1:hit ").arg(Hits)});
        if (!waitFor([&] { return window->pane()->filterRows().at(0).count == Hits; }, 30000))
            return nullptr;
        // Commands are starting meanwhile.
        if (!waitFor([&] { return !recording.starts().isEmpty(); }, 30000))
            return nullptr;
        return window;
    }

    // Recorders of this test that still run (started before the end, not yet
    // written).
    bool recordersRunning() const
    {
        const QByteArray file = QFile::encodeName(local(QStringLiteral("record.jsonl")));
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(file))
                return true;
        }
        return false;
    }

    // The window gone with the frame, and of the queued commands only those
    // under way at the request started: some, and far from all.
    void expectEndedBeforeTheQueue(const QPointer<frmTarvik>& watched) const
    {
        EXPECT_FALSE(watched);
        const qsizetype started = finalStarts();
        EXPECT_GE(started, 1);
        EXPECT_LT(started, Hits);
    }

    // Once every recorder started has written: how many commands started.
    qsizetype finalStarts() const
    {
        EXPECT_TRUE(waitFor([&] { return !recordersRunning(); }, 30000));
        return recording.starts().size();
    }

    const QString log = local(QStringLiteral("app.log"));
    Recording recording;
};

}  // namespace

TEST_F(QueuedStartsTest, TheSessionsEndStartsNoQueuedCommand)
{
    frmTarvik* window = followAndQueue();
    ASSERT_TRUE(window);
    QPointer<frmTarvik> watched(window);
    frame->endSession();
    // The windows go with their launchers: nothing queued is started on the way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->hasClosed());
    expectEndedBeforeTheQueue(watched);
}

TEST_F(QueuedStartsTest, ASignalToEndStartsNoQueuedCommand)
{
    // The request to end reaches the frame as it does in the program.
    platform::TerminationWatch termination;
    ASSERT_TRUE(termination.isActive());
    QObject::connect(&termination, &platform::TerminationWatch::requested, frame.get(), &MDITarvik::endSession);
    frmTarvik* window = followAndQueue();
    ASSERT_TRUE(window);
    QPointer<frmTarvik> watched(window);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return frame->hasClosed(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectEndedBeforeTheQueue(watched);
}

TEST_F(QueuedStartsTest, ClosingTheLastWindowStartsNoQueuedCommand)
{
    frmTarvik* window = followAndQueue();
    ASSERT_TRUE(window);
    QPointer<frmTarvik> watched(window);
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::No);
    // The frame is the last window: the program's event loop ends with it.
    QTimer::singleShot(0, frame.get(), [&] { frame->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] {
        ADD_FAILURE() << "the event loop did not end with the last window";
        QCoreApplication::quit();
    });
    guard.start(30000);
    QApplication::exec();
    guard.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->hasClosed());
    expectEndedBeforeTheQueue(watched);
}
