// Pellicor's speed and cost, each against its target:
//   idle       20 followed files that do not change: CPU time of the viewer
//              under 1 % of one core
//   writer     a writer appending 10,000 lines a second to one followed file:
//              every line shown once, in order; the time from a write to its
//              display at most one poll interval; the window stays
//              responsive (no pause of its event loop above 100 ms)
//   huge       opening a 5 GiB file shows its tail within 200 ms
//   intake     a writer appending 20 MB/s of log lines for 60 s (PELLICOR_BENCH_SECONDS
//              sets another time) to a file followed with 10 filter rows:
//              its last line shown, and its last filter hit's command
//              started, within one poll interval + 250 ms of the last write;
//              under one core on average; no pause of the event loop above
//              100 ms. tail -F follows the same file in the same run. A line
//              of 1 MiB a second is in the mix, with a filter hit at its start
//              or its end: each one's command gets the line cut to the room
//              of one argument, no shorter.
//   full       with a full 64 MiB window, 512 MiB appended at once is taken
//              in at 50 MB/s or more (tail -F on the same file beside it);
//              a line of 1 MiB in every 8 MiB
//   longline   a 4 MiB line, then a short line: the short line is shown
//              within one poll interval + 250 ms; a 512 MiB line never
//              pauses the event loop above 100 ms (a signal is handled there)
//   memory     10 full windows (64 MiB of text each, a line of 1 MiB in
//              every 8 MiB): resident size at most 1.5 times the text they hold
//   configrows the configuration file (File > Get Configuration) with one
//              window of 10,000 filter rows, then of 20,000 (the best of
//              three loads each): the window's thread is busy under 1 s for
//              10,000 and under 2 s for 20,000,
//              and twice the rows cost at most 2.5 times as much (the cost
//              grows with the rows, not with their square)
//   configlarge a file of 512 MiB that begins with the configuration's
//              banner is refused with its reason, and a log of 512 MiB
//              picked by mistake for its first line: each under 100 ms, the
//              peak resident size growing by less than 16 MiB
//   hits       a JSON line of 1 MiB holding the filter's text 2,000 times
//              (tail -F follows the same file in the same run): its 2,000
//              commands (/bin/true with the line) all start; meanwhile the
//              viewer's resident size grows, beyond what reading and showing
//              the same line with no hit costs (measured in a viewer of its
//              own), by at most 2 copies of the line plus 300 bytes a queued
//              command; no pause of the event loop is above 100 ms
// Prints one line per measure and exits non-zero when a target is missed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pellicor/filters/core/filterrows.h"
#include "platform/core/process.h"

extern char** environ;

#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/logview.h"

using namespace pellicor::viewer;

