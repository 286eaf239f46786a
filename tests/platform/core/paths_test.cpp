#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/net.h"
#include "platform/core/paths.h"

namespace paths = platform::paths;

namespace {

// A world with:
//   drive C:   Windows/System32/, Twin/ and twin/, escape -> / (a link out)
//   CORPNET/ATLAS   C$: Data/Report.TXT, inside -> Data, outside -> the world's root,
//                       dangling -> a missing file outside, loop -> itself,
//                       Windows/: tools/, sibling -> tools, back -> C$ itself
//                   ADMIN$ -> C$/Windows (a share that is a link within its node)
//                   REMOTE$ -> a folder elsewhere (a share that is a link out of its node)
//                   SELF$ -> ATLAS's own folder (node.ini and every share)
//   CORPNET/CALLISTO  offline
//   WORKGROUP/<this computer>  C$ (never used: \\<this computer>\C$ is drive C:) and D$
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString c = world_.driveC();
        QDir().mkpath(c + "/Windows/System32");
        QDir().mkpath(c + "/Twin");
        QDir().mkpath(c + "/twin");
        link("/", c + "/escape");

        world_.addDomain("CORPNET");
        world_.addNode("CORPNET", "ATLAS", "address=127.0.0.2\n");
        const QString atlas = atlasShare();
        TempWorld::writeFile(atlas + "/Data/Report.TXT", "report");
        link("Data", atlas + "/inside");
        link(world_.root(), atlas + "/outside");
        link(world_.root() + "/missing/file", atlas + "/dangling");
        link(atlas + "/loop", atlas + "/loop");

        QDir().mkpath(atlas + "/Windows/tools");
        link("tools", atlas + "/Windows/sibling");
        link(atlas, atlas + "/Windows/back");
        link("C$/Windows", world_.network() + "/CORPNET/ATLAS/ADMIN$");
        QDir().mkpath(world_.root() + "/remote");
        link(world_.root() + "/remote", world_.network() + "/CORPNET/ATLAS/REMOTE$");
        link(".", world_.network() + "/CORPNET/ATLAS/SELF$");

        world_.addNode("CORPNET", "CALLISTO", "address=192.0.2.10\nonline=false\n");
        world_.addNode("WORKGROUP", local(), "address=127.0.0.1\n");
        QDir().mkpath(world_.network() + "/WORKGROUP/" + local() + "/D$");
    }

    static void link(const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)) << at.toStdString(); }
    static QString local() { return platform::net::computerName(); }
    QString atlasShare() const { return world_.network() + "/CORPNET/ATLAS/C$"; }

    // Replaces {C}, {N} and {ROOT} (the drive C: folder, the network folder and
    // the world's root) in a text; for Windows paths, the world's root is written
    // with backslashes and {LOCAL} is this computer's name.
    QString expand(QString text, bool windows) const
    {
        QString root = world_.root();
        if (windows)
            root = root.mid(1).replace('/', '\\');
        return text.replace("{C}", world_.driveC())
            .replace("{N}", world_.network())
            .replace("{ROOT}", root)
            .replace("{LOCAL}", local())
            .replace("{local}", local().toLower());
    }

    TempWorld world_;
};

}  // namespace

