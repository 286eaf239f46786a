// TRACERT through the system's traceroute.
#include "platform/console/tracert.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <algorithm>

#include "platform/console/batchline.h"

namespace platform::console {

namespace tracert {

namespace {

constexpr int kDefaultHops = 30;
constexpr int kDefaultTimeoutMs = 4000;
// The longest wait for one probe: 30 silent hops still end inside the deadline.
constexpr int kLongestProbeWaitMs = 2000;

// Once bad is set, run prints the usage and reads none of the other fields, so they may be left
// half filled.
struct Options {
    int hops = kDefaultHops;
    int timeoutMs = kDefaultTimeoutMs;
    QString target;
    bool bad = false;
};

// Walks the arguments once, taking "-" and "/" switches in either case and in any order around the
// target. For "/H 5 -w 500 host" it gives hops 5, timeoutMs 500 and target "host".
Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" or "/" is too short to be a switch and is taken as the target.
        if (argument.size() < 2 || (argument[0] != u'-' && argument[0] != u'/')) {
            if (!options.target.isEmpty())
                options.bad = true;
            options.target = argument;
            continue;
        }
        const QString name = argument.mid(1).toLower();
        if (name == u"d")
            continue;  // addresses are never resolved to names here
        // Both -h and -w need a value after them, so either one as the last argument is an error,
        // as is an unknown switch.
        if ((name != u"h" && name != u"w") || i + 1 >= arguments.size()) {
            options.bad = true;
            break;
        }
        bool ok = false;
        const int value = arguments[++i].toInt(&ok);
        // toInt also fails on a number too large for an int. Hops must lie in 1 to 255, while the
        // timeout has no upper bound here because run caps it later.
        if (!ok || value < 1 || (name == u"h" && value > 255)) {
            options.bad = true;
            break;
        }
        (name == u"h" ? options.hops : options.timeoutMs) = value;
    }
    if (options.target.isEmpty())
        options.bad = true;
    return options;
}

int usage(QIODevice& out)
{
    static const char* const kLines[] = {
        "",
        "Usage: tracert [-d] [-h maximum_hops] [-w timeout] target_name",
        "",
        "Options:",
        "    -d                 Do not resolve addresses to hostnames.",
        "    -h maximum_hops    Maximum number of hops to search for target.",
        "    -w timeout         Wait timeout milliseconds for each reply.",
        "",
    };
    for (const char* line : kLines)
        writeLine(out, QString::fromLatin1(line));
    return 1;
}

// Each form is nine characters wide, which keeps the columns aligned: 0.512 gives "  <1 ms  " and
// 12.6 gives "  13 ms  ". A time of five digits or more widens its column.
QString probeField(const Probe& probe)
{
    if (!probe.answered)
        return QStringLiteral("   *     ");
    if (probe.ms < 1.0)
        return QStringLiteral("  <1 ms  ");
    return QString::number(qRound64(probe.ms)).rightJustified(4) + QStringLiteral(" ms  ");
}

// The Windows text of traceroute's marks for an unreachable report.
QString unreachableText(const QString& mark)
{
    if (mark == u"!H")
        return QStringLiteral("Destination host unreachable.");
    if (mark == u"!N")
        return QStringLiteral("Destination net unreachable.");
    if (mark == u"!P")
        return QStringLiteral("Destination protocol unreachable.");
    return QStringLiteral("Destination unreachable.");
}

bool isNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

}  // namespace

std::optional<Hop> parseHop(const QString& line)
{
    const QStringList tokens = line.split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    Hop hop;
    hop.number = tokens.isEmpty() ? 0 : tokens[0].toInt(&ok);
    // Lines that don't begin with a positive number, such as traceroute's own heading, are not
    // hops.
    if (!ok || hop.number < 1)
        return std::nullopt;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        double ms = 0;
        if (token == u"*") {
            hop.probes.append(Probe{});
        } else if (i + 1 < tokens.size() && tokens[i + 1] == u"ms" && isNumber(token, ms)) {
            hop.probes.append(Probe{true, ms});
            ++i;
        } else if (token.startsWith(u'!')) {
            // "!<num>" and "!X" and the like: the probe was refused on the way.
            hop.unreachable = unreachableText(token);
        } else if (isIpv4Literal(token) || token.contains(u':')) {
            hop.address = token;
        } else {
            // One unknown token drops the whole line, so run neither prints nor counts it.
            return std::nullopt;
        }
    }
    return hop;
}

