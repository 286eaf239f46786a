/*
 * Checks how a command string and a line of text become the list of words for a program. The
 * command is split into words first and the line put in place of the substitution characters
 * afterwards, so the line cannot change how many words there are. The line itself is first
 * stripped of outer blanks and of NULs.
 */
#include "pellicor/filters/core/filtercommand.h"

#include <gtest/gtest.h>

using pellicor::filters::filterCommand;
using pellicor::filters::lineArgument;

// Whatever a line holds, it reaches the program as data inside the argument
// that held the substitution characters, and adds no argument of its own.
TEST(FilterCommandTest, AHostileLineStaysOneArgument)
{
    // Quotes, backslashes, shell characters, a tab and an empty line: each would change the words
    // if the line went in before the split.
    const char* const lines[] = {
        "disk full",
        "say \"hi\" and \"bye\"",
        "\"",
        "a\\\"b",
        "C:\\dir\\",
        "trailing backslashes \\\\",
        "x & del /q *.* | more ; rm -rf ~",
        "$(reboot) `id` ${HOME}",
        "%PATH% %% %1",
        "tab\there",
        "",
    };
    for (const char* text : lines) {
        const QString line = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(filterCommand(QStringLiteral("notify --level 3 %%"), QStringLiteral("%%"), line),
                  (QStringList{"notify", "--level", "3", line}));
        // The quotes of the command group its words and vanish, while those of the line stay. The
        // text around the substitution characters is kept.
        EXPECT_EQ(filterCommand(QStringLiteral("notify \"line: %%!\""), QStringLiteral("%%"), line),
                  (QStringList{"notify", "line: " + line + "!"}));
    }
}

TEST(FilterCommandTest, WhereTheLineGoes)
{
    const QString line = QStringLiteral("disk full");
    // In "%%%" the first two signs are replaced and the third stays. With a blank as substitution
    // text, only the blank inside the quotes is replaced, as the others have already separated the
    // words.
    const struct {
        const char* name;
        const char* command;
        const char* subCharacters;
        QStringList words;
    } cases[] = {
        {"no substitution characters", "notify %%", "", {"notify", "%%"}},
        {"not in the command", "notify now", "%%", {"notify", "now"}},
        {"twice", "notify %% --again=%%", "%%", {"notify", "disk full", "--again=disk full"}},
        {"three percent signs: one replaced, left to right", "notify %%%", "%%", {"notify", "disk full%"}},
        {"with case", "notify LINE line", "line", {"notify", "LINE", "disk full"}},
        {"never in the program", "%%prog %%", "%%", {"%%prog", "disk full"}},
        {"a blank, inside a quoted argument", "notify \"a b\" c", " ", {"notify", "adisk fullb", "c"}},
        {"a quoted program with blanks", "\"/opt/my tools/notify\" -m %%", "%%",
         {"/opt/my tools/notify", "-m", "disk full"}},
        {"an escaped quote in the command", "notify \\\"%%\\\"", "%%", {"notify", "\"disk full\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filterCommand(QString::fromUtf8(c.command), QString::fromUtf8(c.subCharacters), line), c.words);
    }
}

// Only blanks at the ends go; tabs and the blanks between words stay.
TEST(FilterCommandTest, TheLineLosesOnlyItsOuterBlanks)
{
    EXPECT_EQ(lineArgument(u"  disk full "), QStringLiteral("disk full"));
    EXPECT_EQ(lineArgument(u"\tdisk  full\t"), QStringLiteral("\tdisk  full\t"));
    EXPECT_EQ(lineArgument(u"   "), QString());
    EXPECT_EQ(lineArgument(u""), QString());
}

// A program's argument ends at a NUL: each NUL of the line goes in as a blank.
TEST(FilterCommandTest, ANulInTheLineGoesInAsABlank)
{
    // NULs become blanks before the ends are trimmed, so one at either end goes too. The second
    // case gives its length, 6, because the text would otherwise end at its first NUL.
    const struct {
        const char* name;
        QString line;
        QString argument;
    } cases[] = {
        {"in the middle", QStringLiteral("disk") + QChar(0) + QStringLiteral("full"), QStringLiteral("disk full")},
        {"several", QStringView(u"a\0\0b\0c", 6).toString(), QStringLiteral("a  b c")},
        {"at the ends, as outer blanks", QChar(0) + QStringLiteral("x ") + QChar(0), QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineArgument(c.line), c.argument);
    }
}