namespace {

bool missed = false;

void report(const char* what, double value, const char* unit, double target, bool below = true)
{
    const bool ok = below ? value < target : value >= target;
    missed |= !ok;
    std::printf("%-58s %10.2f %-3s (target %s %g %s: %s)\n", what, value, unit, below ? "under" : "at least", target,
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

// A new empty file, followed from its end by a window of the frame.
frmTarvik* followNew(MDITarvik& frame, const QString& path)
{
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly);
    frame.LaunchDispatcher(windowsForm(path), true);
    return modTarvik::state().Monitors.find(fileKey(resolveFileName(path)));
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

// The view's last line of text (the line after the last line end is
// empty): its last 4 KiB at most, so that looking at a long line costs no
// more than looking at a short one.
QString lastLine(const platform::ui::LogView& view)
{
    const platform::LineStore& lines = view.lines();
    qint64 line = lines.lineCount() - 1;
    if (line > 0 && lines.lineLength(line) == 0)
        --line;
    const qint64 start = lines.lineStart(line);
    const qint64 end = start + lines.lineLength(line);
    return lines.text(std::max(start, end - 4096), end);
}

// How many of the writer's lines the view shows: the number of its last
// whole line ("... line N") plus one.
qint64 linesShown(const platform::ui::LogView& view)
{
    const QString text = lastLine(view);
    const qsizetype last = text.lastIndexOf(QStringLiteral(" line "));
    if (last < 0)
        return 0;
    return text.mid(last + 6).toLongLong() + 1;
}

void writer(MDITarvik& frame, const QTemporaryDir& dir)
{
    constexpr int LinesPerSecond = 10000;
    constexpr int Seconds = 20;
    constexpr int Batch = 100;  // lines per write, one write every 10 ms
    const QString path = dir.path() + QStringLiteral("/busy.log");
    frmTarvik* window = followNew(frame, path);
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
    const platform::ui::LogView* view = window->pane()->lstLog;
    QObject::connect(view, &platform::ui::LogView::contentsChange, view, [&](qint64, qint64 added) {
        if (added <= 0)
            return;
        const qint64 oldestNew = shownLines;
        shownLines = linesShown(*view);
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
    while (!done || linesShown(*view) < LinesPerSecond * Seconds) {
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

// CPU seconds a thread has used.
double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0;
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds of another process (user and system), from /proc.
double processCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The resident size (VmRSS:), or its peak since it was last reset (VmHWM:).
qint64 residentBytes(const QByteArray& field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

// tail -F on a file, its output read by a thread of ours: when the line
// holding a mark came out, and how much it put out.
class TailF {
public:
    TailF(const QString& path, const QByteArray& mark, const QElapsedTimer& clock) : mark_(mark), clock_(clock)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const QByteArray file = QFile::encodeName(path);
        char* argv[] = {const_cast<char*>("tail"), const_cast<char*>("-F"), const_cast<char*>("-n"),
                        const_cast<char*>("0"), const_cast<char*>(file.constData()), nullptr};
        if (posix_spawnp(&pid_, "tail", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] { read(); });
    }
    ~TailF()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    // ms on the clock when the mark came out; -1 until it did.
    qint64 markedAt() const { return markedAt_; }
    qint64 bytes() const { return bytes_; }
    double cpuSeconds() const { return pid_ > 0 ? processCpuSeconds(pid_) : 0; }
    double readerCpuSeconds() { return reader_.joinable() ? threadCpuSeconds(reader_.native_handle()) : 0; }
    // Looks for the mark from now on (a new one may be given).
    void expect(const QByteArray& mark)
    {
        const std::lock_guard lock(mutex_);
        mark_ = mark;
        markedAt_ = -1;
    }

private:
    void read()
    {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        QByteArray carry;
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), size_t(buffer.size()));
            if (got <= 0)
                return;
            bytes_ += got;
            const QByteArray piece = carry + QByteArray::fromRawData(buffer.constData(), got);
            const std::lock_guard lock(mutex_);
            if (markedAt_ < 0 && piece.contains(mark_))
                markedAt_ = clock_.elapsed();
            carry = piece.right(mark_.size());
        }
    }

    std::mutex mutex_;
    QByteArray mark_;
    const QElapsedTimer& clock_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::atomic<qint64> markedAt_ = -1;
    std::atomic<qint64> bytes_ = 0;
    std::thread reader_;
};

// Log lines of 100 bytes.
QByteArray logLines(qint64 bytes, qint64 first)
{
    QByteArray text;
    text.reserve(bytes + 100);
    for (qint64 i = first; text.size() < bytes; ++i) {
        QByteArray line = "2026-12-17 10:00:00.000 host app[4711]: request " + QByteArray::number(i).rightJustified(10, '0') +
                          " served in 12 ms from cache";
        line += QByteArray(98 - line.size(), '.') + "\r\n";
        text += line;
    }
    return text;
}

// A line of 1 MiB of log text, numbered, with a filter hit at its start or
// its end (hit: "HIT-3 " or the like; none when empty).
QByteArray longLine(qint64 number, const QByteArray& hit, bool hitAtEnd)
{
    QByteArray line = "2026-12-17 10:00:00.000 host app[4711]: LONG-" + QByteArray::number(number) + " ";
    if (!hitAtEnd)
        line += hit;
    const qint64 body = (qint64(1) << 20) - 20;
    for (qint64 i = 0; line.size() < body; ++i)
        line += "payload{\"k\":" + QByteArray::number(i) + ",\"v\":\"abcdefghij\"} ";
    line.truncate(body);
    line += " end";
    if (hitAtEnd)
        line += " " + hit;
    return line;
}

// Log lines of 100 bytes with a line of 1 MiB in every 8 MiB.
QByteArray mixedLines(qint64 bytes, qint64 first)
{
    constexpr qint64 Every = qint64(8) << 20;
    QByteArray text;
    text.reserve(bytes + (2 << 20));
    for (qint64 k = 0; text.size() < bytes; ++k) {
        text += logLines(std::min(Every - (qint64(1) << 20), bytes - text.size()), first + k * 100000);
        if (text.size() < bytes)
            text += longLine(first + k, {}, false) + "\r\n";
    }
    return text;
}

// The view's last line of text holds this.
bool viewEndsWith(frmTarvik* window, const QString& mark)
{
    return lastLine(*window->pane()->lstLog).contains(mark);
}

// The longest gap between two turns of a 10 ms timer while it runs.
class PauseMeter {
public:
    PauseMeter()
    {
        clock_.start();
        last_ = 0;
        lastCpu_ = threadCpuSeconds(pthread_self());
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const double cpu = threadCpuSeconds(pthread_self());
            if (clock_.elapsed() - last_ > worst_) {
                worst_ = clock_.elapsed() - last_;
                worstCpu_ = qint64((cpu - lastCpu_) * 1000);
            }
            last_ = clock_.elapsed();
            lastCpu_ = cpu;
        });
        beat_.start(10);
    }
    qint64 worst() const { return worst_; }
    // The processor time the event loop's own thread had within the longest
    // pause: less than the pause when the thread waited for a processor.
    qint64 worstCpu() const { return worstCpu_; }

private:
    QElapsedTimer clock_;
    QTimer beat_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    double lastCpu_ = 0;
    qint64 worstCpu_ = 0;
};

void intake(MDITarvik& frame, const QTemporaryDir& dir)
{
    const int seconds = qEnvironmentVariableIntValue("PELLICOR_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("PELLICOR_BENCH_SECONDS")
                            : 60;
    constexpr qint64 Rate = 20 * 1000 * 1000;  // bytes a second
    constexpr int Every = 10;                  // ms between writes
    const QString path = dir.path() + QStringLiteral("/intake.log");
    frmTarvik* window = followNew(frame, path);
    QElapsedTimer clock;
    clock.start();
    TailF tail(path, "END-OF-RUN", clock);
    const int interval = window->pane()->pollInterval();
    const QDateTime now = QDateTime::currentDateTime();
    for (int k = 0; k < 10; ++k) {
        pellicor::filters::FilterRow row;
        row.filterString = QStringLiteral("HIT-%1 ").arg(k);
        row.commandString = QStringLiteral("/bin/true %%");
        row.subCharacters = QStringLiteral("%%");
        row.scheduleStart = now.addDays(-1);
        row.scheduleEnd = now.addDays(1);
        window->pane()->filterRows().append(row);
    }
    // When the last hit's command was asked to start (it then starts for real).
    std::atomic<qint64> lastHitStarted = -1;
    std::atomic<qint64> starts = 0;
    // The long lines' commands: the line, cut to the room of one argument.
    const qsizetype room = platform::process::argumentRoom().perArgument;
    const QString longMark = QStringLiteral("2026-12-17 10:00:00.000 host app[4711]: LONG-");
    std::atomic<qint64> longRight = 0;
    std::atomic<qint64> longWrong = 0;
    const auto longHit = [](qint64 number) { return "HIT-" + QByteArray::number(number % 10) + " "; };
    platform::process::setInterceptor([&](const platform::process::Request& request) {
        ++starts;
        if (request.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("END-OF-RUN")))
            lastHitStarted = clock.elapsed();
        if (!request.arguments.isEmpty() && request.arguments.front().startsWith(longMark)) {
            const QString& argument = request.arguments.front();
            const qint64 number = QStringView(argument).mid(longMark.size(), 12).split(QLatin1Char(' ')).front().toLongLong();
            const QByteArray line = longLine(number, longHit(number), number % 2 == 1);
            const bool right = argument.size() == std::min<qsizetype>(line.size(), room) &&
                               argument == QString::fromLatin1(line.left(room));
            ++(right ? longRight : longWrong);
            if (!right)
                std::printf("intake: the command of long line %lld (its hit at its %s) got %lld characters\n",
                            qlonglong(number), number % 2 == 1 ? "end" : "start", qlonglong(argument.size()));
        }
        return std::optional<platform::process::Started>();
    });
    runFor(1000);  // the first tick

    std::atomic<qint64> lastWrite = -1;
    std::atomic<bool> done = false;
    std::atomic<qint64> hits = 0;
    std::atomic<qint64> longHits = 0;
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        const QByteArray batch = logLines(Rate * Every / 1000, 0);
        const qint64 batches = qint64(seconds) * 1000 / Every;
        for (qint64 b = 0; b < batches; ++b) {
            const qint64 due = 1000 + b * Every;
            while (clock.elapsed() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QByteArray text = batch;
            if (b % 5 == 0) {  // 20 hits a second over the 10 rows
                text += "2026-12-17 10:00:00.000 host app[4711]: HIT-" + QByteArray::number(hits % 10) +
                        " raised, number " + QByteArray::number(hits.load()) + "\r\n";
                ++hits;
            }
            if (b % 100 == 50) {  // a line of 1 MiB a second, its hit at its start or its end
                const qint64 number = longHits++;
                text += longLine(number, longHit(number), number % 2 == 1) + "\r\n";
            }
            if (b == batches - 1)
                text += "2026-12-17 10:00:00.000 host app[4711]: HIT-0 END-OF-RUN\r\n";
            [[maybe_unused]] const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
        }
        lastWrite = clock.elapsed();
        ::close(fd);
        done = true;
    });

    const double cpuBefore = cpuSeconds();
    const double writerBefore = threadCpuSeconds(writer.native_handle());
    const double readerBefore = tail.readerCpuSeconds();
    const double tailBefore = tail.cpuSeconds();
    const qint64 started = clock.elapsed();
    PauseMeter pauses;
    qint64 shownAt = -1;
    while (clock.elapsed() < 1000 + qint64(seconds) * 1000 + 30000) {
        runFor(10);
        if (done && shownAt < 0 && viewEndsWith(window, QStringLiteral("END-OF-RUN")))
            shownAt = clock.elapsed();
        if (shownAt >= 0 && lastHitStarted >= 0 && tail.markedAt() >= 0)
            break;
    }
    const double wall = double(clock.elapsed() - started) / 1000.0;
    const double writerCpu = threadCpuSeconds(writer.native_handle()) - writerBefore;
    writer.join();
    const double viewerCpu = cpuSeconds() - cpuBefore - writerCpu - (tail.readerCpuSeconds() - readerBefore);
    const double tailCpu = tail.cpuSeconds() - tailBefore;
    platform::process::setInterceptor(nullptr);

    const qint64 last = lastWrite;
    std::printf("intake: %d s at 20 MB/s, %lld filter commands started, tail -F showed the last line %lld ms after "
                "the last write at %.1f %% of a core\n",
                seconds, qlonglong(starts.load()), qlonglong(tail.markedAt() - last), 100.0 * tailCpu / wall);
    report("intake: last write to its line shown (interval + 250 ms)", double(shownAt < 0 ? 999999 : shownAt - last),
           "ms", interval + 250);
    report("intake: last write to its filter command started (interval + 250 ms)",
           double(lastHitStarted < 0 ? 999999 : lastHitStarted - last), "ms", interval + 250);
    report("intake: CPU of the viewer, average (% of one core)", 100.0 * viewerCpu / wall, "%", 100);
    std::printf("intake: the longest pause held %lld ms of the event loop's own processor time\n",
                qlonglong(pauses.worstCpu()));
    report("intake: longest pause of the event loop", double(pauses.worst()), "ms", 100);
    std::printf("intake: %lld lines of 1 MiB with a filter hit; their commands' arguments: %lld of the right "
                "length (%lld characters), %lld not\n",
                qlonglong(longHits.load()), qlonglong(longRight.load()), qlonglong(room), qlonglong(longWrong.load()));
    report("intake: long lines whose command got the line cut to one argument's room",
           double(longWrong > 0 ? 0 : longRight.load()), "", double(longHits.load()), false);
    frame.closeAll();
    QFile::remove(path);
}

void full(MDITarvik& frame, const QTemporaryDir& dir)
{
    constexpr qint64 Appended = qint64(512) << 20;
    const QString path = dir.path() + QStringLiteral("/full.log");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(mixedLines(qint64(70) << 20, 0));
    }
    QElapsedTimer clock;
    clock.start();
    TailF tail(path, "END-OF-FULL", clock);
    frame.LaunchDispatcher(windowsForm(path), false);  // the whole file: the window is full
    frmTarvik* window = modTarvik::state().Monitors.find(fileKey(resolveFileName(path)));
    runFor(1000);
    const QByteArray block = mixedLines(qint64(8) << 20, 1000000);
    PauseMeter pauses;
    const qint64 from = clock.elapsed();
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        for (qint64 done = 0; done < Appended; done += block.size())
            [[maybe_unused]] const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
        [[maybe_unused]] const ssize_t written = ::write(fd, "END-OF-FULL\r\n", 13);
        ::close(fd);
    });
    qint64 shownAt = -1;
    while (clock.elapsed() < from + 120000) {
        runFor(10);
        if (viewEndsWith(window, QStringLiteral("END-OF-FULL"))) {
            shownAt = clock.elapsed();
            break;
        }
    }
    writer.join();
    const double seconds = double((shownAt < 0 ? clock.elapsed() : shownAt) - from) / 1000.0;
    const double tailSeconds = double(tail.markedAt() - from) / 1000.0;
    std::printf("full: tail -F took in the 512 MiB at %.0f MB/s\n", tail.markedAt() < 0 ? 0.0 : 536.870912 / tailSeconds);
    report("full: intake with a full 64 MiB window", shownAt < 0 ? 0.0 : 536.870912 / seconds, "MB/s", 50, false);
    std::printf("full: the longest pause held %lld ms of the event loop's own processor time\n",
                qlonglong(pauses.worstCpu()));
    report("full: longest pause of the event loop", double(pauses.worst()), "ms", 100);
    report("full: text the window holds (MiB, at most 64)", double(window->pane()->lstLog->textLength()) / (1 << 20),
           "MiB", 64.01);
    frame.closeAll();
    QFile::remove(path);
}