TEST_F(PathsTest, WindowsPathsMapToTheirLocalPaths)
{
    const struct {
        const char* windows;
        const char* local;
    } cases[] = {
        // Drive C: and its root in every spelling.
        {"C:", "{C}"},
        {"C:\\", "{C}"},
        {"c:\\pipe.txt", "{C}/pipe.txt"},
        {"C:/ShellCommand.bat", "{C}/ShellCommand.bat"},
        // Existing entries are found whatever their case; missing ones keep it.
        {"C:\\WINDOWS\\system32\\Drivers\\X.sys", "{C}/Windows/System32/Drivers/X.sys"},
        {"C:\\windows\\NewFolder\\system32", "{C}/Windows/NewFolder/system32"},
        {"C:\\Windows\\", "{C}/Windows"},
        // The exact name wins over another that differs only in case.
        {"C:\\Twin", "{C}/Twin"},
        {"C:\\twin", "{C}/twin"},
        // Z: is the local root.
        {"Z:\\", "/"},
        {"z:", "/"},
        {"Z:\\{ROOT}\\DRIVE_C\\windows", "{C}/Windows"},
        // A link that leaves its drive is of no concern on Z:.
        {"Z:\\{ROOT}\\drive_c\\escape\\{ROOT}", "{C}/escape{ROOT}"},
        // Network paths.
        {"\\\\ATLAS\\C$", "{N}/CORPNET/ATLAS/C$"},
        {"\\\\ATLAS\\C$\\", "{N}/CORPNET/ATLAS/C$"},
        {"\\\\atlas\\c$\\data\\report.txt", "{N}/CORPNET/ATLAS/C$/Data/Report.TXT"},
        {"//Atlas/C$/Data/New.txt", "{N}/CORPNET/ATLAS/C$/Data/New.txt"},
        {"\\\\ATLAS\\C$\\inside\\REPORT.txt", "{N}/CORPNET/ATLAS/C$/inside/Report.TXT"},
        // A share that is a link within its node: its target is the share's root.
        {"\\\\ATLAS\\admin$\\sibling\\x", "{N}/CORPNET/ATLAS/ADMIN$/sibling/x"},
        // This computer's C$ is drive C:, even though it has a node folder.
        {"\\\\{LOCAL}\\C$\\Windows", "{C}/Windows"},
        {"\\\\{local}\\c$", "{C}"},
        {"\\\\{LOCAL}\\D$\\x", "{N}/WORKGROUP/{LOCAL}/D$/x"},
    };
    for (const auto& c : cases) {
        const QString windows = expand(c.windows, true);
        SCOPED_TRACE(windows.toStdString());
        const paths::Mapped result = paths::toLocal(windows);
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.winError, 0);
        EXPECT_EQ(result.path, expand(c.local, false));
    }
}

TEST_F(PathsTest, PathsThatCannotBeUsedAreRefusedWithTheirCode)
{
    const struct {
        const char* windows;
        int code;
        const char* says;  // a part of the message after the path
    } cases[] = {
        // Not a path on C:, Z: or a share.
        {"", 3, "empty"},
        {"D:\\data", 3, "no drive D:"},
        {"C:data", 3, "root"},
        {"data\\file.txt", 3, "not a full path"},
        {"\\data\\file.txt", 3, "not a full path"},
        // Network paths without a share, an unknown or offline node, an unknown share.
        {"\\\\ATLAS", 67, "no share"},
        {"\\\\ATLAS\\", 67, "no share"},
        {"\\\\", 53, "no computer"},
        {"\\\\NOWHERE\\C$\\x", 53, "NOWHERE is not in the network"},
        {"\\\\callisto\\C$", 53, "offline"},
        {"\\\\ATLAS\\E$\\x", 67, "has no share E$"},
        {"\\\\ATLAS\\node.ini", 67, "has no share"},
        // Names Windows does not allow.
        {"\\\\ATLAS\\C$\\..\\x", 123, "may not go up with \"..\""},
        {"C:\\Windows\\..", 123, "\"..\""},
        {"Z:\\tmp\\..\\etc", 123, "\"..\""},
        {"\\\\ATLAS\\..\\x", 123, "\"..\""},
        {"C:\\.\\Windows", 123, "\".\""},
        {"C:\\Windows\\\\System32", 123, "empty name"},
        {"C:\\Windows\\\\", 123, "empty name"},
        {"C:\\\\", 123, "empty name"},
        {"C:\\what?.txt", 123, "'?'"},
        {"C:\\a<b", 123, "'<'"},
        {"C:\\a>b", 123, "'>'"},
        {"C:\\a|b", 123, "'|'"},
        {"C:\\a*", 123, "'*'"},
        {"C:\\a\"b", 123, "'\"'"},
        {"C:\\dir\\file:stream", 123, "':'"},
        {"C:\\tab\there", 123, "control character 9"},
        // Links that lead out of their share or drive.
        {"\\\\ATLAS\\C$\\outside", 5, "leads out of its share"},
        {"\\\\ATLAS\\C$\\OUTSIDE\\drive_c", 5, "\"outside\""},
        {"\\\\ATLAS\\C$\\dangling", 5, "leads out"},
        {"\\\\ATLAS\\C$\\loop", 5, "leads out"},
        {"\\\\ATLAS\\ADMIN$\\back\\Data", 5, "leads out of its share"},
        // A share that is itself a link may not lead out of its node's folder,
        // nor to the node's folder itself.
        {"\\\\ATLAS\\REMOTE$", 5, "share REMOTE$ of ATLAS is a link that leads out"},
        {"\\\\ATLAS\\remote$\\x.txt", 5, "leads out of the computer's folder"},
        {"\\\\ATLAS\\SELF$\\node.ini", 5, "leads out of the computer's folder"},
        // Device names are no file or folder names, with an extension neither.
        {"C:\\con", 123, "\"con\" is the name of a device"},
        {"\\\\ATLAS\\C$\\Data\\NUL.txt", 123, "device"},
        {"C:\\aux \\x", 123, "device"},
        {"C:\\Com1", 123, "device"},
        {"C:\\lpt9.log", 123, "device"},
        {"C:\\prn", 123, "device"},
        {"C:\\escape\\etc", 5, "leads out of its drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        const paths::Mapped result = paths::toLocal(c.windows);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.winError, c.code);
        EXPECT_TRUE(result.path.isEmpty());
        // The message names the path, then says what is wrong with it.
        EXPECT_TRUE(result.error.startsWith(QString(c.windows) + ": ")) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(c.says)) << result.error.toStdString();
    }
}

