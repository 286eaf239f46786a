// TRACERT: traceroute's hop lines in the Windows layout, the real trace to
// loopback addresses, and the bounds of a trace that does not end.
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/console/tracert.h"

namespace console = platform::console;
namespace tracert = platform::console::tracert;

namespace {

// Feeds fixed text to parseHop and its result to hopLine, so the layout is checked without
// starting a process. The two steps meet only in the Hop: parsing never sees the target, and only
// formatting decides whether a name is shown.
TEST(TracertHops, TracerouteLinesInTheWindowsLayout)
{
    const console::Target atlas{QStringLiteral("ATLAS"), QStringLiteral("127.0.0.2"), false};
    const console::Target literal{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2"), true};
    const struct {
        const char* line;
        const console::Target& target;
        const char* expected;  // nullptr: not a hop line
    } cases[] = {
        // The target answers: shown by the name it was asked by.
        {" 1  127.0.0.2  0.049 ms  0.003 ms  0.003 ms", atlas, "  1    <1 ms    <1 ms    <1 ms  ATLAS [127.0.0.2]"},
        {" 1  127.0.0.2  0.049 ms  0.003 ms  0.003 ms", literal, "  1    <1 ms    <1 ms    <1 ms  127.0.0.2"},
        // Times round to whole milliseconds, right-aligned in four places.
        {" 2  10.0.0.1  12.4 ms  1.6 ms  1000.2 ms", atlas, "  2    12 ms     2 ms  1000 ms  10.0.0.1"},
        // Silent probes, all or some; a hop whose probes answer from several
        // routers names the last one.
        {" 3  * * *", atlas, "  3     *        *        *     Request timed out."},
        {"12  10.0.0.1  1.2 ms * 10.0.0.9  2.7 ms", atlas, " 12     1 ms     *        3 ms  10.0.0.9"},
        // A router that reports the target unreachable.
        {" 5  10.0.0.5  3.0 ms !H  3.1 ms !H  2.9 ms !H", atlas, "  5  10.0.0.5  reports: Destination host unreachable."},
        {" 6  10.0.0.6  3.0 ms !N  * *", atlas, "  6  10.0.0.6  reports: Destination net unreachable."},
        // traceroute's own header and its messages are no hops.
        {"traceroute to 127.0.0.2 (127.0.0.2), 30 hops max, 60 byte packets", atlas, nullptr},
        {"connect: Network is unreachable", atlas, nullptr},
        {"", atlas, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<tracert::Hop> hop = tracert::parseHop(QString::fromLatin1(c.line));
        // A line that is no hop must give an empty optional, and the loop moves on because there
        // is nothing to format.
        if (!c.expected) {
            EXPECT_FALSE(hop.has_value());
            continue;
        }
        // Fatal on purpose: the next line dereferences the optional.
        ASSERT_TRUE(hop.has_value());
        EXPECT_EQ(tracert::hopLine(*hop, c.target), QString::fromLatin1(c.expected));
    }
}

// Runs the command inside the test process, so that a test can choose the traceroute program and
// the time limit. Tests that call runWincmd exercise the real command with its own settings
// instead. args is the raw text after the command name, including its leading space, as in " -h 3
// SLEEPER".
ConsoleRun trace(const QString& args, const tracert::Settings& settings)
{
    QBuffer out;
    QBuffer err;
    // Both buffers must be open before the run, since a closed QBuffer takes no writes.
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // A fresh state for each run, so nothing carries over from one case to the next.
    console::State state;
    console::Context context{QStringLiteral("TRACERT"), args, console::Io{out, err}, state};
    ConsoleRun run;
    run.code = tracert::run(context, settings);
    run.out = out.data();
    run.err = err.data();
    return run;
}

class Tracert : public testing::Test {
protected:
    Tracert()
    {
        world.addDomain("CORP");
        // A loopback address, so the real trace reaches its target at the first hop and needs no
        // network.
        world.addNode("CORP", "ATLAS", "address=127.0.0.2\n");
        world.addNode("CORP", "NOADDR", "");
        // Switched off, on an address that would answer.
        world.addNode("CORP", "SLEEPER", "address=127.0.0.3\nonline=false\n");
    }
    TempWorld world;
};

TEST_F(Tracert, TracesTheRealRouteToLoopbackAddresses)
{
    // One hop line with three answered probes, each either "  <1 ms  " or a time in four places
    // such as "  12 ms  ", because real times vary by machine. A "*" doesn't match, so a lost
    // probe fails the test.
    const QString hop = QStringLiteral(R"(  1  (  <1 ms  |[ \d]{4} ms  ){3})");
    const struct {
        const char* target;
        QString expected;  // a pattern of the whole output
    } cases[] = {
        {"127.0.0.1", QStringLiteral("\r\nTracing route to 127.0.0.1 over a maximum of 30 hops\r\n\r\n") + hop +
                          QStringLiteral("127\\.0\\.0\\.1\r\n\r\nTrace complete\\.\r\n")},
        {"ATLAS", QStringLiteral("\r\nTracing route to ATLAS \\[127\\.0\\.0\\.2\\]\r\nover a maximum of 30 hops:\r\n\r\n") +
                      hop + QStringLiteral("ATLAS \\[127\\.0\\.0\\.2\\]\r\n\r\nTrace complete\\.\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const ConsoleRun run = runWincmd({QStringLiteral("tracert"), QString::fromLatin1(c.target)});
        EXPECT_EQ(run.code, 0);
        // Anchored at both ends: any extra hop, message or missing line break fails the match.
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.expected))
                        .match(QString::fromUtf8(run.out))
                        .hasMatch())
            << run.out.constData();
    }
}

TEST_F(Tracert, ATargetWithoutAnAddressIsNotTraced)
{
    // NOADDR is a known node whose entry has no address line. The refusal is expected on standard
    // output, with exit code 1.
    const ConsoleRun run = runWincmd({"tracert", "NOADDR"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Unable to resolve target system name NOADDR.\r\n");
}

TEST_F(Tracert, AnOfflineNodeAnswersNoHop)
{
    // Nothing is traced: a traceroute that cannot be started is never missed.
    const tracert::Settings noTraceroute{world.root() + QStringLiteral("/no-traceroute"), 1000};
    // Without -h the trace covers 30 hops. The name typed in lower case must still find the node,
    // and the header shows it as SLEEPER.
    const struct {
        const char* args;
        int hops;
    } cases[] = {{" sleeper", 30}, {" -h 3 SLEEPER", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        QByteArray expected = "\r\nTracing route to SLEEPER [127.0.0.3]\r\nover a maximum of " +
                              QByteArray::number(c.hops) + " hops:\r\n\r\n";
        // No hop ever answers, so the list runs to the maximum. Numbers are right-aligned in three
        // places: 3 becomes "  3" and 30 becomes " 30".
        for (int hop = 1; hop <= c.hops; ++hop)
            expected += QByteArray::number(hop).rightJustified(3) + "     *        *        *     Request timed out.\r\n";
        expected += "\r\nTrace complete.\r\n";
        QElapsedTimer timer;
        timer.start();
        const ConsoleRun run = trace(QString::fromLatin1(c.args), noTraceroute);
        // The silent hops are printed without waiting out a timeout for each probe, so even 30 of
        // them stay well within this bound.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, expected);
    }

    // The real command, as the node menu runs it: tracert agrees with ping.
    const ConsoleRun traced = runWincmd({"tracert", "SLEEPER"});
    EXPECT_EQ(traced.out.count("Request timed out."), 30) << traced.out.constData();
    // Every answered probe prints its time followed by " ms  ", so its absence shows that no probe
    // was answered.
    EXPECT_FALSE(traced.out.contains(" ms  ")) << traced.out.constData();
    const ConsoleRun pinged = runWincmd({"ping", "-n", "1", "SLEEPER"});
    EXPECT_TRUE(pinged.out.contains("Request timed out.")) << pinged.out.constData();
}

TEST_F(Tracert, BadCommandLinesShowTheUsage)
{
    // In turn: no target, -h without its value, a hop count of zero, a timeout that is no number,
    // an unknown option, and a second target.
    for (const char* args : {"", " -h", " -h 0 ATLAS", " -w x ATLAS", " -q ATLAS", " ATLAS BOREAS"}) {
        SCOPED_TRACE(args);
        const ConsoleRun run = trace(QString::fromLatin1(args), {});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.contains("Usage: tracert [-d] [-h maximum_hops] [-w timeout] target_name"));
    }
}

TEST_F(Tracert, ATraceThatDoesNotEndStopsAtItsDeadline)
{
    // A traceroute that answers one hop and then hangs.
    const QString program = world.root() + QStringLiteral("/slowtrace");
    // exec makes the shell itself become sleep, so the process the trace started is the one that
    // hangs. Without it, ending the shell could leave a sleep behind that still holds the output
    // pipe.
    TempWorld::writeFile(program, "#!/bin/sh\necho ' 1  10.0.0.1  1.5 ms  1.4 ms  1.3 ms'\nexec sleep 60\n");
    // The script is started directly as a program, which needs the execute permission.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QElapsedTimer timer;
    timer.start();
    const ConsoleRun run = trace(QStringLiteral(" 127.0.0.2"), {program, 300});
    // Far below the script's 60 seconds, so passing means the trace was cut off, with room left
    // for a slow machine.
    EXPECT_LT(timer.elapsed(), 10000);
    // The hop read before the deadline is kept, and the closing line still follows. 1.5 ms rounds
    // up to 2, while 1.4 and 1.3 round down to 1.
    EXPECT_EQ(run.out, "\r\nTracing route to 127.0.0.2 over a maximum of 30 hops\r\n\r\n"
                       "  1     2 ms     1 ms     1 ms  10.0.0.1\r\n"
                       "\r\nTrace complete.\r\n");
}

TEST_F(Tracert, Ipv6AddressesAreTraced)
{
    // A traceroute that answers its target at the first hop, as the
    // system's does for a loopback address.
    const QString program = world.root() + QStringLiteral("/echotrace");
    // The empty loop leaves the script's last argument in $last, so the reply names exactly the
    // address the trace passed on. This needs the address to come last on traceroute's command
    // line.
    TempWorld::writeFile(program, "#!/bin/sh\nfor last; do :; done\necho \" 1  $last  0.1 ms  0.1 ms  0.1 ms\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Brackets are dropped before tracing, while a scope such as %lo is kept. Two "::" in one
    // address, or a scope naming no interface, make the text no address at all.
    const struct {
        const char* target;
        const char* traced;  // nullptr: not an address
    } cases[] = {
        {"::1", "::1"},
        {"[::1]", "::1"},
        {"fe80::1%lo", "fe80::1%lo"},
        {"2001:db8::1", "2001:db8::1"},
        {"1::2::3", nullptr},
        {"fe80::1%no-such-interface", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const ConsoleRun run = trace(QStringLiteral(" ") + QString::fromLatin1(c.target), {program, 5000});
        if (!c.traced) {
            EXPECT_EQ(run.code, 1);
            // The message repeats the target as typed.
            EXPECT_EQ(run.out, "Unable to resolve target system name " + QByteArray(c.target) + ".\r\n");
            continue;
        }
        EXPECT_EQ(run.code, 0);
        const QByteArray address(c.traced);
        // A target typed as an address is shown bare, both in the header and at the hop.
        EXPECT_EQ(run.out, "\r\nTracing route to " + address + " over a maximum of 30 hops\r\n\r\n"
                           "  1    <1 ms    <1 ms    <1 ms  " + address + "\r\n"
                           "\r\nTrace complete.\r\n");
    }
}

TEST_F(Tracert, TheRealRouteToTheIpv6Loopback)
{
    // The kernel lists each IPv6 address here as 32 hex digits without colons, so ::1 is 31 zeros
    // and a one. The file can't be opened where IPv6 is absent, which also skips the test.
    QFile addresses(QStringLiteral("/proc/net/if_inet6"));
    if (!addresses.open(QIODevice::ReadOnly) || !addresses.readAll().contains("00000000000000000000000000000001"))
        GTEST_SKIP() << "this machine's loopback has no IPv6 address";
    const ConsoleRun run = runWincmd({QStringLiteral("tracert"), QStringLiteral("::1")});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(
                                       QStringLiteral("\r\nTracing route to ::1 over a maximum of 30 hops\r\n\r\n"
                                                      "  1  (  <1 ms  |[ \\d]{4} ms  ){3}::1\r\n\r\nTrace complete\\.\r\n")))
                    .match(QString::fromUtf8(run.out))
                    .hasMatch())
        << run.out.constData();
}

TEST_F(Tracert, AMissingTracerouteIsReported)
{
    // The target is an address, so no name lookup can fail first and the missing program is the
    // only obstacle. For a node that is switched off, the same missing program goes unnoticed.
    const ConsoleRun run = trace(QStringLiteral(" 127.0.0.2"), {world.root() + QStringLiteral("/no-traceroute"), 1000});
    EXPECT_EQ(run.code, 1);
    // Only the start of the message is fixed here; the whole output is printed if it differs.
    EXPECT_TRUE(run.out.startsWith("Unable to trace the route: the system's ")) << run.out.constData();
}

}  // namespace
