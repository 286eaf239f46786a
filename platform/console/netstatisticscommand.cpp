// NET STATISTICS WORKSTATION, from this machine's interface and TCP counters.
#include <QDateTime>
#include <QLocale>

#include "platform/console/netsubcommands.h"
#include "platform/core/net.h"
#include "platform/core/netinfo.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace {

// One row of a statistics group: a Latin-1 label and the number printed after it.
struct Line {
    const char* label;
    qint64 value;
};

// Pads each label to 45 characters behind two spaces, so the numbers of a group start in the same
// column. The longest label used here has 40 characters; a label over 45 would not be cut but
// would push its number to the right. A blank line closes the group.
void writeGroup(QIODevice& out, std::initializer_list<Line> lines)
{
    for (const Line& line : lines)
        writeLine(out, QStringLiteral("  ") + QString::fromLatin1(line.label).leftJustified(45) + QString::number(line.value));
    writeLine(out);
}

// Collects the figures first and then prints them as three groups. The rows given a literal 0 keep
// the report's layout complete.
int workstation(QIODevice& out)
{
    // The network's traffic: every interface but the loopback.
    netinfo::InterfaceCounters total;
    for (const netinfo::InterfaceCounters& c : netinfo::interfaceCounters()) {
        if (c.name == u"lo")
            continue;
        total.receivedBytes += c.receivedBytes;
        total.sentBytes += c.sentBytes;
        total.receivedErrors += c.receivedErrors;
        total.sentErrors += c.sentErrors;
    }
    const netinfo::Counters tcp = netinfo::protocolCounters();
    // The boot time is in seconds since the epoch and is shown in local time, as the start of the
    // period the counters cover.
    const QDateTime since = QDateTime::fromSecsSinceEpoch(netinfo::bootTime());
    const QLocale locale = QLocale::system();

    // The four backslashes in the source print as two, giving \\NAME.
    writeLine(out, QStringLiteral("Workstation Statistics for \\\\") + net::computerName());
    writeLine(out);
    writeLine(out);
    // The AP in the time format switches h to the 12-hour clock, so 15:04:05 is shown as 3:04:05
    // with the afternoon mark.
    writeLine(out, QStringLiteral("Statistics since ") + locale.toString(since.date(), QLocale::ShortFormat) + u' ' +
                       locale.toString(since.time(), QStringLiteral("h:mm:ss AP")));
    writeLine(out);
    writeLine(out);
    // The server message block counters have no counterpart here: 0.
    writeGroup(out, {{"Bytes received", total.receivedBytes},
                     {"Server Message Blocks (SMBs) received", 0},
                     {"Bytes transmitted", total.sentBytes},
                     {"Server Message Blocks (SMBs) transmitted", 0},
                     {"Read operations", 0},
                     {"Write operations", 0},
                     {"Raw reads denied", 0},
                     {"Raw writes denied", 0}});
    // Both directions are added into one figure: 3 receive errors and 2 send errors print as 5.
    writeGroup(out, {{"Network errors", total.receivedErrors + total.sentErrors},
                     {"Connections made", tcp.value(QStringLiteral("Tcp.ActiveOpens"))},
                     {"Reconnections made", 0},
                     {"Server disconnects", tcp.value(QStringLiteral("Tcp.EstabResets"))}});
    // Sessions started repeats the figure of Connections made, as both read Tcp.ActiveOpens.
    writeGroup(out, {{"Sessions started", tcp.value(QStringLiteral("Tcp.ActiveOpens"))},
                     {"Hung sessions", 0},
                     {"Failed sessions", tcp.value(QStringLiteral("Tcp.AttemptFails"))},
                     {"Failed operations", 0},
                     {"Use count", 0},
                     {"Failed use count", 0}});
    writeLine(out, QStringLiteral("The command completed successfully."));
    writeLine(out);
    return 0;
}

}  // namespace

// With no option it lists the one service that has statistics. With exactly one option naming that
// service, in either spelling and any letter case, it prints the report. Anything else, a second
// word included, ends in the not-supported error.
int netStatistics(Context& context, const QStringList& options)
{
    QIODevice& out = context.io.out;
    if (options.isEmpty()) {
        writeLine(out, QStringLiteral("Statistics are available for the following running services:"));
        writeLine(out);
        writeLine(out, QStringLiteral("   Workstation"));
        writeLine(out);
        writeLine(out, QStringLiteral("The command completed successfully."));
        writeLine(out);
        return 0;
    }
    // Taking the front element needs a list that is not empty, which the branch above has ensured.
    const QString& service = options.front();
    if (options.size() == 1 && (service.compare(QLatin1String("WORKSTATION"), Qt::CaseInsensitive) == 0 ||
                                service.compare(QLatin1String("WKSTA"), Qt::CaseInsensitive) == 0))
        return workstation(out);
    // The server service has no counters here.
    writeLine(context.io.err, QStringLiteral("System error %1 has occurred.").arg(winerror::NotSupported));
    writeLine(context.io.err);
    writeLine(context.io.err, winerror::text(winerror::NotSupported));
    writeLine(context.io.err);
    // The error text went to err, not out, and the code differs from the 0 of both successful
    // paths.
    return 2;
}

}  // namespace platform::console
