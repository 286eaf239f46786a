// Reading one batch line: percent signs, redirections, names and arguments.
#include <QDir>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/console/batchline.h"

using platform::console::Redirection;
namespace console = platform::console;

namespace {

// Builds the expected value for a redirection into a file. duplicateOf keeps its default, and the
// comparison then demands that same default of the parser.
Redirection to(int handle, const QString& target, bool append = false)
{
    Redirection r;
    r.handle = handle;
    r.target = target;
    r.append = append;
    return r;
}

// Builds the expected value for a handle that follows another one: duplicate(2, 1) stands for
// 2>&1. Target and append stay at their defaults, so the parser must not fill them for this form.
Redirection duplicate(int handle, int of)
{
    Redirection r;
    r.handle = handle;
    r.duplicateOf = of;
    return r;
}

// One input line with the command and redirections it must split into. The name becomes the suffix
// of the test's name, so it has to be unique and made of characters GoogleTest allows there,
// without blanks or dashes.
struct RedirectionCase {
    const char* name;
    QString line;
    QString command;
    QList<Redirection> redirections;
};

// GoogleTest finds this overload by the argument's type and prints the short name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const RedirectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RedirectionParse : public testing::TestWithParam<RedirectionCase> {};

TEST_P(RedirectionParse, SplitsCommandFromRedirections)
{
    const RedirectionCase& c = GetParam();
    const console::ParsedLine parsed = console::parseRedirections(c.line);
    EXPECT_FALSE(parsed.syntaxError);
    EXPECT_EQ(parsed.command, c.command);
    // An assertion that ends the test, because the loop below indexes the parsed list by the
    // expected list's size.
    ASSERT_EQ(parsed.redirections.size(), c.redirections.size());
    for (qsizetype i = 0; i < c.redirections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed.redirections[i].handle, c.redirections[i].handle);
        EXPECT_EQ(parsed.redirections[i].append, c.redirections[i].append);
        EXPECT_EQ(parsed.redirections[i].target, c.redirections[i].target);
        EXPECT_EQ(parsed.redirections[i].duplicateOf, c.redirections[i].duplicateOf);
    }
}

// Several cases pin a rule that is easy to break. In "echo a2>f" the digit belongs to the word, so
// handle 1 is redirected and "a2" stays. In "cmd >C:\"My Files"\out.txt rest" the blanks on both
// sides of the removed redirection survive, which gives "cmd  rest", while blanks at the ends of
// the command are dropped. "cmd>a>>b" yields two entries for handle 1, in the order written.
INSTANTIATE_TEST_SUITE_P(
    Lines, RedirectionParse,
    testing::Values(
        RedirectionCase{"TrailingBlankBeforeTruncate", R"(ver >C:\PIPE.TXT)", "ver", {to(1, R"(C:\PIPE.TXT)")}},
        RedirectionCase{"AppendWithoutBlank", R"(ECHO QUORVANE>>C:\PIPE.TXT)", "ECHO QUORVANE",
                        {to(1, R"(C:\PIPE.TXT)", true)}},
        RedirectionCase{"ErrorOfQuotedPath", R"(mkdir \""\"ATLAS"\"C$"\"Data Files"\ 2>C:\PIPE.TXT)",
                        R"(mkdir \""\"ATLAS"\"C$"\"Data Files"\)", {to(2, R"(C:\PIPE.TXT)")}},
        RedirectionCase{"AfterClosingQuote", R"(@NET VIEW /DOMAIN:"CORP%NET">C:\PIPE.TXT)",
                        R"(@NET VIEW /DOMAIN:"CORP%NET")", {to(1, R"(C:\PIPE.TXT)")}},
        RedirectionCase{"OperatorInsideQuotesIsText", R"(echo "a>b" > out.txt)", R"(echo "a>b")",
                        {to(1, "out.txt")}},
        RedirectionCase{"BothHandles", R"(cmd 1>a.txt 2>>b.txt)", "cmd", {to(1, "a.txt"), to(2, "b.txt", true)}},
        RedirectionCase{"QuotedTarget", R"(cmd > "C:\My Files\out.txt")", "cmd",
                        {to(1, R"(C:\My Files\out.txt)")}},
        RedirectionCase{"QuotesInsideTarget", R"(cmd >C:\"My Files"\out.txt rest)", "cmd  rest",
                        {to(1, R"(C:\My Files\out.txt)")}},
        RedirectionCase{"DigitInsideWordIsText", R"(echo a2>f)", "echo a2", {to(1, "f")}},
        RedirectionCase{"LeadingRedirection", R"(>C:\f.txt echo hi)", "echo hi", {to(1, R"(C:\f.txt)")}},
        RedirectionCase{"TargetEndsAtNextOperator", R"(cmd>a>>b)", "cmd", {to(1, "a"), to(1, "b", true)}},
        RedirectionCase{"ErrorIntoOutput", R"(cmd >f 2>&1)", "cmd", {to(1, "f"), duplicate(2, 1)}},
        RedirectionCase{"NoRedirection", R"(echo 1 2 "x")", R"(echo 1 2 "x")", {}}),
    [](const testing::TestParamInfo<RedirectionCase>& info) { return std::string(info.param.name); });

