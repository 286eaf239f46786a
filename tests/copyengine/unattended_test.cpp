// The unattended run as a process: Quorvane started with a configuration
// file carries the plan out without a window; failures and the summary go to
// the event log, and the exit status is 0 only for a complete run.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/programrun.h"
#include "common/tempworld.h"
#include "copyengine/copyworld.h"
#include "platform/core/paths.h"
#include "platform/core/termination.h"
#include "platform/core/winerror.h"
#include "quorvane/copyplan/core/configfile.h"
#include "quorvane/copyplan/core/copyplan.h"

namespace {

class UnattendedRunTest : public ::testing::Test {
protected:
    UnattendedRunTest() { copytest::addCorp(world); }

    QString source(const QString& name, const QByteArray& bytes) { return copytest::source(world, name, bytes); }
    QString share(const QString& node) const { return copytest::share(world, node); }

    // Saves the plan with the options and runs quorvane on it; its exit status.
    int run(bool backups = false, bool deleteFiles = false)
    {
        copyplan::RunOptions options;
        options.createRemoteBackups = backups;
        options.deleteDestinationFiles = deleteFiles;
        options.monitorLogs = true;  // never handed over in an unattended run
        const QString file = world.root() + "/plan.xml";
        TempWorld::writeFile(file, copyplan::writeConfiguration(plan, 0xFFFFFF, options, {}));
        QFile::remove(world.eventLog());
        const ProgramRun result = runQuorvane({file}, world.root());
        output = result.errors;
        return result.status;
    }
    // The event log's entries as "type|text".
    QStringList events() const { return eventEntries(world.eventLogLines()); }
    QStringList logs() const { return QDir(world.appData() + "/Logs").entryList({"QVN_*.log"}, QDir::Files); }

    TempWorld world;
    copyplan::CopyPlan plan;
    QByteArray output;
};

TEST_F(UnattendedRunTest, ACompleteRunCopiesEverythingAndEndsWithStatusZero)
{
    const QString a = source("a.txt", "alpha");
    const QString b = source("b.txt", QByteArray(70000, 'b'));
    for (const char* node : {"\\\\ATLAS", "\\\\BOREAS"}) {
        plan.addNode(node);
        plan.addSource(node, "\\C$\\Apps\\", a);
        plan.addSource(node, "\\C$\\Apps\\Sub\\", b);
    }
    TempWorld::writeFile(share("ATLAS") + "/Apps/a.txt", "old alpha");

    EXPECT_EQ(run(true), copyplan::RunCompleted) << output.toStdString();

    for (const char* node : {"ATLAS", "BOREAS"}) {
        EXPECT_EQ(TempWorld::readFile(share(node) + "/Apps/a.txt"), "alpha") << node;
        EXPECT_EQ(TempWorld::readFile(share(node) + "/Apps/Sub/b.txt"), QByteArray(70000, 'b')) << node;
    }
    EXPECT_EQ(QDir(share("ATLAS") + "/Apps").entryList({"a.txt.*"}, QDir::Files).size(), 1);
    const QStringList entries = events();
    ASSERT_EQ(entries.size(), 1) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries[0].startsWith("4|\\r\\n\\r\\nFinshed at:  "));
    EXPECT_TRUE(entries[0].contains("\\r\\n\\r\\nCopied 140,010 source bytes (4 files)\\r\\nat "));
    ASSERT_EQ(logs().size(), 1);
    const QString logPath = platform::paths::toWindows(world.appData() + "/Logs/" + logs()[0]).path;
    EXPECT_TRUE(entries[0].endsWith("Please see:\\r\\n" + QString(logPath).replace("\\", "\\\\") +
                                    "\\r\\nfor more details.\\r\\n\\r\\n"));
    // No viewer was started for the log.
    EXPECT_FALSE(output.contains("Pellicor"));
}

