// PING: option handling, target look-up and the Windows report, with echoes
// given by the test; and a couple of real echoes to loopback addresses.
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/console/ping.h"

namespace console = platform::console;
using Outcome = console::EchoResult::Outcome;

namespace {

// Fields of EchoResult are set by position here: outcome, from, timeMs, ttl, unreachable. The
// helpers below leave the ones their outcome has no use for at 0 or empty, so a change in the
// order of the members has to be followed in all four.
console::EchoResult reply(double timeMs, const QString& from = QStringLiteral("127.0.0.9"), int ttl = 64)
{
    return {Outcome::Reply, from, timeMs, ttl, {}};
}
console::EchoResult timedOut()
{
    return {Outcome::TimedOut, {}, 0, 0, {}};
}
// Unlike a timeout this prints "PING: transmit failed. General failure.", but the statistics count
// both as lost.
console::EchoResult failed()
{
    return {Outcome::Failed, {}, 0, 0, {}};
}
// The word in what is printed between "Destination" and "unreachable", so "host" gives
// "Destination host unreachable." and from is the machine that reported it, not the target.
console::EchoResult unreachable(const QString& from, const QString& what)
{
    return {Outcome::Unreachable, from, 0, 0, what};
}

// Runs PING with echoes answered from a list; records what was asked.
class Ping : public testing::Test {
protected:
    // One node for each way a look-up can go: ATLAS has an address, NOADDR is known but has none
    // and must end as a host not found, SWITCHEDOFF has an address but is offline.
    Ping()
    {
        world.addDomain("CORP");
        world.addNode("CORP", "ATLAS", "address=127.0.0.2\n");
        world.addNode("CORP", "NOADDR", "");
        world.addNode("CORP", "SWITCHEDOFF", "address=127.0.0.4\nonline=false\n");
    }

    // Calls runPing in this process, with args as the text after the command name. The answers are
    // handed out one for each echo, in order; the list is a copy, so taking from it leaves the
    // caller's table as it was.
    ConsoleRun ping(const QString& args, QList<console::EchoResult> answers = {})
    {
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        console::State state;
        console::Context context{QStringLiteral("PING"), args, console::Io{out, err}, state};
        console::PingSettings settings;
        // No pause between echoes, so a run of several takes next to no time.
        settings.intervalMs = 0;
        // Stands in for the real echo and never touches the network. Once the answers are used up,
        // or if none were given, each further echo gets a 0.1 ms reply from the very address
        // asked, so a test about options or look-up needs no list. Capturing by reference is fine
        // because settings goes away when this call ends.
        settings.echo = [&](const QString& address, int timeoutMs) {
            asked.append({address, timeoutMs});
            return answers.isEmpty() ? reply(0.1, address) : answers.takeFirst();
        };
        ConsoleRun run;
        run.code = console::runPing(context, settings);
        run.out = out.data();
        run.err = err.data();
        return run;
    }

