// The quoting of paths for command lines and the shell's operations.
#include <QDir>

#include "common/processrecorder.h"
#include "quorvane/support/cmdline.h"
#include "quorvane/support/state.h"
#include "supportfixture.h"

using namespace modQuorvane;

namespace {

struct Quoted {
    const char* path;
    const char* quoted;
};

TEST(MakeDosPath, QuotesEveryComponent)
{
    StateScope scope;
    const Quoted cases[] = {
        {"\\\\NODE\\C$\\Data Files\\", "\\\"\"\\\"NODE\"\\\"C$\"\\\"Data Files\"\\"},
        {"\\\\NODE\\C$\\Data", "\\\"\"\\\"NODE\"\\\"C$\"\\\"Data"},
        {"", "\\\""},
        {"\\", "\\\""},
        {"x", "\\\""},
        // The first character is always written as the backslash.
        {"C:\\Temp", "\\\":\"\\\"Temp"},
        // A percent sign is doubled, for the batch line halves "%%".
        {"\\\\NODE\\C$\\50%\\a%%b", "\\\"\"\\\"NODE\"\\\"C$\"\\\"50%%\"\\\"a%%%%b"},
    };
    for (const Quoted& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MakeDosPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.quoted));
    }
}

class CommandLineTest : public SupportTest {};

TEST_F(CommandLineTest, APathThatWouldBreakTheQuotingIsRefused)
{
    EXPECT_EQ(MakeDosPath(QStringLiteral("\\\\NODE\\C$\\a\" >C:\\x \"")), QString());
    EXPECT_TRUE(history().contains(QStringLiteral("MakeDosPath: ")));
}

TEST_F(CommandLineTest, ShellOperationsReturnTheShellsResult)
{
    ProcessRecorder processes;
    QDir().mkpath(world.driveC() + QStringLiteral("/Shared"));
    EXPECT_GT(CallShellExecute(QStringLiteral("explore"), QStringLiteral("C:\\Shared")), 32);
    ASSERT_EQ(processes.requests(platform::process::Kind::Opener).size(), 1);
    EXPECT_EQ(processes.requests(platform::process::Kind::Opener).first().arguments,
              QStringList{world.driveC() + QStringLiteral("/Shared")});

    // A folder that does not exist gives the shell's error value and no report.
    EXPECT_LE(CallShellExecute(QStringLiteral("explore"), QStringLiteral("C:\\Missing")), 32);
    EXPECT_EQ(processes.requests(platform::process::Kind::Opener).size(), 1);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_FALSE(history().contains(QStringLiteral("CallShellExecute")));
}

}  // namespace