// Asked to end by the system (the machine shuts down, the scheduler stops
// the task) while a file is being written: the run stops as an aborted run,
// with no half-written file left, an entry that says why and a status that
// says it did not complete.
TEST_F(UnattendedRunTest, ASignalDuringACopyStopsTheRunWithItsUnfinishedCopyRemoved)
{
    using copytest::OverOldCopies;
    plan.addNode("\\\\ATLAS");
    for (const QString& path : OverOldCopies::sources(world))
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", path);
    const QString file = world.root() + "/plan.xml";
    TempWorld::writeFile(file, copyplan::writeConfiguration(plan, 0xFFFFFF, copyplan::RunOptions{}, {}));
    const QString apps = share("ATLAS") + "/Apps";
    const auto temporaries = [&] { return QDir(apps).entryList({"*.tmp"}, QDir::Files | QDir::Hidden); };

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = platform::TerminationWatch::signalName(signal);
        SCOPED_TRACE(name.toStdString());
        OverOldCopies::placeOld(apps);
        QFile::remove(world.eventLog());
        QProcess program;
        startQuorvane(program, {file}, world.root());
        ASSERT_TRUE(program.waitForStarted());
        const qint64 pid = program.processId();
        // Sent as soon as the run is under way.
        QElapsedTimer waited;
        waited.start();
        while (!OverOldCopies::begun(apps) && program.state() == QProcess::Running && waited.elapsed() < 60000)
            ::usleep(1000);
        ASSERT_TRUE(OverOldCopies::begun(apps)) << "the copy did not begin";
        ::kill(pid_t(pid), signal);
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), copyplan::RunFailed);
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(' ').toStdString();
        // Each file old or whole, and the run stopped before its end.
        QStringList torn;
        EXPECT_LT(OverOldCopies::copied(apps, &torn), OverOldCopies::Count);
        EXPECT_TRUE(torn.isEmpty()) << torn.join(' ').toStdString();
        // The shell pipe's work files (it made the folder) are gone.
        EXPECT_TRUE(world.workFiles(pid).isEmpty()) << world.workFiles(pid).join(' ').toStdString();
        const QStringList entries = events();
        EXPECT_TRUE(entries.contains("1|\\r\\n\\r\\nThe run was stopped before it completed: the program was asked to end (" +
                                     name + ").")) << entries.join('\n').toStdString();
        // The copy log ends as a cancelled run's, with the reason.
        const QStringList ownLogs =
            QDir(world.appData() + "/Logs").entryList({QStringLiteral("QVN_%1_*.log").arg(pid)}, QDir::Files);
        ASSERT_EQ(ownLogs.size(), 1);
        const QByteArray log = TempWorld::readFile(world.appData() + "/Logs/" + ownLogs[0]);
        EXPECT_TRUE(log.contains("\t*** COPY CANCELLED ***\r\n\tThe program was asked to end (" + name.toLatin1() +
                                 ").\r\n\r\n"))
            << log.toStdString();
        EXPECT_TRUE(log.endsWith(QByteArray(60, '_') + "\r\n\r\n")) << log.toStdString();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
}

TEST_F(UnattendedRunTest, TheFirstFailureStopsTheTransfersAndTheStatusSaysSo)
{
    const QString missing = copytest::missingSource(world, "gone.txt");
    plan.addNode("\\\\ATLAS");
    plan.addNode("\\\\BOREAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", missing);
    plan.addSource("\\\\BOREAS", "\\C$\\Apps\\", source("a.txt", "alpha"));

    EXPECT_EQ(run(), copyplan::RunFailed);

    EXPECT_FALSE(QFileInfo::exists(share("BOREAS") + "/Apps/a.txt"));
    const QStringList entries = events();
    ASSERT_EQ(entries.size(), 2) << entries.join('\n').toStdString();
    EXPECT_EQ(entries[0], "1|\\r\\n\\r\\nCan't Copy \\r\\ngone.txt\\r\\nTo: \\r\\n\\\\\\\\ATLAS\\\\C$\\\\Apps\\\\gone.txt"
                          "\\r\\nThe system cannot find the file specified.");
    EXPECT_TRUE(entries[1].startsWith("4|"));
    EXPECT_TRUE(entries[1].contains("Copied 0 source bytes (0 files)"));
}