    TempWorld world;
    // Address and timeout of each echo in the order asked. It grows over all runs of one test, so
    // loops clear it before each case; an empty list shows that PING gave its answer without
    // sending anything.
    QList<QPair<QString, int>> asked;
};

// One run: the answers to give, the lines expected between the header and the blank line, and the
// text expected after the statistics heading. The heading itself is the same for all cases and is
// added in the loop.
struct ReportCase {
    const char* name;
    QList<console::EchoResult> echoes;
    QByteArray lines;
    QByteArray statistics;
    int code;
};

TEST_F(Ping, ReportLayout)
{
    // Times are rounded to whole milliseconds: 12.4 shows as 12 and 3.6 as 4, while 0.4 shows as
    // "<1ms" and counts as a minimum of 0. The average of the first case, about 5.5, is cut to 5,
    // and so is the loss: 2 of 3 is 66.7 percent and shows as 66. The block of round trip times is
    // left out when there was no timed reply. The code is 0 as soon as one packet counts as
    // received, else 1.
    const ReportCase cases[] = {
        {"AllReplies",
         {reply(0.4), reply(12.4), reply(3.6)},
         "Reply from 127.0.0.9: bytes=32 time<1ms TTL=64\r\n"
         "Reply from 127.0.0.9: bytes=32 time=12ms TTL=64\r\n"
         "Reply from 127.0.0.9: bytes=32 time=4ms TTL=64\r\n",
         "    Packets: Sent = 3, Received = 3, Lost = 0 (0% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 0ms, Maximum = 12ms, Average = 5ms\r\n",
         0},
        {"Mixed",
         {timedOut(), reply(7, "127.0.0.8", 128), failed()},
         "Request timed out.\r\n"
         "Reply from 127.0.0.8: bytes=32 time=7ms TTL=128\r\n"
         "PING: transmit failed. General failure.\r\n",
         "    Packets: Sent = 3, Received = 1, Lost = 2 (66% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 7ms, Maximum = 7ms, Average = 7ms\r\n",
         0},
        {"NoReply",
         {timedOut(), timedOut()},
         "Request timed out.\r\nRequest timed out.\r\n",
         "    Packets: Sent = 2, Received = 0, Lost = 2 (100% loss),\r\n",
         1},
        // A destination that cannot be reached is reported as a reply and
        // counted as received (as Windows does), without a round-trip time.
        {"Unreachable",
         {unreachable("192.0.2.2", "host"), reply(3), unreachable("10.0.0.1", "net")},
         "Reply from 192.0.2.2: Destination host unreachable.\r\n"
         "Reply from 127.0.0.9: bytes=32 time=3ms TTL=64\r\n"
         "Reply from 10.0.0.1: Destination net unreachable.\r\n",
         "    Packets: Sent = 3, Received = 3, Lost = 0 (0% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 3ms, Maximum = 3ms, Average = 3ms\r\n",
         0},
        {"OnlyUnreachable",
         {unreachable("192.0.2.2", "host")},
         "Reply from 192.0.2.2: Destination host unreachable.\r\n",
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n",
         0},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is the length of the list, so the answers run out exactly with the last echo
        // and the lambda's default reply never slips into the report.
        const ConsoleRun run = ping(QStringLiteral(" -n %1 127.0.0.9").arg(c.echoes.size()), c.echoes);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "\r\nPinging 127.0.0.9 with 32 bytes of data:\r\n" + c.lines +
                               "\r\nPing statistics for 127.0.0.9:\r\n" + c.statistics);
    }
}

