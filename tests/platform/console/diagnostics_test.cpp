// The local diagnostics: NETSTAT -r, -e and -s layouts from given data,
// IPCONFIG, NETSH SHOW HELPER, NSLOOKUP against a name server on loopback,
// and the console window of CMD /K.
#include <QBuffer>
#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/console/interpreter.h"
#include "platform/console/netreports.h"
#include "platform/core/resolver.h"
#include "platform/core/settings.h"
#include "platform/core/sockets.h"
#include "../core/envguard.h"

namespace console = platform::console;
namespace netinfo = platform::netinfo;
namespace resolver = platform::resolver;

namespace {

// Hands the writer a buffer in memory and returns the exact bytes. The buffer is not opened in
// text mode, so each CR LF in an expected text must come from the writer itself.
QByteArray written(const std::function<void(QIODevice&)>& write)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    write(out);
    return out.data();
}

// Feeds made-up interfaces and kernel route texts through the parsers and compares the whole
// printed table. The IPv4 texts hold each address with its bytes reversed: 010200C0 is C0 00 02
// 01, printed as 192.0.2.1. A gateway of zero is printed as On-link.
TEST(NetstatReports, RouteTableInTheWindowsLayout)
{
    netinfo::Interface lo;
    lo.index = 1;
    lo.name = "lo";
    lo.loopback = true;
    lo.addresses = {{QByteArray::fromHex("7f000001"), 8}};
    netinfo::Interface eth;
    eth.index = 4;
    eth.name = "eth0";
    eth.driver = "virtio_net";
    eth.hardwareAddress = QByteArray::fromHex("02fc00000001");
    eth.addresses = {{QByteArray::fromHex("c0000202"), 24}};
    // /proc/net/route and /proc/net/ipv6_route as the kernel writes them;
    // a route that is not up is left out.
    const QList<netinfo::Route4> routes4 = netinfo::parseRoutes4(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "eth0\t000300C0\t00000000\t0000\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
    // All numbers are hexadecimal: prefix 40 is /64, metrics 00000100 and 00000400 are printed as
    // 256 and 1024. The last route has flags 00200200, in which the lowest bit, the one for "up",
    // is clear, so it must not appear in the expected table.
    const QList<netinfo::Route6> routes6 = netinfo::parseRoutes6(
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "00000100 00000002 00000000 00000001     eth0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
        "00000400 00000002 00000000 00000003     eth0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "ffffffff 00000001 00000000 00200200       lo\n");
    const QByteArray rule(75, '=');
    // The interface list pads with dots where lo has no hardware address and adds the driver in
    // parentheses only for eth0, which has one. Leading blanks are part of the layout, since the
    // columns are aligned to the right in the IPv4 table.
    EXPECT_EQ(written([&](QIODevice& out) { console::writeRouteTable(out, {lo, eth}, routes4, routes6); }),
              rule + "\r\n"
                     "Interface List\r\n"
                     "  1...........................lo\r\n"
                     "  4...02 fc 00 00 00 01 ......eth0 (virtio_net)\r\n" +
                  rule + "\r\n\r\n"
                         "IPv4 Route Table\r\n" +
                  rule + "\r\n"
                         "Active Routes:\r\n"
                         "Network Destination        Netmask          Gateway       Interface  Metric\r\n"
                         "          0.0.0.0          0.0.0.0        192.0.2.1        192.0.2.2    100\r\n"
                         "        192.0.2.0    255.255.255.0          On-link        192.0.2.2      0\r\n" +
                  rule + "\r\n"
                         "Persistent Routes:\r\n"
                         "  None\r\n"
                         "\r\n"
                         "IPv6 Route Table\r\n" +
                  rule + "\r\n"
                         "Active Routes:\r\n"
                         " If Metric Network Destination      Gateway\r\n"
                         "  4    256 fe80::/64                On-link\r\n"
                         "  4   1024 ::/0                     fd00::1\r\n" +
                  rule + "\r\n"
                         "Persistent Routes:\r\n"
                         "  None\r\n");
}

TEST(NetstatReports, CountersInTheWindowsLayout)
{
    // Two interfaces, so that the sums show: 5875 + 123456789 = 123462664 bytes received. The
    // received packets include the multicast ones, which are taken out for the unicast row: 65 +
    // 1000 - 10 = 1055, and the 10 go to the non-unicast row. eth0's first number follows the
    // colon without a blank, as it does when the column is full, and must still be read.
    const QList<netinfo::InterfaceCounters> dev = netinfo::parseInterfaceCounters(
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n"
        "    lo:    5875      65    0    0    0     0          0         0     5875      65    0    0    0     0       "
        "0          0\n"
        "  eth0:123456789  1000    2    3    0     0          0        10 22222    900    4    5    0     0       0    "
        "      0\n");
    EXPECT_EQ(written([&](QIODevice& out) { console::writeInterfaceStatistics(out, dev); }),
              "Interface Statistics\r\n"
              "\r\n"
              "                           Received            Sent\r\n"
              "\r\n"
              "Bytes                     123462664           28097\r\n"
              "Unicast packets                1055             965\r\n"
              "Non-unicast packets              10               0\r\n"
              "Discards                          3               5\r\n"
              "Errors                            2               4\r\n");

    // The first text pairs a line of names with a line of values for each protocol; the second,
    // for IPv6, has one name and value per line. What the data lacks is left out of the report:
    // there is no IP section, and UDP for IPv6 has two rows where IPv4 has four. RtoAlgorithm is
    // given but has no row.
    const netinfo::Counters counters = netinfo::parseProtocolCounters(
        "Tcp: RtoAlgorithm ActiveOpens PassiveOpens AttemptFails EstabResets CurrEstab InSegs OutSegs RetransSegs\n"
        "Tcp: 1 40 13 2 1 15 2240 1299 13\n"
        "Udp: InDatagrams NoPorts InErrors OutDatagrams\n"
        "Udp: 262 18 1 241\n",
        "Udp6InDatagrams                 \t7\n"
        "Udp6NoPorts                     \t0\n");
    EXPECT_EQ(written([&](QIODevice& out) { console::writeProtocolStatistics(out, counters); }),
              "\r\nTCP Statistics for IPv4\r\n\r\n"
              "  Active Opens                        = 40\r\n"
              "  Passive Opens                       = 13\r\n"
              "  Failed Connection Attempts          = 2\r\n"
              "  Reset Connections                   = 1\r\n"
              "  Current Connections                 = 15\r\n"
              "  Segments Received                   = 2240\r\n"
              "  Segments Sent                       = 1299\r\n"
              "  Segments Retransmitted              = 13\r\n"
              "\r\nUDP Statistics for IPv4\r\n\r\n"
              "  Datagrams Received    = 262\r\n"
              "  No Ports              = 18\r\n"
              "  Receive Errors        = 1\r\n"
              "  Datagrams Sent        = 241\r\n"
              "\r\nUDP Statistics for IPv6\r\n\r\n"
              "  Datagrams Received    = 7\r\n"
              "  No Ports              = 0\r\n");
}

TEST(NetstatReports, TheRealFormsRun)
{
    // These read the machine's own data, so only the exit code and an empty error stream can be
    // expected. The forms cover both option signs, upper and lower case, and letters joined in one
    // option.
    for (const char* line : {"netstat -r", "NETSTAT /es", "netstat -e", "netstat -s", "netstat -rn"}) {
        SCOPED_TRACE(line);
        const ConsoleRun run = runLines({line});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(runLines({"netstat /r"}).out.contains("IPv4 Route Table\r\n"));
    // /es asks for both reports in one option; the interface counters have to come first, with the
    // protocol sections after them.
    const QByteArray es = runLines({"NETSTAT /es"}).out;
    EXPECT_TRUE(es.startsWith("Interface Statistics\r\n"));
    EXPECT_TRUE(es.contains("\r\nIPv4 Statistics\r\n"));
}

TEST(Ipconfig, ChangesNothingAndSaysSo)
{
    // The first two options are recognised but refused with their own message, while /release is
    // treated as an unknown option and gets the usage text. All of them end with 1, and the text
    // is expected on standard output.
    const struct {
        const char* line;
        QByteArray out;
        int code;
    } cases[] = {
        {"IPCONFIG /flushdns",
         "\r\nWindows IP Configuration\r\n\r\nCould not flush the DNS Resolver Cache: The request is not supported.\r\n", 1},
        {"IPCONFIG /registerdns",
         "\r\nWindows IP Configuration\r\n\r\nRegistration of the DNS resource records failed: The request is not "
         "supported.\r\n",
         1},
        {"ipconfig /release",
         "\r\nError: unrecognized or incomplete command line.\r\n\r\nUSAGE:\r\n"
         "    ipconfig [/all | /displaydns | /flushdns | /registerdns]\r\n\r\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ConsoleRun run = runLines({c.line});
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(Ipconfig, ShowsTheAdaptersAndTheResolver)
{
    TempWorld world;
    // Holds a comment, two name servers of different address families and two search domains, so
    // that skipping, order and the continuation rows can be checked below.
    TempWorld::writeFile(world.root() + "/resolv.conf", "# comment\nnameserver 127.0.0.53\nnameserver ::1\nsearch corp.example lab.example\n");
    EnvGuard env;
    // Directs the lookup of resolver settings to the file just written; the expected servers and
    // suffixes would otherwise depend on the machine.
    env.set("QUORVANE_RESOLV_CONF", (world.root() + "/resolv.conf").toUtf8());
    const QString all = QString::fromUtf8(runLines({"ipconfig /all"}).out);
    EXPECT_TRUE(all.startsWith("\r\nWindows IP Configuration\r\n\r\n   Host Name . . . . . . . . . . . . : "));
    // The first search domain serves as the primary suffix. The list below repeats it and puts the
    // second domain on a row of its own, aligned under the first value.
    EXPECT_TRUE(all.contains("   Primary Dns Suffix  . . . . . . . : corp.example\r\n"));
    EXPECT_TRUE(all.contains("   DNS Suffix Search List. . . . . . : corp.example\r\n"
                             "                                       lab.example\r\n"));
    // Every adapter but the loopback, each with its Windows heading.
    for (const netinfo::Interface& interface : netinfo::interfaces()) {
        SCOPED_TRACE(interface.name.toStdString());
        // Compares two truths, so the test fails both when an adapter's heading is missing and
        // when the loopback has one. The name is escaped because an interface name may hold a dot,
        // as in eth0.100, which a pattern would take for any character.
        EXPECT_EQ(all.contains(QRegularExpression(" adapter " + QRegularExpression::escape(interface.name) + ":\r\n")),
                  !interface.loopback);
        // An address is demanded only for an adapter that is up and connected, and only if it has
        // 4 bytes, that is IPv4; the others are not checked here.
        for (const netinfo::Address& address : interface.addresses)
            if (!interface.loopback && interface.up && interface.connected && address.address.size() == 4)
                EXPECT_TRUE(all.contains("   IPv4 Address. . . . . . . . . . . : " +
                                         platform::sockets::addressText(address.address) + "(Preferred) \r\n"));
    }
    // The DNS servers are expected only if some adapter besides the loopback is up and connected.
    // On a machine with none, such as a closed container, that check is skipped.
    const bool connected = std::ranges::any_of(netinfo::interfaces(), [](const netinfo::Interface& i) {
        return !i.loopback && i.up && i.connected;
    });
    if (connected)
        EXPECT_TRUE(all.contains("   DNS Servers . . . . . . . . . . . : 127.0.0.53\r\n"
                                 "                                       ::1\r\n"));

    const QString hosts = QString::fromUtf8(runLines({"IPCONFIG /displaydns"}).out);
    EXPECT_TRUE(hosts.contains("    localhost\r\n    ----------------------------------------\r\n"
                               "    Record Name . . . . . : localhost\r\n"));
}

TEST(Netsh, ShowHelperListsTheProtocolModules)
{
    // The blank at the end is deliberate input: it must not turn the command into an unknown one.
    const ConsoleRun run = runLines({"netsh show helper "});
    EXPECT_EQ(run.code, 0);
    const QStringList lines = QString::fromUtf8(run.out).split("\r\n");
    // Ends the test on a short output, since the fixed indexes below would otherwise run past the
    // list.
    ASSERT_GT(lines.size(), 4);
    EXPECT_EQ(lines[1], "Helper GUID                             DLL Filename  Command");
    EXPECT_EQ(lines[2], "--------------------------------------  ------------  -------");
    // A row is a GUID in braces, 38 characters with them, then two blanks, a file name without
    // blanks, padding and a command in lower case.
    const QRegularExpression row(R"(^\{[0-9A-F-]{36}\}  \S+ +  [a-z0-9_-]+$)");
    // One certain row is demanded by name; the loop below alone would pass on a list without any
    // rows.
    EXPECT_TRUE(lines.contains(QRegularExpression(R"(^\{[0-9A-F-]{36}\}  \S+ +  tcp$)")));
    // Rows start at index 3, after the heading and its dashes. The last two pieces of the split
    // are not rows: text that ends in CR LF leaves an empty piece at the end.
    for (qsizetype i = 3; i < lines.size() - 2; ++i)
        EXPECT_TRUE(row.match(lines[i]).hasMatch()) << lines[i].toStdString();

    // An unknown command is echoed without the word netsh, on standard output, and ends with 1.
    const ConsoleRun other = runLines({"netsh interface show"});
    EXPECT_EQ(other.code, 1);
    EXPECT_EQ(other.out, "The following command was not found: interface show.\r\n");
}

// A name server on loopback that answers from a table.
class NameServer {
public:
    // One row of the table. The reply writes the type into a single byte, so it must be below 256;
    // A is 1, PTR 12 and AAAA 28.
    struct Answer {
        QString name;
        int type;
        QByteArray data;  // the record's data as sent
    };

    // Binds to port 0, which makes the system pick a free port, and reads the number back with
    // getsockname, so tests running side by side do not collide. The thread starts last, once the
    // socket, port and table it works with are set.
    explicit NameServer(QList<Answer> answers) : answers_(std::move(answers))
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~NameServer()
    {
        // The order matters: the flag lets serve() leave its loop, the join waits for that, and
        // only then is the socket closed. Closed earlier, its number could be given to another
        // file while the thread still polls it.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    quint16 port() const { return port_; }

    // Writes a name as DNS sends it, each label after a byte with its length and a zero byte at
    // the end: "dns.corp.example" becomes 3 dns 4 corp 7 example 0, 18 bytes. It serves as the
    // data of the PTR answers.
    static QByteArray name(const QString& text)
    {
        QByteArray bytes;
        for (const QString& label : text.split('.', Qt::SkipEmptyParts))
            bytes += char(label.size()) + label.toLatin1();
        return bytes + '\0';
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            // Wakes after at most 50 ms without a query, so that the destructor's request to stop
            // is noticed even when nobody asks.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            // 512 bytes is the largest plain DNS message over UDP.
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // A failed receive returns -1, which is raised to 0: given a negative size, QByteArray
            // would read the buffer as a string up to its first zero byte.
            const QByteArray query(buffer, static_cast<qsizetype>(std::max<ssize_t>(0, n)));
            const std::optional<resolver::Message> asked = resolver::decode(query);
            // What cannot be decoded or asks nothing gets no reply at all, and the loop waits for
            // the next message.
            if (!asked || asked->questions.isEmpty())
                continue;
            const resolver::Record& question = asked->questions.front();
            QByteArray records;
            int count = 0;
            for (const Answer& answer : answers_) {
                if (answer.name != question.name || answer.type != question.type)
                    continue;
                ++count;
                // The record begins with c00c, a pointer to offset 12, where the question's name
                // stands right after the 12-byte header, so the name need not be repeated. Then
                // come type, class 1 for Internet, the lifetime 00000e10, which is 3600 seconds,
                // and the length of the data, high byte first. The -debug test expects that 3600
                // in its output.
                records += QByteArray::fromHex("c00c") + char(0) + char(answer.type) + QByteArray::fromHex("0001") +
                           QByteArray::fromHex("00000e10") + char(answer.data.size() >> 8) + char(answer.data.size()) +
                           answer.data;
            }
            // Looks at the name alone. A known name asked for a type it lacks, such as AAAA for
            // atlas.corp.example, gets a successful reply with no records; only a name absent from
            // the table is reported as non-existent.
            const bool known = std::ranges::any_of(answers_, [&](const Answer& a) { return a.name == question.name; });
            // The first two bytes are the query's id, which has to come back unchanged for the
            // client to match the reply to its question.
            QByteArray reply = query.left(2);
            reply += QByteArray::fromHex(known ? "8180" : "8183");  // response, recursion; NXDOMAIN for unknown names
            // The four counts that complete the header: one question, the answers found, then no
            // authority and no additional records. The answer count fills only the low byte, so it
            // must stay below 256.
            reply += QByteArray::fromHex("0001") + char(0) + char(count) + QByteArray::fromHex("00000000");
            // Everything after the query's header is sent back ahead of the records. This puts the
            // question at offset 12, where the records' pointers lead, and fits the counts above
            // as long as the query holds one question and nothing after it.
            reply += query.mid(12) + records;
            ::sendto(fd_, reply.constData(), static_cast<size_t>(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    // Read by the serving thread without a lock, which works because nothing changes the table
    // after the thread has started.
    QList<Answer> answers_;
    int fd_ = -1;
    quint16 port_ = 0;
    // Written by the thread that destroys the server and read by the serving one, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Gives each test a name server of its own and points the in-process nslookup at it. The server is
// a member declared before env, so its port is known when the constructor body passes it on.
class Nslookup : public testing::Test {
protected:
    Nslookup()
        : server({{"1.0.0.127.in-addr.arpa", resolver::PTR, NameServer::name("dns.corp.example")},
                  {"localhost", resolver::A, QByteArray::fromHex("7f000001")},
                  {"localhost", resolver::AAAA, QByteArray::fromHex("00000000000000000000000000000001")},
                  {"atlas.corp.example", resolver::A, QByteArray::fromHex("0a000005")},
                  {"5.0.0.10.in-addr.arpa", resolver::PTR, NameServer::name("atlas.corp.example")}})
    {
        env.set("QUORVANE_RESOLV_CONF", (world.root() + "/resolv.conf").toUtf8());
        // resolv.conf has room for an address but not for a port, so the port the system picked
        // travels in this variable.
        env.set("QUORVANE_DNS_PORT", QByteArray::number(server.port()));
        TempWorld::writeFile(world.root() + "/resolv.conf", "nameserver 127.0.0.1\n");
    }
    TempWorld world;
    NameServer server;
    EnvGuard env;
};

TEST_F(Nslookup, AnswersInTheWindowsLayout)
{
    // For localhost the IPv6 address comes first although the table lists the IPv4 one before it,
    // and two addresses change the label to "Addresses:". An argument that is an address is looked
    // up backwards and prints the same block as the name. The last name is not in the table, so
    // the reply is NXDOMAIN and the exit code 1.
    const struct {
        const char* line;
        QByteArray out;
        int code;
    } cases[] = {
        {"nslookup localhost",
         "Server:  dns.corp.example\r\nAddress:  127.0.0.1\r\n\r\n"
         "Non-authoritative answer:\r\nName:    localhost\r\nAddresses:  ::1\r\n\t  127.0.0.1\r\n\r\n",
         0},
        {"nslookup atlas.corp.example",
         "Server:  dns.corp.example\r\nAddress:  127.0.0.1\r\n\r\n"
         "Non-authoritative answer:\r\nName:    atlas.corp.example\r\nAddress:  10.0.0.5\r\n\r\n",
         0},
        {"nslookup 10.0.0.5",
         "Server:  dns.corp.example\r\nAddress:  127.0.0.1\r\n\r\n"
         "Non-authoritative answer:\r\nName:    atlas.corp.example\r\nAddress:  10.0.0.5\r\n\r\n",
         0},
        {"nslookup nowhere.corp.example",
         "Server:  dns.corp.example\r\nAddress:  127.0.0.1\r\n\r\n"
         "*** dns.corp.example can't find nowhere.corp.example: Non-existent domain\r\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ConsoleRun run = runLines({c.line});
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(Nslookup, DebugShowsEachAnswer)
{
    const QString out = QString::fromUtf8(runLines({"nslookup -debug 10.0.0.5"}).out);
    static const QRegularExpression block(
        "------------\r\nGot answer:\r\n    HEADER:\r\n        opcode = QUERY, id = \\d+, rcode = NOERROR\r\n"
        "        header flags:  response, want recursion, recursion avail.\r\n"
        "        questions = 1,  answers = 1,  authority records = 0,  additional = 0\r\n\r\n"
        "    QUESTIONS:\r\n        5.0.0.10.in-addr.arpa, type = PTR, class = IN\r\n"
        "    ANSWERS:\r\n    ->  5.0.0.10.in-addr.arpa\r\n        name = atlas.corp.example\r\n"
        "        ttl = 3600 \\(1 hour\\)\r\n\r\n------------\r\n");
    EXPECT_TRUE(block.match(out).hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.startsWith("------------\r\nGot answer:"));  // the server's own name first
    EXPECT_TRUE(out.endsWith("Name:    atlas.corp.example\r\nAddress:  10.0.0.5\r\n\r\n"));
}

TEST_F(Nslookup, AServerThatDoesNotAnswer)
{
    // Nothing listens on that loopback address and port: refused at once.
    const ConsoleRun run = runLines({"nslookup localhost 127.0.0.254"});
    // The second argument replaces the server from resolv.conf. Its own name cannot be looked up
    // there either, which gives "UnKnown", and the refusal is reported in the same words as a
    // timeout.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Server:  UnKnown\r\nAddress:  127.0.0.254\r\n\r\n*** Request to UnKnown timed-out\r\n");
}

TEST(ConsoleWindow, CmdKRunsTheCommandThenPromptsForMore)
{
    TempWorld world;
    // runWincmd closes the standard input, so after the echo the console prints its prompt once,
    // finds the end of input and leaves with 0.
    const ConsoleRun run = runWincmd({"/T:71", "/K", "echo", "traced"});
    EXPECT_EQ(run.code, 0);
    // Not a terminal: no colours; the prompt waits for input that never comes.
    EXPECT_EQ(run.out, "traced\r\n" + console::prompt().toUtf8());
    // The first digit is the background and the second the text, translated from Windows to
    // terminal numbering: in "71" white 7 becomes 47 and blue 1 becomes 34. The codes after the
    // colours clear the screen and move the cursor to its top left corner, so the whole window
    // takes the background.
    EXPECT_EQ(console::consoleColours("71"), "\x1b[34;47m\x1b[2J\x1b[H");
    EXPECT_EQ(console::consoleColours("0F"), "\x1b[97;40m\x1b[2J\x1b[H");
    // Equal digits would make the text invisible and a single digit is incomplete; both give no
    // sequence, which leaves the colours as they are.
    EXPECT_EQ(console::consoleColours("77"), "");
    EXPECT_EQ(console::consoleColours("7"), "");
}

}  // namespace