TEST_F(UnattendedRunTest, ASkippedNodeMakesTheRunIncompleteWhileTheOthersAreDone)
{
    const QString a = source("a.txt", "alpha");
    plan.addNode("\\\\CALLISTO");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\CALLISTO", "\\C$\\Apps\\", a);
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);

    EXPECT_EQ(run(), copyplan::RunFailed);

    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "alpha");
    const QStringList entries = events();
    ASSERT_EQ(entries.size(), 2) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries[0].startsWith("2|Can't access Security Descriptor on node \\\\\\\\CALLISTO"));
    EXPECT_TRUE(entries[1].contains("Copied 5 source bytes (1 files)"));
}

TEST_F(UnattendedRunTest, DeleteModeAsksNothing)
{
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "alpha"));
    TempWorld::writeFile(share("ATLAS") + "/Apps/a.txt", "remote");

    EXPECT_EQ(run(false, true), copyplan::RunCompleted) << output.toStdString();

    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/a.txt"));
    const QStringList entries = events();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].contains("Deleted 6 destination bytes (1 files)"));
}

TEST_F(UnattendedRunTest, ACopyLogThatCannotBeMadeEndsTheRunBeforeAnyNode)
{
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "alpha"));
    // A file where the Logs folder would be.
    TempWorld::writeFile(world.appData() + "/Logs", "not a folder");

    EXPECT_EQ(run(), copyplan::RunFailed);

    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps"));
    const QStringList entries = events();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().startsWith("1|\\r\\n\\r\\nCan't create copy log: ")) << entries.join('\n').toStdString();
    // The entry names the log it could not make.
    const QString logPath = platform::paths::toWindows(world.appData()).path + "\\Logs\\QVN_";
    EXPECT_TRUE(entries.last().contains("Can't create copy log: \\r\\n" + QString(logPath).replace("\\", "\\\\")))
        << entries.last().toStdString();
    for (const QString& entry : entries)
        EXPECT_FALSE(entry.startsWith("4|"));
}

// A copy log that the disk has no more room for fails the run: an error
// entry names the log and the reason, the transfers stop and the exit status
// is not 0; the log keeps only whole blocks.
TEST_F(UnattendedRunTest, ACopyLogThatCantBeWrittenFailsTheRun)
{
    plan.addNode("\\\\ATLAS");
    for (int i = 0; i < 40; ++i)
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source(QString("f%1.txt").arg(i), "x"));
    const QString file = world.root() + "/plan.xml";
    TempWorld::writeFile(file, copyplan::writeConfiguration(plan, 0xFFFFFF, {}, {}));
    constexpr int room = 1500;
    ProgramRun result;
    {
        const FileSizeLimit fullDisk(room);
        result = runQuorvane({file}, world.root());
    }
    EXPECT_EQ(result.status, copyplan::RunFailed) << result.errors.toStdString();

    ASSERT_EQ(logs().size(), 1);
    const QString logPath = platform::paths::toWindows(world.appData()).path + "\\Logs\\" + logs().first();
    const QString reason = platform::winerror::text(platform::winerror::FileTooLarge);
    const QStringList entries = events();
    EXPECT_TRUE(entries.contains("1|\\r\\n\\r\\nCan't create copy log: \\r\\n" + QString(logPath).replace("\\", "\\\\") +
                                 "\\r\\n" + reason))
        << entries.join('\n').toStdString();
    const QByteArray log = TempWorld::readFile(world.appData() + "/Logs/" + logs().first());
    EXPECT_LE(log.size(), room);
    EXPECT_TRUE(log.endsWith("\r\n\r\n"));
    EXPECT_LT(QDir(share("ATLAS") + "/Apps").entryList(QDir::Files).size(), 40);
}

}  // namespace