TEST_F(Ping, CountAndTimeoutOptions)
{
    // Without options PING sends 4 echoes and waits 4000 ms for each. Options may start with a
    // dash or a slash, be in either case and stand before or after the target.
    const struct {
        const char* args;
        int count;
        int timeoutMs;
    } cases[] = {
        {" 127.0.0.9", 4, 4000},
        {" -n 1 127.0.0.9", 1, 4000},
        {" /N 2 /w 250 127.0.0.9", 2, 250},
        {" 127.0.0.9 -W 1500 -n 3", 3, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        asked.clear();
        EXPECT_EQ(ping(c.args).code, 0);
        // Has to be an ASSERT or at least a separate check: with nothing asked, the loop below
        // would run zero times and pass.
        ASSERT_EQ(asked.size(), c.count);
        for (const auto& [address, timeoutMs] : asked) {
            EXPECT_EQ(address, "127.0.0.9");
            EXPECT_EQ(timeoutMs, c.timeoutMs);
        }
    }
}

TEST_F(Ping, BadCommandLines)
{
    // These complaints go to standard output with code 1. A value that is no number gets the same
    // message as one out of range, and 0 is out of range since the count starts at 1. A missing
    // value is told apart from a bad one, and a second target is a bad parameter.
    const struct {
        const char* args;
        QByteArray message;
    } cases[] = {
        {"", "IP address must be specified.\r\n"},
        {" -n 2", "IP address must be specified.\r\n"},
        {" -n 0 ATLAS", "Bad value for option -n, valid range is from 1 to 4294967295.\r\n"},
        {" -n x ATLAS", "Bad value for option -n, valid range is from 1 to 4294967295.\r\n"},
        {" ATLAS -n", "Value must be supplied for option -n.\r\n"},
        {" -q ATLAS", "Bad option -q.\r\n"},
        {" ATLAS BOREAS", "Bad parameter BOREAS.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        asked.clear();
        const ConsoleRun run = ping(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, c.message);
        // The command line is judged as a whole before the first echo: " ATLAS BOREAS" must not
        // ping ATLAS and then complain.
        EXPECT_TRUE(asked.isEmpty());
    }
}

TEST_F(Ping, FindsTargets)
{
    // Node names match in any case, and the header shows the name as the network folder spells it:
    // "atlas" becomes "ATLAS". A name is followed by its address in brackets, a literal address
    // stands alone. Brackets typed around an IPv6 address are dropped, but a zone is kept. A zone
    // naming no interface is refused, so the row with "%lo" counts on the usual Linux name of the
    // loopback.
    const struct {
        const char* target;
        QByteArray header;  // empty: the host is not found
        QString address;
    } cases[] = {
        {"ATLAS", "Pinging ATLAS [127.0.0.2] with 32 bytes of data:\r\n", "127.0.0.2"},
        {"atlas", "Pinging ATLAS [127.0.0.2] with 32 bytes of data:\r\n", "127.0.0.2"},
        {"localhost", "Pinging localhost [127.0.0.1] with 32 bytes of data:\r\n", "127.0.0.1"},
        {"127.0.0.5", "Pinging 127.0.0.5 with 32 bytes of data:\r\n", "127.0.0.5"},
        {"NOADDR", {}, {}},
        {"no-such-host.invalid", {}, {}},
        // IPv6 addresses: bare, in brackets, with a zone (an interface's name
        // or number), as the system's ping takes them.
        {"::1", "Pinging ::1 with 32 bytes of data:\r\n", "::1"},
        {"[::1]", "Pinging ::1 with 32 bytes of data:\r\n", "::1"},
        {"fe80::1%lo", "Pinging fe80::1%lo with 32 bytes of data:\r\n", "fe80::1%lo"},
        {"fe80::1%1", "Pinging fe80::1%1 with 32 bytes of data:\r\n", "fe80::1%1"},
        {"2001:db8::a:b", "Pinging 2001:db8::a:b with 32 bytes of data:\r\n", "2001:db8::a:b"},
        {"::ffff:127.0.0.2", "Pinging ::ffff:127.0.0.2 with 32 bytes of data:\r\n", "::ffff:127.0.0.2"},
        {"1::2::3", {}, {}},
        {"::g", {}, {}},
        {"fe80::1%no-such-interface", {}, {}},
        {"[::1", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        asked.clear();
        // One single arg call matters here: the target "fe80::1%1" brings its own "%1", which a
        // second arg call would take for a place to fill.
        const ConsoleRun run = ping(QStringLiteral(" -n 1 %1").arg(c.target));
        if (c.header.isEmpty()) {
            EXPECT_EQ(run.code, 1);
            // The message repeats the target as typed, so "[::1" keeps its lone bracket.
            EXPECT_EQ(run.out, QStringLiteral("Ping request could not find host %1. Please check the name and try "
                                              "again.\r\n")
                                   .arg(c.target)
                                   .toUtf8());
            EXPECT_TRUE(asked.isEmpty());
        } else {
            EXPECT_EQ(run.code, 0);
            // Only the start is compared; the rest of the report is covered by ReportLayout.
            EXPECT_TRUE(run.out.startsWith("\r\n" + c.header)) << run.out.toStdString();
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked.front().first, c.address);
        }
    }
}

TEST(PingReply, ParsesSystemPingOutput)
{
    // The lines before and after the reply are the system ping's own and must be passed over. The
    // time keeps its fraction here; rounding belongs to the report.
    const QByteArray output = "PING 127.0.0.2 (127.0.0.2) 32(60) bytes of data.\n"
                              "40 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=0.045 ms\n\n"
                              "--- 127.0.0.2 ping statistics ---\n";
    const std::optional<console::EchoResult> parsed = console::parseSystemPingReply(output);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->outcome, Outcome::Reply);
    EXPECT_EQ(parsed->from, "127.0.0.2");
    EXPECT_EQ(parsed->ttl, 64);
    EXPECT_DOUBLE_EQ(parsed->timeMs, 0.045);

    // A reply line is enough by itself, without the heading above it.
    const std::optional<console::EchoResult> slow =
        console::parseSystemPingReply("40 bytes from 10.1.2.3: icmp_seq=1 ttl=117 time=23.6 ms\n");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->from, "10.1.2.3");
    EXPECT_EQ(slow->ttl, 117);
    EXPECT_DOUBLE_EQ(slow->timeMs, 23.6);

    // Reports that the destination cannot be reached.
    const struct {
        const char* line;
        const char* from;
        const char* what;
    } refusals[] = {
        {"From 10.0.0.1 icmp_seq=1 Destination Port Unreachable\n", "10.0.0.1", "port"},
        {"From 192.0.2.2 icmp_seq=1 Destination Host Unreachable\n", "192.0.2.2", "host"},
        {"From 10.0.0.254 (10.0.0.254) icmp_seq=1 Destination Net Unreachable\n", "10.0.0.254", "net"},
    };
    // The sender comes from the "From" line and not from the heading, which names the target
    // 0.0.0.1. The kind is given back in lower case, ready for the report.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.line);
        const std::optional<console::EchoResult> refused =
            console::parseSystemPingReply(QByteArray("PING 0.0.0.1 (0.0.0.1) 32(60) bytes of data.\n") + refusal.line);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->outcome, Outcome::Unreachable);
        EXPECT_EQ(refused->from, refusal.from);
        EXPECT_EQ(refused->unreachable, refusal.what);
    }
    // Output with neither a reply nor a refusal gives no result at all, rather than a result with
    // some default outcome.
    EXPECT_FALSE(console::parseSystemPingReply("PING 0.0.0.1 (0.0.0.1) 32(60) bytes of data.\n\n"
                                               "--- 0.0.0.1 ping statistics ---\n"));
}

