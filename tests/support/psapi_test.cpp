// Process modules, executable paths and version records.
#include <QCoreApplication>

#include "supportfixture.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/treeview.h"
#include "quorvane/support/psapi.h"
#include "quorvane/support/versionrecord.h"

using platform::versioninfo::FixedFileInfo;
using VersionInfo::FromFixedInfo;

namespace {

// The tests get local paths from Qt, while the functions under test take and return the Windows
// form, so paths pass through here before they are handed over or compared.
QString windowsForm(const QString& local)
{
    return platform::paths::toWindows(local).path;
}

class ProcessTest : public SupportTest {};

// Uses the test's own process, because its id and its executable's path are both known for certain
// from Qt.
TEST_F(ProcessTest, TheExecutableOfAProcessIsItsFirstModule)
{
    EXPECT_EQ(mPSAPI::FindExeName(QCoreApplication::applicationPid()),
              windowsForm(QCoreApplication::applicationFilePath()));
    // A process that does not exist cannot be read.
    EXPECT_EQ(mPSAPI::FindExeName(999999999), QString());
}

// Filling happens in two steps: AddPIDChildren adds a count item without children, and opening
// that item adds one child for each module after the executable.
TEST_F(ProcessTest, ModulesOfAProcessGoUnderACountItem)
{
    platform::ui::TreeView* tree = form->NetView;
    QTreeWidgetItem* process = tree->addNode(nullptr, QStringLiteral("P1"), QStringLiteral("1234"), 16);
    const qint64 pid = QCoreApplication::applicationPid();
    // The expected list is read before the call, so the counts agree as long as no library is
    // loaded or unloaded until the count item has been opened.
    const QStringList modules = *platform::process::modules(pid);
    // Two modules are the least that works here: the first is the executable, which gets no item,
    // and modules.at(1) is looked up below.
    ASSERT_GT(modules.size(), 1);
    mPSAPI::AddPIDChildren(pid, process);

    ASSERT_EQ(process->childCount(), 1);
    QTreeWidgetItem* count = process->child(0);
    // The number is written as the system's locale groups digits, so the expected text has to use
    // the same locale.
    EXPECT_EQ(count->text(0), QLocale::system().toString(modules.size()) + QStringLiteral(" Modules"));
    EXPECT_EQ(tree->image(count), 18);
    EXPECT_EQ(platform::ui::TreeView::tag(count).toString(), QStringLiteral("NEW"));
    // The module items come when the count item is opened; the executable
    // itself gets no item of its own.
    EXPECT_EQ(count->childCount(), 0);
    // No events are processed between this call and the count below, so the children must be there
    // when it returns. With 5 modules, 4 are expected.
    count->setExpanded(true);
    ASSERT_EQ(count->childCount(), modules.size() - 1);
    bool found = false;
    for (int i = 0; i < count->childCount(); ++i) {
        QTreeWidgetItem* module = count->child(i);
        EXPECT_EQ(tree->image(module), 16);
        EXPECT_EQ(platform::ui::TreeView::foreColor(module), QColor(0, 0, 255));
        const QString key = platform::ui::TreeView::key(module);
        // A key is the count item's index, a bar and the module's Windows path; with index 3 it
        // starts with "3|". Taking section 1 to the end below keeps a path whole even if it
        // contains a bar.
        EXPECT_TRUE(key.startsWith(QString::number(tree->index(count)) + QLatin1Char('|'))) << key.toStdString();
        // The module is looked up by its path, whatever its place among the children, and its text
        // must be the bare file name.
        if (key.section(QLatin1Char('|'), 1) == windowsForm(modules.at(1)))
            found = module->text(0) == QFileInfo(modules.at(1)).fileName();
    }
    EXPECT_TRUE(found);

    // A process that cannot be read gets nothing.
    mPSAPI::AddPIDChildren(999999999, process);
    // The one child is the count item from the first call; a second one would mean that the
    // unreadable process had been given an item too.
    EXPECT_EQ(process->childCount(), 1);
}

TEST_F(ProcessTest, TheProjectsExecutablesCarryTheirVersion)
{
    const VersionInfo::ExecutableInfo info =
        VersionInfo::GetExecutableInfo(windowsForm(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(info.FileVersion, QStringLiteral("1.0.0.0"));
    EXPECT_EQ(info.ProductVersion, QStringLiteral("1.0.0.0"));
    EXPECT_EQ(info.StructVersion, QStringLiteral("1.0"));
    EXPECT_EQ(info.FileType, QStringLiteral("App"));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(ProcessTest, ThisSystemsProgramsAreApplications)
{
    // A console program of this system, and the socket helper beside the tests.
    for (const QString& local : {QStringLiteral("/bin/sh"), QCoreApplication::applicationDirPath() + QStringLiteral("/sockethelper")}) {
        // The helper may not have been built beside the tests; a missing program is passed over
        // and does not fail the test.
        if (!QFileInfo::exists(local))
            continue;
        SCOPED_TRACE(local.toStdString());
        const VersionInfo::ExecutableInfo info = VersionInfo::GetExecutableInfo(windowsForm(local));
        EXPECT_EQ(info.FileType, QStringLiteral("App"));
        EXPECT_EQ(info.FileOS, QStringLiteral("NT"));
        // A program without a version of its own still yields four zeros, whereas a file that is
        // no program leaves the field empty, as the next test expects.
        EXPECT_EQ(info.FileVersion, QStringLiteral("0.0.0.0"));
    }
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(ProcessTest, AFileWithoutAVersionIsNotedInTheHistory)
{
    TempWorld::writeFile(world.root() + QStringLiteral("/notes.txt"), "no program\n");
    // A file that is no program, and one that is not there; the path keeps its case.
    for (const QString& path : {windowsForm(world.root() + QStringLiteral("/notes.txt")),
                                windowsForm(world.root()) + QStringLiteral("\\Missing.EXE")}) {
        SCOPED_TRACE(path.toStdString());
        const VersionInfo::ExecutableInfo info = VersionInfo::GetExecutableInfo(path);
        EXPECT_TRUE(info.FileVersion.isEmpty());
        EXPECT_TRUE(info.FileType.isEmpty());
        EXPECT_TRUE(info.FileOS.isEmpty());
        // The history must repeat the path exactly as it was passed; the mixed case of
        // "Missing.EXE" would show up any change of case.
        EXPECT_TRUE(history().contains(QStringLiteral("GetExecutableInfo: Can't get Executable Type for: ") + path));
    }
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

// One fixed record and the texts expected from it. The structure version has no field, as it is
// the same in each case.
struct Record {
    FixedFileInfo info;
    const char* fileVersion;
    const char* flags;
    const char* os;
    const char* type;
    const char* subtype;
};

TEST(VersionRecord, TextsOfTheFixedRecord)
{
    auto make = [](std::uint32_t ms, std::uint32_t ls, std::uint32_t flags, std::uint32_t os, std::uint32_t type,
                   std::uint32_t subtype) {
        FixedFileInfo f;
        // The high word is the major and the low word the minor number: 0x0001 and 0x0000 give
        // "1.0".
        f.structVersion = 0x00010000;
        f.fileVersionMS = ms;
        f.fileVersionLS = ls;
        f.fileFlags = flags;
        f.fileOS = os;
        f.fileType = type;
        f.fileSubtype = subtype;
        return f;
    };
    // Each version half holds two 16-bit numbers: 0x00059C40 is 5 and 40000, 0x00020003 is 2 and
    // 3, hence "5.40000.2.3". Flag names are joined by spaces in bit order, so 1 | 4 gives "Debug
    // Patched". A system value without a name appears as its decimal number (0x50000 is 327680),
    // yet 0 gives "Unknown". Driver subtype 12 has no text, while 6 has one.
    const Record cases[] = {
        {make(0x00059C40, 0x00020003, 0, 0x40004, 1, 0), "5.40000.2.3", "", "NT-Win32", "App", ""},
        {make(0x00010000, 0, 1 | 4, 4, 2, 0), "1.0.0.0", "Debug Patched", "Win32", "DLL", ""},
        {make(0, 0, 63, 0x50000, 3, 12), "0.0.0.0", "Debug PreRel Patched Private Info Special",
         "GetFileVersionInfoA = 327680", "Driver", ""},
        {make(0, 0, 0, 0x10001, 3, 6), "0.0.0.0", "", "DOS-Win16", "Driver", "Network drv"},
        {make(0, 0, 0, 0, 6, 0), "0.0.0.0", "", "Unknown", "Unknown", ""},
        {make(0xFFFFFFFF, 0xFFFF0001, 0, 0x30003, 7, 0), "65535.65535.65535.1", "", "OS/2-16 PM-32", "Lib", ""},
    };
    for (const Record& c : cases) {
        const VersionInfo::ExecutableInfo info = FromFixedInfo(c.info);
        EXPECT_EQ(info.StructVersion, QStringLiteral("1.0"));
        EXPECT_EQ(info.FileVersion, QString::fromLatin1(c.fileVersion));
        EXPECT_EQ(info.FileFlags, QString::fromLatin1(c.flags));
        EXPECT_EQ(info.FileOS, QString::fromLatin1(c.os));
        EXPECT_EQ(info.FileType, QString::fromLatin1(c.type));
        EXPECT_EQ(info.FileSubtype, QString::fromLatin1(c.subtype));
    }
}

}  // namespace
