/*
 * Runs one system ping process per echo and turns its output into a report in the Windows layout.
 * The command line is parsed and the target looked up before anything is sent. Each pass of the
 * loop then gets an EchoResult, prints its line and updates the totals, from which the closing
 * statistics and the exit code are made. The echo function and the pacing come in through
 * PingSettings, so the loop itself does not depend on the system's ping.
 */
#include "platform/console/ping.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <limits>

#include "platform/console/batchline.h"
#include "platform/console/hostlookup.h"

namespace platform::console {

namespace {

constexpr int kDefaultTimeoutMs = 4000;
// The largest 32-bit unsigned number, 4294967295. It is held in 64 bits so that a larger typed
// value can still be compared with it.
constexpr qint64 kMaxCount = std::numeric_limits<quint32>::max();

// The parsed command line. When error is not empty, the other fields may be only partly filled and
// must not be used.
struct Options {
    qint64 count = 4;
    int timeoutMs = kDefaultTimeoutMs;
    QString target;
    QString error;  // the message of a bad command line
};

// Reads from left to right and stops at the first mistake, so only that one is reported. Options
// may stand before or after the target.
Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone dash or slash is too short to be an option and is taken as the target.
        const bool isOption = argument.size() >= 2 && (argument[0] == u'-' || argument[0] == u'/');
        if (!isOption) {
            if (!options.target.isEmpty()) {
                options.error = QStringLiteral("Bad parameter %1.").arg(argument);
                return options;
            }
            options.target = argument;
            continue;
        }
        const QString name = argument.mid(1).toLower();
        if (name != u"n" && name != u"w") {
            options.error = QStringLiteral("Bad option %1.").arg(argument);
            return options;
        }
        // Checked before the index moves on, as the value is read from the next argument.
        if (i + 1 >= arguments.size()) {
            options.error = QStringLiteral("Value must be supplied for option %1.").arg(argument);
            return options;
        }
        bool ok = false;
        // The value is consumed here, so the loop does not see it as a target. ok becomes false
        // for text that is no number and for one too large for 64 bits.
        const qint64 value = arguments[++i].toLongLong(&ok);
        if (name == u"n") {
            if (!ok || value < 1 || value > kMaxCount) {
                options.error = QStringLiteral("Bad value for option %1, valid range is from 1 to %2.").arg(argument).arg(kMaxCount);
                return options;
            }
            options.count = value;
        } else {
            if (!ok || value < 0 || value > std::numeric_limits<int>::max()) {
                options.error = QStringLiteral("Bad value for option %1, valid range is from 0 to %2.")
                                    .arg(argument)
                                    .arg(std::numeric_limits<int>::max());
                return options;
            }
            // The range check above makes this narrowing lossless.
            options.timeoutMs = static_cast<int>(value);
        }
    }
    if (options.error.isEmpty() && options.target.isEmpty())
        options.error = QStringLiteral("IP address must be specified.");
    return options;
}

// Whole milliseconds as the report shows them: below 1 ms counts as 0.
qint64 wholeMs(double timeMs)
{
    // Values from 1 ms up are rounded to the nearest whole number, so 1.6 gives 2, but 0.9 gives 0
    // and not 1.
    return timeMs < 1.0 ? 0 : qRound64(timeMs);
}

}  // namespace