void longLine(MDITarvik& frame, const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/long.log");
    frmTarvik* window = followNew(frame, path);
    const int interval = window->pane()->pollInterval();
    runFor(1000);
    QElapsedTimer clock;
    clock.start();
    // The writers run beside the event loop, which is measured meanwhile
    // (a join would stop the loop as long as the writing takes).
    {
        std::atomic<qint64> written = -1;
        PauseMeter pauses;
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
            const QByteArray line = QByteArray(4 << 20, 'x');
            [[maybe_unused]] ssize_t done = ::write(fd, line.constData(), size_t(line.size()));
            done = ::write(fd, "\r\nAFTER-THE-LONG-LINE\r\n", 23);
            written = clock.elapsed();
            ::close(fd);
        });
        qint64 shownAt = -1;
        while (clock.elapsed() < 60000) {
            runFor(5);
            if (written >= 0 && viewEndsWith(window, QStringLiteral("AFTER-THE-LONG-LINE"))) {
                shownAt = clock.elapsed();
                break;
            }
        }
        writer.join();
        report("longline: a 4 MiB line, then the next line shown (interval + 250 ms)",
               double(shownAt < 0 ? 999999 : shownAt - written), "ms", interval + 250);
        report("longline: longest pause of the event loop (4 MiB)", double(pauses.worst()), "ms", 100);
    }
    {
        std::atomic<bool> finished = false;
        PauseMeter pauses;
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
            const QByteArray piece = QByteArray(8 << 20, 'y');
            for (int i = 0; i < 64; ++i)
                [[maybe_unused]] const ssize_t done = ::write(fd, piece.constData(), size_t(piece.size()));
            [[maybe_unused]] const ssize_t done = ::write(fd, "\r\nAFTER-THE-HUGE-LINE\r\n", 23);
            ::close(fd);
            finished = true;
        });
        const qint64 from = clock.elapsed();
        while (clock.elapsed() < from + 60000 &&
               !(finished && viewEndsWith(window, QStringLiteral("AFTER-THE-HUGE-LINE"))))
            runFor(10);
        writer.join();
        report("longline: longest pause of the event loop (512 MiB line)", double(pauses.worst()), "ms", 100);
    }
    frame.closeAll();
    QFile::remove(path);
}

