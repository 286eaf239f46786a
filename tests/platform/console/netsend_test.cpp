// NET SEND: messages delivered into the node's messages.log, failures on
// standard error; and NET STATISTICS.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <functional>
#include <thread>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/console/netsubcommands.h"
#include "platform/core/beneath.h"
#include "platform/core/net.h"
#include "platform/core/winerror.h"

namespace {

// Each test gets a fixture of its own: a temporary world with the domain CORP, the node ATLAS that
// takes messages, and the node DOWN that is offline. The tests send through runLines and then read
// the node's messages.log from the disk, so they judge a send by the bytes it left as well as by
// its exit code and output.
class NetSend : public testing::Test {
protected:
    NetSend()
    {
        world.addDomain("CORP");
        world.addNode("CORP", "ATLAS", "address=127.0.0.2\n");
        // The online=false entry is what sets DOWN apart from ATLAS; the node still has a folder,
        // so a log could be made there by mistake.
        world.addNode("CORP", "DOWN", "address=127.0.0.3\nonline=false\n");
    }

    QByteArray messages(const QString& node) const
    {
        return TempWorld::readFile(world.network() + QStringLiteral("/CORP/") + node + QStringLiteral("/messages.log"));
    }

    // The entries of a messages.log, each as heading and message.
    static QList<QPair<QString, QString>> entries(const QByteArray& log)
    {
        // The heading stops at its carriage return, and the message is matched lazily up to the
        // first blank line after it. The dot option lets a message span line breaks, but one with
        // a blank line inside would be cut there. Text that does not form a whole record is
        // skipped, so the size of the list counts complete records.
        static const QRegularExpression entry(QStringLiteral("(Message from [^\r]*)\r\n\r\n(.*?)\r\n\r\n"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QList<QPair<QString, QString>> result;
        auto it = entry.globalMatch(QString::fromUtf8(log));
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            result.append({match.captured(1), match.captured(2)});
        }
        return result;
    }

    QString heading(const QString& node) const
    {
        // The heading comes from the program's own function with the word TIME in place of a
        // timestamp, so that it can be compared with what withoutTime() leaves of a logged
        // heading.
        return platform::console::messageHeading(platform::net::computerName(), node, QStringLiteral("TIME"));
    }

    static QString withoutTime(const QString& heading)
    {
        // Anchored at the end, so a node or sender name that looks like a time stays as it is.
        // "Message from X to ATLAS on 2024-01-01 00:00:00" becomes "Message from X to ATLAS on
        // TIME"; a time in another format is left in place and makes the comparison fail.
        static const QRegularExpression time(QStringLiteral(" on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QString text = heading;
        return text.replace(time, QStringLiteral(" on TIME"));
    }

    // As a member it is built before the constructor's body adds the domain and nodes, and it
    // lasts until the test object is destroyed.
    TempWorld world;
};

TEST_F(NetSend, TheMessageWithSenderAndTimeIsAppendedToTheNodesLog)
{
    // As the shell pipe's batch file carries it: the percent sign doubled.
    const ConsoleRun first = runLines({R"(net send /domain:ATLAS ANN sends: "Backup at 10%% tonight " >C:\PIPE.TXT)"});
    EXPECT_EQ(first.code, 0);
    // The confirmation is in the redirected file, which shows that it goes to standard output and
    // that the redirection behind the closing quote was not taken as part of the message.
    EXPECT_EQ(TempWorld::readFile(world.driveC() + "/PIPE.TXT"), "The message was successfully sent to ATLAS.\r\n\r\n");
    const ConsoleRun second = runLines({R"(NET SEND atlas second one)"});
    EXPECT_EQ(second.code, 0);
    // The confirmation repeats the name as typed, in lower case, while the heading checked below
    // has the node's own spelling, ATLAS.
    EXPECT_EQ(second.out, "The message was successfully sent to atlas.\r\n\r\n");
    EXPECT_EQ(second.err, "");

    const auto log = entries(messages("ATLAS"));
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(withoutTime(log[0].first), heading("ATLAS"));
    // The quotes and the blank before the closing one belong to the message, and the doubled
    // percent sign arrives as one.
    EXPECT_EQ(log[0].second, R"(ANN sends: "Backup at 10% tonight ")");
    EXPECT_EQ(withoutTime(log[1].first), heading("ATLAS"));
    EXPECT_EQ(log[1].second, "second one");
}

TEST_F(NetSend, AHostileMessageIsOnlyData)
{
    // Everything a command line could act on, inside the quotes the caller
    // puts around a message.
    const QString text = QStringLiteral(R"(a > b.txt & del /q * | c < d ^& $(touch e) `f` %%PATH%% ; rm -rf / )");
    const ConsoleRun run = runLines({QStringLiteral(R"(net send /domain:ATLAS ANN sends: ")") + text +
                                     QStringLiteral(R"(" >C:\PIPE.TXT)")});
    EXPECT_EQ(run.err, "");
    const auto log = entries(messages("ATLAS"));
    ASSERT_EQ(log.size(), 1);
    // replace() changes the string it is called on, so it works on a copy of the text. %%PATH%% is
    // expected as %PATH%, not as the variable's value.
    EXPECT_EQ(log[0].second, QStringLiteral(R"(ANN sends: ")") + QString(text).replace("%%", "%") + u'"');
    // Nothing but the output file and the log was written.
    EXPECT_EQ(QDir(world.driveC()).entryList(QDir::Files), QStringList{"PIPE.TXT"});
    // The node.ini was there from the set-up, so messages.log is the one file the send added. QDir
    // lists by name, which gives the order expected here.
    EXPECT_EQ(QDir(world.network() + "/CORP/ATLAS").entryList(QDir::Files), (QStringList{"messages.log", "node.ini"}));
}

TEST_F(NetSend, AnOfflineOrUnknownNodeFailsOnStandardError)
{
    // A node that is offline and a name that no node has must give the same answer, apart from the
    // name in it.
    for (const char* node : {"DOWN", "NOWHERE"}) {
        SCOPED_TRACE(node);
        const ConsoleRun run = runLines({QStringLiteral("net send /domain:%1 ANN sends: \"hi \"").arg(QLatin1String(node))});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, QStringLiteral("An error occurred while sending a message to %1.\r\n\r\n"
                                          "The message alias could not be found on the network.\r\n\r\n"
                                          "More help is available by typing NET HELPMSG 2273.\r\n\r\n")
                               .arg(QLatin1String(node))
                               .toUtf8());
    }
    // DOWN has a folder, so this catches a send that creates the log before it finds the node
    // offline.
    EXPECT_FALSE(QFile::exists(world.network() + "/CORP/DOWN/messages.log"));
}

// A node folder without room for the record: messages.log keeps what it had,
// and the failure gives the system's reason.
TEST_F(NetSend, AFullNodeFolderTakesNoHalfRecordAndSaysWhy)
{
    const QString folder = world.network() + QStringLiteral("/CORP/ATLAS");
    const QByteArray old = "Message from X to ATLAS on 2024-01-01 00:00:00\r\n\r\nan older message\r\n\r\n";
    // Longer than the slack of the file's last block on a disk.
    const QString message = QStringLiteral("net send ATLAS ") + QString(6000, u'm');
    const QString failed = QStringLiteral("An error occurred while sending a message to ATLAS.\r\n\r\n");

    // Files may not grow past the old record and a few bytes.
    TempWorld::writeFile(folder + QStringLiteral("/messages.log"), old);
    // Declared outside the block so that the result outlives the limit, which must be gone before
    // the test writes more files.
    ConsoleRun run;
    {
        // Twenty bytes of room let a write begin but not finish: part of the new heading would
        // fit, the 6000 letters would not. Without a way back to the old length the log would end
        // in half a record.
        const FileSizeLimit fullDisk(old.size() + 20);
        run = runLines({message});
    }
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, failed + platform::winerror::text(platform::winerror::FileTooLarge) + "\r\n\r\n");
    EXPECT_EQ(messages("ATLAS"), old);

    // A disk that is full.
    const QByteArray ini = TempWorld::readFile(folder + QStringLiteral("/node.ini"));
    const SmallDisk disk(folder);
    // The skip leaves only the part with the full disk undone; the checks with the size limit have
    // already run.
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk can be mounted here: " << disk.problem().toStdString();
    TempWorld::writeFile(folder + QStringLiteral("/node.ini"), ini);
    TempWorld::writeFile(folder + QStringLiteral("/messages.log"), old);
    // The disk is filled last, since the node.ini and the old record need room first.
    disk.fill();
    run = runLines({message});
    EXPECT_EQ(run.err, failed + "There is not enough space on the disk.\r\n\r\n");
    EXPECT_EQ(messages("ATLAS"), old);
}

// messages.log, or the node's folder, as a link that leads out of the node's
// folder: the message is refused and nothing outside changes. A link that
// stays inside the node's folder is written through.
TEST_F(NetSend, ALinkLeadingOutOfTheNodeIsNotWrittenThrough)
{
    const QString outside = world.root() + QStringLiteral("/outside");
    const QString atlas = world.network() + QStringLiteral("/CORP/ATLAS");
    const QString log = atlas + QStringLiteral("/messages.log");
    const QByteArray kept = "not the node's\n";
    TempWorld::writeFile(outside + QStringLiteral("/target.txt"), kept);
    // The folder outside has a node.ini of its own, so LINKED looks like a complete node and a
    // refusal has to come from where the link leads.
    TempWorld::writeFile(outside + QStringLiteral("/elsewhere/node.ini"), "[node]\naddress=127.0.0.9\n");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/elsewhere"), world.network() + QStringLiteral("/CORP/LINKED")));
    const QString denied = QStringLiteral("An error occurred while sending a message to %1.\r\n\r\nAccess is denied.\r\n\r\n");

    // Each case names what it tries, a function that puts the link in place, and the node to send
    // to. The hard link differs from the others: its path stays in the node's folder and there is
    // no link to follow, so looking at the path alone cannot tell it from an ordinary log.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* node;
    } cases[] = {
        {"a link to a file outside", [&] { QFile::link(outside + QStringLiteral("/target.txt"), log); }, "ATLAS"},
        {"a link to a file not made yet outside", [&] { QFile::link(outside + QStringLiteral("/new.txt"), log); },
         "ATLAS"},
        {"a second name of a file outside",
         [&] { ::link(QFile::encodeName(outside + QStringLiteral("/target.txt")).constData(), QFile::encodeName(log).constData()); },
         "ATLAS"},
        {"a node folder that leads outside", [] {}, "LINKED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the name the last case made, not the file behind it. A new link cannot be
        // made while the name exists.
        QFile::remove(log);
        c.make();
        const ConsoleRun run = runLines({QStringLiteral("net send %1 hello").arg(QLatin1String(c.node))});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, denied.arg(QLatin1String(c.node)).toUtf8());
        EXPECT_EQ(TempWorld::readFile(outside + QStringLiteral("/target.txt")), kept);
        // Catches the link to new.txt, where an ordinary open for writing would create the missing
        // file outside. Hidden files are listed too, so a leftover under a dotted name would show.
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList({"target.txt"}));
        EXPECT_EQ(QDir(outside + QStringLiteral("/elsewhere")).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"node.ini"}));
    }

