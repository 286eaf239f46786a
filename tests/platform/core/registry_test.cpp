/*
 * Checks that a registry export file can be read as if it were a Windows registry, with Win32
 * error codes, type numbers and raw bytes as answers. A test writes the export into its temporary
 * world and names it in QUORVANE_REGISTRY; the read helper then opens a key, queries one value and
 * hands back both codes with the type and data. A table of cases works through a sample export,
 * and further tests cover refused write rights, short buffers, an absent file and a UTF-16 export.
 */
#include <QStringEncoder>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/registry.h"
#include "platform/core/winerror.h"

namespace registry = platform::registry;
using registry::Key;
using registry::Root;

namespace {

// A registry export file named by the setting.
class RegistryTest : public ::testing::Test {
protected:
    // Takes bytes, not text, so that a test chooses the encoding itself. It must run before
    // read(), which finds the file only through the variable.
    void write(const QByteArray& bytes)
    {
        TempWorld::writeFile(file_, bytes);
        env_.set("QUORVANE_REGISTRY", QFile::encodeName(file_));
    }

    // Opens a key for reading and reads a value: the open's and the query's codes.
    struct Read {
        // Both codes start at -1, meaning not asked, so a case whose open fails can expect query
        // to be -1 still.
        int open = -1;
        int query = -1;
        quint32 type = 0;
        QByteArray data;
    };
    // The default buffer is larger than any value in these tests, so a case meets the size rule
    // only when it passes a smaller one.
    static Read read(Root root, const QString& key, const QString& value, qsizetype buffer = 1024)
    {
        Read result;
        Key opened;
        result.open = Key::open(root, key, registry::access::Read, &opened);
        if (result.open == 0)
            result.query = opened.queryValue(value, &result.type, &result.data, buffer);
        return result;
    }

    // Must stay above file_, whose initialiser asks it for the root folder: members are built in
    // the order they are declared.
    TempWorld world_;
    QString file_ = world_.root() + "/machine.reg";
    EnvGuard env_;
};

// Backslashes are escaped twice: four in this source are two in the file, and those read as one.
// The text also holds the short root name HKLM, a byte list continued over two lines, a value
// given twice, and a value and a key marked as deleted.
const QByteArray Export = "REGEDIT4\r\n"
                          "\r\n"
                          "; the tools\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                          "\"PATH\"=\"C:\\\\Program Files\\\\Tools\"\r\n"
                          "\"Quoted\"=\"a \\\"b\\\" \\\\c\"\r\n"
                          "@=\"the default\"\r\n"
                          "\"Count\"=dword:0000010a\r\n"
                          "\"Bare\"=hex(1):41,42\r\n"
                          "\"Blob\"=hex:01,02,\\\r\n"
                          "  03,ff\r\n"
                          "\"Twice\"=\"first\"\r\n"
                          "\"Twice\"=\"second\"\r\n"
                          "\"Gone\"=-\r\n"
                          "\r\n"
                          "[HKLM\\Software\\Empty]\r\n"
                          "\r\n"
                          "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Deleted]\r\n"
                          "\"X\"=\"y\"\r\n"
                          "\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Mine]\r\n"
                          "\"Name\"=\"ann\"\r\n";

}  // namespace