TEST_F(PathsTest, LocalPathsGetTheirWindowsForm)
{
    const struct {
        const char* local;
        const char* windows;
    } cases[] = {
        {"{C}", "C:\\"},
        {"{C}/", "C:\\"},
        {"{C}/Windows/System32/x.dll", "C:\\Windows\\System32\\x.dll"},
        {"{C}//Windows/./a/../b/", "C:\\Windows\\b"},
        {"/", "Z:\\"},
        {"/home/ann/setup.msi", "Z:\\home\\ann\\setup.msi"},
        // A sibling whose name starts like the drive's folder is not on the drive.
        {"{C}x/a", "Z:\\{ROOT}\\drive_cx\\a"},
        {"{C}/../network", "Z:\\{ROOT}\\network"},
        {"{N}/CORPNET/ATLAS/C$/Data", "Z:\\{ROOT}\\network\\CORPNET\\ATLAS\\C$\\Data"},
        {"/tmp/100% done; [ok] & more", "Z:\\tmp\\100% done; [ok] & more"},
    };
    for (const auto& c : cases) {
        const QString local = expand(c.local, false);
        SCOPED_TRACE(local.toStdString());
        const paths::Mapped result = paths::toWindows(local);
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.path, expand(c.windows, true));
    }
}

TEST_F(PathsTest, LocalNamesWithoutAWindowsFormAreRefused)
{
    const struct {
        const char* local;
        int code;
        const char* says;
    } cases[] = {
        {"/tmp/back\\slash", 123, "\"back\\slash\" holds a backslash"},
        {"/tmp/a:b/c", 123, "\"a:b\""},
        {"/tmp/what?", 123, "'?'"},
        {"/tmp/line\nbreak", 123, "control character 10"},
        {"/tmp/x|y", 123, "'|'"},
        {"/tmp/nul/x", 123, "\"nul\" is a device name"},
        {"/tmp/com3.txt", 123, "device name"},
        {"relative/path", 3, "not an absolute"},
        {"", 3, "not an absolute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        const paths::Mapped result = paths::toWindows(c.local);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.winError, c.code);
        EXPECT_TRUE(result.error.startsWith(QString(c.local) + ": ")) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(c.says)) << result.error.toStdString();
    }
}