void memory(MDITarvik& frame, const QTemporaryDir& dir)
{
    const qint64 before = residentBytes();
    const QByteArray text = mixedLines(qint64(66) << 20, 0);
    qint64 held = 0;
    for (int i = 1; i <= 10; ++i) {
        const QString path = dir.path() + QStringLiteral("/memory%1.log").arg(i);
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        frame.LaunchDispatcher(windowsForm(path), false);
        frmTarvik* window = modTarvik::state().Monitors.find(fileKey(resolveFileName(path)));
        runFor(200);
        held += window->pane()->lstLog->textLength();
    }
    runFor(2000);
    const qint64 resident = residentBytes() - before;
    std::printf("memory: 10 windows hold %.0f MiB of text; the process grew by %.0f MiB\n", double(held) / (1 << 20),
                double(resident) / (1 << 20));
    report("memory: resident growth per byte of text held (at most 1.5)", double(resident) / double(held), "x", 1.5);
    frame.closeAll();
    for (int i = 1; i <= 10; ++i)
        QFile::remove(dir.path() + QStringLiteral("/memory%1.log").arg(i));
}

// ---- The configuration file -------------------------------------------------
// The peak resident size starts again from the resident size.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Get Configuration on a file, its boxes answered (the save question with
// No, the open dialog with the file); the text of the last box, and how long
// the window's thread took.
struct ConfigurationReading {
    double ms = 0;
    QString box;
};