QString hopLine(const Hop& hop, const Target& target)
{
    const QString number = QString::number(hop.number).rightJustified(3) + QStringLiteral("  ");
    if (!hop.unreachable.isEmpty() && !hop.address.isEmpty())
        return number + hop.address + QStringLiteral("  reports: ") + hop.unreachable;
    QString line = number;
    // Always three columns: missing probes are shown as unanswered and any beyond the third are
    // left out.
    for (qsizetype i = 0; i < 3; ++i)
        line += probeField(i < hop.probes.size() ? hop.probes[i] : Probe{});
    if (hop.address.isEmpty())
        return line + QStringLiteral("Request timed out.");
    if (hop.address == target.address && !target.literal)
        return line + target.shown + QStringLiteral(" [") + hop.address + u']';
    return line + hop.address;
}

// Returns 1 when the options are bad, the name doesn't resolve or the program can't be started;
// once a heading has been written the result is 0, even if no hop answered.
int run(Context& context, const Settings& settings)
{
    QIODevice& out = context.io.out;
    const Options options = parseOptions(splitArguments(context.args));
    if (options.bad)
        return usage(out);
    const Target target = findTarget(options.target);
    if (target.address.isEmpty()) {
        writeLine(out, QStringLiteral("Unable to resolve target system name %1.").arg(options.target));
        return 1;
    }

    // Shared by the offline and the live path. The live path calls it only after the process has
    // started, so a failed start prints its message without a heading.
    const auto writeHeading = [&] {
        writeLine(out);
        if (target.literal) {
            writeLine(out, QStringLiteral("Tracing route to %1 over a maximum of %2 hops").arg(target.address).arg(options.hops));
        } else {
            writeLine(out, QStringLiteral("Tracing route to %1 [%2]").arg(target.shown, target.address));
            writeLine(out, QStringLiteral("over a maximum of %1 hops:").arg(options.hops));
        }
        writeLine(out);
        flush(out);
    };
    if (target.offline) {
        // A node that is switched off answers no probe, and nothing on the way
        // reports it: every hop times out, at once, as its echoes do in PING.
        writeHeading();
        // A hop without probes or address comes out of hopLine as three stars and "Request timed
        // out."
        for (int number = 1; number <= options.hops; ++number)
            writeLine(out, hopLine(Hop{number, {}, {}, {}}, target));
        flush(out);
        writeLine(out);
        writeLine(out, QStringLiteral("Trace complete."));
        return 0;
    }

    QProcess trace;
    // Standard error is kept apart so that its text can't mix with the hop lines and can still be
    // searched at the end.
    trace.setProcessChannelMode(QProcess::SeparateChannels);
    // The program is given seconds: the default 4000 ms is capped to 2000 and passed as "2.000",
    // while -w 500 becomes "0.500".
    const int waitMs = std::min(options.timeoutMs, kLongestProbeWaitMs);
    trace.start(settings.program, {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("3"),
                                   QStringLiteral("-m"), QString::number(options.hops), QStringLiteral("-w"),
                                   QString::number(waitMs / 1000.0, 'f', 3), target.address});
    if (!trace.waitForStarted(10000)) {
        writeLine(out, QStringLiteral("Unable to trace the route: the system's %1 could not be started (%2).")
                           .arg(settings.program, trace.errorString()));
        return 1;
    }

    writeHeading();

    // The clock starts only now, so the wait for the start above is not counted in it.
    const QDeadlineTimer deadline(settings.deadlineMs);
    int hops = 0;
    const auto takeLines = [&] {
        // Only complete lines are taken; a hop still being written stays buffered until its
        // newline arrives.
        while (trace.canReadLine()) {
            if (const std::optional<Hop> hop = parseHop(QString::fromUtf8(trace.readLine()).trimmed())) {
                writeLine(out, hopLine(*hop, target));
                flush(out);
                ++hops;
            }
        }
    };
    while (trace.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // Waits at most 100 ms so that the deadline is checked often, and less near the end: with
        // 40 ms left it waits 40. The lower bound of 1 keeps out negative values, which Qt takes
        // as no time limit.
        trace.waitForReadyRead(static_cast<int>(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime()))));
        takeLines();
    }
    if (trace.state() != QProcess::NotRunning) {
        trace.kill();
        trace.waitForFinished(5000);
    }
    // Picks up lines that arrived after the last read in the loop, or all of them if the process
    // had ended before the loop began.
    takeLines();
    // Hops that timed out were counted too, so zero means that no line could be read as a hop.
    if (hops == 0) {
        // Nothing could be sent: no route to the target, or no network at all.
        const QByteArray error = trace.readAllStandardError();
        writeLine(out, error.contains("unreachable") ? QStringLiteral("  1  Transmit error: code 1231.")
                                                     : QStringLiteral("  1  General failure."));
    }
    writeLine(out);
    writeLine(out, QStringLiteral("Trace complete."));
    return 0;
}

}  // namespace tracert

int tracertCommand(Context& context)
{
    return tracert::run(context, tracert::Settings{});
}

}  // namespace platform::console