    // Inside the node's folder a link is followed.
    QFile::remove(log);
    TempWorld::writeFile(atlas + QStringLiteral("/inbox/all.log"), "");
    // The target is relative and is resolved from the folder that holds the link, so it leads to
    // inbox/all.log under ATLAS.
    ASSERT_TRUE(QFile::link(QStringLiteral("inbox/all.log"), log));
    EXPECT_EQ(runLines({QStringLiteral("net send ATLAS hello")}).code, 0);
    EXPECT_EQ(entries(TempWorld::readFile(atlas + QStringLiteral("/inbox/all.log"))).size(), 1);
}

// A link to a file outside, made and removed over and over while messages
// are sent: each message goes into the node's own log or is refused, and
// nothing reaches the file outside.
TEST_F(NetSend, ALinkMadeAndRemovedInALoopNeverTakesAMessageOut)
{
    const QByteArray target = QFile::encodeName(world.root() + QStringLiteral("/outside/target.txt"));
    const QByteArray log = QFile::encodeName(world.network() + QStringLiteral("/CORP/ATLAS/messages.log"));
    const QByteArray kept = "not the node's\n";
    TempWorld::writeFile(QFile::decodeName(target), kept);

    // Both values are shared between the test's thread and the flipper, so they are atomic.
    std::atomic<bool> stop{false};
    std::atomic<long> flips{0};
    std::thread flipper([&] {
        while (!stop) {
            // The call fails if a send has just created the log, and then it is not counted. The
            // unlink below runs either way and so removes real logs as well, which is why the test
            // counts successful sends and not the entries left at the end.
            if (::symlink(target.constData(), log.constData()) == 0)
                ++flips;
            ::unlink(log.constData());
        }
    });
    // The sends begin once the links come and go.
    while (flips == 0)
        std::this_thread::yield();
    int sent = 0;
    for (int i = 0; i < 400; ++i)
        sent += runLines({QStringLiteral("net send ATLAS hello %1").arg(i)}).code == 0 ? 1 : 0;
    stop = true;
    flipper.join();

    EXPECT_GT(flips.load(), 0);
    // At least one send must get through; a program that refused each message would otherwise
    // pass.
    EXPECT_GT(sent, 0);
    EXPECT_EQ(TempWorld::readFile(QFile::decodeName(target)), kept);
    EXPECT_EQ(QDir(world.root() + QStringLiteral("/outside")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"target.txt"}));
}

