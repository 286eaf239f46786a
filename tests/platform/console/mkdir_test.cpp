// MKDIR / MD through the path mapping, with the messages the interpreter prints.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <unistd.h>
#include <gtest/gtest.h>
#include <thread>

#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/core/beneath.h"

namespace {

class Mkdir : public testing::Test {
protected:
    Mkdir()
    {
        world.addDomain("CORP");
        world.addNode("CORP", "ATLAS", "address=127.0.0.2\n");
        world.addNode("CORP", "GHOST", "address=127.0.0.9\nonline=false\n");
    }
    QString share() const { return world.network() + "/CORP/ATLAS/C$"; }
    TempWorld world;
};

// The quoting the shell pipe writes: every component quoted on its own.
TEST_F(Mkdir, CreatesFolderOnNodeShareThenReportsItExists)
{
    const QString line = R"(mkdir \""\"ATLAS"\"C$"\"Data Files"\)";
    const ConsoleRun created = runLines({line});
    EXPECT_EQ(created.code, 0);
    EXPECT_EQ(created.out, "");
    EXPECT_EQ(created.err, "");
    EXPECT_TRUE(QFileInfo(share() + "/Data Files").isDir());

    const ConsoleRun again = runLines({line});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "A subdirectory or file \\\\ATLAS\\C$\\Data Files\\ already exists.\r\n");

    // The existing folder is found whatever the case of the name given.
    const ConsoleRun otherCase = runLines({R"(MD "\\atlas\c$\DATA FILES")"});
    EXPECT_EQ(otherCase.err, "A subdirectory or file \\\\atlas\\c$\\DATA FILES already exists.\r\n");
    EXPECT_EQ(QDir(share()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Data Files"});
}

TEST_F(Mkdir, CreatesMissingParents)
{
    const ConsoleRun run = runLines({R"(MD \\ATLAS\C$\a\b\c C:\x\y)"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(QFileInfo(share() + "/a/b/c").isDir());
    EXPECT_TRUE(QFileInfo(world.driveC() + "/x/y").isDir());
}

TEST_F(Mkdir, EachPathInTurn)
{
    const ConsoleRun run = runLines({R"(mkdir C:\one C:\two C:\one C:\three)"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "A subdirectory or file C:\\one already exists.\r\n");
    for (const char* name : {"one", "two", "three"})
        EXPECT_TRUE(QFileInfo(world.driveC() + "/" + name).isDir()) << name;
}

TEST_F(Mkdir, RefusedPaths)
{
    TempWorld::writeFile(world.driveC() + "/file.txt", "x");
    const struct {
        const char* path;
        QByteArray message;
    } cases[] = {
        {R"("\\NOWHERE\C$\x")", "The network path was not found.\r\n"},
        {R"(\\GHOST\C$\x)", "The network path was not found.\r\n"},
        {R"(\\ATLAS\D$\x)", "The network name cannot be found.\r\n"},
        {R"(C:\a\..\b)", "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {R"(C:\bad|name)", "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {R"("")", "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {R"(C:\file.txt\sub)", "The system cannot find the path specified.\r\n"},
        // Device names are not folder names.
        {R"(C:\con)", "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {R"(\\ATLAS\C$\Logs\com1.d)", "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ConsoleRun run = runLines({QStringLiteral("mkdir %1").arg(c.path)});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(QDir(world.network() + "/CORP/GHOST/C$").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_FALSE(QFileInfo::exists(world.driveC() + "/con"));
    EXPECT_FALSE(QFileInfo::exists(share() + "/Logs"));
}

TEST_F(Mkdir, WithoutPathIsSyntaxError)
{
    const ConsoleRun run = runLines({"MKDIR"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "The syntax of the command is incorrect.\r\n");
}

// A missing folder swapped for a link that leads out of the share at each
// step of mkdir in turn (between any look and the use): no folder is ever
// made outside; mkdir makes the folders inside, or says "Access is denied.".
TEST_F(Mkdir, AFolderSwappedForALinkLeadingOutIsNeverMadeThrough)
{
    const QString outside = world.root() + "/outside";
    const QString line = R"(mkdir \\ATLAS\C$\NEW\SUB\)";
    const auto reset = [&] {
        if (QFileInfo(share() + "/NEW").isSymLink())
            QFile::remove(share() + "/NEW");
        QDir(share() + "/NEW").removeRecursively();
        QDir(share() + "/NEW.real").removeRecursively();
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
    };
    reset();
    int steps = 0;
    platform::beneath::testing::setBeforeStep([&](const QString&) { ++steps; });
    EXPECT_EQ(runLines({line}).err, "");
    ASSERT_GE(steps, 2);
    for (int at = 1; at <= steps + 1; ++at) {
        SCOPED_TRACE("swapped at step " + std::to_string(at));
        reset();
        int step = 0;
        platform::beneath::testing::setBeforeStep([&](const QString&) {
            if (++step != at)
                return;
            // NEW missing, or already made: a link leading out in its place.
            if (QFileInfo::exists(share() + "/NEW")) {
                ASSERT_TRUE(QDir().rename(share() + "/NEW", share() + "/NEW.real"));
            }
            ASSERT_TRUE(QFile::link(outside, share() + "/NEW"));
        });
        const ConsoleRun run = runLines({line});
        platform::beneath::testing::setBeforeStep({});
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (run.code != 0) {
            EXPECT_EQ(run.err, "Access is denied.\r\n");
        }
    }
    platform::beneath::testing::setBeforeStep({});
}

// The same with another process's timing: the folder flips between missing
// and a link leading out while mkdir makes a new folder below it, again and
// again. Nothing is ever made outside.
TEST_F(Mkdir, AFolderFlippingToALinkLeadingOutMeanwhileIsNeverMadeThrough)
{
    const QString outside = world.root() + "/outside";
    QDir().mkpath(outside);
    const QByteArray link = QFile::encodeName(share() + "/NEW");
    const QByteArray target = QFile::encodeName(outside);
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (int kept = 0; !done;) {
            ::symlink(target.constData(), link.constData());
            // A folder mkdir made there is moved aside, so that the flips go on.
            if (::unlink(link.constData()) != 0 && errno == EISDIR)
                ::rename(link.constData(), QFile::encodeName(share() + QString("/kept%1").arg(++kept)).constData());
        }
    });
    for (int i = 0; i < 400; ++i)
        (void)runLines({QString(R"(mkdir \\ATLAS\C$\NEW\SUB%1\)").arg(i)});
    done = true;
    flipper.join();
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Links that lead back into the share: mkdir's verdict is the path
// mapping's and the copy run's. A link that climbs above the share leads out
// of it, even to come back; "." names in a link's text lead nowhere else.
TEST_F(Mkdir, ALinkBackIntoTheShareHasTheVerdictOfTheRun)
{
    QDir().mkpath(share() + "/real");
    ASSERT_TRUE(QFile::link("../C$/real", share() + "/climbs"));
    ASSERT_TRUE(QFile::link(share() + "/./real", share() + "/dotted"));
    const ConsoleRun climbs = runLines({R"(mkdir \\ATLAS\C$\climbs\made)"});
    EXPECT_EQ(climbs.err, "Access is denied.\r\n");
    const ConsoleRun dotted = runLines({R"(mkdir \\ATLAS\C$\dotted\made)"});
    EXPECT_EQ(dotted.err, "");
    EXPECT_EQ(QDir(share() + "/real").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"made"});
    // The folder the link leads to is there: it "already exists" only where the verdict lets it be used.
    EXPECT_EQ(runLines({R"(mkdir \\ATLAS\C$\climbs)"}).err, "Access is denied.\r\n");
    EXPECT_EQ(runLines({R"(mkdir \\ATLAS\C$\dotted)"}).err,
              "A subdirectory or file \\\\ATLAS\\C$\\dotted already exists.\r\n");
}

}  // namespace