ConfigurationReading getConfiguration(MDITarvik& frame, const QString& path)
{
    ConfigurationReading reading;
    platform::ui::setDialogHandler([&](const platform::ui::DialogRequest& request) {
        platform::ui::DialogAnswer answer;
        if (request.kind == platform::ui::DialogRequest::Kind::OpenFile) {
            answer.text = windowsForm(path);
        } else {
            answer.button = platform::ui::msg::No;
            if (!request.text.startsWith(QStringLiteral("Save Current Configuration?")))
                reading.box = request.text;
        }
        return answer;
    });
    QElapsedTimer clock;
    clock.start();
    frame.mnuGetConfig_Click();
    reading.ms = double(clock.nsecsElapsed()) / 1e6;
    platform::ui::setDialogHandler(nullptr);
    return reading;
}

void configurationRows(MDITarvik& frame, const QTemporaryDir& dir)
{
    const QString log = dir.path() + QStringLiteral("/rows.log");
    QFile(log).open(QIODevice::WriteOnly);
    double msOf[2] = {};
    const int counts[2] = {10000, 20000};
    for (int round = 0; round < 2; ++round) {
        QByteArray file = "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" + windowsForm(log).toUtf8() +
                          "\r\nPoll=750\r\nWindowState=0\r\n";
        for (int i = 0; i < counts[round]; ++i)
            file += "Filter=ERROR " + QByteArray::number(i) + "\r\nCommand=notify-send \"row " +
                    QByteArray::number(i) + "\" \"%%\"\r\nSub Char=%%\r\nStart=01/1/2026 0:0:0\r\n"
                    "End=12/31/2030 23:59:59\r\n";
        const QString path = dir.path() + QStringLiteral("/rows%1.pcr").arg(counts[round]);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(file);
        out.close();
        // The best of three loads: the least that other work on the machine added.
        for (int load = 0; load < 3; ++load) {
            const ConfigurationReading reading = getConfiguration(frame, path);
            const frmTarvik* window = modTarvik::state().Monitors.find(fileKey(resolveFileName(log)));
            if (!reading.box.isEmpty() || !window || window->pane()->filterRowCount() != counts[round]) {
                std::printf("configrows: the configuration of %d rows was not loaded: %s\n", counts[round],
                            qPrintable(reading.box));
                missed = true;
                return;
            }
            msOf[round] = load == 0 ? reading.ms : std::min(msOf[round], reading.ms);
        }
        std::printf("configrows: %d rows (%.1f MB) loaded\n", counts[round], double(file.size()) / 1e6);
        QFile::remove(path);
    }
    report("configrows: window's thread busy loading 10,000 rows", msOf[0], "ms", 1000);
    report("configrows: window's thread busy loading 20,000 rows", msOf[1], "ms", 2000);
    report("configrows: 20,000 rows against 10,000 (linear: 2)", msOf[1] / msOf[0], "x", 2.5);
    frame.closeAll();
}