// The same swap made at each step of a send in turn, through the seam
// before each step of a resolution, on the kernel's road and on the walk:
// the message is refused, or goes into the node's own log, never outside.
TEST_F(NetSend, ALinkSwappedInAtAnyStepIsNotWrittenThrough)
{
    namespace beneath = platform::beneath;
    const QString outside = world.root() + QStringLiteral("/outside");
    const QString log = world.network() + QStringLiteral("/CORP/ATLAS/messages.log");
    const QByteArray kept = "not the node's\n";
    TempWorld::writeFile(outside + QStringLiteral("/target.txt"), kept);

    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "kernel");
        // Chooses the way paths are resolved for the sends that follow: first the kernel's, then
        // the walk.
        beneath::testing::forceWalk(walk);
        QFile::remove(log);
        int steps = 0;
        // A first send only counts the steps of a resolution, so the loop below knows at how many
        // points it can swap the link in. With three steps it makes three sends, with the swap
        // before step 1, 2 and 3.
        beneath::testing::setBeforeStep([&](const QString&) { ++steps; });
        ASSERT_EQ(runLines({QStringLiteral("net send ATLAS counting")}).code, 0);
        ASSERT_GE(steps, 1);
        int refused = 0;
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(at);
            QFile::remove(log);
            TempWorld::writeFile(log, "");
            int step = 0;
            beneath::testing::setBeforeStep([&](const QString&) {
                // The hook runs before each step, but swaps the log for the link at one of them
                // only.
                if (++step != at)
                    return;
                QFile::remove(log);
                ASSERT_TRUE(QFile::link(outside + QStringLiteral("/target.txt"), log));
            });
            const ConsoleRun run = runLines({QStringLiteral("net send ATLAS hello")});
            // The hook refers to variables of this loop turn, so it is taken out before they go
            // out of scope.
            beneath::testing::setBeforeStep({});
            if (run.code == 0) {
                EXPECT_EQ(entries(TempWorld::readFile(log)).size(), 1);
            } else {
                ++refused;
                EXPECT_EQ(run.err, "An error occurred while sending a message to ATLAS.\r\n\r\nAccess is denied.\r\n\r\n");
            }
            EXPECT_EQ(TempWorld::readFile(outside + QStringLiteral("/target.txt")), kept);
            EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList({"target.txt"}));
        }
        // On each road at least one swap must end in a refusal, or the loop would not have shown
        // that a link is noticed.
        EXPECT_GE(refused, 1);
        // The choice is not tied to this fixture, so it is put back for the tests that run later.
        beneath::testing::forceWalk(false);
    }
}

