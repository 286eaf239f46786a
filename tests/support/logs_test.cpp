// The Logs folder.
#include <QFileInfo>

#include "platform/core/paths.h"
#include "quorvane/support/logs.h"
#include "quorvane/support/state.h"
#include "supportfixture.h"

using namespace modQuorvane;

namespace {

// Each test calls CreateLogPath and checks the path it returns, the file on disk and, for
// failures, the history. A failure comes back as an empty string, so callers have to test the
// result before they open it.
class LogsTest : public SupportTest {};

TEST_F(LogsTest, AnEmptyNameCreatesNothing)
{
    EXPECT_EQ(CreateLogPath(QString()), QString());
    // Even the folder must be missing: the empty name has to be caught before Logs is made.
    EXPECT_FALSE(QFileInfo::exists(world.appData() + QStringLiteral("/Logs")));
}

TEST_F(LogsTest, AFreshFolderAndAnEmptyFileAreCreated)
{
    const QString path = CreateLogPath(QStringLiteral("Quorvane_1.log"));
    // The result is a Windows path with backslashes, while the checks on disk below use the local
    // form of the same place.
    EXPECT_EQ(path, platform::paths::toWindows(world.appData()).path + QStringLiteral("\\Logs\\Quorvane_1.log"));
    const QFileInfo file(world.appData() + QStringLiteral("/Logs/Quorvane_1.log"));
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.size(), 0);
}

TEST_F(LogsTest, AnExistingFileKeepsItsContent)
{
    TempWorld::writeFile(world.appData() + QStringLiteral("/Logs/old.log"), "kept\r\n");
    EXPECT_FALSE(CreateLogPath(QStringLiteral("old.log")).isEmpty());
    EXPECT_EQ(TempWorld::readFile(world.appData() + QStringLiteral("/Logs/old.log")), QByteArray("kept\r\n"));
}

TEST_F(LogsTest, AFolderThatCannotBeMadeIsReported)
{
    // A file stands where the Logs folder should be.
    TempWorld::writeFile(world.appData() + QStringLiteral("/Logs"), "not a folder");
    // The box is announced before the call because it comes up while CreateLogPath is still
    // running.
    dialogs.message(QStringLiteral("Can't create Logs Folder: \r\n"), platform::ui::msg::OK, QStringLiteral("Quorvane"),
                    platform::ui::msg::Critical);
    EXPECT_EQ(CreateLogPath(QStringLiteral("x.log")), QString());
    EXPECT_TRUE(history().contains(QStringLiteral("Can't create Logs Folder: ")));
}

TEST_F(LogsTest, AFileThatCannotBeMadeIsReported)
{
    // The name leads into a folder that is not there.
    const QString expected = platform::paths::toWindows(world.appData()).path + QStringLiteral("\\Logs\\sub\\x.log");
    dialogs.message(QStringLiteral("CreateLogPath: ") + expected + QStringLiteral(": "), platform::ui::msg::OK,
                    QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    // The nested name is not a reason to create folders: Logs itself is made, but "sub" is not, so
    // creating the file fails.
    EXPECT_EQ(CreateLogPath(QStringLiteral("sub\\x.log")), QString());
    EXPECT_TRUE(history().contains(QStringLiteral("CreateLogPath: ") + expected));
}

TEST_F(LogsTest, UnattendedTheFolderFailureShowsNoBox)
{
    // In command-line mode nobody can answer a box, so the same failure as above may only reach
    // the history.
    state().CommandLineMode = true;
    TempWorld::writeFile(world.appData() + QStringLiteral("/Logs"), "not a folder");
    EXPECT_EQ(CreateLogPath(QStringLiteral("x.log")), QString());
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_TRUE(history().contains(QStringLiteral("Can't create Logs Folder: ")));
}

}  // namespace
