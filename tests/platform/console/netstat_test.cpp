// NETSTAT's connection table: the Windows layout from given kernel tables,
// and the real tables with sockets a helper process holds on loopback.
#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "consoletest.h"
#include "platform/console/netstat.h"
#include "sockethelperprocess.h"

namespace netstat = platform::console::netstat;
namespace sockets = platform::sockets;
using sockets::Protocol;

namespace {

// The kernel's tables as /proc/net prints them: ports 22 (0x16), 40960 and
// 40961 (0xA000, 0xA001), 53 (0x35) and 5353 (0x14E9) on 127.0.0.1, ::1 and
// the any addresses.
const QByteArray kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:A001 0100007F:0016 06 00000000:00000000 03:00001000 00000000     0        0 0 3 0\n"
    "   1: 0100007F:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 100 1 0\n"
    "   2: 0100007F:A000 0100007F:0016 01 00000000:00000000 00:00000000 00000000  1000        0 101 1 0\n";
// An address is printed as 32-bit words in the byte order of a little-endian machine, so the last
// group 01000000 stands for ::1. The inode, 102 here, is the key by which ownerOf() finds the
// process.
const QByteArray kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     0        0 102 1 0\n";
// Inode 200 is one that ownerOf() does not know, which gives the listing its "unknown" record. The
// state 07 never shows, as UDP rows leave that column blank.
const QByteArray kUdp =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
    "drops\n"
    "  100: 00000000:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000   101        0 200 2 0 0\n";
// Inode 201 belongs to avahi-daemon in ownerOf(), so this UDP row has an owner while the IPv4 one
// has none.
const QByteArray kUdp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    "  7: 00000000000000000000000000000000:14E9 00000000000000000000000000000000:0000 07 00000000:00000000 "
    "00:00000000 00000000   104        0 201 2 0 0\n";

// The rows come in as UDP over IPv6, TCP over IPv4, UDP over IPv4 and TCP over IPv6, and port
// 40961 stands ahead of 22 and 40960. The expected listings have TCP before UDP, IPv4 before IPv6
// and the ports rising, so they match only if the writer sorts.
QList<sockets::Socket> kernelTables()
{
    // Read in an order other than the listing's, which sorts them.
    return sockets::parseTable(kUdp6, Protocol::Udp, true) + sockets::parseTable(kTcp, Protocol::Tcp, false) +
           sockets::parseTable(kUdp, Protocol::Udp, false) + sockets::parseTable(kTcp6, Protocol::Tcp, true);
}

// Stands in for the search through the processes. Inodes 100 and 102 share one process, as a
// server listening on both address families would. The TIME_WAIT row has inode 0 and gets the same
// empty owner as inode 200, yet it must be shown as process 0 and not as "unknown", so the writer
// cannot go by the owner alone.
netstat::Owner ownerOf(quint64 inode)
{
    switch (inode) {
    case 100:
    case 102: return {1200, QStringLiteral("sshd")};
    case 101: return {1300, QStringLiteral("ssh")};
    case 201: return {4242, QStringLiteral("avahi-daemon")};
    default: return {};  // cannot be seen
    }
}

// Writes the listing into memory and returns its bytes, so that blanks and line ends are compared
// exactly. The flag all stands for -a and owners for -b; ownerOf is handed over even when no
// owners are asked for.
QByteArray connections(const QList<sockets::Socket>& table, bool all, bool owners)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    netstat::writeConnections(out, table, all, owners, ownerOf);
    return out.data();
}

// The listing opens with an empty line; the expected texts below are appended to this title.
const QByteArray kTitle = "\r\nActive Connections\r\n\r\n";

