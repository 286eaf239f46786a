// NETSTAT: connections (-a, -b), routes (-r), interface and protocol counters (-e, -s).
#include "platform/console/netstat.h"

#include <QHash>
#include <algorithm>
#include <tuple>

#include "platform/console/batchline.h"
#include "platform/console/netreports.h"
#include "platform/console/output.h"
#include "platform/core/process.h"

namespace platform::console {

namespace netstat {

namespace {

// Parses the NETSTAT options and prints either one of the reports from netreports or the
// connection table built here. For the table, the sockets of the four kernel tables are gathered,
// filtered, sorted and laid out in fixed-width fields, then written in one piece. Process names
// come through a function passed in, so the table code itself does not depend on /proc. That
// function is called only when owners are asked for, and may be empty otherwise.
constexpr qsizetype kProtocolWidth = 7;
constexpr qsizetype kAddressWidth = 22;
constexpr qsizetype kStateWidth = 15;

// Windows lists TCP before UDP, IPv4 before IPv6, each by local then
// remote endpoint.
bool listedBefore(const sockets::Socket& a, const sockets::Socket& b)
{
    // The order of the members is the sort order. False sorts before true, which puts IPv4 first;
    // TCP comes first as long as Tcp is the lower enumerator. Addresses compare as bytes, not as
    // text.
    return std::tie(a.protocol, a.ipv6, a.localAddress, a.localPort, a.remoteAddress, a.remotePort) <
           std::tie(b.protocol, b.ipv6, b.localAddress, b.localPort, b.remoteAddress, b.remotePort);
}

// A field left-aligned in its width, with at least one blank after it.
void appendField(QString& line, const QString& text, qsizetype width)
{
    // A field takes width + 1 characters: "Proto" in width 6 gets 2 blanks and fills 7. A text of
    // 30 in width 22 would need -7 blanks, so the minimum of 1 keeps it apart from the next field.
    line += text;
    line += QString(std::max<qsizetype>(1, width + 1 - text.size()), u' ');
}

// Uses the same widths as the rows, which start their fields at offsets 2, 9, 32, 55 and, with
// owners, 71.
QString header(bool owners)
{
    QString line = QStringLiteral("  ");
    appendField(line, QStringLiteral("Proto"), kProtocolWidth - 1);
    appendField(line, QStringLiteral("Local Address"), kAddressWidth);
    appendField(line, QStringLiteral("Foreign Address"), kAddressWidth);
    if (!owners)
        return line + QStringLiteral("State");
    appendField(line, QStringLiteral("State"), kStateWidth);
    return line + QStringLiteral("PID");
}

}  // namespace

QString endpointText(const QByteArray& address, quint16 port)
{
    const QString text = sockets::addressText(address);
    // An IPv6 address contains colons itself; the brackets show where it ends and the port begins.
    if (address.size() == 16)
        return u'[' + text + QStringLiteral("]:") + QString::number(port);
    return text + u':' + QString::number(port);
}

QString stateName(int state)
{
    switch (state) {
    case sockets::Established: return QStringLiteral("ESTABLISHED");
    case sockets::SynSent: return QStringLiteral("SYN_SENT");
    // The kernel has two states for a half-open incoming connection; both are shown under one
    // name.
    case sockets::SynReceived:
    case sockets::NewSynReceived: return QStringLiteral("SYN_RECEIVED");
    case sockets::FinWait1: return QStringLiteral("FIN_WAIT_1");
    case sockets::FinWait2: return QStringLiteral("FIN_WAIT_2");
    case sockets::TimeWait: return QStringLiteral("TIME_WAIT");
    case sockets::CloseWait: return QStringLiteral("CLOSE_WAIT");
    case sockets::LastAck: return QStringLiteral("LAST_ACK");
    case sockets::Listen: return QStringLiteral("LISTENING");
    case sockets::Closing: return QStringLiteral("CLOSING");
    // Any state number without a case of its own ends up here, so every TCP row has a state text.
    default: return QStringLiteral("CLOSED");
    }
}

void writeConnections(QIODevice& out, QList<sockets::Socket> sockets, bool all, bool owners,
                      const OwnerFunction& ownerOf)
{
    // The list was passed by value, so removing and sorting leave the caller's list untouched.
    if (!all)
        sockets.removeIf([](const sockets::Socket& s) {
            return s.protocol != sockets::Protocol::Tcp || s.state == sockets::Listen;
        });
    std::sort(sockets.begin(), sockets.end(), listedBefore);

    QString text;
    // Only an estimate to save reallocations: longer rows still fit, as the string grows.
    text.reserve((sockets.size() + 4) * (owners ? 100 : 80));
    text += QStringLiteral("\r\nActive Connections\r\n\r\n");
    text += header(owners) + QStringLiteral("\r\n");
    for (const sockets::Socket& socket : sockets) {
        const bool tcp = socket.protocol == sockets::Protocol::Tcp;
        QString line = QStringLiteral("  ");
        appendField(line, tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), kProtocolWidth - 1);
        appendField(line, endpointText(socket.localAddress, socket.localPort), kAddressWidth);
        // UDP has no connection to show, so its remote endpoint is a wildcard and its state stays
        // empty.
        const QString foreign = tcp ? endpointText(socket.remoteAddress, socket.remotePort) : QStringLiteral("*:*");
        const QString state = tcp ? stateName(socket.state) : QString();
        appendField(line, foreign, kAddressWidth);
        if (!owners) {
            text += line + state + QStringLiteral("\r\n");
            continue;
        }
        // The state is padded even when empty, so the PID of a UDP row stays in its column.
        appendField(line, state, kStateWidth);
        // No process holds the socket: Windows shows process 0 and no executable.
        const Owner owner = socket.inode == 0 ? Owner{0, {}} : ownerOf(socket.inode);
        // A negative PID means the owner can't be seen and prints as unknown, here and in the
        // executable line. PID 0 prints as a number and gets no executable line.
        line += owner.pid < 0 ? QStringLiteral("unknown") : QString::number(owner.pid);
        text += line + QStringLiteral("\r\n");
        if (owner.pid != 0)
            // A file name may hold line breaks: shown escaped, it can never pass for a row.
            text += QStringLiteral("  [") + (owner.pid < 0 ? QStringLiteral("unknown") : printableName(owner.executable)) +
                    QStringLiteral("]\r\n");
        text += QStringLiteral("\r\n");
    }
    write(out, text);
}

QList<sockets::Socket> systemSockets()
{
    QList<sockets::Socket> all;
    // The reading order doesn't matter for the output, since writeConnections sorts. The tables
    // are read one after another, so they are not a single snapshot.
    for (const sockets::Protocol protocol : {sockets::Protocol::Tcp, sockets::Protocol::Udp})
        for (const bool ipv6 : {false, true})
            all += sockets::readTable(protocol, ipv6);
    return all;
}

OwnerFunction systemOwners()
{
    // The owner map is taken once, when this function is called. A socket that appears later is
    // not in it and counts as unseen.
    const QHash<quint64, qint64> owners = sockets::socketOwners();
    // The lambda is mutable because it remembers names by PID: a process with 200 sockets has its
    // path looked up once. Calls change this cache, so one function object must not be called from
    // several threads at once.
    return [owners, names = QHash<qint64, QString>()](quint64 inode) mutable {
        const auto found = owners.constFind(inode);
        if (found == owners.constEnd())
            return Owner{};
        auto name = names.find(*found);
        if (name == names.end())
            name = names.insert(*found, process::windowsName(sockets::executablePath(*found)));
        // A process whose name can't be found is reported as unseen, PID included. The empty name
        // stays in the cache, so the lookup is not repeated.
        if (name->isEmpty())
            return Owner{};
        return Owner{*found, *name};
    };
}

}  // namespace netstat