TEST_F(Ping, AnIpv6ReplyShowsItsTimeAlone)
{
    // An IPv6 reply line has no "bytes=32" and no TTL, though the given reply carries a ttl of 64.
    // The refusal reads as it does for IPv4 and counts as received, but adds no time: minimum,
    // maximum and average all come from the one reply of 0.2 ms.
    const struct {
        const char* target;
        QByteArray header;
        QString from;
    } cases[] = {
        {"::1", "Pinging ::1 with 32 bytes of data:", "::1"},
        {"[fd00::7]", "Pinging fd00::7 with 32 bytes of data:", "fd00::7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const ConsoleRun run = ping(QStringLiteral("-n 2 %1").arg(c.target),
                                    {reply(0.2, c.from), unreachable(QStringLiteral("fd00::1"), QStringLiteral("host"))});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "\r\n" + c.header + "\r\n"
                           "Reply from " + c.from.toUtf8() + ": time<1ms\r\n"
                           "Reply from fd00::1: Destination host unreachable.\r\n"
                           "\r\nPing statistics for " + c.from.toUtf8() + ":\r\n"
                           "    Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),\r\n"
                           "Approximate round trip times in milli-seconds:\r\n"
                           "    Minimum = 0ms, Maximum = 0ms, Average = 0ms\r\n");
    }
}