// A line of many redirections is read in one pass: each is taken, in order,
// and what stands between them is the command.
TEST(RedirectionParseMany, EveryRedirectionOfALongLineIsTakenAndTheRestIsTheCommand)
{
    // Has to be even: the line is built in pairs, " 2>&1" and then " y>>fN", and each pair leaves
    // two blanks and a "y" in the command. 100000 redirections therefore leave "echo x" and 50000
    // times "  y", 150006 characters.
    constexpr int Count = 100000;
    QString line = QStringLiteral("echo x");
    for (int i = 0; i < Count; ++i)
        line += i % 2 == 0 ? QStringLiteral(" 2>&1") : QStringLiteral(" y>>f%1").arg(i % 10);
    const console::ParsedLine parsed = console::parseRedirections(line);
    EXPECT_FALSE(parsed.syntaxError);
    // The blank before each redirection stays with the command.
    EXPECT_TRUE(parsed.command == QStringLiteral("echo x") + QStringLiteral("  y").repeated(Count / 2))
        << parsed.command.left(40).toStdString() << "... (" << parsed.command.size() << " characters)";
    ASSERT_EQ(parsed.redirections.size(), Count);
    // The first and last pair stand for the rest; an entry lost or swapped on the way would shift
    // the last two. Even indexes hold 2>&1, odd ones the appending form, so index 99999 must name
    // f9.
    for (int i : {0, 1, Count - 2, Count - 1}) {
        SCOPED_TRACE(i);
        const Redirection& r = parsed.redirections[i];
        if (i % 2 == 0) {
            EXPECT_EQ(r.handle, 2);
            EXPECT_EQ(r.duplicateOf, 1);
        } else {
            EXPECT_EQ(r.handle, 1);
            EXPECT_TRUE(r.append);
            EXPECT_EQ(r.target, QStringLiteral("f%1").arg(i % 10));
        }
    }
}

TEST(RedirectionSyntax, TargetMissingIsSyntaxError)
{
    // Three ways to have no target: the line ends, only blanks follow, or another operator comes
    // first. In "ver > >f" the second operator does not supply the first one's target.
    for (const QString& line : {QStringLiteral("echo >"), QStringLiteral("echo hi 2>>  "), QStringLiteral("ver > >f")}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(console::parseRedirections(line).syntaxError);
    }
}

TEST(BatchLine, DoubledPercentSignsCollapse)
{
    // Pairs are taken from the left and a single sign left over stays: "%%%" is one pair, giving
    // "%", and one lone sign, giving "%%" in all. Names such as %PATH% are not expanded here.
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {"ECHO 100%%", "ECHO 100%"},
        {R"(/DOMAIN:"CORP%%NET")", R"(/DOMAIN:"CORP%NET")"},
        {"%%%%", "%%"},
        {"%%%", "%%"},
        {"%PATH% a%b", "%PATH% a%b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::collapsePercents(c.line), c.expected) << c.line.toStdString();
}

TEST(BatchLine, ArgumentsGroupByQuotesAndLoseThem)
{
    // Quotes only group and then vanish, and a backslash before a quote does not escape it. Quoted
    // and bare pieces that touch form one argument, so "a"b"c d" becomes "abc d". An empty pair of
    // quotes still counts as an argument, while blanks alone give none.
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {R"( \""\"ATLAS"\"C$"\"Data Files"\)", {R"(\\ATLAS\C$\Data Files\)"}},
        {R"(a "b c"   d)", {"a", "b c", "d"}},
        {R"(/DOMAIN:"CORP%NET")", {"/DOMAIN:CORP%NET"}},
        {R"("a"b"c d")", {"abc d"}},
        {R"("" x)", {"", "x"}},
        {"  \t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::splitArguments(c.text), c.expected) << c.text.toStdString();
}

TEST(BatchLine, CommandNameIsFirstWord)
{
    // The name ends at a blank, a tab, a dot or a colon, and that character stays at the front of
    // the rest, so "echo." can be told from "echo". Blanks at the end are dropped. "ECHOX y" shows
    // that a known name is not split off a longer word.
    const struct {
        QString command;
        QString name;
        QString rest;
    } cases[] = {
        {"ECHO hi there", "ECHO", " hi there"},
        {"  VER  ", "VER", ""},
        {"echo.", "echo", "."},
        {"ECHO:x", "ECHO", ":x"},
        {"Ping\t-n 1 ATLAS", "Ping", "\t-n 1 ATLAS"},
        {"ECHOX y", "ECHOX", " y"},
    };
    for (const auto& c : cases) {
        const console::CommandText text = console::splitCommandName(c.command);
        EXPECT_EQ(text.name, c.name) << c.command.toStdString();
        EXPECT_EQ(text.rest, c.rest) << c.command.toStdString();
    }
}

// Relative paths resolve against the current folder, which lies on drive C:.
TEST(BatchLine, PathsBecomeAbsoluteAgainstCurrentFolder)
{
    TempWorld world;
    QDir().mkpath(world.driveC() + "/Work");
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(world.driveC() + "/Work"));
    // A path with a drive but no leading slash, "c:a.txt", is taken from the root of that drive
    // and not from the current folder, and the letter keeps its case. "\f.txt" has no drive and
    // takes that of the current folder. Only "sub\f.txt" gets the folder \Work put before it.
    const struct {
        QString given;
        QString expected;
    } cases[] = {
        {R"(C:\PIPE.TXT)", R"(C:\PIPE.TXT)"},
        {"C:/Logs/a.txt", R"(C:\Logs\a.txt)"},
        {"c:a.txt", R"(c:\a.txt)"},
        {R"(\\ATLAS\C$\x)", R"(\\ATLAS\C$\x)"},
        {R"(sub\f.txt)", R"(C:\Work\sub\f.txt)"},
        {R"(\f.txt)", R"(C:\f.txt)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::absoluteWindowsPath(c.given), c.expected) << c.given.toStdString();
    QDir::setCurrent(saved);
}

}  // namespace
