// The port table cut from netstat's output, the protocol counts and the
// rule that enables the executables mode.
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "quorvane/monitors/netstat/porttable.h"

using namespace monitors::netstat;

namespace {

// Feeds netstat listings, stored or built in place, to ParsePortTable in one of its two modes and
// compares the resulting rows with literal expected ones. The row helper builds the expected
// cells, and expectRows does the comparison, reading only the rows that UsedRows reports. Further
// tests run CountProtocols over parsed and hand-built tables and check which version lines make
// ExecutablesModeAvailable true. The tests share no state, so they can run in any order.
QString fixture(const QString& name)
{
    // The bytes are decoded as UTF-8, so a listing with characters outside ASCII has to be saved
    // in that encoding.
    return QString::fromUtf8(TempWorld::readFile(TempWorld::fixtures() + QStringLiteral("/netstat/") + name));
}

// The arguments go into the cells by position, and expectRows compares by column index, so their
// order has to stay that of the table's columns. Process and executable default to empty, which
// lets bound-ports rows be written with four arguments.
PortRow row(const QString& p, const QString& l, const QString& f, const QString& s, const QString& i = {},
            const QString& e = {})
{
    return PortRow{p, l, f, s, i, e};
}

void expectRows(const PortTable& table, const std::vector<PortRow>& expected)
{
    // The fatal check on the number of rows comes first because the loop indexes the table by the
    // expected size. A mismatch leaves only this helper, so a caller that loops over cases still
    // goes on to its next one.
    ASSERT_EQ(UsedRows(table), qsizetype(expected.size()));
    for (std::size_t n = 0; n < expected.size(); ++n) {
        // Names the row in a failure message; the column is added at the comparison itself.
        SCOPED_TRACE(testing::Message() << "row " << n);
        for (int column = 0; column < ColumnCount; ++column)
            EXPECT_EQ(table[n][column], expected[n][column]) << "column " << column;
    }
}

TEST(PortTableTest, BoundPortsFromAWindowsListing)
{
    const PortTable table = ParsePortTable(fixture(QStringLiteral("netstat-a.txt")), Mode::BoundPorts);
    expectRows(table, {
        row("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING"),
        row("TCP", "127.0.0.1:5354", "127.0.0.1:49669", "ESTABLISHED"),
        // IPv6 endpoints are single tokens, brackets and all.
        row("TCP", "[::]:135", "[::]:0", "LISTENING"),
        row("TCP", "[::1]:22", "[::1]:50122", "ESTABLISHED"),
        // A line without a state: it is bound, and the protocol that stood in
        // the state's place starts the next row, as printed.
        row("UDP", "0.0.0.0:500", "*:*", "BOUND"),
        row("UDPv6", "[fe80::1%4]:5353", "*:*", "BOUND"),
        row("UDP", "[::1]:1900", "*:*", "BOUND"),
        row("TCP", "host:1025", "host:0", "TIME_WAIT"),
        // The last line has no token after it to show it had no state.
        row("UDP", "0.0.0.0:4500", "*:*", ""),
    });
}

TEST(PortTableTest, EdgesOfBothModes)
{
    // Each case is a complete output with all the rows it must give; an empty list means that
    // nothing in the text may be taken for a row.
    struct Case {
        const char* why;
        Mode mode;
        QString output;
        std::vector<PortRow> rows;
    };
    const Case cases[] = {
        // Bound ports.
        {"nothing printed", Mode::BoundPorts, QString(), {}},
        {"a header and no ports", Mode::BoundPorts,
         QStringLiteral("\r\nActive Connections\r\n\r\n  Proto  Local Address  Foreign Address  State\r\n"), {}},
        {"no header word: reading starts at its fifth character", Mode::BoundPorts,
         QStringLiteral("abc TCP 1.2.3.4:5 *:* LISTENING"), {row("TCP", "1.2.3.4:5", "*:*", "LISTENING")}},
        {"tabs and other separators split tokens too", Mode::BoundPorts,
         QStringLiteral("State\tTCP\t1.2.3.4:5\x0b*:*\x0cLISTENING\r\n"), {row("TCP", "1.2.3.4:5", "*:*", "LISTENING")}},
        // Executables.
        {"an error text instead of a listing", Mode::Executables,
         QStringLiteral("The requested operation requires elevation.\r\n"), {}},
        {"rows follow the header line only", Mode::Executables,
         QStringLiteral("TCP 9.9.9.9:1 9.9.9.9:2 LISTENING 5\r\n  Proto  Local  Foreign  State  PID\r\n"
                        "  TCP  1.1.1.1:1  2.2.2.2:2  ESTABLISHED  7\r\n  [a.exe]\r\n"),
         {row("TCP", "1.1.1.1:1", "2.2.2.2:2", "ESTABLISHED", "7", "[a.exe]")}},
        {"an executable line belongs to the row before it only", Mode::Executables,
         QStringLiteral("PID\r\nTCP 1.1.1.1:1 2.2.2.2:2 ESTABLISHED 7\r\n[a.exe]\r\n[b.exe]\r\n"
                        "TCP 1.1.1.1:3 2.2.2.2:4 ESTABLISHED 8\r\n"),
         {row("TCP", "1.1.1.1:1", "2.2.2.2:2", "ESTABLISHED", "7", "[a.exe]"),
          row("TCP", "1.1.1.1:3", "2.2.2.2:4", "ESTABLISHED", "8", "")}},
        {"a process 0 keeps [System] whatever follows", Mode::Executables,
         QStringLiteral("PID\nTCP 1.1.1.1:1 2.2.2.2:2 TIME_WAIT 0\n[Idle]\n"),
         {row("TCP", "1.1.1.1:1", "2.2.2.2:2", "TIME_WAIT", "0", "[System]")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectRows(ParsePortTable(c.output, c.mode), c.rows);
    }

    // Many lines without a state in a row, as a machine's UDP sockets are:
    // each passes its successor's protocol on.
    QString udp = QStringLiteral("State\r\n");
    std::vector<PortRow> rows;
    for (int n = 0; n < 300; ++n) {
        udp += QStringLiteral("  UDP    [::1]:%1    *:*    \r\n").arg(n);
        // Rows 0 to 298 are each followed by another "UDP" and so come out as BOUND. Row 299 has
        // nothing after it, so its state stays empty.
        rows.push_back(row("UDP", qPrintable(QStringLiteral("[::1]:%1").arg(n)), "*:*", n < 299 ? "BOUND" : ""));
    }
    expectRows(ParsePortTable(udp, Mode::BoundPorts), rows);
}

TEST(PortTableTest, ExecutablesRecordByRecord)
{
    // A line without a state is treated differently here than in bound-ports mode: the state cell
    // stays empty instead of becoming BOUND, and the process number still lands in its own column.
    const PortTable table = ParsePortTable(fixture(QStringLiteral("netstat-b.txt")), Mode::Executables);
    expectRows(table, {
        row("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING", "884", "[svchost.exe]"),
        // Process 0 has no executable line: it is the system.
        row("TCP", "host:1025", "host:0", "TIME_WAIT", "0", "[System]"),
        row("TCP", "[::1]:22", "[::1]:50122", "ESTABLISHED", "1512", "[sshd]"),
        // A line without a state and a name with blanks shift nothing.
        row("UDP", "0.0.0.0:500", "*:*", "", "1136", "[My Service Host.exe]"),
        // An owner that cannot be found leaves the executable empty.
        row("UDP", "[fe80::1%4]:5353", "*:*", "", "2210", ""),
        // Component lines before the executable are passed over.
        row("TCP", "127.0.0.1:8080", "127.0.0.1:51000", "CLOSE_WAIT", "3300", "[java.exe]"),
        row("TCP", "127.0.0.1:51000", "127.0.0.1:8080", "ESTABLISHED", "unknown", "[unknown]"),
    });
}

// The name under test stands between two genuine rows. If its embedded line became a row, there
// would be three instead of two; if the parser lost its place after the name, the second row would
// be missing or shifted.
TEST(PortTableTest, NoRowIsTakenOutOfAName)
{
    const QString header = QStringLiteral("\r\nActive Connections\r\n\r\n"
                                          "  Proto  Local Address          Foreign Address        State           PID\r\n");
    const QString forged = QStringLiteral("  TCP    6.6.6.6:1    7.7.7.7:2    ESTABLISHED     0");
    const QString before = QStringLiteral("  TCP    127.0.0.1:5000         127.0.0.1:6000         ESTABLISHED     41\r\n");
    const QString after = QStringLiteral("\r\n  TCP    127.0.0.1:6000         127.0.0.1:5000         ESTABLISHED     42\r\n"
                                         "  [server]\r\n\r\n");
    // Raw line breaks in a name are expected back as visible escapes: a line feed becomes a
    // backslash and an "n". A name that already holds such escapes comes back unchanged, without
    // doubled backslashes. In the third case the embedded line follows a blank line and ends with
    // a line break, just like a real row, and must still stay in the name.
    const struct {
        const char* what;
        QString name;      // as a netstat that does not escape prints it, brackets and all
        QString expected;  // the executable cell
    } cases[] = {
        {"a line feed", QStringLiteral("[x\n") + forged + QStringLiteral("]"),
         QStringLiteral("[x\\n") + forged + QStringLiteral("]")},
        {"CR LF, as the output's own line ends", QStringLiteral("[x\r\n") + forged + QStringLiteral("]"),
         QStringLiteral("[x\\r\\n") + forged + QStringLiteral("]")},
        {"forged lines with blank lines between",
         QStringLiteral("[x\r\n\r\n") + forged + QStringLiteral("\r\n  [") + QStringLiteral("y\r\n]"),
         QStringLiteral("[x\\r\\n\\r\\n") + forged + QStringLiteral("\\r\\n  [y\\r\\n]")},
        {"an escaped name, as wincmd prints it", QStringLiteral("[x\\n") + forged + QStringLiteral("]"),
         QStringLiteral("[x\\n") + forged + QStringLiteral("]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text after the name starts with a line end of its own, so a blank line separates the
        // name from the next genuine row.
        const PortTable table = ParsePortTable(header + before + QStringLiteral("  ") + c.name + QStringLiteral("\r\n") + after,
                                               Mode::Executables);
        expectRows(table, {
            row("TCP", "127.0.0.1:5000", "127.0.0.1:6000", "ESTABLISHED", "41", c.expected),
            row("TCP", "127.0.0.1:6000", "127.0.0.1:5000", "ESTABLISHED", "42", "[server]"),
        });
    }
}

TEST(PortTableTest, EveryRowIsKeptHoweverManyThereAre)
{
    QString output = QStringLiteral("Proto  Local Address  Foreign Address  State\r\n");
    // The port repeats the row number, so finding 4999 in the last row shows that the order was
    // kept as well as the count.
    for (int n = 0; n < 5000; ++n)
        output += QStringLiteral("  TCP    127.0.0.1:%1    127.0.0.1:0    LISTENING\r\n").arg(n);
    const PortTable table = ParsePortTable(output, Mode::BoundPorts);
    ASSERT_EQ(UsedRows(table), 5000);
    EXPECT_EQ(table[4999][LocalAddress], QStringLiteral("127.0.0.1:4999"));
}

// Counting goes by the protocol cell, not the address: the first fixture's TCP rows with IPv6
// endpoints count as TCP, giving 5 TCP, 3 UDP and 1 UDPv6 for its nine rows. The whole name has to
// match, so "SHIP" adds nothing to IP. The closing check uses 40000 rows, more than a signed
// 16-bit number can hold.
TEST(PortTableTest, ProtocolCountsAreTheRowsRead)
{
    struct Case {
        const char* why;
        PortTable table;
        std::array<qint64, 8> counts;  // TCP TCPv6 UDP UDPv6 IP IPv6 ICMP ICMPv6
    };
    const QString forged = QStringLiteral("[relay TCP  UDP  ICMP  ]");
    const Case cases[] = {
        {"the bound-ports fixture", ParsePortTable(fixture(QStringLiteral("netstat-a.txt")), Mode::BoundPorts),
         {5, 0, 3, 1, 0, 0, 0, 0}},
        {"the executables fixture", ParsePortTable(fixture(QStringLiteral("netstat-b.txt")), Mode::Executables),
         {5, 0, 2, 0, 0, 0, 0, 0}},
        {"protocols in any case", {row("tcp", "a", "b", "c"), row("Tcpv6", "a", "b", "c"), row("ICMP", "a", "b", "c")},
         {1, 1, 0, 0, 0, 0, 1, 0}},
        {"a name that holds protocols followed by blanks counts once, as its row",
         {row("TCP", "127.0.0.1:1", "127.0.0.1:2", "ESTABLISHED", "7", forged),
          row("TCP", "127.0.0.1:2", "127.0.0.1:1", "ESTABLISHED", "7", forged)},
         {2, 0, 0, 0, 0, 0, 0, 0}},
        {"rows after the first empty protocol are not in use",
         {row("UDP", "a", "b", "c"), row("", "", "", ""), row("UDP", "a", "b", "c")}, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"a protocol outside the eight counts nowhere", {row("SHIP", "a", "b", "c")}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"nothing", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto counts = CountProtocols(c.table);
        // Counts are compared by position, so the expected numbers must follow the order in which
        // CountProtocols returns its entries.
        for (std::size_t n = 0; n < counts.size(); ++n)
            EXPECT_EQ(counts[n].count, c.counts[n]) << counts[n].label.toStdString();
    }
    // The labels, in their fixed order.
    const auto counts = CountProtocols(PortTable());
    EXPECT_EQ(counts[0].label, QStringLiteral(" TCP:"));
    EXPECT_EQ(counts[7].label, QStringLiteral("  ICMPv6:"));

    // Counts have no upper bound.
    EXPECT_EQ(CountProtocols(PortTable(40000, row("UDP", "a", "b", "c")))[2].count, 40000);
}

// Either condition is enough: the first case passes on "XP" in the version line alone, the last on
// the flag alone. The second differs from the first only in the case of "xp", which shows that the
// match is case-sensitive.
TEST(PortTableTest, ExecutablesModeNeedsXpOrANetstatThatNamesExecutables)
{
    struct Case {
        const char* versionLine;
        bool namesExecutables;
        bool available;
    };
    const Case cases[] = {
        {"Microsoft Windows XP [Version 5.1.2600]", false, true},
        {"Microsoft Windows xp [Version 5.1.2600]", false, false},  // exactly "XP"
        {"Microsoft Windows 2000 [Version 5.00.2195]", false, false},
        {"", false, false},
        {"Linux [Version 6.1.0]", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionLine);
        EXPECT_EQ(ExecutablesModeAvailable(QString::fromLatin1(c.versionLine), c.namesExecutables), c.available);
    }
}

}  // namespace