TEST(NetstatLayout, ConnectionTablesInTheWindowsColumns)
{
    // The columns start at 0-based positions 2, 9, 32 and 55, with the PID at 71: the two address
    // columns are 23 wide and the state 16. The blanks at the end of the UDP rows are the padding
    // of the foreign address, which stays although no state follows it.
    const struct {
        const char* name;
        bool all;
        bool owners;
        QByteArray expected;
    } cases[] = {
        // -a: every socket; UDP has no state and every UDP foreign address is *:*.
        {"-a", true, false,
         kTitle + "  Proto  Local Address          Foreign Address        State\r\n"
                  "  TCP    127.0.0.1:22           0.0.0.0:0              LISTENING\r\n"
                  "  TCP    127.0.0.1:40960        127.0.0.1:22           ESTABLISHED\r\n"
                  "  TCP    127.0.0.1:40961        127.0.0.1:22           TIME_WAIT\r\n"
                  "  TCP    [::1]:22               [::]:0                 LISTENING\r\n"
                  "  UDP    0.0.0.0:53             *:*                    \r\n"
                  "  UDP    [::]:5353              *:*                    \r\n"},
        // No option: the TCP connections that do not listen.
        {"plain", false, false,
         kTitle + "  Proto  Local Address          Foreign Address        State\r\n"
                  "  TCP    127.0.0.1:40960        127.0.0.1:22           ESTABLISHED\r\n"
                  "  TCP    127.0.0.1:40961        127.0.0.1:22           TIME_WAIT\r\n"},
        // -b: the PID column and the executable line of each record; a socket
        // no process holds is process 0 without an executable line; one
        // whose owner cannot be seen is "unknown".
        {"-b", false, true,
         kTitle + "  Proto  Local Address          Foreign Address        State           PID\r\n"
                  "  TCP    127.0.0.1:40960        127.0.0.1:22           ESTABLISHED     1300\r\n"
                  "  [ssh]\r\n"
                  "\r\n"
                  "  TCP    127.0.0.1:40961        127.0.0.1:22           TIME_WAIT       0\r\n"
                  "\r\n"},
        {"-ab", true, true,
         kTitle + "  Proto  Local Address          Foreign Address        State           PID\r\n"
                  "  TCP    127.0.0.1:22           0.0.0.0:0              LISTENING       1200\r\n"
                  "  [sshd]\r\n"
                  "\r\n"
                  "  TCP    127.0.0.1:40960        127.0.0.1:22           ESTABLISHED     1300\r\n"
                  "  [ssh]\r\n"
                  "\r\n"
                  "  TCP    127.0.0.1:40961        127.0.0.1:22           TIME_WAIT       0\r\n"
                  "\r\n"
                  "  TCP    [::1]:22               [::]:0                 LISTENING       1200\r\n"
                  "  [sshd]\r\n"
                  "\r\n"
                  "  UDP    0.0.0.0:53             *:*                                    unknown\r\n"
                  "  [unknown]\r\n"
                  "\r\n"
                  "  UDP    [::]:5353              *:*                                    4242\r\n"
                  "  [avahi-daemon]\r\n"
                  "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is built anew for each case and passed unsorted, so no case depends on the one
        // before.
        EXPECT_EQ(connections(kernelTables(), c.all, c.owners), c.expected);
    }
}

TEST(NetstatLayout, ExecutableNamesStayOnTheirLineEscaped)
{
    const struct {
        const char* what;
        QString name;
        QString shown;
    } cases[] = {
        {"a forged row after a line feed", QStringLiteral("x\n  TCP    6.6.6.6:1    7.7.7.7:2    ESTABLISHED     0"),
         QStringLiteral("x\\n  TCP    6.6.6.6:1    7.7.7.7:2    ESTABLISHED     0")},
        {"CR LF and a tab", QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc")},
        {"other control characters", QStringLiteral("\x1b[31mred\x7f\x01") + QChar(0x85),
         QStringLiteral("\\x1B[31mred\\x7F\\x01\\x85")},
        {"line, paragraph and direction marks", QStringLiteral("a") + QChar(0x2028) + QChar(0x2029) + QChar(0x202E) + u'b',
         QStringLiteral("a\\u2028\\u2029\\u202Eb")},
        {"a backslash, doubled so that no escape is ambiguous", QStringLiteral("a\\n"), QStringLiteral("a\\\\n")},
        {"a plain name with blanks and letters beyond ASCII", QStringLiteral("My Host ") + QChar(0xE9) + QStringLiteral(".exe"),
         QStringLiteral("My Host ") + QChar(0xE9) + QStringLiteral(".exe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Only the connection with inode 101 gets the name under test. Without -a the other row is
        // the TIME_WAIT one, which has no executable line, so the name appears once.
        netstat::writeConnections(out, kernelTables(), false, true, [&c](quint64 inode) {
            return inode == 101 ? netstat::Owner{1300, c.name} : netstat::Owner{};
        });
        // Both sides are compared as text decoded from UTF-8, because the letter 0xE9 takes two
        // bytes in the output. The row after the name must follow unchanged, which shows that the
        // name did not break out of its line.
        EXPECT_EQ(QString::fromUtf8(out.data()),
                  QString::fromUtf8(kTitle) +
                      QStringLiteral("  Proto  Local Address          Foreign Address        State           PID\r\n"
                                     "  TCP    127.0.0.1:40960        127.0.0.1:22           ESTABLISHED     1300\r\n"
                                     "  [") +
                      c.shown +
                      QStringLiteral("]\r\n"
                                     "\r\n"
                                     "  TCP    127.0.0.1:40961        127.0.0.1:22           TIME_WAIT       0\r\n"
                                     "\r\n"));
    }
}

TEST(NetstatLayout, AnAddressWiderThanItsColumnKeepsOneBlankAfterIt)
{
    // The protocol is left at its default, which the expected row shows to be TCP. The inode is
    // not set either, as this listing asks for no owners.
    sockets::Socket socket;
    socket.ipv6 = true;
    // The bytes stand in the order in which the address is written. The two zero groups in the
    // middle become ::, and leading zeros are dropped, so 0db8 is shown as db8 and 0370 as 370.
    socket.localAddress = QByteArray::fromHex("20010db885a3000000008a2e03707334");
    socket.localPort = 443;
    socket.remoteAddress = QByteArray::fromHex("20010db8000000000000000000000002");
    socket.remotePort = 50000;
    socket.state = sockets::Established;
    // The local endpoint is 34 characters long in a column of 23, so it gets one blank and pushes
    // the rest of the row to the right. The foreign one has 19 characters and is padded with four
    // blanks as usual.
    EXPECT_EQ(connections({socket}, true, false),
              kTitle + "  Proto  Local Address          Foreign Address        State\r\n"
                       "  TCP    [2001:db8:85a3::8a2e:370:7334]:443 [2001:db8::2]:50000    ESTABLISHED\r\n");
}

TEST(NetstatLayout, KernelStatesHaveTheirWindowsNames)
{
    // Two kernel states, SynReceived and NewSynReceived, share the name SYN_RECEIVED, so a name
    // does not lead back to a single state.
    const struct {
        int state;
        const char* name;
    } cases[] = {
        {sockets::Established, "ESTABLISHED"}, {sockets::SynSent, "SYN_SENT"},
        {sockets::SynReceived, "SYN_RECEIVED"}, {sockets::NewSynReceived, "SYN_RECEIVED"},
        {sockets::FinWait1, "FIN_WAIT_1"},     {sockets::FinWait2, "FIN_WAIT_2"},
        {sockets::TimeWait, "TIME_WAIT"},      {sockets::Closed, "CLOSED"},
        {sockets::CloseWait, "CLOSE_WAIT"},    {sockets::LastAck, "LAST_ACK"},
        {sockets::Listen, "LISTENING"},        {sockets::Closing, "CLOSING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(netstat::stateName(c.state), c.name);
    }
}

TEST(NetstatCommand, OptionsItDoesNotTakeShowTheUsage)
{
    // One unknown letter spoils the whole group: -ax is refused although -a alone is taken. A lone
    // number, an option with a slash and a bare dash are refused as well.
    for (const char* args : {"-x", "-ax", "5", "/p tcp", "-"}) {
        SCOPED_TRACE(args);
        const ConsoleRun run = runLines({QStringLiteral("netstat %1").arg(QLatin1String(args))});
        // The usage goes to standard output, so the exit code is what tells a refusal from a
        // listing.
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.contains("NETSTAT [-a] [-b] [-e] [-n] [-r] [-s]")) << run.out.constData();
        // The options must be checked before anything of the table is written.
        EXPECT_FALSE(run.out.contains("Active Connections"));
    }
}

// The lines of a netstat output for one socket, named by its protocol and
// both endpoints: ports are shared by other tests' sockets (an ephemeral port
// is reused towards another peer, a TIME_WAIT keeps it, TCP and UDP number
// apart), so the local endpoint alone may match lines that aren't the
// helper's. With -b, each line with the line after it.
QStringList linesFor(const QByteArray& output, const QString& proto, const QString& local,
                     const QString& foreign, bool withNext = false)
{
    const QStringList lines = QString::fromUtf8(output).split(QStringLiteral("\r\n"));
    QStringList found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Splitting at runs of blanks makes the search independent of the column widths, which the
        // callers check for themselves.
        const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
        // The size is tested first because headings, executable lines and empty lines may have
        // fewer than three fields.
        if (fields.size() >= 3 && fields[0] == proto && fields[1] == local && fields[2] == foreign)
            found.append(withNext && i + 1 < lines.size() ? lines[i] + u'|' + lines[i + 1] : lines[i]);
    }
    return found;
}

QString fields(const QString& line)
{
    // Shrinks the padding to single blanks, so a row can be compared without its column positions;
    // a blank state simply vanishes and a UDP row has three fields.
    return line.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

// Real tables: a helper process holds listeners, bound UDP sockets and
// connections on 127.0.0.1 and ::1.
class NetstatReal : public testing::Test {
protected:
    static QString v4(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // IPv6 addresses are put in brackets, so that the port's colon cannot be taken for part of the
    // address.
    static QString v6(quint16 port) { return QStringLiteral("[::1]:%1").arg(port); }
};

TEST_F(NetstatReal, ShowsTheHelpersSocketsWithStateAndOwner)
{
    // The order of these names matters: ports(0) belongs to the first, ports(5) to the last. The
    // helper stays in scope to the end of the test, so its sockets are still open while the three
    // listings are made.
    SocketHelperProcess helper({"tcp4-listen", "tcp6-listen", "udp4", "udp6", "tcp4-pair", "tcp6-pair"});
    ASSERT_TRUE(helper.ready());
    const QString pid = QString::number(helper.pid());
    const quint16 tcp4 = helper.ports(0)[0];
    const quint16 tcp6 = helper.ports(1)[0];
    const quint16 udp4 = helper.ports(2)[0];
    const quint16 udp6 = helper.ports(3)[0];
    const QList<quint16> pair4 = helper.ports(4);  // listener, client, accepted
    const QList<quint16> pair6 = helper.ports(5);

    const ConsoleRun all = runWincmd({"netstat", "-a"});
    EXPECT_EQ(all.code, 0);
    // The accepted end of a connection has the listener's port.
    const struct {
        QString proto;
        QString local;
        QString foreign;
        QString expected;  // the line's fields
    } rowsA[] = {
        {QStringLiteral("TCP"), v4(tcp4), QStringLiteral("0.0.0.0:0"),
         QStringLiteral("TCP %1 0.0.0.0:0 LISTENING").arg(v4(tcp4))},
        {QStringLiteral("TCP"), v6(tcp6), QStringLiteral("[::]:0"),
         QStringLiteral("TCP %1 [::]:0 LISTENING").arg(v6(tcp6))},
        {QStringLiteral("UDP"), v4(udp4), QStringLiteral("*:*"), QStringLiteral("UDP %1 *:*").arg(v4(udp4))},
        {QStringLiteral("UDP"), v6(udp6), QStringLiteral("*:*"), QStringLiteral("UDP %1 *:*").arg(v6(udp6))},
        {QStringLiteral("TCP"), v4(pair4[0]), QStringLiteral("0.0.0.0:0"),
         QStringLiteral("TCP %1 0.0.0.0:0 LISTENING").arg(v4(pair4[0]))},
        {QStringLiteral("TCP"), v4(pair4[1]), v4(pair4[0]),
         QStringLiteral("TCP %1 %2 ESTABLISHED").arg(v4(pair4[1]), v4(pair4[0]))},
        {QStringLiteral("TCP"), v4(pair4[0]), v4(pair4[1]),
         QStringLiteral("TCP %1 %2 ESTABLISHED").arg(v4(pair4[0]), v4(pair4[1]))},
        {QStringLiteral("TCP"), v6(pair6[1]), v6(pair6[0]),
         QStringLiteral("TCP %1 %2 ESTABLISHED").arg(v6(pair6[1]), v6(pair6[0]))},
        {QStringLiteral("TCP"), v6(pair6[0]), v6(pair6[1]),
         QStringLiteral("TCP %1 %2 ESTABLISHED").arg(v6(pair6[0]), v6(pair6[1]))},
    };
    for (const auto& row : rowsA) {
        SCOPED_TRACE(row.expected.toStdString());
        const QStringList lines = linesFor(all.out, row.proto, row.local, row.foreign);
        // Exactly one, as no two rows share protocol and both endpoints; it also guards the index
        // below.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(fields(lines[0]), row.expected);
        // The Windows columns: local address at 9, foreign at 32, state at 55.
        EXPECT_EQ(lines[0].indexOf(row.local), 9);
    }

    const ConsoleRun owners = runWincmd({"netstat", "-ab"});
    EXPECT_EQ(owners.code, 0);
    // The same rows are looked up again in the listing with owners. The helper holds both ends of
    // each connection, so its PID is expected in all of them.
    for (const auto& row : rowsA) {
        SCOPED_TRACE(row.expected.toStdString());
        const QStringList records = linesFor(owners.out, row.proto, row.local, row.foreign, true);
        ASSERT_EQ(records.size(), 1);
        const QString line = records[0].section(u'|', 0, 0);
        // The PID starts at 71, which is 9 for the protocol, 23 for each address and 16 for the
        // state. Taking the rest of the line also shows that nothing follows the number.
        EXPECT_EQ(line.mid(71), pid) << line.toStdString();
        EXPECT_EQ(records[0].section(u'|', 1), QStringLiteral("  [sockethelper]"));
    }

    // Without -a, listeners and UDP are left out.
    const ConsoleRun connected = runWincmd({"netstat", "-b"});
    EXPECT_TRUE(linesFor(connected.out, QStringLiteral("TCP"), v4(tcp4), QStringLiteral("0.0.0.0:0")).isEmpty());
    EXPECT_TRUE(linesFor(connected.out, QStringLiteral("UDP"), v4(udp4), QStringLiteral("*:*")).isEmpty());
    // The connection is still listed, so the two empty results above do not come from an empty
    // listing.
    EXPECT_EQ(linesFor(connected.out, QStringLiteral("TCP"), v4(pair4[1]), v4(pair4[0])).size(), 1);
}

TEST_F(NetstatReal, AClosedConnectionLeavesATimeWaitThatNoProcessHolds)
{
    SocketHelperProcess helper({"tcp4-pair"});
    ASSERT_TRUE(helper.ready());
    const QList<quint16> pair = helper.ports(0);
    // The client end closes first (the helper closes in order), so it waits.
    ASSERT_TRUE(helper.close(0));

    const ConsoleRun run = runWincmd({"netstat", "-b"});
    // The client's end is looked up, with the client's port as the local one, because the side
    // that closes first is the one that goes into TIME_WAIT.
    const QStringList records = linesFor(run.out, QStringLiteral("TCP"), v4(pair[1]), v4(pair[0]), true);
    ASSERT_EQ(records.size(), 1);
    // The row stays in the kernel's table although the socket is closed, and its PID is 0, not the
    // helper's.
    EXPECT_EQ(fields(records[0].section(u'|', 0, 0)),
              QStringLiteral("TCP %1 %2 TIME_WAIT 0").arg(v4(pair[1]), v4(pair[0])));
    // The next line is empty: a socket without a process gets no executable line, only the blank
    // line that ends its record.
    EXPECT_EQ(records[0].section(u'|', 1), QString());
}

TEST_F(NetstatReal, TheOwnersOfThisProcessAreVisible)
{
    // Checked by itself, so that a system where the owners cannot be read is named by this test
    // and not only by wrong PIDs in the listing with owners.
    EXPECT_TRUE(platform::sockets::ownersVisible());
}

}  // namespace
