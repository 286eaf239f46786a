// MKDIR / MD through the path mapping, with the messages the interpreter prints.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "consoletest.h"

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

}  // namespace