TEST_F(RegistryTest, ValuesReadAsTheAnsiQueryGivesThem)
{
    write(Export);
    const QString msinfo = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
    // Code 0 is success and 2 is not found; type 1 is text, 3 is bytes and 4 is a number.
    const struct {
        const char* why;
        Root root;
        QString key;
        QString value;
        int open;
        int query;
        quint32 type;
        // Given with a length where it holds a zero byte, since a plain literal would end at the
        // first one. The dword 0000010a is expected as 0a 01 00 00.
        QByteArray data;
    } cases[] = {
        // A text carries its closing zero byte.
        {"a text", Root::LocalMachine, msinfo, "PATH", 0, 0, 1, QByteArray("C:\\Program Files\\Tools\0", 23)},
        {"names compare without case", Root::LocalMachine, "software\\microsoft\\SHARED TOOLS\\msinfo\\", "path", 0, 0,
         1, QByteArray("C:\\Program Files\\Tools\0", 23)},
        {"escaped quotes and backslashes", Root::LocalMachine, msinfo, "Quoted", 0, 0, 1,
         QByteArray("a \"b\" \\c\0", 9)},
        {"the default value", Root::LocalMachine, msinfo, "", 0, 0, 1, QByteArray("the default\0", 12)},
        {"a number, least significant byte first", Root::LocalMachine, msinfo, "Count", 0, 0, 4,
         QByteArray("\x0a\x01\0\0", 4)},
        {"a text written as bytes has no closing zero", Root::LocalMachine, msinfo, "Bare", 0, 0, 1, "AB"},
        {"bytes over a continued line", Root::LocalMachine, msinfo, "Blob", 0, 0, 3, "\x01\x02\x03\xff"},
        {"the later of two lines counts", Root::LocalMachine, msinfo, "Twice", 0, 0, 1, QByteArray("second\0", 7)},
        {"a deleted value is not there", Root::LocalMachine, msinfo, "Gone", 0, 2, 0, {}},
        {"a key without the value", Root::LocalMachine, "Software\\Empty", "PATH", 0, 2, 0, {}},
        {"a key that is not there", Root::LocalMachine, "Software\\Missing", "PATH", 2, -1, 0, {}},
        {"a deleted key", Root::LocalMachine, "SOFTWARE\\Deleted", "X", 2, -1, 0, {}},
        {"another root", Root::CurrentUser, "Software\\Mine", "Name", 0, 0, 1, QByteArray("ann\0", 4)},
        {"the same key under another root", Root::LocalMachine, "Software\\Mine", "Name", 2, -1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Read got = read(c.root, c.key, c.value);
        EXPECT_EQ(got.open, c.open);
        EXPECT_EQ(got.query, c.query);
        // A failed query has no type or data to compare; those rows carry only fillers.
        if (c.query == 0) {
            EXPECT_EQ(got.type, c.type);
            EXPECT_EQ(got.data, c.data);
        }
    }
}

TEST_F(RegistryTest, TheRegistryIsReadOnlyAndAValueMustFitItsBuffer)
{
    write(Export);
    Key key;
    // The rights to set values or make keys are refused (0x2003F asks for them).
    EXPECT_EQ(Key::open(Root::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", 0x2003F, &key),
              platform::winerror::AccessDenied);
    EXPECT_EQ(Key::open(Root::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", registry::access::SetValue,
                        &key),
              platform::winerror::AccessDenied);
    // A value longer than the buffer: more data, nothing read.
    const Read small = read(Root::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", 22);
    // The path has 22 characters and its closing zero makes 23 bytes, so 22 is one too few and 23
    // just fits.
    EXPECT_EQ(small.query, platform::winerror::MoreData);
    EXPECT_TRUE(small.data.isEmpty());
    EXPECT_EQ(read(Root::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", 23).query, 0);
}

TEST_F(RegistryTest, WithoutAnExportFileNoKeyExists)
{
    env_.unset("QUORVANE_REGISTRY");
    EXPECT_EQ(read(Root::LocalMachine, "SOFTWARE", "x").open, platform::winerror::FileNotFound);
    // A variable naming a file that does not exist must give the same code as no variable.
    env_.set("QUORVANE_REGISTRY", QFile::encodeName(world_.root() + "/missing.reg"));
    EXPECT_EQ(read(Root::LocalMachine, "SOFTWARE", "x").open, platform::winerror::FileNotFound);
}

TEST_F(RegistryTest, TheEditorsUnicodeExportIsRead)
{
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray text = utf16(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Café]\r\n\"Name\"=\"Zoë\"\r\n"));
    // The encoder adds no byte order mark by default, so FF FE is put in front by hand.
    write(QByteArray("\xFF\xFE") + text);
    const Read got = read(Root::LocalMachine, "SOFTWARE\\Café", "Name");
    EXPECT_EQ(got.query, 0);
    // The value comes back as UTF-8 whatever the file's encoding: four bytes for the name, then
    // the closing zero.
    EXPECT_EQ(got.data, QString("Zoë").toUtf8() + '\0');
}
