// Pellicor's speed and cost, each against its target:
//   idle       20 followed files that do not change: CPU time of the viewer
//              under 1 % of one core
//   writer     a writer appending 10,000 lines a second to one followed file:
//              every line shown once, in order; the time from a write to its
//              display at most one poll interval; the window stays
//              responsive (no pause of its event loop above 100 ms)
//   huge       opening a 5 GiB file shows its tail within 200 ms
// Prints one line per measure and exits non-zero when a target is missed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/paths.h"
#include "platform/ui/logtextbox.h"

namespace {

bool missed = false;

void report(const char* what, double value, const char* unit, double target, bool below = true)
{
    const bool ok = below ? value < target : value >= target;
    missed |= !ok;
    std::printf("%-58s %10.2f %-3s (target %s %.0f %s: %s)\n", what, value, unit, below ? "under" : "at least", target,
                unit, ok ? "met" : "MISSED");
    std::fflush(stdout);
}

double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QString windowsForm(const QString& local)
{
    return platform::paths::toWindows(local).path;
}

// Runs the event loop for a while.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void idle(MDITarvik& frame, const QTemporaryDir& dir)
{
    for (int i = 1; i <= 20; ++i) {
        const QString path = dir.path() + QStringLiteral("/idle%1.log").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(20000, 'x') + "\r\n");
        file.close();
        frame.LaunchDispatcher(windowsForm(path), true);
    }
    runFor(2000);  // the first ticks
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(20000);
    const double percent = 100.0 * (cpuSeconds() - cpu) / (double(clock.elapsed()) / 1000.0);
    report("idle: CPU of 20 followed files that do not change", percent, "%", 1.0);
    frame.closeAll();
}

void writer(MDITarvik& frame, const QTemporaryDir& dir)
{
    constexpr int LinesPerSecond = 10000;
    constexpr int Seconds = 20;
    constexpr int Batch = 100;  // lines per write, one write every 10 ms
    const QString path = dir.path() + QStringLiteral("/busy.log");
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly);
    frame.LaunchDispatcher(windowsForm(path), true);
    frmTarvik* window = modTarvik::state().Monitors.find(fileKey(resolveFileName(path)));
    const int interval = window->pane()->pollInterval();

    // The writer: a thread appending batches, noting when each was written.
    std::mutex mutex;
    std::vector<qint64> writtenAt;  // per batch, ms on the clock below
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> done = false;
    std::thread thread([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        const int batches = LinesPerSecond * Seconds / Batch;
        for (int b = 0; b < batches; ++b) {
            QByteArray text;
            for (int i = 0; i < Batch; ++i)
                text += "2024-05-01 12:00:00.000 INFO  worker-7  request handled, line " +
                        QByteArray::number(b * Batch + i) + "\r\n";
            const qint64 due = qint64(b) * 1000 * Batch / LinesPerSecond;
            while (clock.elapsed() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            [[maybe_unused]] const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
            const std::lock_guard lock(mutex);
            writtenAt.push_back(clock.elapsed());
        }
        ::close(fd);
        done = true;
    });

    // The view: when lines appear, how long ago the oldest of them was written.
    qint64 worstLatency = 0;
    qint64 shownLines = 0;
    QTextDocument* document = window->pane()->lstLog->document();
    QObject::connect(document, &QTextDocument::contentsChange, document, [&](int, int, int added) {
        if (added <= 0)
            return;
        const qint64 oldestNew = shownLines;
        shownLines = document->blockCount() - 1;
        if (shownLines <= oldestNew)
            return;
        const std::lock_guard lock(mutex);
        const auto batch = size_t(oldestNew / Batch);
        if (batch < writtenAt.size())
            worstLatency = std::max(worstLatency, clock.elapsed() - writtenAt[batch]);
    });
    // Responsiveness: the longest gap between two turns of a 10 ms timer.
    qint64 worstPause = 0;
    qint64 last = clock.elapsed();
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        worstPause = std::max(worstPause, clock.elapsed() - last);
        last = clock.elapsed();
    });
    beat.start(10);
    while (!done || document->blockCount() - 1 < LinesPerSecond * Seconds) {
        runFor(50);
        if (clock.elapsed() > (Seconds + 30) * 1000)
            break;
    }
    beat.stop();
    thread.join();

    // Every line once, in order.
    const QString text = window->pane()->lstLog->text();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool inOrder = lines.size() == LinesPerSecond * Seconds;
    for (qsizetype i = 0; inOrder && i < lines.size(); ++i)
        inOrder = lines.at(i).endsWith(QStringLiteral(" line ") + QString::number(i));
    report("writer: lines shown once and in order (of 200000)", double(inOrder ? lines.size() : 0), "", 200000, false);
    // A line written just after a read waits one interval for the next, then is shown.
    report("writer: write to display, worst (one poll interval + 100 ms)", double(worstLatency), "ms", interval + 100);
    report("writer: longest pause of the event loop", double(worstPause), "ms", 100);
    frame.closeAll();
}

void huge(MDITarvik& frame, const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/huge.log");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(qint64(5) << 30);  // sparse: nothing is written before the end
        file.seek((qint64(5) << 30) - 4096);
        QByteArray tail;
        while (tail.size() < 4096 - 40)
            tail += "the end of a very long log\r\n";
        file.write(tail);
    }
    QElapsedTimer clock;
    clock.start();
    frame.LaunchDispatcher(windowsForm(path), true);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    report("huge: opening a 5 GiB file until its tail is shown", ms, "ms", 200);
    frame.closeAll();
    QFile::remove(path);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("QUORVANE_APPDATA", QFile::encodeName(dir.path()));
    qputenv("QUORVANE_DRIVE_C", QFile::encodeName(dir.path()));
    modTarvik::StateScope scope;
    modTarvik::state().PollInterval = 750;
    MDITarvik frame;
    frame.resize(1000, 700);
    frame.show();
    const QStringList only = app.arguments().mid(1);
    if (only.isEmpty() || only.contains(QStringLiteral("huge")))
        huge(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("writer")))
        writer(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("idle")))
        idle(frame, dir);
    return missed ? 1 : 0;
}
