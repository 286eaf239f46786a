// The viewer ends while its filters still have commands queued: the session's
// end, a signal to end and the closing of the last window all stop the queue,
// so the windows close at once and the queued commands never start. The
// starts are held at the process seam until the end has come, so that a
// queue is there and one start is under way whatever the speed of the
// machine; once let go, that start goes on (the recorder program, really
// started) and no other follows.
#include <QApplication>
#include <QTimer>
#include <csignal>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/recorder/recording.h"
#include "pellicor/filters/recorder/startgate.h"
#include "pellicorfixture.h"
#include "platform/core/termination.h"

using namespace pellicor::filters;
namespace msg = platform::ui::msg;

namespace {

constexpr qint64 Hits = 50;

class QueuedStartsTest : public PellicorTest {
protected:
    QueuedStartsTest() : recording(local(QStringLiteral("record.jsonl"))) {}

    // A window following a log whose one filter starts the recorder at each
    // "hit"; then one write of Hits matching lines, read and dispatched: the
    // first start is under way (held), the others wait.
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
        if (!waitFor([&] { return window->pane()->filterRows().at(0).count == Hits; }, 60000) || !gate.waitHeld(1))
            return nullptr;
        return window;
    }

    // The window gone with the frame; once the start under way goes on, it
    // is the only one made.
    void expectEndedBeforeTheQueue(const QPointer<frmTarvik>& watched)
    {
        EXPECT_FALSE(watched);
        gate.open();
        EXPECT_TRUE(StartGate::waitUntilAllStarted());
        EXPECT_EQ(gate.entered(), 1);
        EXPECT_TRUE(recording.waitFor(1, 60000));
    }

    const QString log = local(QStringLiteral("app.log"));
    Recording recording;
    StartGate gate;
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
    ASSERT_TRUE(waitFor([&] { return frame->hasClosed(); }, 60000));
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
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    // Only against a hang: the loop ends with the window, not with the guard.
    guard.start(120000);
    QApplication::exec();
    guard.stop();
    EXPECT_FALSE(timedOut) << "the event loop did not end with the last window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->hasClosed());
    expectEndedBeforeTheQueue(watched);
}