void configurationLarge(MDITarvik& frame, const QTemporaryDir& dir)
{
    const struct {
        const char* what;
        const char* memory;
        QByteArray head;
        QString box;  // the start of the box's text
    } cases[] = {
        {"configlarge: a 512 MiB file with the banner refused", "configlarge: its peak resident growth",
         "#--- PELLICOR CONFIGURATION FILE ---\r\n", QStringLiteral("ParseConfiguration: Err ")},
        {"configlarge: a 512 MiB log refused for its first line", "configlarge: its peak resident growth",
         "2026-03-07 09:05:00 started\r\n", windowsForm(dir.path())},
    };
    for (const auto& c : cases) {
        const QString path = dir.path() + QStringLiteral("/large.pcr");
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(c.head);
        out.resize(qint64(512) << 20);
        out.close();
        resetPeakResident();
        const qint64 before = residentBytes("VmHWM:");
        const ConfigurationReading reading = getConfiguration(frame, path);
        const double grown = double(residentBytes("VmHWM:") - before) / (1 << 20);
        const QString box = QString(reading.box).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
        std::printf("configlarge: the box: %s\n", qPrintable(box));
        if (!reading.box.startsWith(c.box)) {
            std::printf("configlarge: not refused as expected\n");
            missed = true;
        }
        report(c.what, reading.ms, "ms", 100);
        report(c.memory, grown, "MiB", 16);
        QFile::remove(path);
    }
}

