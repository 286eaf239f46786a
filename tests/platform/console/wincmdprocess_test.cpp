// The wincmd executable as the programs run it: a batch file whose output goes
// to a pipe file, and /C command lines.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "consoletest.h"
#include "platform/core/settings.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// The address space of a wincmd that has started and waits for its next
// line, in bytes.
qint64 wincmdAddressSpace()
{
    QProcess idle;
    idle.start(platform::settings::wincmdPath(), {});
    if (!idle.waitForStarted(60000))
        return 0;
    idle.write("ECHO ready\n");
    while (!idle.readAllStandardOutput().contains("ready") && idle.waitForReadyRead(60000)) {
    }
    qint64 size = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(idle.processId()));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                size = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    idle.closeWriteChannel();
    idle.waitForFinished(60000);
    return size;
}
#endif

class Wincmd : public testing::Test {
protected:
    Wincmd()
    {
        world.addDomain("CORP%NET");
        world.addNode("CORP%NET", "ATLAS", "address=127.0.0.2\nremark=File server\n");
    }

    // Writes C:\ShellCommand.bat as the shell pipe does (the command, the
    // marker line, EXIT) and runs it; the pipe file's text.
    QByteArray runShellCommand(const QString& commandLine, ConsoleRun* run = nullptr)
    {
        QFile::remove(world.driveC() + "/PIPE.TXT");
        TempWorld::writeFile(world.driveC() + "/ShellCommand.bat",
                             "@ECHO OFF\r\n" + commandLine.toUtf8() + "\r\nECHO QUORVANE>>C:\\PIPE.TXT\r\nEXIT\r\n");
        const ConsoleRun result = runWincmd({QStringLiteral(R"(C:\ShellCommand.bat)")});
        EXPECT_EQ(result.out, "");
        if (run)
            *run = result;
        return TempWorld::readFile(world.driveC() + "/PIPE.TXT");
    }

    TempWorld world;
};

TEST_F(Wincmd, VersionThroughPipeFile)
{
    ConsoleRun run;
    const QByteArray pipe = runShellCommand(R"(ver >C:\PIPE.TXT)", &run);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(QRegularExpression(R"(^\r\n[^\r\n]+ \[Version [^\]\r\n]+\]\r\nQUORVANE\r\n$)")
                    .match(QString::fromUtf8(pipe))
                    .hasMatch())
        << pipe.toStdString();
}

TEST_F(Wincmd, MkdirThroughPipeFile)
{
    const QString line = R"(mkdir \""\"ATLAS"\"C$"\"Data Files"\ 2>C:\PIPE.TXT)";
    EXPECT_EQ(runShellCommand(line), "QUORVANE\r\n");
    EXPECT_TRUE(QFileInfo(world.network() + "/CORP%NET/ATLAS/C$/Data Files").isDir());
    EXPECT_EQ(runShellCommand(line), "A subdirectory or file \\\\ATLAS\\C$\\Data Files\\ already exists.\r\nQUORVANE\r\n");
    EXPECT_EQ(runShellCommand(R"(mkdir \""\"NOWHERE"\"C$"\"x"\ 2>C:\PIPE.TXT)"),
              "The network path was not found.\r\nQUORVANE\r\n");
}

TEST_F(Wincmd, NetViewThroughPipeFile)
{
    const QByteArray rule = QByteArray(79, '-') + "\r\n";
    const QByteArray nodes = "Server Name            Remark\r\n\r\n" + rule +
                             "\\\\ATLAS                File server\r\n"
                             "The command completed successfully.\r\n\r\nQUORVANE\r\n";
    EXPECT_EQ(runShellCommand(R"(@NET VIEW /DOMAIN:"CORP%%NET">C:\PIPE.TXT)"), nodes);
    EXPECT_EQ(runShellCommand(R"(net view >C:\PIPE.TXT)"), nodes);
    EXPECT_EQ(runShellCommand(R"(@NET VIEW /DOMAIN>C:\PIPE.TXT)"),
              "Domain\r\n\r\n" + rule + "CORP%NET\r\nThe command completed successfully.\r\n\r\nQUORVANE\r\n");
}

