/*
 * Checks how shell targets written in Windows style (drive paths, network paths, web and mail
 * addresses) become a start of the Linux opener or editor, and which result number and reason come
 * back. Each test builds on one fixture: a temporary world of drives and network computers,
 * guarded environment variables that name the programs, and a recorder that notes every start
 * request. By default the recorder answers without a real start. Tests that need a process call
 * startsReally for its kind before the shell call, and answerWith makes starts fail. The later
 * tests run small scripts to cover the wait for an opener's exit code.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "common/eventturns.h"
#include "common/processrecorder.h"
#include "common/standinopener.h"
#include "common/tempworld.h"
#include "envguard.h"
#include "platform/core/shell.h"

namespace shell = platform::shell;
using platform::process::Kind;
using platform::process::Request;
using platform::process::Started;

namespace {

// Drive C: with docs\a.txt; ATLAS with a C$ share holding Data\ and a link
// that leads out of it. The opener is "test-opener".
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TempWorld::writeFile(world_.driveC() + "/docs/a.txt", "a");
        world_.addNode("CORPNET", "ATLAS");
        world_.addNode("CORPNET", "DARK", "online=false\n");
        // The folder has to exist before the link is made, because QFile::link creates no parent
        // directories.
        QDir().mkpath(world_.network() + "/CORPNET/ATLAS/C$/Data");
        ASSERT_TRUE(QFile::link(world_.root(), world_.network() + "/CORPNET/ATLAS/C$/outside"));
        env_.set("QUORVANE_OPENER", "test-opener");
    }

    // Members are destroyed in reverse order, so the recorder goes first and world_ outlives the
    // other two.
    TempWorld world_;
    EnvGuard env_;
    ProcessRecorder recorder_;
};

}  // namespace

TEST_F(ShellTest, TargetsThatExistGoToTheOpener)
{
    const struct {
        const char* operation;
        QString target;
        QString argument;  // what the opener is given
    } cases[] = {
        {"open", "http://www.tessavolt.example/support", "http://www.tessavolt.example/support"},
        {"open", "HTTPS://www.tessavolt.example", "HTTPS://www.tessavolt.example"},
        {"open", "mailto:support@tessavolt.example?subject=Hello", "mailto:support@tessavolt.example?subject=Hello"},
        {"open", "ftp://ftp.tessavolt.example/pub", "ftp://ftp.tessavolt.example/pub"},
        {"open", "file:///usr/share/doc", "file:///usr/share/doc"},
        {"open", "C:\\DOCS\\A.TXT", world_.driveC() + "/docs/a.txt"},
        {"explore", "C:\\docs", world_.driveC() + "/docs"},
        {"explore", "\\\\atlas\\C$\\data\\", world_.network() + "/CORPNET/ATLAS/C$/Data"},
        {"explore", "Z:\\", "/"},
        // A computer alone shows its shares: its folder in the network folder.
        {"explore", "\\\\atlas", world_.network() + "/CORPNET/ATLAS"},
        {"explore", "\\\\ATLAS\\", world_.network() + "/CORPNET/ATLAS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // The recorder keeps the requests of all earlier cases, so each case is measured as growth
        // by exactly one.
        const qsizetype before = recorder_.requests().size();
        // As with ShellExecute, a result above 32 means success and a lower one is an error code.
        EXPECT_GT(shell::execute(c.operation, c.target), 32);
        // This must be fatal: last() on an empty list is undefined.
        ASSERT_EQ(recorder_.requests().size(), before + 1);
        const Request& request = recorder_.requests().last();
        EXPECT_EQ(request.kind, Kind::Opener);
        EXPECT_EQ(request.program, "test-opener");
        EXPECT_EQ(request.arguments, QStringList{c.argument});
    }
}

TEST_F(ShellTest, MissingOrRefusedTargetsGiveTheShellsErrors)
{
    // 2 and 3 are the Windows codes for file not found and path not found. A missing file in an
    // existing folder gives 2, a missing folder gives 3. An unknown computer gives 2 when a share
    // path follows it, but 3 when it stands alone.
    const struct {
        const char* target;
        int result;
        const char* reason;  // a part of the reason given after the target
    } cases[] = {
        {"C:\\docs\\missing.txt", 2, "cannot find the file"},
        {"C:\\nofolder\\missing.txt", 3, "cannot find the path"},
        {"D:\\docs", 3, "no drive D:"},
        {"docs\\a.txt", 3, "not a full path"},
        {"C:\\docs\\..\\docs\\a.txt", 3, "\"..\""},
        {"C:\\what?", 3, "'?'"},
        {"\\\\NOWHERE\\C$\\x", 2, "not in the network"},
        {"\\\\ATLAS\\E$", 2, "no share E$"},
        {"\\\\ATLAS\\C$\\outside", 2, "leads out"},
        // A computer that is not in the network, or does not answer.
        {"\\\\NOWHERE", 3, "The network path was not found."},
        {"\\\\DARK", 3, "The network path was not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        QString reason;
        EXPECT_EQ(shell::execute("open", c.target, &reason), c.result);
        // The reason repeats the target as the caller wrote it, not its local path.
        EXPECT_TRUE(reason.startsWith(QString(c.target) + ": ")) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    }
    EXPECT_TRUE(recorder_.requests().isEmpty()) << "nothing is started for them";
}

TEST_F(ShellTest, AnOpenerThatCannotStartHasNoAssociation)
{
    // The last field of this answer is the text that must reappear after the line break in the
    // reason below.
    recorder_.answerWith([](const Request&) { return Started{false, -1, "cannot start"}; });
    QString reason;
    EXPECT_EQ(shell::execute("open", "C:\\docs\\a.txt", &reason), 31);
    EXPECT_EQ(reason, "Can't open C:\\docs\\a.txt\r\ncannot start");

    // And for real: an opener that does not exist.
    recorder_.startsReally(Kind::Opener);
    env_.set("QUORVANE_OPENER", "/nonexistent/opener");
    EXPECT_EQ(shell::execute("open", "http://www.tessavolt.example"), 31);
}

TEST_F(ShellTest, TheOpenerReallyRunsWithTheLocalPath)
{
    const QString opener = world_.root() + "/opener.sh";
    const QString result = world_.root() + "/opened.txt";
    // The script writes to a temporary name and then renames it. A rename within one folder is
    // atomic, so the loop below can't see the result file half written.
    TempWorld::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " +
                                     result.toUtf8() + "\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.set("QUORVANE_OPENER", QFile::encodeName(opener));
    recorder_.startsReally(Kind::Opener);

    EXPECT_GT(shell::execute("open", "c:\\docs\\a.txt"), 32);
    // The script may still be running when execute returns, so its result is polled for; the
    // deadline keeps a script that never writes from hanging the test.
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(result) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(TempWorld::readFile(result), (world_.driveC() + "/docs/a.txt\n").toUtf8());
}

TEST_F(ShellTest, NotepadIsTheTextEditorOnTheFilesLocalPath)
{
    // The editor is the opener unless QUORVANE_EDITOR names one.
    env_.set("QUORVANE_EDITOR", "");
    EXPECT_GT(shell::edit("C:\\docs\\a.txt"), 32);
    env_.set("QUORVANE_EDITOR", "my editor");
    EXPECT_GT(shell::edit("\\\\ATLAS\\C$\\Data"), 32);
    ASSERT_EQ(recorder_.requests().size(), 2);
    EXPECT_EQ(recorder_.requests()[0].program, "test-opener");
    EXPECT_EQ(recorder_.requests()[0].arguments, QStringList{world_.driveC() + "/docs/a.txt"});
    // A named editor is requested as Kind::Program, not Kind::Opener, and its name is kept whole:
    // "my editor" is not split at the space.
    EXPECT_EQ(recorder_.requests()[1].kind, Kind::Program);
    EXPECT_EQ(recorder_.requests()[1].program, "my editor");
    EXPECT_EQ(recorder_.requests()[1].arguments, QStringList{world_.network() + "/CORPNET/ATLAS/C$/Data"});

    // A missing file starts nothing; an editor that cannot start is reported.
    EXPECT_EQ(shell::edit("C:\\docs\\missing.txt"), 2);
    // Still the two requests from above, so the missing file was refused before any start.
    EXPECT_EQ(recorder_.requests().size(), 2);
    recorder_.answerWith([](const Request&) { return Started{false, -1, "cannot start"}; });
    QString reason;
    EXPECT_EQ(shell::edit("C:\\docs\\a.txt", &reason), 31);
    EXPECT_EQ(reason, "Can't open C:\\docs\\a.txt\r\ncannot start");
}

// xdg-open starts and then ends with an error when nothing on the machine
// opens the target: that is the shell's "no association", for the opener,
// the text editor that defaults to it and the file manager alike.
TEST_F(ShellTest, AnOpenerThatEndsWithAnErrorOpenedNothing)
{
    recorder_.startsReally(Kind::Opener);
    recorder_.startsReally(Kind::Program);
    env_.set("QUORVANE_EDITOR", "");
    // The common signature lets one loop run five different shell calls. The explorer has no
    // target, so for it only the "Can't open " prefix is checked.
    const struct {
        const char* what;
        std::function<int(QString*)> run;
        const char* target;  // as the reason names it
    } commands[] = {
        {"open", [](QString* reason) { return shell::execute("open", "C:\\docs\\a.txt", reason); }, "C:\\docs\\a.txt"},
        {"explore", [](QString* reason) { return shell::execute("explore", "\\\\ATLAS", reason); }, "\\\\ATLAS"},
        {"address", [](QString* reason) { return shell::execute("open", "mailto:x@tessavolt.example", reason); },
         "mailto:x@tessavolt.example"},
        {"edit", [](QString* reason) { return shell::edit("C:\\docs\\a.txt", reason); }, "C:\\docs\\a.txt"},
        {"explorer", [](QString* reason) { return shell::explorer(reason); }, ""},
    };
    // The 42 only stands for success: the loop compares it with 32 and accepts any result above
    // that. Each non-zero exit code must give 31.
    const struct {
        int exitCode;
        int result;
    } endings[] = {{0, 42}, {3, 31}, {4, 31}, {1, 31}};
    for (const auto& ending : endings) {
        const StandInOpener opener(world_.root(), ending.exitCode, 100);
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.what) + " ending with " + std::to_string(ending.exitCode));
            QString reason;
            const int result = command.run(&reason);
            if (ending.result > 32) {
                EXPECT_GT(result, 32);
                continue;
            }
            EXPECT_EQ(result, ending.result);
            EXPECT_TRUE(reason.startsWith("Can't open " + QString(command.target))) << reason.toStdString();
            EXPECT_TRUE(reason.endsWith(opener.path() + " ended with exit code " + QString::number(ending.exitCode) +
                                        ": no program on this system opened it."))
                << reason.toStdString();
        }
        EXPECT_EQ(opener.targets().size(), std::size(commands)) << "each ran for real";
    }
}

TEST_F(ShellTest, WhileTheOpenerIsWaitedForTheEventsAreProcessed)
{
    recorder_.startsReally(Kind::Opener);
    const StandInOpener opener(world_.root(), 4, 600);
    const EventTurns turns;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(shell::execute("open", "http://www.tessavolt.example"), 31);
    EXPECT_GE(clock.elapsed(), 600);
    // A turn at least every slice of the wait.
    EXPECT_GE(turns.count(), 600 / shell::OpenerSliceMs / 2);
}

// The generic opener runs the program it chose until that program ends: an
// opener still running when the wait is over has opened the target, and how
// it ends later no longer counts.
TEST_F(ShellTest, AnOpenerStillRunningAfterTheWaitHasOpenedTheTarget)
{
    // The space in the name also checks that the opener's path is started as one program.
    const QString opener = world_.root() + "/slow opener";
    const QString release = world_.root() + "/release";
    const QString ended = world_.root() + "/ended";
    // The script runs until the release file appears, so the test decides when it ends. Its exit
    // code 4 would give 31 if it came within the wait.
    TempWorld::writeFile(opener, "#!/bin/sh\nwhile [ ! -e \"" + release.toUtf8() +
                                     "\" ]; do sleep 0.05; done\ntouch \"" + ended.toUtf8() + "\"\nexit 4\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.set("QUORVANE_OPENER", QFile::encodeName(opener));
    recorder_.startsReally(Kind::Opener);
    QElapsedTimer clock;
    clock.start();
    EXPECT_GT(shell::execute("open", "C:\\docs\\a.txt"), 32);
    EXPECT_GE(clock.elapsed(), shell::OpenerWaitMs);
    // Only now may the script end; released before execute returned, it could have ended within
    // the wait and turned the result into an error.
    TempWorld::writeFile(release, "");
    const QDeadlineTimer deadline(30000);
    // Waiting for the script's last file keeps it from still working in the temporary folder when
    // the fixture is destroyed.
    while (!QFile::exists(ended) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(ended));
}