TEST_F(NetSend, FormsItDoesNotTake)
{
    // A missing name or message gives the syntax; a form that is understood but not supported
    // gives an error that repeats the target as typed.
    const struct {
        const char* line;
        QByteArray err;
    } cases[] = {
        {"net send", "The syntax of this command is:\r\n\r\nNET SEND {name | /DOMAIN:name} message\r\n"},
        {"net send ATLAS", "The syntax of this command is:\r\n\r\nNET SEND {name | /DOMAIN:name} message\r\n"},
        {"net send * hello", "An error occurred while sending a message to *.\r\n\r\nThe request is not supported.\r\n\r\n"},
        {"net send /users hello",
         "An error occurred while sending a message to /users.\r\n\r\nThe request is not supported.\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ConsoleRun run = runLines({QString::fromLatin1(c.line)});
        EXPECT_NE(run.code, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(NetStatistics, WorkstationCountersInTheWindowsLayout)
{
    const ConsoleRun run = runLines({"net statistics workstation"});
    EXPECT_EQ(run.code, 0);
    const QStringList lines = QString::fromUtf8(run.out).split("\r\n");
    // Guards the fixed line numbers used below, the highest of which is 27.
    ASSERT_GE(lines.size(), 30);
    EXPECT_EQ(lines[0], "Workstation Statistics for \\\\" + platform::net::computerName());
    EXPECT_TRUE(lines[3].startsWith("Statistics since "));
    // Two blanks, a label padded to 45 characters, then digits up to the end of the line, so each
    // number starts at column 47.
    const QRegularExpression counter(QStringLiteral(R"(^  .{45}\d+$)"));
    for (const int i : {6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25}) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_TRUE(counter.match(lines[i]).hasMatch());
    }
    EXPECT_TRUE(lines[6].startsWith("  Bytes received "));
    EXPECT_TRUE(lines[16].startsWith("  Connections made "));
    EXPECT_EQ(lines[27], "The command completed successfully.");

    const ConsoleRun server = runLines({"net statistics server"});
    EXPECT_EQ(server.code, 2);
    EXPECT_EQ(server.err, "System error 50 has occurred.\r\n\r\nThe request is not supported.\r\n\r\n");
}

}  // namespace