TEST_F(Wincmd, SlowDomainFillsPipeFileAfterDelay)
{
    constexpr int kDelayMs = 800;
    TempWorld slow;
    slow.addDomain("SLOW", 0, kDelayMs);
    slow.addNode("SLOW", "TORTOISE", "");
    QElapsedTimer timer;
    timer.start();
    TempWorld::writeFile(slow.driveC() + "/ShellCommand.bat",
                         "@ECHO OFF\r\nnet view >C:\\PIPE.TXT\r\nECHO QUORVANE>>C:\\PIPE.TXT\r\nEXIT\r\n");
    const ConsoleRun run = runWincmd({QStringLiteral(R"(C:\ShellCommand.bat)")});
    EXPECT_GE(timer.elapsed(), kDelayMs);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(TempWorld::readFile(slow.driveC() + "/PIPE.TXT").contains("\\\\TORTOISE\r\n"));
}

// One real echo to a node's loopback address, through the pipe file.
TEST_F(Wincmd, PingNodeThroughPipeFile)
{
    ConsoleRun run;
    const QString pipe = QString::fromUtf8(runShellCommand(R"(Ping -n 1 ATLAS >C:\PIPE.TXT)", &run));
    EXPECT_EQ(run.code, 0);
    const QRegularExpression report(QStringLiteral(
        R"(^\r\nPinging ATLAS \[127\.0\.0\.2\] with 32 bytes of data:\r\n)"
        R"(Reply from 127\.0\.0\.2: bytes=32 time(<1|=\d+)ms TTL=\d+\r\n)"
        R"(\r\nPing statistics for 127\.0\.0\.2:\r\n)"
        R"(    Packets: Sent = 1, Received = 1, Lost = 0 \(0% loss\),\r\n)"
        R"(Approximate round trip times in milli-seconds:\r\n)"
        R"(    Minimum = \d+ms, Maximum = \d+ms, Average = \d+ms\r\n)"
        R"(QUORVANE\r\n$)"));
    EXPECT_TRUE(report.match(pipe).hasMatch()) << pipe.toStdString();
}

