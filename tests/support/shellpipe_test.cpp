// The shell pipe against the real command interpreter, wincmd.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "supportfixture.h"
#include "quorvane/support/modquorvane.h"

using namespace modQuorvane;

namespace {

class ShellPipeTest : public SupportTest {
protected:
    void SetUp() override
    {
        world.addDomain(QStringLiteral("CORP"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("address=127.0.0.2\n"));
    }
};

TEST_F(ShellPipeTest, VerReturnsTheVersionLinesWithoutTheMarker)
{
    const QString output = ShellPipe(QStringLiteral("ver "));
    EXPECT_TRUE(output.startsWith(QStringLiteral("\r\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(" [Version "))) << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("]\r\n"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("QUORVANE")));

    // The batch file holds the four lines, each ended by CR LF.
    EXPECT_EQ(TempWorld::readFile(driveCFile(QStringLiteral("ShellCommand.bat"))),
              QByteArray("@ECHO OFF\r\nver >C:\\PIPE.TXT\r\nECHO QUORVANE>>C:\\PIPE.TXT\r\nEXIT\r\n"));
}

TEST_F(ShellPipeTest, ShellOutputKeepsTheMarkerLine)
{
    EXPECT_EQ(ShellOutput(QStringLiteral("echo one")), QStringLiteral("one\r\nQUORVANE\r\n"));
}

TEST_F(ShellPipeTest, OutputIsCutAtTheFirstMarker)
{
    EXPECT_EQ(ShellPipe(QStringLiteral("echo before QUORVANE after")), QStringLiteral("before "));
}

TEST_F(ShellPipeTest, MkdirCapturesOnlyTheErrorOutput)
{
    // A new folder on a node's share gives no output; the same folder again
    // gives the interpreter's message.
    const QString command = QStringLiteral("mkdir ") + MakeDosPath(QStringLiteral("\\\\ATLAS\\C$\\Data Files\\"));
    EXPECT_EQ(ShellPipe(command), QString());
    EXPECT_TRUE(QFileInfo(world.network() + QStringLiteral("/CORP/ATLAS/C$/Data Files")).isDir());
    EXPECT_EQ(ShellPipe(command),
              QStringLiteral("A subdirectory or file \\\\ATLAS\\C$\\Data Files\\ already exists.\r\n"));
}

TEST_F(ShellPipeTest, MkdirInCapitalsIsRedirectedLikeAnyCommand)
{
    QDir().mkpath(world.driveC() + QStringLiteral("/exists"));
    // Only standard output is captured: the error message does not show.
    EXPECT_EQ(ShellOutput(QStringLiteral("MKDIR C:\\exists")), QStringLiteral("QUORVANE\r\n"));
    EXPECT_EQ(TempWorld::readFile(driveCFile(QStringLiteral("ShellCommand.bat"))).split('\n').at(1),
              QByteArray("MKDIR C:\\exists>C:\\PIPE.TXT\r"));
}

TEST_F(ShellPipeTest, ACommandWithoutOutputGivesAnEmptyText)
{
    EXPECT_EQ(ShellPipe(QStringLiteral("mkdir C:\\fresh")), QString());
}

TEST_F(ShellPipeTest, AnUnknownCommandGivesAnEmptyText)
{
    // Its message goes to standard error, which is not captured.
    EXPECT_EQ(ShellPipe(QStringLiteral("frobnicate now")), QString());
}

TEST_F(ShellPipeTest, EmptyLinesOfTheOutputAreKept)
{
    EXPECT_EQ(ShellPipe(QStringLiteral("net view /domain")),
              QStringLiteral("Domain\r\n\r\n") + QString(79, QLatin1Char('-')) +
                  QStringLiteral("\r\nCORP\r\nThe command completed successfully.\r\n\r\n"));
}

TEST_F(ShellPipeTest, OverlappingCallsAreServedInTurn)
{
    // A second command started while the first one waits (from a handler run
    // in the first one's yield) does not take the first one's output.
    QString inner;
    QTimer::singleShot(0, [&] { inner = ShellPipe(QStringLiteral("echo inner")); });
    const QString outer = ShellPipe(QStringLiteral("echo outer"));
    EXPECT_EQ(outer, QStringLiteral("outer\r\n"));
    EXPECT_EQ(inner, QStringLiteral("inner\r\n"));
}

TEST_F(ShellPipeTest, AWorkFileHeldByARunningCommandFailsWithAClearMessage)
{
    world.addDomain(QStringLiteral("SLOW"), 0, 6000);
    // A command that is still running holds the work files.
    StartShellCommand(QStringLiteral("net view /domain:SLOW>C:\\PIPE.TXT"));
    dialogs.message(QStringLiteral("Can't delete C:\\ShellCommand.bat\r\nThe process cannot access the file"),
                    platform::ui::msg::OK, QStringLiteral("ShellOutput"));
    EXPECT_EQ(ShellPipe(QStringLiteral("ver ")), QString());
    EXPECT_TRUE(history().contains(QStringLiteral("Can't delete C:\\ShellCommand.bat")));
}

TEST_F(ShellPipeTest, ACommandThatDoesNotFinishTimesOut)
{
    // The listing of this domain answers only after the 32 pauses are spent.
    world.addDomain(QStringLiteral("SLOW"), 0, 34000);
    const QString command = QStringLiteral("net view /domain:SLOW");
    EXPECT_EQ(ShellOutput(command), QStringLiteral("\r\nnet view /domain:SLOW\r\n*** COMMAND TIMED OUT ***"));
}

}  // namespace
