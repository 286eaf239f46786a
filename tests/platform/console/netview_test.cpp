// NET VIEW from the network folder, compared as whole texts: the callers parse
// the layout line by line.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/core/net.h"

namespace {

const QByteArray kRule = QByteArray(79, '-') + "\r\n";
const QByteArray kDone = "The command completed successfully.\r\n\r\n";
const QByteArray kNoEntries = "There are no entries in the list.\r\n\r\n";
const QByteArray kNodeHeader = "Server Name            Remark\r\n\r\n" + kRule;
const QByteArray kSyntax = "The syntax of this command is:\r\n\r\nNET VIEW [\\\\computername | /DOMAIN[:domainname]]\r\n";

// Two domains with nodes, an empty one, a failing one.
class NetView : public testing::Test {
protected:
    NetView()
    {
        world.addDomain("CORP");
        world.addNode("CORP", "ATLAS", "address=127.0.0.2\nremark=File server\n");
        world.addNode("CORP", "boreas", "address=127.0.0.3\n");
        // A name that fills the column still gets a blank before its remark.
        world.addNode("CORP", "CASSIOPEIA-LONGNAME-X", "remark=Printers, 2nd floor\n");
        world.addNode("CORP", "DORADO", "online=false\nremark=Off\n");
        world.addDomain("CORP%NET");
        world.addNode("CORP%NET", "PERCENT", "");
        world.addDomain("Empty");
        world.addDomain("BROKEN", 53);
    }
    TempWorld world;
};

const QByteArray kCorpListing = kNodeHeader +
                                "\\\\ATLAS                File server\r\n"
                                "\\\\boreas\r\n"
                                "\\\\CASSIOPEIA-LONGNAME-X Printers, 2nd floor\r\n"
                                "\\\\DORADO               Off\r\n" +
                                kDone;

TEST_F(NetView, DomainList)
{
    for (const char* line : {"NET VIEW /DOMAIN", "net view /domain", "Net View /Domain:", "@NET VIEW /DOMAIN"}) {
        SCOPED_TRACE(line);
        const ConsoleRun run = runLines({line});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "Domain\r\n\r\n" + kRule + "BROKEN\r\nCORP\r\nCORP%NET\r\nEmpty\r\n" + kDone);
    }
}