// A JSON line of 1 MiB whose events hold "ERR" 2,000 times, read by a window
// whose filter looks for `filter`, tail -F beside it: how the viewer's
// resident size grows (at most, sampled at each start and each turn of the
// event loop), and when the line is shown and its commands have started.
struct LongLineRun {
    qint64 lineBytes = 0;
    qint64 grown = 0;
    qint64 starts = 0;
    qint64 shownMs = -1;
    qint64 startedMs = -1;
    qint64 tailMs = -1;
    qint64 worstPause = 0;
    qint64 worstPauseCpu = 0;
};

constexpr int LineHits = 2000;

LongLineRun readHitLine(MDITarvik& frame, const QTemporaryDir& dir, const QString& filter, qint64 expectedStarts)
{
    const QString path = dir.path() + QStringLiteral("/hits.log");
    frmTarvik* window = followNew(frame, path);
    QElapsedTimer clock;
    clock.start();
    TailF tail(path, "END-OF-HITS", clock);
    pellicor::filters::FilterRow row;
    row.filterString = filter;
    row.commandString = QStringLiteral("/bin/true %%");
    row.subCharacters = QStringLiteral("%%");
    row.scheduleStart = QDateTime::currentDateTime().addDays(-1);
    row.scheduleEnd = QDateTime::currentDateTime().addDays(1);
    window->pane()->filterRows().append(row);

    QByteArray line = "{\"events\":[";
    const qint64 each = (qint64(1) << 20) / LineHits;
    for (int i = 0; i < LineHits; ++i) {
        QByteArray event = "{\"level\":\"ERR\",\"n\":" + QByteArray::number(i) + ",\"text\":\"";
        event += QByteArray(std::max<qint64>(each - event.size() - 3, 1), 'p') + "\"},";
        line += event;
    }
    line += "{}]} END-OF-HITS";

    LongLineRun run;
    run.lineBytes = line.size();
    std::atomic<qint64> starts = 0;
    std::atomic<qint64> peak = 0;
    std::atomic<qint64> lastStartAt = -1;
    const auto sample = [&] {
        const qint64 now = residentBytes();
        qint64 seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    };
    platform::process::setInterceptor([&](const platform::process::Request&) {
        sample();
        if (++starts == expectedStarts)
            lastStartAt = clock.elapsed();
        return std::optional<platform::process::Started>();
    });
    runFor(2000);  // the first ticks
    const qint64 before = residentBytes();
    peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start(10);
    PauseMeter pauses;
    qint64 written = -1;
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        const QByteArray text = line + "\r\n";
        [[maybe_unused]] const ssize_t done = ::write(fd, text.constData(), size_t(text.size()));
        ::close(fd);
        written = clock.elapsed();
    }
    qint64 shownAt = -1;
    while (clock.elapsed() < written + 120000) {
        runFor(10);
        if (shownAt < 0 && viewEndsWith(window, QStringLiteral("END-OF-HITS")))
            shownAt = clock.elapsed();
        if (shownAt >= 0 && starts >= expectedStarts && tail.markedAt() >= 0)
            break;
    }
    runFor(1000);  // nothing more starts
    sampler.stop();
    platform::process::setInterceptor(nullptr);

    run.grown = peak - before;
    run.starts = starts;
    run.shownMs = shownAt < 0 ? -1 : shownAt - written;
    run.startedMs = lastStartAt < 0 ? -1 : lastStartAt - written;
    run.tailMs = tail.markedAt() < 0 ? -1 : tail.markedAt() - written;
    run.worstPause = pauses.worst();
    run.worstPauseCpu = pauses.worstCpu();
    frame.closeAll();
    QFile::remove(path);
    return run;
}