// Looks for a reply first, then for an IPv4 report and last for an IPv6 one, and gives no value
// when none is found. The patterns are built once, and the multiline option lets them match at the
// start of any line, not just the first.
std::optional<EchoResult> parseSystemPingReply(const QByteArray& output)
{
    // The replying address ends at the colon before the sequence number: an
    // IPv6 address holds colons of its own.
    static const QRegularExpression reply(
        QStringLiteral(R"(^\d+ bytes from (\S+?): icmp_seq=\d+ ttl=(\d+) time=([0-9.]+) ms)"),
        QRegularExpression::MultilineOption);
    // The optional group skips a bracketed part after the sender, so only the first word is
    // captured.
    static const QRegularExpression unreachable(
        QStringLiteral(R"(^From (\S+)(?: \([^)]*\))? icmp_seq=\d+ Destination (Host|Net|Port|Protocol) Unreachable)"),
        QRegularExpression::MultilineOption);
    // The same reports of an IPv6 echo, and what each is in Windows' words.
    static const QRegularExpression unreachable6(
        QStringLiteral(R"(^From (\S+)(?: \([^)]*\))? icmp_seq=\d+ Destination unreachable: )"
                       R"((Address unreachable|No route|Port unreachable))"),
        QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(output);
    const QRegularExpressionMatch match = reply.match(text);
    if (!match.hasMatch()) {
        EchoResult result;
        result.outcome = EchoResult::Outcome::Unreachable;
        if (const QRegularExpressionMatch refused = unreachable.match(text); refused.hasMatch()) {
            result.from = refused.captured(1);
            result.unreachable = refused.captured(2).toLower();
            return result;
        }
        const QRegularExpressionMatch refused = unreachable6.match(text);
        if (!refused.hasMatch())
            return std::nullopt;
        // The keys are exactly the three texts the pattern can capture, so the lookup always finds
        // one. A new alternative in the pattern needs an entry here too.
        static const QHash<QString, QString> what{{QStringLiteral("Address unreachable"), QStringLiteral("host")},
                                                  {QStringLiteral("No route"), QStringLiteral("net")},
                                                  {QStringLiteral("Port unreachable"), QStringLiteral("port")}};
        result.from = refused.captured(1);
        result.unreachable = what.value(refused.captured(2));
        return result;
    }
    EchoResult result;
    result.outcome = EchoResult::Outcome::Reply;
    result.from = match.captured(1);
    result.ttl = match.captured(2).toInt();
    result.timeMs = match.captured(3).toDouble();
    return result;
}

EchoResult systemEcho(const QString& address, int timeoutMs)
{
    // The ping option takes whole seconds, so the time is rounded up and is at least 1: 1500 gives
    // 2 and 0 gives 1.
    const int seconds = std::max(1, (timeoutMs + 999) / 1000);
    QProcess ping;
    // Keeps error messages out of the output that is parsed.
    ping.setProcessChannelMode(QProcess::SeparateChannels);
    ping.start(QStringLiteral("ping"), {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"),
                                        QStringLiteral("-s"), QStringLiteral("32"), QStringLiteral("-W"),
                                        QString::number(seconds), address});
    EchoResult result;
    // A ping that cannot be started leaves the default outcome, Failed.
    if (!ping.waitForStarted(10000))
        return result;
    // Ten seconds more than ping's own limit, so ping normally ends by itself; a timeout of 4000
    // ms allows 14 seconds here. The wait after the kill lets the process end before its QProcess
    // object is destroyed.
    if (!ping.waitForFinished(seconds * 1000 + 10000)) {
        ping.kill();
        ping.waitForFinished(5000);
        result.outcome = EchoResult::Outcome::TimedOut;
        return result;
    }
    if (ping.exitStatus() != QProcess::NormalExit)
        return result;
    // Output is parsed for exit code 1 as well, because a run without an echo reply may still hold
    // a report that the destination is unreachable.
    if (ping.exitCode() == 0 || ping.exitCode() == 1) {
        if (const std::optional<EchoResult> reply = parseSystemPingReply(ping.readAllStandardOutput()))
            return *reply;
    }
    // 1: sent, but no reply came; anything else: it could not send.
    if (ping.exitCode() == 1)
        result.outcome = EchoResult::Outcome::TimedOut;
    return result;
}

// Returns 1 for a bad command line, an unknown host or when nothing was received, and 0 otherwise.
int runPing(Context& context, const PingSettings& settings)
{
    QIODevice& out = context.io.out;
    const Options options = parseOptions(splitArguments(context.args));
    if (!options.error.isEmpty()) {
        writeLine(out, options.error);
        return 1;
    }
    const Target target = findTarget(options.target);
    if (target.address.isEmpty()) {
        writeLine(out, QStringLiteral("Ping request could not find host %1. Please check the name and try again.")
                           .arg(options.target));
        return 1;
    }
    writeLine(out);
    if (target.literal)
        writeLine(out, QStringLiteral("Pinging %1 with 32 bytes of data:").arg(target.address));
    else
        writeLine(out, QStringLiteral("Pinging %1 [%2] with 32 bytes of data:").arg(target.shown, target.address));
    // Shows the heading before the first echo, which may take seconds to return.
    flush(out);

    qint64 received = 0;
    qint64 timed = 0;  // echo replies, which have a round-trip time
    qint64 minimum = 0;
    qint64 maximum = 0;
    qint64 total = 0;
    for (qint64 sent = 1; sent <= options.count; ++sent) {
        // Started before the echo, so that its duration counts towards the interval. With 1000 ms
        // and an echo of 30 ms, 970 ms are left to wait.
        QElapsedTimer timer;
        timer.start();
        EchoResult echo;
        if (target.offline)
            echo.outcome = EchoResult::Outcome::TimedOut;
        else
            echo = settings.echo(target.address, options.timeoutMs);
        switch (echo.outcome) {
        case EchoResult::Outcome::Reply: {
            const qint64 ms = wholeMs(echo.timeMs);
            const QString time = ms == 0 ? QStringLiteral("time<1ms") : QStringLiteral("time=%1ms").arg(ms);
            // An IPv6 reply is shown with its time alone.
            if (target.ipv6)
                writeLine(out, QStringLiteral("Reply from %1: %2").arg(echo.from, time));
            else
                writeLine(out, QStringLiteral("Reply from %1: bytes=32 %2 TTL=%3").arg(echo.from, time).arg(echo.ttl));
            // The first timed reply sets the minimum, as the initial 0 would otherwise win every
            // comparison. The maximum can start from 0 because times are not negative.
            minimum = timed == 0 ? ms : std::min(minimum, ms);
            maximum = std::max(maximum, ms);
            total += ms;
            ++timed;
            ++received;
            break;
        }
        case EchoResult::Outcome::Unreachable:
            // Windows counts such an answer as received, without a time.
            writeLine(out, QStringLiteral("Reply from %1: Destination %2 unreachable.").arg(echo.from, echo.unreachable));
            ++received;
            break;
        case EchoResult::Outcome::TimedOut:
            writeLine(out, QStringLiteral("Request timed out."));
            break;
        case EchoResult::Outcome::Failed:
            writeLine(out, QStringLiteral("PING: transmit failed. General failure."));
            break;
        }
        flush(out);
        const qint64 wait = settings.intervalMs - timer.elapsed();
        // There is no pause after the last echo, and none when the echo itself used up the
        // interval.
        if (sent < options.count && wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
    }

    // Time-outs and failed sends both count as lost.
    const qint64 lost = options.count - received;
    writeLine(out);
    writeLine(out, QStringLiteral("Ping statistics for %1:").arg(target.address));
    // The percentage is cut to a whole number: 1 lost of 3 shows as 33%.
    writeLine(out, QStringLiteral("    Packets: Sent = %1, Received = %2, Lost = %3 (%4% loss),")
                       .arg(options.count)
                       .arg(received)
                       .arg(lost)
                       .arg(lost * 100 / options.count));
    // Guards the division for the average. Unreachable answers have no time, so the average is
    // taken over timed replies, not over all received ones: 10, 20 and 31 ms give 61 / 3, shown as
    // 20.
    if (timed > 0) {
        writeLine(out, QStringLiteral("Approximate round trip times in milli-seconds:"));
        writeLine(out, QStringLiteral("    Minimum = %1ms, Maximum = %2ms, Average = %3ms")
                           .arg(minimum)
                           .arg(maximum)
                           .arg(total / timed));
    }
    return received > 0 ? 0 : 1;
}

int pingCommand(Context& context)
{
    // Default settings mean the system's ping and at least 1000 ms from one echo to the next.
    return runPing(context, PingSettings{});
}

}  // namespace platform::console
