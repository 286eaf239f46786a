// The filters' dispatcher against a fast log, each measure against its target:
//   dispatch   50 filter rows over a log growing at 20 MB/s, read in the
//              pieces a tail window reads: the time the dispatcher takes per
//              appended megabyte stays under 50 ms (20 MB in under a second),
//              also late in a long run (only new text is searched)
//   once       every occurrence written starts its command exactly once,
//              also when it arrives split between two reads
// Commands are counted by the process seam, not started.
// Prints one line per measure and exits non-zero when a target is missed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <cstdio>

#include "pellicor/filters/core/dispatcher.h"
#include "platform/core/process.h"

namespace {

using namespace pellicor::filters;

bool missed = false;

void report(const char* what, double value, const char* unit, const char* target, bool ok)
{
    missed |= !ok;
    std::printf("%-62s %10.2f %-6s (target %s: %s)\n", what, value, unit, target, ok ? "met" : "MISSED");
    std::fflush(stdout);
}

constexpr int Rows = 50;
constexpr qsizetype Megabyte = 1024 * 1024;
// A tail window reads at most this much at a tick.
constexpr qsizetype Piece = 256 * 1024;

// Log lines of about 100 characters; every 997th line holds one of the
// filter strings, the rest hold none.
class LogMaker {
public:
    QString next(qsizetype size)
    {
        QString text;
        text.reserve(size + 200);
        while (text.size() < size) {
            ++line_;
            text += QStringLiteral("2026-12-17 10:%1:%2.%3 host app[4711]: request %4 served in 12 ms from cache\r\n")
                        .arg(line_ / 6000 % 60, 2, 10, QLatin1Char('0'))
                        .arg(line_ / 100 % 60, 2, 10, QLatin1Char('0'))
                        .arg(line_ % 100, 3, 10, QLatin1Char('0'))
                        .arg(line_);
            if (line_ % 997 == 0) {
                text += QStringLiteral("2026-12-17 ALERT-%1 raised by the watchdog\r\n").arg(occurrences_ % Rows, 2, 10,
                                                                                           QLatin1Char('0'));
                ++occurrences_;
            }
        }
        return text;
    }
    qint64 occurrences() const { return occurrences_; }

private:
    qint64 line_ = 0;
    qint64 occurrences_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::atomic<qint64> starts{0};
    platform::process::setInterceptor([&](const platform::process::Request&) {
        ++starts;
        return std::optional<platform::process::Started>(platform::process::Started{true, 1, {}});
    });

    FilterRows rows;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < Rows; ++i) {
        FilterRow row;
        row.filterString = QStringLiteral("ALERT-%1 raised").arg(i, 2, 10, QLatin1Char('0'));
        row.commandString = QStringLiteral("notify --line %%");
        row.subCharacters = QStringLiteral("%%");
        row.scheduleStart = now.addDays(-1);
        row.scheduleEnd = now.addDays(1);
        rows.append(row);
    }
    FilterDispatcher dispatcher(&rows);
    const LineSource line = [](qint64 position) { return LineOf{position, position + 1, QStringLiteral("the line")}; };

    // 200 MB, ten seconds of the log, in the pieces a window reads; the first
    // and the last 20 MB timed apart.
    LogMaker log;
    constexpr qsizetype Total = 200 * Megabyte;
    double firstMs = 0;
    double lastMs = 0;
    double allMs = 0;
    qint64 found = 0;
    QString pending;
    for (qsizetype done = 0; done < Total;) {
        if (pending.size() < Piece)
            pending += log.next(4 * Piece);
        // Cut inside a line, so that occurrences also arrive in two pieces.
        const QString piece = pending.left(Piece - 37);
        pending.remove(0, piece.size());
        QElapsedTimer timer;
        timer.start();
        found += dispatcher.appended(piece, line, now).occurrences.size();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        allMs += ms;
        if (done < 20 * Megabyte)
            firstMs += ms;
        if (done >= Total - 20 * Megabyte)
            lastMs += ms;
        done += piece.size();  // log lines of one byte a character
        QCoreApplication::processEvents();
    }
    // Whatever is left of the last line ends the log.
    found += dispatcher.appended(pending, line, now).occurrences.size();
    while (dispatcher.launcher().pending() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    const double perMb = allMs / (Total / double(Megabyte));
    report("dispatch: 50 rows, time per appended MB (whole run)", perMb, "ms", "under 50 ms", perMb < 50);
    report("dispatch: time per MB, first 20 MB", firstMs / 20, "ms", "under 50 ms", firstMs / 20 < 50);
    report("dispatch: time per MB, last 20 MB (only new text searched)", lastMs / 20, "ms", "under 50 ms",
           lastMs / 20 < 50);
    report("dispatch: appended MB per second", (Total / double(Megabyte)) / (allMs / 1000), "MB/s", "at least 20",
           (Total / double(Megabyte)) / (allMs / 1000) >= 20);
    report("once: occurrences found per occurrence written", double(found) / double(log.occurrences()), "",
           "exactly 1", found == log.occurrences());
    report("once: commands started per occurrence written", double(starts) / double(log.occurrences()), "",
           "exactly 1", starts == log.occurrences());
    platform::process::setInterceptor(nullptr);
    return missed ? 1 : 0;
}