// One run of readHitLine in this process, printed as one line for the
// program that started it: `hits-run FILTER`.
void hitsRun(MDITarvik& frame, const QTemporaryDir& dir, const QString& filter)
{
    const LongLineRun run = readHitLine(frame, dir, filter, filter == QStringLiteral("ERR") ? LineHits : 0);
    std::printf("hits-run %lld %lld %lld %lld %lld %lld %lld %lld\n", qlonglong(run.lineBytes), qlonglong(run.grown),
                qlonglong(run.starts), qlonglong(run.shownMs), qlonglong(run.startedMs), qlonglong(run.tailMs),
                qlonglong(run.worstPause), qlonglong(run.worstPauseCpu));
}

// readHitLine in a viewer of its own (this program, run again), so that
// what the runs before it freed does not hide what it takes.
LongLineRun hitsInOwnViewer(const QString& filter)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hits-run"), filter});
    child.waitForFinished(300000);
    const QByteArray said = child.readAllStandardOutput();
    const qsizetype at = said.indexOf("hits-run ");
    LongLineRun run;
    if (at < 0)
        return run;
    const QList<QByteArray> fields = said.mid(at + 9).split('\n').front().split(' ');
    if (fields.size() < 8)
        return run;
    run.lineBytes = fields.at(0).toLongLong();
    run.grown = fields.at(1).toLongLong();
    run.starts = fields.at(2).toLongLong();
    run.shownMs = fields.at(3).toLongLong();
    run.startedMs = fields.at(4).toLongLong();
    run.tailMs = fields.at(5).toLongLong();
    run.worstPause = fields.at(6).toLongLong();
    run.worstPauseCpu = fields.at(7).toLongLong();
    return run;
}

void hits()
{
    // The same line where the filter finds nothing: what reading and showing
    // it costs by itself.
    const LongLineRun reference = hitsInOwnViewer(QStringLiteral("NOT-IN-THE-LINE"));
    const LongLineRun run = hitsInOwnViewer(QStringLiteral("ERR"));
    const double line = double(std::max<qint64>(run.lineBytes, 1));
    std::printf("hits: the line shown %lld ms and its %d commands started %lld ms after the write; tail -F showed "
                "it after %lld ms\n",
                qlonglong(run.shownMs), LineHits, qlonglong(run.startedMs), qlonglong(run.tailMs));
    report("hits: commands started for 2,000 hits in one line of 1 MiB", double(run.starts), "", double(LineHits),
           false);
    report("hits: commands started beyond the hits (none)", double(std::max<qint64>(run.starts - LineHits, 0)), "",
           1);
    std::printf("hits: resident size grew by %.2f MiB at most (%.2f copies of the line); reading and showing the "
                "line without a hit grew it by %.2f MiB (%.2f copies)\n",
                double(run.grown) / (1 << 20), double(run.grown) / line, double(reference.grown) / (1 << 20),
                double(reference.grown) / line);
    const double allowed = 2.0 * line + 300.0 * LineHits;
    report("hits: resident growth for the hits, in copies of the line (2 + 300 B a command)",
           reference.lineBytes == 0 ? 999.0 : double(run.grown - reference.grown) / line, "x", allowed / line);
    std::printf("hits: the longest pause held %lld ms of the event loop's own processor time; without a hit the "
                "longest was %lld ms (%lld ms of its own)\n",
                qlonglong(run.worstPauseCpu), qlonglong(reference.worstPause), qlonglong(reference.worstPauseCpu));
    report("hits: longest pause of the event loop", double(run.worstPause), "ms", 100);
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
    if (only.isEmpty() || only.contains(QStringLiteral("configlarge")))
        configurationLarge(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("configrows")))
        configurationRows(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("huge")))
        huge(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("writer")))
        writer(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("idle")))
        idle(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("longline")))
        longLine(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("full")))
        full(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("intake")))
        intake(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("memory")))
        memory(frame, dir);
    if (only.isEmpty() || only.contains(QStringLiteral("hits")))
        hits();
    if (only.value(0) == QStringLiteral("hits-run"))
        hitsRun(frame, dir, only.value(1));
    return missed ? 1 : 0;
}