TEST_F(Wincmd, CommandLines)
{
    const QByteArray notRecognized = "'Frob' is not recognized as an internal or external command,\r\n"
                                     "operable program or batch file.\r\n";
    const struct {
        QStringList arguments;
        int code;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {{"/C", "ECHO", "hello", "world"}, 0, "hello world\r\n", ""},
        {{"/c", "echo 50%% off"}, 0, "50% off\r\n", ""},
        {{"/C", "Frob", "x"}, 1, "", notRecognized},
        {{"/C", "EXIT 7"}, 7, "", ""},
        {{"/C", "NET", "VIEW", "/X"}, 1, "",
         "The syntax of this command is:\r\n\r\nNET VIEW [\\\\computername | /DOMAIN[:domainname]]\r\n"},
        {{"/C", "Ping -n 1 NOWHERE.invalid"}, 1,
         "Ping request could not find host NOWHERE.invalid. Please check the name and try again.\r\n", ""},
        // Without /C, a command that is not a batch file runs as a command line.
        {{"ECHO", "typed", "by", "hand"}, 0, "typed by hand\r\n", ""},
        {{"net", "view", "/x"}, 1, "",
         "The syntax of this command is:\r\n\r\nNET VIEW [\\\\computername | /DOMAIN[:domainname]]\r\n"},
        {{R"(C:\missing.bat)"}, 1, "", "'C:\\missing.bat' is not recognized as an internal or external command,\r\n"
                                      "operable program or batch file.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ConsoleRun run = runWincmd(c.arguments);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// A redirection whose file cannot be written fails its command, as cmd does:
// the system's reason on standard error and error level 1. What was written
// before the failure stays; nothing is written after it, and nothing waits on
// a pipe. The next line of a batch runs.
TEST_F(Wincmd, ARedirectionThatCannotBeWrittenFailsTheCommandWithTheReason)
{
    const QByteArray tooLarge = "The file size exceeds the limit allowed and cannot be saved.\r\n";
    const QByteArray denied = "Access is denied.\r\n";
    const QString drive = world.driveC();
    QDir().mkpath(drive + "/Folder");
    TempWorld::writeFile(drive + "/full.txt", "0123456789");
    // A pipe nobody reads, and one with a reader that reads nothing: writing
    // could block on either.
    for (const char* name : {"/fifo", "/heard"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(drive + name).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(drive + "/heard").constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const struct {
        const char* why;
        QString line;
        std::optional<long long> sizeLimit;
        QByteArray err;
        QString file;      // the target's file, when a regular one
        QByteArray bytes;  // what it holds after
    } cases[] = {
        {"a full disk cuts the output", R"(ECHO 0123456789 again >C:\out.txt)", 10, tooLarge, drive + "/out.txt",
         "0123456789"},
        {"an append to a full disk", R"(ECHO more >>C:\full.txt)", 10, tooLarge, drive + "/full.txt", "0123456789"},
        {"error output to a full disk", R"(Frob 2>C:\out.txt)", 10, tooLarge, drive + "/out.txt", "'Frob' is "},
        {"a folder", R"(ECHO x >C:\Folder)", std::nullopt, denied, {}, {}},
        {"a pipe without a reader", R"(ECHO x >C:\fifo)", std::nullopt, denied, {}, {}},
        {"an append to a pipe without a reader", R"(ECHO x >>C:\fifo)", std::nullopt, denied, {}, {}},
        {"a pipe with a reader", R"(ECHO x >C:\heard)", std::nullopt, denied, {}, {}},
        {"an append to a pipe with a reader", R"(ECHO x >>C:\heard)", std::nullopt, denied, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(drive + "/out.txt");
        ConsoleRun run;
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(*c.sizeLimit);
            run = runWincmd({"/C", c.line}, 20000);
        }
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        if (!c.file.isEmpty()) {
            EXPECT_EQ(TempWorld::readFile(c.file), c.bytes);
        }
    }
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    ::close(reader);

    // The reason of a disk that is full; the batch goes on with its next line.
    const SmallDisk disk(drive + "/small");
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk can be mounted here: " << disk.problem().toStdString();
    disk.fill();
    TempWorld::writeFile(drive + "/small.bat", "@ECHO OFF\r\nver >C:\\small\\out.txt\r\nECHO next\r\n");
    const ConsoleRun run = runWincmd({R"(C:\small.bat)"}, 20000);
    EXPECT_EQ(run.err, "There is not enough space on the disk.\r\n");
    EXPECT_EQ(run.out, "next\r\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(QFileInfo(drive + "/small/out.txt").size(), 0);
}

// A batch of one line of 10 MB: run as a line of any length is, and, where
// memory runs out, ended with the system's message and exit code 1, without
// its next line (a cut output is never followed by the marker).
TEST_F(Wincmd, ALineTooLongForTheMemoryEndsTheRunWithTheReason)
{
    const QByteArray text(10 * 1024 * 1024, 'x');
    TempWorld::writeFile(world.driveC() + "/long.bat",
                         "@ECHO OFF\r\nECHO " + text + ">C:\\out.txt\r\nECHO QUORVANE>>C:\\PIPE.TXT\r\nEXIT\r\n");
    ConsoleRun run = runWincmd({R"(C:\long.bat)"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(TempWorld::readFile(world.driveC() + "/out.txt") == text + "\r\n");
    EXPECT_EQ(TempWorld::readFile(world.driveC() + "/PIPE.TXT"), "QUORVANE\r\n");

    // No block of memory of 16 MiB or more is given: the line as text needs 20.
    QFile::remove(world.driveC() + "/PIPE.TXT");
    QFile::remove(world.driveC() + "/out.txt");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator sets the bound (a limit of the address
    // space leaves it no room to start), and writes its own warnings beside;
    // what it may leak on the way out of an allocation that failed is not
    // this test's concern.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") +
                                           ":allocator_may_return_null=1:max_allocation_size_mb=16:detect_leaks=0"
                                           ":log_path=" + world.root() + "/sanitizer");
    process.setProcessEnvironment(environment);
    process.start(platform::settings::wincmdPath(), {R"(C:\long.bat)"});
#else
    process.setProcessEnvironment(environment);
    process.start("prlimit", {"--as=" + QString::number(wincmdAddressSpace() + 16 * 1024 * 1024), "--",
                              platform::settings::wincmdPath(), R"(C:\long.bat)"});
#endif
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError(), "Not enough memory resources are available to process this command.\r\n");
    EXPECT_FALSE(QFileInfo::exists(world.driveC() + "/PIPE.TXT")) << "the run ended at the line";
}

TEST_F(Wincmd, BatchFileExitCodeAndLocalPath)
{
    const QString batch = world.root() + "/local.bat";
    TempWorld::writeFile(batch, "@echo off\nECHO first\nEXIT 3\nECHO never\n");
    const ConsoleRun run = runWincmd({batch});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out, "first\r\n");
}

TEST_F(Wincmd, LinesFromStandardInput)
{
    QProcess process;
    process.start(platform::settings::wincmdPath(), {});
    ASSERT_TRUE(process.waitForStarted(60000));
    process.write("ECHO one\nbogus\nEXIT 4\nECHO never\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 4);
    EXPECT_EQ(process.readAllStandardOutput(), "one\r\n");
}

}  // namespace
