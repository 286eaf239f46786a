/*
 * Checks how registry values are read as text and how the system information tool is found with
 * their help. Each test writes a registry file and, for the search, puts tool files on a drive C:
 * that is a folder of the temporary world. GetKeyValue and FindMsinfoTool then work on these.
 */
#include <QDir>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "quorvane/nodetools/core/remotetools.h"

using namespace modQuorvane;
using namespace nodetools;
using platform::registry::Root;

namespace {

// The folder of the tool stands in the value PATH of this key, and in the value MSINFO of the next
// one. Both are written without the root, which the cases put in front.
const char* const MsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char* const LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

class RemoteToolsTest : public ::testing::Test {
protected:
    // Adds the header, so the cases hold only keys and values. In the REGEDIT4 format texts given
    // as hex have one byte for each character.
    void registry(const QByteArray& text) { TempWorld::writeFile(world.registryFile(), "REGEDIT4\r\n\r\n" + text); }
    // Puts the tool into a folder of drive C: (given below C:\).
    void tool(const QString& folder) { TempWorld::writeFile(world.driveC() + "/" + folder + "/MSINFO32.EXE", "MZ"); }

    TempWorld world;
};

}  // namespace

TEST_F(RemoteToolsTest, RegistryValuesReadAsText)
{
    // Backslashes are doubled twice, once for C++ and once for the registry file. The number is
    // hexadecimal there: a01 is 10 * 256 + 1 = 2561.
    registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tools]\r\n"
             "\"Folder\"=\"C:\\\\Tools\"\r\n"
             "\"NoZero\"=hex(1):43,3a,5c,54\r\n"
             "\"Number\"=dword:00000a01\r\n"
             "\"Bytes\"=hex:01,02\r\n"
             "\"Long\"=\"" +
             QByteArray(1024, 'x') + "\"\r\n");
    const struct {
        const char* why;
        const char* key;
        const char* value;
        // True does not mean that the text was set: a value of another type is read and leaves it
        // alone, while a failed read empties it.
        bool read;
        QString text;  // what the variable holds afterwards; it held "before"
    } cases[] = {
        {"a text without its closing zero", "SOFTWARE\\Tools", "Folder", true, "C:\\Tools"},
        {"a text stored without a closing zero keeps all its bytes", "SOFTWARE\\Tools", "NoZero", true, "C:\\T"},
        {"a number in decimal digits", "SOFTWARE\\Tools", "Number", true, "2561"},
        {"a value of another type leaves the text as it was", "SOFTWARE\\Tools", "Bytes", true, "before"},
        {"a key without the value", "SOFTWARE\\Tools", "Missing", false, ""},
        {"no such key", "SOFTWARE\\Nothing", "Folder", false, ""},
        // 1,024 characters and the closing zero do not fit the buffer.
        {"a value longer than the buffer", "SOFTWARE\\Tools", "Long", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Set anew for each case, so an untouched text can be told from an emptied one.
        QString text = "before";
        EXPECT_EQ(GetKeyValue(Root::LocalMachine, c.key, c.value, text), c.read);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(RemoteToolsTest, TheSystemInformationToolIsLookedForInItsThreeFolders)
{
    const QString fixed = "C:\\program files\\common files\\microsoft shared\\msinfo\\MSINFO32.EXE";
    // A registry value is taken as a folder and the tool's name is added to it. The value
    // C:\a\MSINFO32.EXE thus leads to C:\a\MSINFO32.EXE\MSINFO32.EXE, which does not exist, and
    // the search goes on to C:\b.
    const struct {
        const char* why;
        QStringList toolIn;  // folders of drive C: holding the tool
        QByteArray registry;
        std::optional<QString> found;
    } cases[] = {
        {"the fixed folder first: the registry is not read", {"Program Files/Common Files/Microsoft Shared/MSINFO", "a"},
         QByteArray("[HKLM\\") + MsinfoKey + "]\r\n\"PATH\"=\"C:\\\\a\"\r\n", fixed},
        {"then the folder of the PATH value", {"a", "b"},
         QByteArray("[HKLM\\") + MsinfoKey + "]\r\n\"PATH\"=\"C:\\\\a\"\r\n[HKLM\\" + LocationKey +
             "]\r\n\"MSINFO\"=\"C:\\\\b\"\r\n",
         "C:\\a\\MSINFO32.EXE"},
        {"a PATH value that names the tool itself is a folder too: the location is tried", {"a", "b"},
         QByteArray("[HKLM\\") + MsinfoKey + "]\r\n\"PATH\"=\"C:\\\\a\\\\MSINFO32.EXE\"\r\n[HKLM\\" + LocationKey +
             "]\r\n\"MSINFO\"=\"C:\\\\b\"\r\n",
         "C:\\b\\MSINFO32.EXE"},
        {"a folder without the tool is passed over", {"b"},
         QByteArray("[HKLM\\") + MsinfoKey + "]\r\n\"PATH\"=\"C:\\\\a\"\r\n[HKLM\\" + LocationKey +
             "]\r\n\"MSINFO\"=\"C:\\\\b\"\r\n",
         "C:\\b\\MSINFO32.EXE"},
        {"a number names no folder", {"a"}, QByteArray("[HKLM\\") + MsinfoKey + "]\r\n\"PATH\"=dword:00000001\r\n",
         std::nullopt},
        {"nowhere", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The first case leaves the tool in the fixed folder, which would win in all later ones.
        // Removing the drive takes its own folder away too, so that is made again.
        QDir(world.driveC()).removeRecursively();
        QDir().mkpath(world.driveC());
        for (const QString& folder : c.toolIn)
            tool(folder);
        registry(c.registry);
        const std::optional<QString> found = FindMsinfoTool();
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (found) {
            // Letter case is ignored: the fixed path is expected in lower case, while the folder
            // was made as "Program Files".
            EXPECT_EQ(found->compare(*c.found, Qt::CaseInsensitive), 0) << found->toStdString();
        }
    }
}
