// The route table and the counters of NETSTAT in the Windows layouts.
#include "platform/console/netreports.h"

#include "platform/console/output.h"
#include "platform/core/sockets.h"

namespace platform::console {

namespace {

// Turns interface, route and counter data into the text of three reports: the route table, the
// interface totals and the per-protocol statistics. Each report comes as a pair of overloads: the
// one that takes only a device fetches the data from netinfo and hands it to the other, which does
// the formatting and reads nothing itself. The helpers above them look up interfaces by name, pad
// columns and build the counter sections. No state is kept between calls except the constant line
// of equals signs, which is built once and returned by reference. Column widths are spelled out
// both in the headings and in the padding calls, so the two have to be changed together.
const QString& rule()
{
    static const QString equals(75, u'=');
    return equals;
}

// Pads on the left and never cuts: a text longer than the width is kept whole and pushes the rest
// of its row to the right.
QString right(const QString& text, qsizetype width)
{
    return text.rightJustified(width, u' ');
}

// The first address of a family (4 or 16 bytes) on an interface, as text.
QString firstAddress(const QList<netinfo::Interface>& interfaces, const QString& name, qsizetype size)
{
    // The byte count picks the family, so 4 finds an IPv4 and 16 an IPv6 address. An interface may
    // hold several addresses of one family; list order decides which one is shown.
    for (const netinfo::Interface& interface : interfaces)
        if (interface.name == name)
            for (const netinfo::Address& address : interface.addresses)
                if (address.address.size() == size)
                    return sockets::addressText(address.address);
    // An unknown interface, or one without an address of this family, gives an empty text, which
    // the caller pads into a blank column, so the row keeps its shape.
    return {};
}

// Routes carry an interface name while the IPv6 table shows a number, so the name is looked up
// here in the same list that is printed as the Interface List.
int indexOf(const QList<netinfo::Interface>& interfaces, const QString& name)
{
    for (const netinfo::Interface& interface : interfaces)
        if (interface.name == name)
            return interface.index;
    // A route whose interface is not in the list is still printed, with 0 in the If column.
    return 0;
}

// Closes both the IPv4 and the IPv6 table. The text is fixed; no route data is consulted for it.
void writePersistent(QIODevice& out)
{
    writeLine(out, rule());
    writeLine(out, QStringLiteral("Persistent Routes:"));
    writeLine(out, QStringLiteral("  None"));
}

// One line of a counter section. Both pointers refer to string literals in the tables below, so
// nothing is owned or freed; counter is the exact key looked up in the counters.
struct Row {
    const char* label;
    const char* counter;
};

// "  Label                              = value" rows; absent counters are left out.
void writeSection(QIODevice& out, const char* title, const netinfo::Counters& counters, std::initializer_list<Row> rows,
                  qsizetype width)
{
    // Rows are collected before anything is written, because the title may only appear once it is
    // known that at least one counter exists.
    QStringList lines;
    for (const Row& row : rows) {
        // Presence is tested, not the value: a counter that exists with value 0 still gets its
        // row.
        const auto value = counters.constFind(QLatin1String(row.counter));
        if (value != counters.constEnd())
            lines.append(QStringLiteral("  ") + QString::fromLatin1(row.label).leftJustified(width) +
                         QStringLiteral("= ") + QString::number(*value));
    }
    // Leaving here also skips the blank line before the title, so an absent section leaves no gap
    // in the report.
    if (lines.isEmpty())
        return;
    writeLine(out);
    writeLine(out, QString::fromLatin1(title));
    writeLine(out);
    for (const QString& line : lines)
        writeLine(out, line);
}

// One ICMP line, with a key for each direction. The pointers refer to literals, as in Row.
struct PairRow {
    const char* label;
    const char* received;
    const char* sent;
};

// The ICMP sections: a received and a sent column.
void writePairSection(QIODevice& out, const char* title, const netinfo::Counters& counters,
                      std::initializer_list<PairRow> rows)
{
    QStringList lines;
    for (const PairRow& row : rows) {
        const auto received = counters.constFind(QLatin1String(row.received));
        const auto sent = counters.constFind(QLatin1String(row.sent));
        // A row needs both directions. If only one of the two counters exists, the whole row is
        // dropped instead of showing a gap or an invented zero.
        if (received == counters.constEnd() || sent == counters.constEnd())
            continue;
        // Two blanks and a label of 26 put the received value at offset 28, and its width of 12
        // puts the sent value at 40. The heading written below has to keep to these offsets.
        lines.append(QStringLiteral("  ") + QString::fromLatin1(row.label).leftJustified(26) +
                     QString::number(*received).leftJustified(12) + QString::number(*sent));
    }
    if (lines.isEmpty())
        return;
    writeLine(out);
    writeLine(out, QString::fromLatin1(title));
    writeLine(out);
    writeLine(out, QStringLiteral("                            Received    Sent"));
    for (const QString& line : lines)
        writeLine(out, line);
}

}  // namespace

// An interface eth0 with driver e1000 reads "eth0 (e1000)"; without a driver it reads just "eth0".
QString interfaceDescription(const netinfo::Interface& interface)
{
    return interface.driver.isEmpty() ? interface.name : interface.name + QStringLiteral(" (") + interface.driver + u')';
}

// The 0 is handed on by netstatCommand as the exit code of the command.
int writeRouteTable(QIODevice& out)
{
    writeRouteTable(out, netinfo::interfaces(), netinfo::routes4(), netinfo::routes6());
    return 0;
}

// Both tables refer to interfaces by name, resolved against the interfaces argument: IPv4 rows
// show that interface's first IPv4 address, IPv6 rows its index. The three lists should therefore
// describe the same machine at about the same time.
void writeRouteTable(QIODevice& out, const QList<netinfo::Interface>& interfaces,
                     const QList<netinfo::Route4>& routes4, const QList<netinfo::Route6>& routes6)
{
    writeLine(out, rule());
    writeLine(out, QStringLiteral("Interface List"));
    for (const netinfo::Interface& interface : interfaces) {
        QString hardware;
        // Both branches fill 24 characters so that the descriptions line up. Six address bytes
        // give 17 characters of hex and separators, one blank makes 18, and six dots make 24. A
        // longer address is not cut and shifts its description.
        if (interface.hardwareAddress.isEmpty()) {
            hardware = QString(24, u'.');
        } else {
            hardware = QString::fromLatin1(interface.hardwareAddress.toHex(' ')) + u' ';
            hardware = hardware.leftJustified(18) + QStringLiteral("......");
        }
        writeLine(out, right(QString::number(interface.index), 3) + QStringLiteral("...") + hardware +
                           interfaceDescription(interface));
    }
    writeLine(out, rule());
    writeLine(out);

    writeLine(out, QStringLiteral("IPv4 Route Table"));
    writeLine(out, rule());
    writeLine(out, QStringLiteral("Active Routes:"));
    writeLine(out, QStringLiteral("Network Destination        Netmask          Gateway       Interface  Metric"));
    for (const netinfo::Route4& route : routes4) {
        // Routes that are not up are left out, since the heading promises active routes. The IPv6
        // loop does the same.
        if (!route.up)
            continue;
        // Four zero bytes mean that no gateway is involved and the destination is reached directly
        // on the interface.
        const QString gateway = route.gateway == QByteArray(4, '\0') ? QStringLiteral("On-link")
                                                                      : sockets::addressText(route.gateway);
        // Four columns of 17 and one of 7 make 75 characters, the length of the separator line. A
        // dotted address has at most 15 characters, so two blanks or more stay between columns.
        writeLine(out, right(sockets::addressText(route.destination), 17) + right(sockets::addressText(route.mask), 17) +
                           right(gateway, 17) + right(firstAddress(interfaces, route.interfaceName, 4), 17) +
                           right(QString::number(route.metric), 7));
    }
    writePersistent(out);
    writeLine(out);

    writeLine(out, QStringLiteral("IPv6 Route Table"));
    writeLine(out, rule());
    writeLine(out, QStringLiteral("Active Routes:"));
    writeLine(out, QStringLiteral(" If Metric Network Destination      Gateway"));
    for (const netinfo::Route6& route : routes6) {
        if (!route.up)
            continue;
        // The prefix length is joined to the address before padding, as in "fe80::/64", so both
        // share the 24 characters. A longer text is not cut and moves the gateway to the right.
        const QString destination =
            sockets::addressText(route.destination) + u'/' + QString::number(route.prefixLength);
        // The IPv6 form of the same test needs all 16 bytes to be zero.
        const QString gateway = route.nextHop == QByteArray(16, '\0') ? QStringLiteral("On-link")
                                                                       : sockets::addressText(route.nextHop);
        // Index (3), metric (7) and one blank put the destination at offset 11, under its heading.
        writeLine(out, right(QString::number(indexOf(interfaces, route.interfaceName)), 3) +
                           right(QString::number(route.metric), 7) + u' ' + destination.leftJustified(24) + u' ' +
                           gateway);
    }
    writePersistent(out);
}

void writeInterfaceStatistics(QIODevice& out)
{
    writeInterfaceStatistics(out, netinfo::interfaceCounters());
}

void writeInterfaceStatistics(QIODevice& out, const QList<netinfo::InterfaceCounters>& counters)
{
    // The additions need the fields of a new record to start at zero. With an empty list these
    // starting values are what gets printed.
    netinfo::InterfaceCounters total;
    for (const netinfo::InterfaceCounters& c : counters) {
        total.receivedBytes += c.receivedBytes;
        total.receivedPackets += c.receivedPackets;
        total.receivedErrors += c.receivedErrors;
        total.receivedDrops += c.receivedDrops;
        total.receivedMulticast += c.receivedMulticast;
        total.sentBytes += c.sentBytes;
        total.sentPackets += c.sentPackets;
        total.sentErrors += c.sentErrors;
        total.sentDrops += c.sentDrops;
    }
    // The received number ends at offset 35 (20 + 1 + 14) and the sent number at 51 (2 + 14 more),
    // so numbers line up at their last digit.
    const auto row = [&out](const char* label, qint64 received, qint64 sent) {
        writeLine(out, QString::fromLatin1(label).leftJustified(20) + u' ' + right(QString::number(received), 14) +
                           QStringLiteral("  ") + right(QString::number(sent), 14));
    };
    writeLine(out, QStringLiteral("Interface Statistics"));
    writeLine(out);
    writeLine(out, QStringLiteral("                           Received            Sent"));
    writeLine(out);
    row("Bytes", total.receivedBytes, total.sentBytes);
    // The kernel counts multicast packets received only: those sent count as unicast.
    row("Unicast packets", total.receivedPackets - total.receivedMulticast, total.sentPackets);
    // The two received rows add up to all received packets: 1000 packets with 50 multicast print
    // as 950 and 50. The 0 in the sent column is a constant, not a measurement.
    row("Non-unicast packets", total.receivedMulticast, 0);
    row("Discards", total.receivedDrops, total.sentDrops);
    row("Errors", total.receivedErrors, total.sentErrors);
}

void writeProtocolStatistics(QIODevice& out)
{
    writeProtocolStatistics(out, netinfo::protocolCounters());
}

// One flat map serves all sections, and the keys must match it exactly: a misspelled key raises no
// error, its row just disappears. IPv4, TCP and UDP keys have a dot after the protocol, while the
// IPv6 keys are run together.
void writeProtocolStatistics(QIODevice& out, const netinfo::Counters& c)
{
    writeSection(out, "IPv4 Statistics", c,
                 {{"Packets Received", "Ip.InReceives"},
                  {"Received Header Errors", "Ip.InHdrErrors"},
                  {"Received Address Errors", "Ip.InAddrErrors"},
                  {"Datagrams Forwarded", "Ip.ForwDatagrams"},
                  {"Unknown Protocols Received", "Ip.InUnknownProtos"},
                  {"Received Packets Discarded", "Ip.InDiscards"},
                  {"Received Packets Delivered", "Ip.InDelivers"},
                  {"Output Requests", "Ip.OutRequests"},
                  {"Discarded Output Packets", "Ip.OutDiscards"},
                  {"Output Packet No Route", "Ip.OutNoRoutes"},
                  {"Reassembly Required", "Ip.ReasmReqds"},
                  {"Reassembly Successful", "Ip.ReasmOKs"},
                  {"Reassembly Failures", "Ip.ReasmFails"},
                  {"Datagrams Successfully Fragmented", "Ip.FragOKs"},
                  {"Datagrams Failing Fragmentation", "Ip.FragFails"},
                  {"Fragments Created", "Ip.FragCreates"}},
                 35);
    // The keys can't be derived from the IPv4 list by swapping the prefix: forwarded datagrams are
    // Ip.ForwDatagrams there but Ip6OutForwDatagrams here.
    writeSection(out, "IPv6 Statistics", c,
                 {{"Packets Received", "Ip6InReceives"},
                  {"Received Header Errors", "Ip6InHdrErrors"},
                  {"Received Address Errors", "Ip6InAddrErrors"},
                  {"Datagrams Forwarded", "Ip6OutForwDatagrams"},
                  {"Unknown Protocols Received", "Ip6InUnknownProtos"},
                  {"Received Packets Discarded", "Ip6InDiscards"},
                  {"Received Packets Delivered", "Ip6InDelivers"},
                  {"Output Requests", "Ip6OutRequests"},
                  {"Discarded Output Packets", "Ip6OutDiscards"},
                  {"Output Packet No Route", "Ip6OutNoRoutes"},
                  {"Reassembly Required", "Ip6ReasmReqds"},
                  {"Reassembly Successful", "Ip6ReasmOKs"},
                  {"Reassembly Failures", "Ip6ReasmFails"},
                  {"Datagrams Successfully Fragmented", "Ip6FragOKs"},
                  {"Datagrams Failing Fragmentation", "Ip6FragFails"},
                  {"Fragments Created", "Ip6FragCreates"}},
                 35);
    writePairSection(out, "ICMPv4 Statistics", c,
                     {{"Messages", "Icmp.InMsgs", "Icmp.OutMsgs"},
                      {"Errors", "Icmp.InErrors", "Icmp.OutErrors"},
                      {"Destination Unreachable", "Icmp.InDestUnreachs", "Icmp.OutDestUnreachs"},
                      {"Time Exceeded", "Icmp.InTimeExcds", "Icmp.OutTimeExcds"},
                      {"Parameter Problems", "Icmp.InParmProbs", "Icmp.OutParmProbs"},
                      {"Source Quenches", "Icmp.InSrcQuenchs", "Icmp.OutSrcQuenchs"},
                      {"Redirects", "Icmp.InRedirects", "Icmp.OutRedirects"},
                      {"Echo Replies", "Icmp.InEchoReps", "Icmp.OutEchoReps"},
                      {"Echos", "Icmp.InEchos", "Icmp.OutEchos"},
                      {"Timestamps", "Icmp.InTimestamps", "Icmp.OutTimestamps"},
                      {"Timestamp Replies", "Icmp.InTimestampReps", "Icmp.OutTimestampReps"},
                      {"Address Masks", "Icmp.InAddrMasks", "Icmp.OutAddrMasks"},
                      {"Address Mask Replies", "Icmp.InAddrMaskReps", "Icmp.OutAddrMaskReps"}});
    // Spellings differ from ICMPv4 here too (InParmProblems against InParmProbs, InEchoReplies
    // against InEchoReps). The MLD rows map group membership responses to reports and reductions
    // to dones.
    writePairSection(out, "ICMPv6 Statistics", c,
                     {{"Messages", "Icmp6InMsgs", "Icmp6OutMsgs"},
                      {"Errors", "Icmp6InErrors", "Icmp6OutErrors"},
                      {"Destination Unreachable", "Icmp6InDestUnreachs", "Icmp6OutDestUnreachs"},
                      {"Packet Too Big", "Icmp6InPktTooBigs", "Icmp6OutPktTooBigs"},
                      {"Time Exceeded", "Icmp6InTimeExcds", "Icmp6OutTimeExcds"},
                      {"Parameter Problems", "Icmp6InParmProblems", "Icmp6OutParmProblems"},
                      {"Echos", "Icmp6InEchos", "Icmp6OutEchos"},
                      {"Echo Replies", "Icmp6InEchoReplies", "Icmp6OutEchoReplies"},
                      {"MLD Queries", "Icmp6InGroupMembQueries", "Icmp6OutGroupMembQueries"},
                      {"MLD Reports", "Icmp6InGroupMembResponses", "Icmp6OutGroupMembResponses"},
                      {"MLD Dones", "Icmp6InGroupMembReductions", "Icmp6OutGroupMembReductions"},
                      {"Router Solicitations", "Icmp6InRouterSolicits", "Icmp6OutRouterSolicits"},
                      {"Router Advertisements", "Icmp6InRouterAdvertisements", "Icmp6OutRouterAdvertisements"},
                      {"Neighbor Solicitations", "Icmp6InNeighborSolicits", "Icmp6OutNeighborSolicits"},
                      {"Neighbor Advertisements", "Icmp6InNeighborAdvertisements", "Icmp6OutNeighborAdvertisements"},
                      {"Redirects", "Icmp6InRedirects", "Icmp6OutRedirects"}});
    // The kernel keeps one set of TCP counters for both address families.
    writeSection(out, "TCP Statistics for IPv4", c,
                 {{"Active Opens", "Tcp.ActiveOpens"},
                  {"Passive Opens", "Tcp.PassiveOpens"},
                  {"Failed Connection Attempts", "Tcp.AttemptFails"},
                  {"Reset Connections", "Tcp.EstabResets"},
                  {"Current Connections", "Tcp.CurrEstab"},
                  {"Segments Received", "Tcp.InSegs"},
                  {"Segments Sent", "Tcp.OutSegs"},
                  {"Segments Retransmitted", "Tcp.RetransSegs"}},
                 36);
    // The width is the label column of this section alone: 22 puts the equals sign at offset 24,
    // against 38 in the TCP section.
    writeSection(out, "UDP Statistics for IPv4", c,
                 {{"Datagrams Received", "Udp.InDatagrams"},
                  {"No Ports", "Udp.NoPorts"},
                  {"Receive Errors", "Udp.InErrors"},
                  {"Datagrams Sent", "Udp.OutDatagrams"}},
                 22);
    // UDP, unlike TCP, has separate IPv6 counters, so it gets a second section, which vanishes
    // when none of them exist.
    writeSection(out, "UDP Statistics for IPv6", c,
                 {{"Datagrams Received", "Udp6InDatagrams"},
                  {"No Ports", "Udp6NoPorts"},
                  {"Receive Errors", "Udp6InErrors"},
                  {"Datagrams Sent", "Udp6OutDatagrams"}},
                 22);
}

}  // namespace platform::console