TEST(PingReply, ParsesTheSystemPingsIpv6Output)
{
    const std::optional<console::EchoResult> parsed = console::parseSystemPingReply(
        "PING ::1(::1) 32 data bytes\n40 bytes from ::1: icmp_seq=1 ttl=64 time=0.041 ms\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->outcome, Outcome::Reply);
    EXPECT_EQ(parsed->from, "::1");
    EXPECT_EQ(parsed->ttl, 64);
    EXPECT_DOUBLE_EQ(parsed->timeMs, 0.041);
    // The address is full of colons and ends in a zone, so the parser can't stop at the first
    // colon: the one that ends the address is the one before the blank.
    const std::optional<console::EchoResult> zoned =
        console::parseSystemPingReply("40 bytes from fe80::fc:ff:fe00:1%eth0: icmp_seq=1 ttl=64 time=1.5 ms\n");
    ASSERT_TRUE(zoned);
    EXPECT_EQ(zoned->from, "fe80::fc:ff:fe00:1%eth0");

    // IPv6 words its refusals differently, and they are mapped to the words used for IPv4: an
    // unreachable address is "host", a missing route is "net".
    const struct {
        const char* line;
        const char* what;
    } refusals[] = {
        {"From fd00::1 icmp_seq=1 Destination unreachable: Address unreachable\n", "host"},
        {"From fd00::1 icmp_seq=1 Destination unreachable: No route\n", "net"},
        {"From fd00::1 icmp_seq=1 Destination unreachable: Port unreachable\n", "port"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.line);
        const std::optional<console::EchoResult> refused =
            console::parseSystemPingReply(QByteArray("PING fd00::9(fd00::9) 32 data bytes\n") + refusal.line);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->outcome, Outcome::Unreachable);
        EXPECT_EQ(refused->from, "fd00::1");
        EXPECT_EQ(refused->unreachable, refusal.what);
    }
}

TEST_F(Ping, ANodeThatIsSwitchedOffAnswersNoEcho)
{
    const ConsoleRun run = ping(" -n 2 SWITCHEDOFF");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "\r\nPinging SWITCHEDOFF [127.0.0.4] with 32 bytes of data:\r\n"
                       "Request timed out.\r\nRequest timed out.\r\n"
                       "\r\nPing statistics for 127.0.0.4:\r\n"
                       "    Packets: Sent = 2, Received = 0, Lost = 2 (100% loss),\r\n");
    EXPECT_TRUE(asked.isEmpty());
}

// A real ICMP echo through the system's ping.
TEST(PingReal, SystemEchoToLoopback)
{
    const console::EchoResult echo = console::systemEcho(QStringLiteral("127.0.0.3"), 4000);
    EXPECT_EQ(echo.outcome, Outcome::Reply);
    EXPECT_EQ(echo.from, "127.0.0.3");
    EXPECT_GT(echo.ttl, 0);
}

// Whether this machine's loopback carries IPv6 (a container may have it off).
bool hasIpv6Loopback()
{
    // The kernel lists each address as 32 hex digits without colons, so ::1 is 31 zeros and a 1.
    // Where the file is missing, open fails and the answer is false.
    QFile addresses(QStringLiteral("/proc/net/if_inet6"));
    return addresses.open(QIODevice::ReadOnly) &&
           addresses.readAll().contains("00000000000000000000000000000001");
}

TEST(PingReal, AnIpv6EchoThroughWincmd)
{
    if (!hasIpv6Loopback())
        GTEST_SKIP() << "this machine's loopback has no IPv6 address";
    const ConsoleRun run = runWincmd({QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("1"),
                                      QStringLiteral("::1")});
    EXPECT_EQ(run.code, 0);
    // A real echo has no fixed time, so either "time<1ms" or a whole number such as "time=2ms"
    // will do. The statistics after it are not compared.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\r\nPinging ::1 with 32 bytes of data:\r\n"
                                                  "Reply from ::1: time(<1|=\\d+)ms\r\n"))
                    .match(QString::fromUtf8(run.out))
                    .hasMatch())
        << run.out.toStdString();
}

}  // namespace