TEST_F(PathsTest, DriveCReachedThroughALinkIsStillDriveC)
{
    // Drive C: named through a link: local paths in the link's target (as a
    // file dialog gives them) are on C: too.
    const QString alias = world_.root() + "/c-alias";
    link(world_.driveC(), alias);
    EnvGuard env;
    env.set("QUORVANE_DRIVE_C", QFile::encodeName(alias));
    EXPECT_EQ(paths::toWindows(alias + "/Windows").path, "C:\\Windows");
    EXPECT_EQ(paths::toWindows(world_.driveC() + "/Windows").path, "C:\\Windows");
    EXPECT_EQ(paths::toLocal("C:\\windows").path, alias + "/Windows");
}

TEST_F(PathsTest, WindowsFormsMapBackToTheSamePlace)
{
    for (const QString& local : {world_.driveC() + "/Windows/System32", atlasShare() + "/Data/Report.TXT",
                                 world_.root() + "/remote/tools"}) {
        const paths::Mapped windows = paths::toWindows(local);
        ASSERT_TRUE(windows.ok()) << windows.error.toStdString();
        EXPECT_EQ(paths::toLocal(windows.path).path, local) << windows.path.toStdString();
    }
}

TEST(Paths, SplitUncGivesNodeAndShare)
{
    const struct {
        const char* path;
        bool ok;
        const char* node;
        const char* share;
    } cases[] = {
        {"\\\\NODE\\C$\\x\\y", true, "NODE", "C$"},
        {"\\\\node\\ADMIN$", true, "node", "ADMIN$"},
        {"\\\\NODE", true, "NODE", ""},
        {"\\\\NODE\\", true, "NODE", ""},
        {"//node/share/file", true, "node", "share"},
        {"\\\\", false, "", ""},
        {"\\\\\\share", false, "", ""},
        {"\\NODE\\C$", false, "", ""},
        {"C:\\x", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QString node = "unchanged";
        QString share = "unchanged";
        EXPECT_EQ(paths::splitUnc(c.path, &node, &share), c.ok);
        if (c.ok) {
            EXPECT_EQ(node, c.node);
            EXPECT_EQ(share, c.share);
        }
    }
    QString node;
    EXPECT_TRUE(paths::splitUnc("\\\\ONLY\\node", &node));
    EXPECT_EQ(node, "ONLY");
}

namespace {

// An entry of a folder mapped before maps to what toLocal gives for the
// whole path; what toLocal would have to look at more closely (a name in
// another case, a link, a name it refuses, nothing there) is left to it.
TEST_F(PathsTest, AnEntryOfAMappedFolderMapsAsTheWholePathDoesOrIsLeftToIt)
{
    const QString data = atlasShare() + "/Data";
    const QString share = atlasShare();
    struct Case {
        QString folder;
        QString name;
        QString windowsPath;  // the whole path; empty when the entry is left to toLocal
    } cases[] = {
        {data, "Report.TXT", "\\\\ATLAS\\C$\\Data\\Report.TXT"},
        {share, "Data", "\\\\ATLAS\\C$\\Data"},
        {data, "report.txt", ""},   // another case: toLocal finds it
        {share, "outside", ""},     // a link
        {share, "inside", ""},
        {data, "missing.txt", ""},  // nothing there
        {data, "a:b", ""},          // a name Windows refuses
        {data, "..", ""},
        {data, "CON", ""},
        {"", "Report.TXT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const paths::Mapped entry = paths::toLocalEntry(c.folder, c.name);
        EXPECT_EQ(entry.ok(), !c.windowsPath.isEmpty()) << entry.error.toStdString();
        if (entry.ok()) {
            EXPECT_EQ(entry.path, paths::toLocal(c.windowsPath).path);
        }
    }
}

}  // namespace