TEST_F(NetView, NodesOfDomain)
{
    const struct {
        const char* line;
        QByteArray out;
    } cases[] = {
        {"NET VIEW /DOMAIN:CORP", kCorpListing},
        {"net view /domain:corp", kCorpListing},
        {R"(NET VIEW /DOMAIN:"CORP")", kCorpListing},
        {R"(@NET VIEW /DOMAIN:"CORP%%NET")", kNodeHeader + "\\\\PERCENT\r\n" + kDone},
        {"NET VIEW /DOMAIN:Empty", kNoEntries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ConsoleRun run = runLines({c.line});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(NetViewNames, NamesWithLineBreaksStayOnTheirLine)
{
    TempWorld world;
    world.addDomain("CORP");
    world.addNode("CORP", "ATLAS", "remark=Up\x1b[2J\n");
    world.addNode("CORP", "B\n\\\\FORGED", "");
    world.addDomain("D\r\nFORGED");
    const ConsoleRun domains = runLines({"NET VIEW /DOMAIN"});
    EXPECT_EQ(domains.out, "Domain\r\n\r\n" + kRule + "CORP\r\nD\\r\\nFORGED\r\n" + kDone);
    const ConsoleRun nodes = runLines({"NET VIEW /DOMAIN:CORP"});
    EXPECT_EQ(nodes.out, kNodeHeader +
                             "\\\\ATLAS                Up\\x1B[2J\r\n"
                             "\\\\B\\n\\\\\\\\FORGED\r\n" +
                             kDone);
}

// A failing listing goes to standard output, where the callers look for "Error ".
TEST_F(NetView, FailingDomain)
{
    const struct {
        const char* line;
        QByteArray out;
    } cases[] = {
        {"NET VIEW /DOMAIN:BROKEN", "System Error 53 has occurred.\r\n\r\nThe network path was not found.\r\n\r\n"},
        {"NET VIEW /DOMAIN:NOWHERE",
         "System Error 6118 has occurred.\r\n\r\n"
         "The list of servers for this workgroup is not currently available\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ConsoleRun run = runLines({c.line});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(NetView, OtherFormsShowSyntax)
{
    for (const char* line : {"NET", "NET VIEW /FOO", "NET VIEW /DOMAIN CORP", "NET VIEWS"}) {
        SCOPED_TRACE(line);
        const ConsoleRun run = runLines({line});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kSyntax);
    }
}

// Plain NET VIEW lists the domain that holds this machine.
TEST(NetViewDefault, ListsDomainOfLocalNode)
{
    TempWorld world;
    world.addDomain("AAA");
    world.addNode("AAA", "ELSEWHERE", "");
    world.addNode("HOME", platform::net::computerName(), "");
    world.addNode("HOME", "ZETA", "remark=Last\n");
    const ConsoleRun run = runLines({"NET VIEW"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, kNodeHeader + "\\\\" + platform::net::computerName().toUtf8() + "\r\n" +
                           "\\\\ZETA                 Last\r\n" + kDone);
}

TEST(NetViewDefault, EmptyNetwork)
{
    TempWorld world;
    for (const char* line : {"NET VIEW", "NET VIEW /DOMAIN"}) {
        SCOPED_TRACE(line);
        const ConsoleRun run = runLines({line});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, kNoEntries);
    }
}

// Without its network folder every form fails as a browse failure, and says
// on standard error which folder is missing; the network is not "empty".
TEST(NetViewDefault, AMissingNetworkFolderIsABrowseFailure)
{
    TempWorld world;
    const QString missing = world.root() + "/no-network";
    qputenv("QUORVANE_NETWORK", QFile::encodeName(missing));
    for (const char* line : {"NET VIEW", "NET VIEW /DOMAIN", "NET VIEW /DOMAIN:CORP"}) {
        SCOPED_TRACE(line);
        const ConsoleRun run = runLines({line});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "System Error 6118 has occurred.\r\n\r\n"
                           "The list of servers for this workgroup is not currently available\r\n\r\n");
        EXPECT_EQ(run.err, "The network folder " + QFile::encodeName(missing) + " does not exist.\r\n");
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A slow domain answers only after its delay, through either form.
TEST(NetViewDefault, SlowDomainAnswersAfterDelay)
{
    constexpr int kDelayMs = 700;
    TempWorld world;
    world.addDomain("SLOW", 0, kDelayMs);
    world.addNode("SLOW", "TORTOISE", "");
    for (const char* line : {"NET VIEW /DOMAIN:SLOW", "NET VIEW"}) {
        SCOPED_TRACE(line);
        QElapsedTimer timer;
        timer.start();
        const ConsoleRun run = runLines({line});
        EXPECT_GE(timer.elapsed(), kDelayMs);
        EXPECT_EQ(run.out, kNodeHeader + "\\\\TORTOISE\r\n" + kDone);
    }
}

// Files of the network folder that are no regular files or are huge: wincmd
// answers at once, says why on standard error, and lists what it can. Run
// as a process: a reader that waited on a FIFO would never end.
TEST(NetViewFiles, UnreadableFilesAreToldNotWaitedOn)
{
    TempWorld world;
    world.addDomain("CORP");
    world.addNode("CORP", "ATLAS", "remark=fine\n");
    world.addNode("CORP", "HUGE", "remark=big\n");
    world.addNode("CORP", "PIPE", "remark=fifo\n");
    world.addDomain("LAB");
    const QString corp = world.network() + "/CORP";
    const QString labIni = world.network() + "/LAB/domain.ini";
    ASSERT_EQ(::mkfifo(QFile::encodeName(labIni).constData(), 0600), 0);
    // A sparse file of 1 GiB: no disk space, and never read.
    ASSERT_EQ(::truncate(QFile::encodeName(corp + "/HUGE/node.ini").constData(), qint64(1) << 30), 0);
    QFile::remove(corp + "/PIPE/node.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(corp + "/PIPE/node.ini").constData(), 0600), 0);
    const QByteArray notRegular = " is not a regular file.\r\n";
    const QByteArray hugeProblem = QFile::encodeName(corp) + "/HUGE/node.ini is larger than 1048576 bytes.\r\n";
    const QByteArray pipeProblem = QFile::encodeName(corp) + "/PIPE/node.ini" + notRegular;

    const ConsoleRun domains = runWincmd({"/C", "net view /domain"});
    EXPECT_EQ(domains.code, 0);
    EXPECT_EQ(domains.out, "Domain\r\n\r\n" + kRule + "CORP\r\nLAB\r\n" + kDone);
    EXPECT_EQ(domains.err, QFile::encodeName(labIni) + notRegular);

    const ConsoleRun lab = runWincmd({"/C", "net view /domain:LAB"});
    EXPECT_EQ(lab.code, 2);
    EXPECT_EQ(lab.out, "System Error 6118 has occurred.\r\n\r\n"
                       "The list of servers for this workgroup is not currently available\r\n\r\n");
    EXPECT_EQ(lab.err, QFile::encodeName(labIni) + notRegular);

    // The nodes are there, the two that can't be read without their remarks.
    const ConsoleRun nodes = runWincmd({"/C", "net view /domain:CORP"});
    EXPECT_EQ(nodes.code, 0);
    EXPECT_EQ(nodes.out, kNodeHeader + "\\\\ATLAS                fine\r\n\\\\HUGE\r\n\\\\PIPE\r\n" + kDone);
    EXPECT_EQ(nodes.err, hugeProblem + pipeProblem);

    const ConsoleRun send = runWincmd({"/C", "net send PIPE hello"});
    EXPECT_EQ(send.code, 2);
    EXPECT_EQ(send.err, "An error occurred while sending a message to PIPE.\r\n\r\n" + pipeProblem + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(corp + "/PIPE/messages.log"));
}

}  // namespace
