// The shell pipe against the real command interpreter, wincmd.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include "common/eventturns.h"
#include "common/fulldisk.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/processend.h"
#include "platform/core/settings.h"
#include "quorvane/support/cmdline.h"
#include "quorvane/support/shelljob.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"
#include "supportfixture.h"

using namespace modQuorvane;

namespace {

const QString TimedOut = QStringLiteral("*** COMMAND TIMED OUT ***");

// A world of one domain: ATLAS online, GHOST offline; SLOW answers its
// listing only after half a minute. Waits take the window's events every 20 ms.
class ShellPipeTest : public SupportTest {
protected:
    void SetUp() override
    {
        world.addDomain(QStringLiteral("CORP"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("address=127.0.0.2\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("GHOST"), QStringLiteral("online=false\n"));
        world.addDomain(QStringLiteral("SLOW"), 0, 30000);
        state().Timings.SliceMs = 20;
    }
    // Commands time out after 3 x 100 ms.
    void shortenTimeOut()
    {
        state().Timings.ShellPauses = 3;
        state().Timings.ShellPauseMs = 100;
    }
    QString share() const { return world.network() + QStringLiteral("/CORP/ATLAS/C$"); }
    // The local file of a work file of this instance.
    static QString local(const QString& windowsPath) { return platform::paths::toLocal(windowsPath).path; }
    QString batchLine(int index = 1) const
    {
        return QString::fromUtf8(TempWorld::readFile(local(ShellBatchFile())).split('\n').value(index)).chopped(1);
    }
    // The marker line that the last batch file writes: its third line echoes it.
    QString batchMarker() const
    {
        const QString echo = batchLine(2);
        return echo.mid(5, echo.indexOf(QStringLiteral(">>")) - 5);
    }
};

TEST_F(ShellPipeTest, VerReturnsTheVersionLinesWithoutTheMarker)
{
    const QString output = ShellPipe(QStringLiteral("ver "));
    EXPECT_TRUE(output.startsWith(QStringLiteral("\r\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(" [Version "))) << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("]\r\n"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("QUORVANE")));

    // The batch file holds the four lines, each ended by CR LF; the marker is
    // the word and a number of 128 bits drawn for the run.
    const QString marker = batchMarker();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QUORVANE-[0-9a-f]{32}$")).match(marker).hasMatch())
        << marker.toStdString();
    EXPECT_EQ(QString::fromUtf8(TempWorld::readFile(local(ShellBatchFile()))),
              QStringLiteral("@ECHO OFF\r\nver >%1\r\nECHO %2>>%1\r\nEXIT\r\n").arg(ShellOutputFile(), marker));
    ShellPipe(QStringLiteral("ver "));
    EXPECT_NE(batchMarker(), marker) << "each run draws its own";
}

TEST_F(ShellPipeTest, WhatACommandPrints)
{
    QDir().mkpath(world.driveC() + QStringLiteral("/exists"));
    const struct {
        const char* why;
        bool whole;  // ShellOutput (then the marker line) instead of ShellPipe
        QString command;
        QString output;
        QString batchLine;  // empty: not checked
    } cases[] = {
        {"ShellOutput keeps the marker line", true, QStringLiteral("echo one"), QStringLiteral("one\r\n"), {}},
        {"a command without output gives an empty text", false, QStringLiteral("mkdir C:\\fresh"), QString(), {}},
        {"an unknown command's message goes to standard error, which is not read", false,
         QStringLiteral("frobnicate now"), QString(), {}},
        {"empty lines of the output are kept", false, QStringLiteral("net view /domain"),
         QStringLiteral("Domain\r\n\r\n") + QString(79, QLatin1Char('-')) +
             QStringLiteral("\r\nCORP\r\nSLOW\r\nThe command completed successfully.\r\n\r\n"),
         {}},
        {"mkdir in capitals is redirected like any command: its error does not show", true,
         QStringLiteral("MKDIR C:\\exists"), QString(), QStringLiteral("MKDIR C:\\exists>") + ShellOutputFile()},
        {"a command whose text mentions mkdir keeps its output", false, QStringLiteral("echo please mkdir it"),
         QStringLiteral("please mkdir it\r\n"), QStringLiteral("echo please mkdir it>") + ShellOutputFile()},
        {"a quote left open is closed before the redirection", false, QStringLiteral("echo \"open"),
         QStringLiteral("\"open\"\r\n"), QStringLiteral("echo \"open\">") + ShellOutputFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.whole) {
            const QString output = ShellOutput(c.command);
            EXPECT_EQ(output, c.output + batchMarker() + QStringLiteral("\r\n"));
        } else {
            EXPECT_EQ(ShellPipe(c.command), c.output);
        }
        if (!c.batchLine.isEmpty()) {
            EXPECT_EQ(batchLine(), c.batchLine);
        }
    }
}

// Names, remarks and messages may hold the marker word, even lines just like
// a marker line: only the batch's own last line ends the output.
TEST_F(ShellPipeTest, TheMarkerWordInACommandsOutputIsTheCommandsText)
{
    world.addDomain(QStringLiteral("QUORVANE"));
    world.addNode(QStringLiteral("QUORVANE"), QStringLiteral("QUORVANE01"), QStringLiteral("remark=QUORVANE\n"));
    world.addNode(QStringLiteral("QUORVANE"), QStringLiteral("ZULU"));
    const QString dashes = QString(79, QLatin1Char('-'));
    const struct {
        const char* why;
        QString command;
        QString output;
    } cases[] = {
        {"the word alone on a line", QStringLiteral("echo QUORVANE"), QStringLiteral("QUORVANE\r\n")},
        {"the word inside a line", QStringLiteral("echo before QUORVANE after"),
         QStringLiteral("before QUORVANE after\r\n")},
        {"a line made like a marker line", QStringLiteral("echo QUORVANE-0123456789abcdef0123456789abcdef"),
         QStringLiteral("QUORVANE-0123456789abcdef0123456789abcdef\r\n")},
        {"a line made like the batch's marker command", QStringLiteral("echo ECHO QUORVANE"),
         QStringLiteral("ECHO QUORVANE\r\n")},
        {"a domain named after it, with the lines after it",
         QStringLiteral("net view /domain"),
         QStringLiteral("Domain\r\n\r\n") + dashes +
             QStringLiteral("\r\nCORP\r\nQUORVANE\r\nSLOW\r\nThe command completed successfully.\r\n\r\n")},
        {"a node and a remark named after it, with the lines after them",
         QStringLiteral("net view /domain:QUORVANE"),
         QStringLiteral("Server Name            Remark\r\n\r\n") + dashes +
             QStringLiteral("\r\n\\\\QUORVANE01           QUORVANE\r\n\\\\ZULU\r\n"
                            "The command completed successfully.\r\n\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ShellPipe(c.command), c.output);
        // ShellOutput gives the same text and then the batch's marker line.
        const QString whole = ShellOutput(c.command);
        EXPECT_EQ(whole, c.output + batchMarker() + QStringLiteral("\r\n"));
    }
}

// The copy engine makes its folders with "mkdir " and a MakeDosPath path, and
// judges the result by the text: empty is success, anything else the reason.
TEST_F(ShellPipeTest, MkdirReportsEveryFailureAndMakesExactlyTheNameGiven)
{
    QDir().mkpath(share() + QStringLiteral("/Old"));
    const QString notFound = QStringLiteral("The network path was not found.\r\n");
    const struct {
        const char* path;
        const char* folder;  // expected under the share afterwards; nullptr: nothing is made
        QString output;
    } cases[] = {
        // A new folder, with and without the trailing backslash.
        {"\\\\ATLAS\\C$\\New\\", "New", {}},
        {"\\\\ATLAS\\C$\\Fresh", "Fresh", {}},
        // An existing folder, both ways.
        {"\\\\ATLAS\\C$\\Old\\", "Old", QStringLiteral("A subdirectory or file \\\\ATLAS\\C$\\Old\\ already exists.\r\n")},
        {"\\\\ATLAS\\C$\\Old", "Old", QStringLiteral("A subdirectory or file \\\\ATLAS\\C$\\Old already exists.\r\n")},
        // A node that is not in the network, or does not answer.
        {"\\\\NOWHERE\\C$\\x\\", nullptr, notFound},
        {"\\\\NOWHERE\\C$\\x", nullptr, notFound},
        {"\\\\GHOST\\C$\\x", nullptr, notFound},
        // Percent signs, once or twice in a row, and blanks.
        {"\\\\ATLAS\\C$\\50%off", "50%off", {}},
        {"\\\\ATLAS\\C$\\a%%b\\", "a%%b", {}},
        {"\\\\ATLAS\\C$\\%TEMP%", "%TEMP%", {}},
        {"\\\\ATLAS\\C$\\Data Files\\Sub Dir", "Data Files/Sub Dir", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShellPipe(QStringLiteral("mkdir ") + MakeDosPath(QString::fromLatin1(c.path))), c.output);
        if (c.folder) {
            EXPECT_TRUE(QFileInfo(share() + QLatin1Char('/') + QLatin1String(c.folder)).isDir());
        }
    }
    // Nothing else was made: no folder named after a swallowed redirection,
    // none on the offline node.
    EXPECT_EQ(QDir(share()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("%TEMP%"), QStringLiteral("50%off"), QStringLiteral("a%%b"),
                           QStringLiteral("Data Files"), QStringLiteral("Fresh"), QStringLiteral("New"),
                           QStringLiteral("Old")}));
    EXPECT_EQ(QDir(world.network() + QStringLiteral("/CORP/GHOST/C$")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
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

// ---- Two instances of one user ---------------------------------------------

// Another instance on the same drive C: and network: the pipe user program,
// started with the commands it runs in turn; their outputs once it has ended.
class PipeUser {
public:
    explicit PipeUser(const QStringList& commands)
        : PipeUser(QCoreApplication::applicationDirPath() + QStringLiteral("/pipe_user"), commands)
    {
    }
    // The program started through another (which starts it with its arguments).
    PipeUser(const QString& program, const QStringList& arguments)
    {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.start();
    }
    ~PipeUser()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for its end: the output of each command, or no value when the
    // program did not end normally within the time.
    std::optional<QStringList> outputs()
    {
        if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit ||
            process_.exitCode() != 0)
            return std::nullopt;
        QStringList texts;
        for (const QByteArray& line : process_.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                texts << QString::fromUtf8(QByteArray::fromBase64(line));
        return texts;
    }

private:
    QProcess process_;
};

TEST_F(ShellPipeTest, TwoInstancesAtOnceEachReadTheirOwnOutput)
{
    // One instance lists a domain that answers after 300 ms, twice; the other
    // meanwhile runs one quick command after another.
    world.addDomain(QStringLiteral("LATE"), 0, 300);
    world.addNode(QStringLiteral("LATE"), QStringLiteral("ATLAS"));
    const QString late = QStringLiteral("net view /domain:LATE");
    QStringList slowCommands{late, QStringLiteral("echo slow one"), late, QStringLiteral("echo slow two")};
    QStringList quickCommands;
    for (int i = 1; i <= 40; ++i)
        quickCommands << QStringLiteral("echo quick %1 done").arg(i);
    PipeUser slow(slowCommands);
    PipeUser quick(quickCommands);

    const QString listing = QStringLiteral("Server Name            Remark\r\n\r\n") + QString(79, QLatin1Char('-')) +
                            QStringLiteral("\r\n\\\\ATLAS\r\nThe command completed successfully.\r\n\r\n");
    QStringList slowExpected{listing, QStringLiteral("slow one\r\n"), listing, QStringLiteral("slow two\r\n")};
    QStringList quickExpected;
    for (int i = 1; i <= 40; ++i)
        quickExpected << QStringLiteral("quick %1 done\r\n").arg(i);
    EXPECT_EQ(slow.outputs(), std::optional(slowExpected));
    EXPECT_EQ(quick.outputs(), std::optional(quickExpected));
    // And this instance's pipe is untouched by both.
    EXPECT_EQ(ShellPipe(QStringLiteral("echo this one")), QStringLiteral("this one\r\n"));
    EXPECT_TRUE(world.eventLogLines().isEmpty()) << world.eventLogLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ShellPipeTest, WorkFilesOfInstancesThatRunNoLongerAreRemoved)
{
    // Another instance that runs: a process holding its lock file locked. A
    // process of some number that runs tells nothing any more: in another
    // process-id namespace that number may be anyone's.
    const QString held = QStringLiteral("1.00000000000000aa");
    const QString heldLock = world.driveC() + QStringLiteral("/ShellCommand.%1.lock").arg(held);
    TempWorld::writeFile(heldLock, {});
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), heldLock, QStringLiteral("sleep"),
                                           QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    const auto locked = [](const QString& lockFile) {
        return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), lockFile, QStringLiteral("true")}) != 0;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return locked(heldLock); }, 10000));
    QProcess running;
    running.start(platform::settings::wincmdPath(), {});
    ASSERT_TRUE(running.waitForStarted());
    const QString free = QStringLiteral("%1.0123456789abcdef").arg(running.processId());
    TempWorld::writeFile(world.driveC() + QStringLiteral("/ShellCommand.%1.lock").arg(free), {});
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* why;
        QString name;
        bool old;
        bool kept;
    } cases[] = {
        {"a pair whose lock is held stays, however old", QStringLiteral("ShellCommand.%1.bat").arg(held), true, true},
        {"", QStringLiteral("PIPE.%1.TXT").arg(held), true, true},
        {"", QStringLiteral("ShellCommand.%1.lock").arg(held), true, true},
        {"a pair whose lock is free goes, however recent, though a process of its number runs",
         QStringLiteral("ShellCommand.%1.bat").arg(free), false, false},
        {"", QStringLiteral("PIPE.%1.TXT").arg(free), false, false},
        {"", QStringLiteral("ShellCommand.%1.lock").arg(free), false, false},
        {"the names compare without regard to case", QStringLiteral("pipe.%1.TXT").arg(free).toUpper(), false, false},
        {"an old pair without its lock file goes", QStringLiteral("ShellCommand.%1.bat").arg(running.processId()), true,
         false},
        {"", QStringLiteral("PIPE.%1.TXT").arg(running.processId()), true, false},
        {"", QStringLiteral("PIPE.7.1111111111111111.TXT"), true, false},
        {"a recent one may belong to a command under way", QStringLiteral("PIPE.7.2222222222222222.TXT"), false, true},
        {"", QStringLiteral("PIPE.3000000.TXT"), false, true},
        {"other files are no work files", QStringLiteral("PIPE.TXT.%1").arg(running.processId()), true, true},
        {"", QStringLiteral("ShellCommand.x%1.bat").arg(running.processId()), true, true},
        {"", QStringLiteral("ShellCommand.1.lock.bak"), true, true},
    };
    for (const auto& c : cases) {
        const QString path = world.driveC() + QLatin1Char('/') + c.name;
        if (!QFile::exists(path))
            TempWorld::writeFile(path, "QUORVANE\r\n");
        if (c.old) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    EXPECT_EQ(ShellPipe(QStringLiteral("echo first")), QStringLiteral("first\r\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(QFile::exists(world.driveC() + QLatin1Char('/') + c.name), c.kept) << c.name.toStdString();
    }
    // This instance's own pair and lock file are there, its lock held.
    EXPECT_TRUE(QFile::exists(local(ShellBatchFile())));
    const QString ownLock = local(ShellBatchFile()).chopped(4) + QStringLiteral(".lock");
    ASSERT_TRUE(QFile::exists(ownLock));
    EXPECT_TRUE(locked(ownLock));
    // Its shutdown removes all three.
    DeleteShellWorkFiles();
    EXPECT_FALSE(QFile::exists(local(ShellBatchFile())));
    EXPECT_FALSE(QFile::exists(local(ShellOutputFile())));
    EXPECT_FALSE(QFile::exists(ownLock));
    holder.kill();
    holder.waitForFinished();
    running.kill();
    running.waitForFinished();
}

TEST_F(ShellPipeTest, TheWorkFilesNamesArePartlyDrawnAtRandom)
{
    // The process id, for the reader's eye, then a number drawn for this
    // instance; the two files share both.
    static const QRegularExpression name(QStringLiteral("^C:\\\\PIPE\\.(\\d+)\\.[0-9a-f]{16}\\.TXT$"));
    const QRegularExpressionMatch own = name.match(ShellOutputFile());
    ASSERT_TRUE(own.hasMatch()) << ShellOutputFile().toStdString();
    EXPECT_EQ(own.captured(1).toLongLong(), QCoreApplication::applicationPid());
    EXPECT_EQ(ShellBatchFile(), ShellOutputFile().replace(QStringLiteral("PIPE."), QStringLiteral("ShellCommand."))
                                    .replace(QStringLiteral(".TXT"), QStringLiteral(".bat")));
}

// The arguments of unshare that run the pipe user program in a process-id
// namespace of its own (as a sandbox starts it), as process 1.
QStringList inOwnNamespace(const QStringList& commands)
{
    return QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--pid"),
                       QStringLiteral("--fork"), QStringLiteral("--mount"), QStringLiteral("--mount-proc"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/pipe_user")} +
           commands;
}

TEST_F(ShellPipeTest, TwoInstancesWithOneProcessIdEachReadTheirOwnOutput)
{
    if (QProcess::execute(QStringLiteral("unshare"), inOwnNamespace({})) != 0)
        GTEST_SKIP() << "this machine makes no process-id namespace for this user";
    // One instance lists a domain that answers after 300 ms, twice; the other
    // meanwhile runs one quick command after another; both are process 1.
    world.addDomain(QStringLiteral("LATE"), 0, 300);
    world.addNode(QStringLiteral("LATE"), QStringLiteral("ATLAS"));
    const QString late = QStringLiteral("net view /domain:LATE");
    const QStringList slowCommands{late, QStringLiteral("echo slow one"), late, QStringLiteral("echo slow two")};
    QStringList quickCommands;
    for (int i = 1; i <= 40; ++i)
        quickCommands << QStringLiteral("echo quick %1 done").arg(i);
    PipeUser slow(QStringLiteral("unshare"), inOwnNamespace(slowCommands));
    PipeUser quick(QStringLiteral("unshare"), inOwnNamespace(quickCommands));

    const QString listing = QStringLiteral("Server Name            Remark\r\n\r\n") + QString(79, QLatin1Char('-')) +
                            QStringLiteral("\r\n\\\\ATLAS\r\nThe command completed successfully.\r\n\r\n");
    const QStringList slowExpected{listing, QStringLiteral("slow one\r\n"), listing, QStringLiteral("slow two\r\n")};
    QStringList quickExpected;
    for (int i = 1; i <= 40; ++i)
        quickExpected << QStringLiteral("quick %1 done\r\n").arg(i);
    EXPECT_EQ(slow.outputs(), std::optional(slowExpected));
    EXPECT_EQ(quick.outputs(), std::optional(quickExpected));
    // Each left its pair and its lock file, under names of process 1.
    QStringList left = QDir(world.driveC()).entryList(QDir::Files);
    left.sort();
    static const QRegularExpression name(
        QStringLiteral("^(?:ShellCommand\\.1\\.[0-9a-f]{16}\\.(?:bat|lock)|PIPE\\.1\\.[0-9a-f]{16}\\.TXT)$"));
    ASSERT_EQ(left.size(), 6) << left.join(QLatin1Char(' ')).toStdString();
    for (const QString& file : left)
        EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
    EXPECT_TRUE(world.eventLogLines().isEmpty()) << world.eventLogLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ShellPipeTest, ACommandThatTimesOutIsEndedAndTheNextOneRuns)
{
    const QString command = QStringLiteral("net view /domain:SLOW");
    shortenTimeOut();
    std::shared_ptr<const platform::process::Handle> batch;
    QTimer::singleShot(0, [&] { batch = state().ShellBatch; });
    EXPECT_EQ(ShellOutput(command), QStringLiteral("\r\n") + command + QStringLiteral("\r\n") + TimedOut);
    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->waitForEnd(60000));

    // The work files are free: the next command answers, without a box.
    state().Timings = WaitTimings{};
    EXPECT_TRUE(ShellPipe(QStringLiteral("ver ")).contains(QStringLiteral("[Version ")));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

// The last command's process has ended and an unrelated process, in a
// process group of its own, has its number: neither the next command nor the
// close takes it for the command's (the close would end its whole group).
// Shown in a process-id namespace where the next number can be chosen.
TEST_F(ShellPipeTest, AProcessThatTookTheNumberOfAnEndedCommandIsLeftAlone)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pid_reuse");
    QProcess run;
    run.start(QStringLiteral("unshare"), QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                     QStringLiteral("--pid"), QStringLiteral("--fork"),
                                                     QStringLiteral("--mount"), QStringLiteral("--mount-proc"), program});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString said = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 77)
        GTEST_SKIP() << "this machine does not let the next process number be chosen: " << said.toStdString();
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 1 && said.contains(QStringLiteral("unshare:")))
        GTEST_SKIP() << "this machine makes no process-id namespace for this user: " << said.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said, QString());
    EXPECT_TRUE(world.eventLogLines().isEmpty()) << world.eventLogLines().join(QLatin1Char('\n')).toStdString();
}

// The shutdown comes while a command runs (the program ends right after it,
// and nobody waits for the command any more): the command is ended with what
// it started, and nothing writes a work file once they are removed.
TEST_F(ShellPipeTest, TheShutdownEndsTheCommandUnderWayAndNoWorkFileComesBack)
{
    world.addDomain(QStringLiteral("LATE"), 0, 2000);
    ShellJob job;
    QString error;
    ASSERT_TRUE(job.start(QStringLiteral("net view /domain:LATE>") + ShellOutputFile(), &error)) << error.toStdString();
    const std::shared_ptr<const platform::process::Handle> handle = state().ShellBatch;
    ASSERT_TRUE(handle);
    const qint64 batch = handle->pid();
    // The command runs once its output file is there: the batch has been read
    // and the listing is being waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(local(ShellOutputFile())); }, 30000));
    ASSERT_FALSE(handle->ended());
    // The batch runs in a process group of its own, which its children share.
    const pid_t group = ::getpgid(pid_t(batch));
    ASSERT_GT(group, 1);
    ASSERT_NE(group, ::getpgrp());
    const auto groupMembers = [group] {
        QList<qint64> members;
        for (const qint64 pid : platform::process::processIds())
            if (::getpgid(pid_t(pid)) == group && platform::process::isRunning(pid))
                members << pid;
        return members;
    };

    DeleteShellWorkFiles();
    EXPECT_TRUE(handle->ended());
    EXPECT_EQ(groupMembers(), QList<qint64>{});
    EXPECT_EQ(world.workFiles(QCoreApplication::applicationPid()), QStringList{});
    // Well after the listing would have been written: still nothing.
    QTest::qWait(3000);
    EXPECT_EQ(groupMembers(), QList<qint64>{});
    EXPECT_EQ(world.workFiles(QCoreApplication::applicationPid()), QStringList{});
    EXPECT_FALSE(history().contains(QStringLiteral("Can't"))) << history().toStdString();
}

// A command whose output fills the disk: the batch ends at once, and its
// marker line cannot follow the output. The pipe fails then, with the
// reason the batch gave, instead of taking the cut output for the whole of it
// or waiting out its time-out.
TEST_F(ShellPipeTest, OutputCutByAFullDiskFailsWithTheReasonWhenTheBatchEnds)
{
    world.addDomain(QStringLiteral("BIG"));
    for (int i = 0; i < 40; ++i)
        world.addNode(QStringLiteral("BIG"), QStringLiteral("NODE%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("remark=A node of the big domain\n"));
    const QString command = QStringLiteral("net view /domain:BIG");
    const QString whole = ShellPipe(command);
    ASSERT_GT(whole.size(), 1000) << whole.toStdString();
    ASSERT_TRUE(whole.contains(QStringLiteral("NODE39")));

    const long long limit = 600;
    const QString failure = QStringLiteral("Command failed (") + command +
                            QStringLiteral(").\r\nThe file size exceeds the limit allowed and cannot be saved.");
    {
        const FileSizeLimit fullDisk(limit);
        dialogs.message(failure, platform::ui::msg::OK, QStringLiteral("ShellOutput"), platform::ui::msg::Critical);
        EXPECT_EQ(ShellPipe(command), QString());
        dialogs.message(failure, platform::ui::msg::OK, QStringLiteral("ShellOutput"), platform::ui::msg::Critical);
        EXPECT_EQ(ShellOutput(command), QString());
    }
    EXPECT_EQ(history().count(QStringLiteral("The file size exceeds the limit allowed and cannot be saved.")), 2)
        << history().toStdString();
    // The file holds the part that was written, without the marker line.
    const QByteArray cut = TempWorld::readFile(local(ShellOutputFile()));
    EXPECT_EQ(cut.size(), limit);
    EXPECT_TRUE(whole.toUtf8().startsWith(cut));
    EXPECT_FALSE(cut.contains("QUORVANE"));
}

TEST_F(ShellPipeTest, AWorkFileHeldByARunningCommandFailsWithAClearMessage)
{
    state().Timings.WorkFileRetryMs = 20;
    // A command started on its own is left to run; it holds the work files.
    StartShellCommand(QStringLiteral("net view /domain:SLOW>") + ShellOutputFile());
    const EventTurns turns;
    dialogs.message(QStringLiteral("Can't delete ") + ShellBatchFile() +
                        QStringLiteral("\r\nThe process cannot access the file"),
                    platform::ui::msg::OK, QStringLiteral("ShellOutput"));
    EXPECT_EQ(ShellPipe(QStringLiteral("ver ")), QString());
    EXPECT_TRUE(history().contains(QStringLiteral("Can't delete ") + ShellBatchFile()));
    // The window took its events while the delete was retried.
    EXPECT_GE(turns.count(), state().Timings.WorkFileTries - 1);
    ASSERT_TRUE(state().ShellBatch);
    ASSERT_TRUE(platform::process::endTree(*state().ShellBatch, nullptr));
}

TEST_F(ShellPipeTest, TheWindowTakesItsEventsWhileACommandRuns)
{
    // The command answers after 600 ms; the pipe waits in slices of 20 ms.
    world.addDomain(QStringLiteral("LATE"), 0, 600);
    const EventTurns turns;
    EXPECT_EQ(ShellPipe(QStringLiteral("net view /domain:LATE")), QStringLiteral("There are no entries in the list.\r\n\r\n"));
    EXPECT_GE(turns.count(), 10);
}

// ---- Work files and an interpreter that cannot be used ---------------------

TEST_F(ShellPipeTest, ADriveCFolderThatDoesNotExistIsCreated)
{
    const QString drive = world.root() + QStringLiteral("/new/drive_c");
    qputenv("QUORVANE_DRIVE_C", QFile::encodeName(drive));
    EXPECT_TRUE(ShellPipe(QStringLiteral("ver ")).contains(QStringLiteral("[Version ")));
    EXPECT_TRUE(QFileInfo(drive).isDir());
    EXPECT_EQ(QFileInfo(drive).permissions() & 0077, 0);
    EXPECT_TRUE(QFileInfo::exists(local(ShellBatchFile())));
}

TEST_F(ShellPipeTest, ABatchFileThatCannotBeWrittenIsReportedAtOnce)
{
    // Drive C: would have to be made inside a file.
    TempWorld::writeFile(world.root() + QStringLiteral("/plain"), "x");
    const QString drive = world.root() + QStringLiteral("/plain/drive_c");
    qputenv("QUORVANE_DRIVE_C", QFile::encodeName(drive));
    QElapsedTimer clock;
    clock.start();
    dialogs.message(QStringLiteral("Can't write ") + ShellBatchFile() + QStringLiteral("\r\n") + local(ShellBatchFile()) +
                        QStringLiteral(": "),
                    platform::ui::msg::OK, QStringLiteral("ShellOutput"), platform::ui::msg::Critical);
    EXPECT_EQ(ShellPipe(QStringLiteral("ver ")), QString());
    EXPECT_LT(clock.elapsed(), 10000) << "reported at once, not after the time-out";
    EXPECT_TRUE(history().contains(QStringLiteral("Can't write ") + ShellBatchFile()));
}

class NoInterpreterTest : public ShellPipeTest {
protected:
    void SetUp() override
    {
        ShellPipeTest::SetUp();
        platform::process::setInterceptor([](const platform::process::Request& request) {
            if (request.kind != platform::process::Kind::Batch)
                return std::optional<platform::process::Started>();
            return std::optional(platform::process::Started{
                false, -1, QStringLiteral("Cannot start ") + request.program +
                               QStringLiteral(": no such executable program was found.")});
        });
    }
    void TearDown() override { platform::process::setInterceptor(nullptr); }
};

TEST_F(NoInterpreterTest, AnInterpreterThatCannotBeStartedIsReportedWithTheReason)
{
    dialogs.message(QStringLiteral("Can't start ") + ShellBatchFile() + QStringLiteral("\r\nCannot start ") +
                        platform::settings::wincmdPath() + QStringLiteral(": no such executable program was found."),
                    platform::ui::msg::OK, QStringLiteral("ShellOutput"), platform::ui::msg::Critical);
    EXPECT_EQ(ShellPipe(QStringLiteral("ver ")), QString());
    EXPECT_TRUE(history().contains(QStringLiteral("Can't start ") + ShellBatchFile()));

    // A command started on its own reports it too.
    dialogs.message(QStringLiteral("Can't start ") + ShellBatchFile(), platform::ui::msg::OK,
                    QStringLiteral("StartShellCommand"));
    StartShellCommand(QStringLiteral("ver >") + ShellOutputFile());
}

TEST_F(NoInterpreterTest, UnattendedTheFailureGoesToTheEventLogAndEndsTheRun)
{
    // The run ends in a forked copy of this test, which shares its world.
    GTEST_FLAG_SET(death_test_style, "fast");
    state().CommandLineMode = true;
    EXPECT_EXIT(ShellPipe(QStringLiteral("ver ")), ::testing::ExitedWithCode(1), "");
    const QStringList lines = world.eventLogLines();
    ASSERT_EQ(lines.size(), 1);
    // The forked copy is an instance of its own, with work files of its own.
    static const QRegularExpression entry(QStringLiteral(
        "\\tQuorvane\\t1\\tCan't start C:\\\\\\\\ShellCommand\\.\\d+\\.[0-9a-f]{16}\\.bat\\\\r\\\\n"));
    EXPECT_TRUE(entry.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

}  // namespace
