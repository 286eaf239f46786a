// The batch runner through the library: lines, echo state, redirections into
// Windows paths, exit codes.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/console/commands.h"
#include "platform/console/interpreter.h"

namespace console = platform::console;

namespace {

// Compared byte for byte with the interpreter's standard error, so the CR LF line ends are part of
// the expectation. The %1 is filled in by notRecognized().
const QByteArray kNotRecognized = "'%1' is not recognized as an internal or external command,\r\n"
                                  "operable program or batch file.\r\n";

// The message goes through QString because arg() belongs to QString, not to QByteArray; the result
// is UTF-8 again, ready to compare with captured bytes.
QByteArray notRecognized(const QString& name)
{
    return QString::fromUtf8(kNotRecognized).arg(name).toUtf8();
}

// GoogleTest builds a new fixture for each test, so each test gets its own world. Runs within one
// test share it, and files left on drive C by one run are seen by the next.
class Interpreter : public testing::Test {
protected:
    // Takes the name as it stands after "C:\" and reads the file behind the interpreter's back,
    // straight from the local folder that serves as drive C.
    QByteArray driveCFile(const QString& name) const { return TempWorld::readFile(world.driveC() + "/" + name); }
    TempWorld world;
};

// Output lost to a full disk is never followed by a line written later in
// the run, though the disk has room again by then: the shell pipe's marker
// line would mark the cut output as whole. A file written anew starts whole.
TEST_F(Interpreter, NoLineFollowsOutputThatWasLost)
{
    const QByteArray tooLarge = "The file size exceeds the limit allowed and cannot be saved.\r\n";
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    console::Interpreter interpreter(out, err);
    {
        // The line would be 21 bytes with its CR LF, so only the first ten fit. The inner block
        // ends the limit before the next line runs, which is what gives the disk room again.
        const FileSizeLimit fullDisk(10);
        interpreter.runLine(R"(ECHO 0123456789 and more>C:\PIPE.TXT)");
    }
    EXPECT_EQ(err.data(), tooLarge);
    // True means that the run goes on, not that the command succeeded: this append is refused, yet
    // only EXIT makes runLine() return false.
    EXPECT_TRUE(interpreter.runLine(R"(ECHO QUORVANE>>C:\PIPE.TXT)"));
    EXPECT_EQ(driveCFile("PIPE.TXT"), "0123456789");
    // The buffer gathers the whole run's errors, so the second copy of the message belongs to the
    // refused append.
    EXPECT_EQ(err.data(), tooLarge + tooLarge);
    EXPECT_EQ(interpreter.exitCode(), 1);
    // Another file is written as ever.
    interpreter.runLine(R"(ECHO other>>C:\other.txt)");
    // The loss is remembered for the one file, not for the run.
    EXPECT_EQ(driveCFile("other.txt"), "other\r\n");

    // A single > starts the file afresh and so lifts the refusal; the >> after it is accepted
    // again.
    interpreter.runLine(R"(ECHO new>C:\PIPE.TXT)");
    interpreter.runLine(R"(ECHO more>>C:\PIPE.TXT)");
    EXPECT_EQ(driveCFile("PIPE.TXT"), "new\r\nmore\r\n");
    EXPECT_EQ(interpreter.exitCode(), 0);
    EXPECT_EQ(err.data(), tooLarge + tooLarge);
}

// The batch the shell pipe writes: nothing echoed, the command's output and the
// marker in the pipe file.
TEST_F(Interpreter, ShellPipeBatchFillsPipeFile)
{
    const ConsoleRun run = runBatchText("@ECHO OFF\r\nver >C:\\PIPE.TXT\r\nECHO QUORVANE>>C:\\PIPE.TXT\r\nEXIT\r\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The version text ends with its own CR LF, so the marker stands on a line of its own.
    EXPECT_EQ(driveCFile("PIPE.TXT"), console::versionText().toUtf8() + "QUORVANE\r\n");
}

TEST_F(Interpreter, TruncateAndAppend)
{
    // The digit in "1>" names standard output and must not be echoed. The blank before it is
    // dropped too: "ECHO new 1>" writes "new" and CR LF, with nothing between.
    const struct {
        const char* line;
        QByteArray expected;
    } cases[] = {
        {R"(ECHO new>C:\out.txt)", "new\r\n"},
        {R"(ECHO new>>C:\out.txt)", "old\r\nnew\r\n"},
        {R"(ECHO new 1>C:\out.txt)", "new\r\n"},
        {R"(ECHO new 1>> "C:\out.txt")", "old\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Put back before each case; otherwise an append would add to what the case before it
        // left.
        TempWorld::writeFile(world.driveC() + "/out.txt", "old\r\n");
        const ConsoleRun run = runLines({c.line});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(driveCFile("out.txt"), c.expected);
    }
}

// The caller polls the pipe file while the batch runs: each command's output
// is in the file as soon as the command has ended.
TEST_F(Interpreter, FileIsCompleteAfterEachCommand)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // One interpreter is driven line by line and stays alive, so the file is read between commands
    // and not after a finished run.
    console::Interpreter interpreter(out, err);
    EXPECT_TRUE(interpreter.runLine(R"(ECHO one>C:\PIPE.TXT)"));
    EXPECT_EQ(driveCFile("PIPE.TXT"), "one\r\n");
    EXPECT_TRUE(interpreter.runLine(R"(ECHO two>>C:\PIPE.TXT)"));
    EXPECT_EQ(driveCFile("PIPE.TXT"), "one\r\ntwo\r\n");
    EXPECT_FALSE(interpreter.runLine("EXIT"));
}

TEST_F(Interpreter, ErrorRedirectionTakesOnlyErrorOutput)
{
    QDir().mkpath(world.driveC() + "/Exists");
    const ConsoleRun failing = runLines({R"(MKDIR C:\Exists 2>C:\err.txt)"});
    EXPECT_EQ(failing.code, 1);
    EXPECT_EQ(failing.err, "");
    EXPECT_EQ(driveCFile("err.txt"), "A subdirectory or file C:\\Exists already exists.\r\n");

    const ConsoleRun echo = runLines({R"(ECHO hi 2>C:\err.txt)"});
    EXPECT_EQ(echo.out, "hi\r\n");
    // Tells an empty file from a missing one. The redirection also empties the file of the message
    // left by the run above, although ECHO writes no error.
    EXPECT_TRUE(QFileInfo::exists(world.driveC() + "/err.txt"));
    EXPECT_EQ(driveCFile("err.txt"), "");

    // Order matters: standard output goes to the file first, then 2>&1 sends errors to where
    // standard output now leads.
    const ConsoleRun both = runLines({R"(bogus >C:\all.txt 2>&1)"});
    EXPECT_EQ(both.err, "");
    EXPECT_EQ(driveCFile("all.txt"), notRecognized("bogus"));
}

TEST_F(Interpreter, NulDiscardsOutput)
{
    // Discarding the message does not discard the failure: the code is still 1 from the last
    // command.
    const ConsoleRun run = runLines({"ECHO gone >NUL", "bogus 2>nul"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 1);
}

// A target that cannot be opened: its Windows error on standard error, and the
// command does not run.
TEST_F(Interpreter, RefusedTargetStopsCommand)
{
    // The last target is refused for its ".." and is not folded into C:\out.txt.
    const struct {
        const char* target;
        QByteArray message;
    } cases[] = {
        {R"(C:\NoFolder\out.txt)", "The system cannot find the path specified.\r\n"},
        {R"(Q:\out.txt)", "The system cannot find the path specified.\r\n"},
        {R"(\\NOWHERE\C$\out.txt)", "The network path was not found.\r\n"},
        {R"(C:\a\..\out.txt)", "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // MKDIR is used because it leaves a trace of its own: had it run in spite of the refused
        // target, C:\Made would exist.
        const ConsoleRun run = runLines({QStringLiteral(R"(MKDIR C:\Made >%1)").arg(c.target)});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(QFileInfo::exists(world.driveC() + "/Made"));
    }
}

TEST_F(Interpreter, SkipsCommentsAndBlankLinesAndAtSigns)
{
    // REMARK shows that REM counts only as a whole word, and "@@ ECHO" that several at signs and
    // the blank after them are skipped.
    const ConsoleRun run = runLines({"REM ECHO not this", "rem", ":: nor this", "", "   ", "@@ ECHO shown",
                                     "REMARK"});
    EXPECT_EQ(run.out, "shown\r\n");
    EXPECT_EQ(run.err, notRecognized("REMARK"));
}

TEST_F(Interpreter, PercentSignsAndEchoText)
{
    // A doubled percent sign becomes one, while %PATH% is kept as written. ECHO drops just one
    // separator after its name, so the second of two blanks is printed, and "ECHO." gives an empty
    // line.
    const ConsoleRun run = runLines({"ECHO 100%% done", "ECHO %PATH%", "ECHO  two  blanks", "ECHO.", "ECHO:x"});
    EXPECT_EQ(run.out, "100% done\r\n%PATH%\r\n two  blanks\r\n\r\nx\r\n");
}

TEST_F(Interpreter, EchoState)
{
    const ConsoleRun run = runLines({"ECHO", "echo off", "ECHO", "Echo On", "ECHO"});
    // The state is only reported here: even while it is on, the command lines themselves do not
    // appear in the output.
    EXPECT_EQ(run.out, "ECHO is on.\r\nECHO is off.\r\nECHO is on.\r\n");
}

TEST_F(Interpreter, CommandNamesIgnoreCase)
{
    for (const char* name : {"ECHO", "echo", "eChO"})
        EXPECT_EQ(runLines({QStringLiteral("%1 x").arg(name)}).out, "x\r\n") << name;
    for (const char* name : {"VER", "ver", "Ver"})
        EXPECT_EQ(runLines({name}).out, console::versionText().toUtf8()) << name;
}

TEST_F(Interpreter, UnknownCommand)
{
    const ConsoleRun run = runLines({"Frobnicate /x y"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    // Only the command's name is quoted, without its arguments.
    EXPECT_EQ(run.err, notRecognized("Frobnicate"));

    // Its message follows a redirection of standard error.
    runLines({R"(Frobnicate 2>C:\err.txt)"});
    EXPECT_EQ(driveCFile("err.txt"), notRecognized("Frobnicate"));
}

TEST_F(Interpreter, ExitCodes)
{
    // A bare EXIT keeps the code of the command before it, and a successful ECHO sets it back to
    // 0. A redirection without a target fails with 1 and prints nothing to standard output.
    const struct {
        QStringList lines;
        int code;
        QByteArray out;
    } cases[] = {
        {{"ECHO a", "EXIT 3", "ECHO not run"}, 3, "a\r\n"},
        {{"EXIT /B 5"}, 5, ""},
        {{"bogus", "EXIT"}, 1, ""},
        {{"bogus", "ECHO b"}, 0, "b\r\n"},
        {{"ECHO c", "bogus"}, 1, "c\r\n"},
        {{"ECHO hi >"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(" | ").toStdString());
        const ConsoleRun run = runLines(c.lines);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(Interpreter, LineEndsAndByteOrderMark)
{
    // A bare LF ends a line as CR LF does, and the last line runs without any line end; output has
    // CR LF throughout.
    EXPECT_EQ(runBatchText("ECHO a\nECHO b\r\nECHO c").out, "a\r\nb\r\nc\r\n");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "EC" of ECHO would join \xBF.
    EXPECT_EQ(runBatchText("\xEF\xBB\xBF" "ECHO Grüße\n").out, "Grüße\r\n");
}

TEST_F(Interpreter, BatchFileByWindowsOrLocalPath)
{
    TempWorld::writeFile(world.driveC() + "/Jobs/run.bat", "@ECHO OFF\r\nECHO ran\r\nEXIT 4\r\n");
    // The second path differs from the file on disk in case only. A missing batch is reported like
    // an unknown command, but an unknown host gets the network message.
    const struct {
        QString path;
        int code;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {R"(C:\Jobs\run.bat)", 4, "ran\r\n", ""},
        {R"(c:\jobs\RUN.BAT)", 4, "ran\r\n", ""},
        {world.driveC() + "/Jobs/run.bat", 4, "ran\r\n", ""},
        {R"(C:\Jobs\missing.bat)", 1, "", notRecognized(R"(C:\Jobs\missing.bat)")},
        {R"(\\NOWHERE\C$\run.bat)", 1, "", "The network path was not found.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        // Fresh buffers and a fresh interpreter for each case, so neither output nor exit code
        // carries over.
        console::Interpreter interpreter(out, err);
        EXPECT_EQ(interpreter.runBatchFile(c.path), c.code);
        EXPECT_EQ(out.data(), c.out);
        EXPECT_EQ(err.data(), c.err);
    }
}

TEST(Ver, LineShape)
{
    const QString text = console::versionText();
    const QRegularExpression shape(QStringLiteral(R"(^\r\n([^\r\n\[]+) \[Version ([^\]\r\n]+)\]\r\n$)"));
    const QRegularExpressionMatch match = shape.match(text);
    // Stops the test here, since the captures below mean nothing without a match.
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    EXPECT_EQ(match.captured(2), QSysInfo::kernelVersion());
    // What the reader keeps: after the first two characters, up to the first "]".
    const QString kept = text.mid(2, text.indexOf(u']') - 1);
    // With "]" at index p, the characters from 2 to p number p - 1. In "\r\nAB [Version 1]" p is
    // 15, and mid(2, 14) gives "AB [Version 1]", bracket included.
    EXPECT_TRUE(kept.endsWith(QStringLiteral("[Version %1]").arg(QSysInfo::kernelVersion()))) << kept.toStdString();
}

}  // namespace