namespace {

// What Windows prints for a command line it does not take.
int netstatUsage(QIODevice& out)
{
    static const char* const kLines[] = {
        "",
        "Displays protocol statistics and current TCP/IP network connections.",
        "",
        "NETSTAT [-a] [-b] [-e] [-n] [-r] [-s]",
        "",
        "  -a            Displays all connections and listening ports.",
        "  -b            Displays the executable involved in creating each connection or",
        "                listening port.",
        "  -e            Displays Ethernet statistics. This may be combined with the -s",
        "                option.",
        "  -n            Displays addresses and port numbers in numerical form.",
        "  -r            Displays the routing table.",
        "  -s            Displays per-protocol statistics.",
        "",
    };
    for (const char* line : kLines)
        writeLine(out, QString::fromLatin1(line));
    // Becomes the exit code, which sets a refused command line apart from a report, which gives 0.
    return 1;
}

}  // namespace

int netstatCommand(Context& context)
{
    // Options may be joined or separate and start with either sign: "-ab" and "/A -b" both give
    // "ab". A lone "-" is refused.
    QString letters;
    for (const QString& argument : splitArguments(context.args)) {
        if (argument.size() < 2 || (argument[0] != u'-' && argument[0] != u'/'))
            return netstatUsage(context.io.out);
        letters += argument.mid(1).toLower();
    }
    // All letters are checked before any report starts, so a bad option never follows partial
    // output. The letter n is accepted but no branch asks for it; ports are written as numbers
    // either way.
    for (const QChar letter : letters)
        if (!QStringLiteral("abenrs").contains(letter))
            return netstatUsage(context.io.out);

    QIODevice& out = context.io.out;
    // The order of the tests sets the precedence: with r the other letters are ignored, and with e
    // or s the letters a and b are. Interface totals come before protocol counters, whatever order
    // was typed.
    if (letters.contains(u'r'))
        return writeRouteTable(out);
    if (letters.contains(u'e') || letters.contains(u's')) {
        if (letters.contains(u'e'))
            writeInterfaceStatistics(out);
        if (letters.contains(u's'))
            writeProtocolStatistics(out);
        return 0;
    }
    // Without b the owner map is not built, and the empty function passed instead is never called
    // because owners is false.
    const bool owners = letters.contains(u'b');
    netstat::writeConnections(out, netstat::systemSockets(), letters.contains(u'a'), owners,
                              owners ? netstat::systemOwners() : netstat::OwnerFunction{});
    return 0;
}

}  // namespace platform::console
