// The unattended run as a process: Quorvane started with a configuration
// file carries the plan out without a window; failures and the summary go to
// the event log, and the exit status is 0 only for a complete run.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/programrun.h"
#include "common/tempworld.h"
#include "copyengine/copyworld.h"
#include "platform/core/paths.h"
#include "platform/core/termination.h"
#include "platform/core/winerror.h"
#include "quorvane/copyengine/core/copylog.h"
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

// A second file system mounted on an empty folder for a test's lifetime:
// a tmpfs, or the folder's own files seen through FUSE (bindfs). Where the
// machine does not allow it, reason() says why.
class SecondFileSystem {
public:
    enum class Kind { Tmpfs, Fuse };
    SecondFileSystem(Kind kind, const QString& mountPoint, const QString& backing) : mountPoint_(mountPoint)
    {
        const QByteArray point = QFile::encodeName(mountPoint);
        if (kind == Kind::Tmpfs) {
            if (::mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
                reason_ = QString("a tmpfs can't be mounted here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
                return;
            }
        } else {
            const QString bindfs = QStandardPaths::findExecutable("bindfs");
            if (::access("/dev/fuse", R_OK | W_OK) != 0) {
                reason_ = "there is no /dev/fuse to use";
                return;
            }
            if (bindfs.isEmpty()) {
                reason_ = "bindfs is not installed";
                return;
            }
            QDir().mkpath(backing);
            QProcess mount;
            mount.start(bindfs, {"--no-allow-other", backing, mountPoint});
            if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
                reason_ = "bindfs could not mount: " + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
                return;
            }
        }
        struct stat mounted {};
        struct stat parent {};
        if (::stat(point.constData(), &mounted) != 0 ||
            ::stat(QFile::encodeName(mountPoint + "/..").constData(), &parent) != 0 || mounted.st_dev == parent.st_dev) {
            reason_ = "the mount did not take";
            unmount();
            return;
        }
        mounted_ = true;
    }
    ~SecondFileSystem() { unmount(); }
    SecondFileSystem(const SecondFileSystem&) = delete;
    SecondFileSystem& operator=(const SecondFileSystem&) = delete;
    const QString& reason() const { return reason_; }

private:
    void unmount()
    {
        if (::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH) == 0)
            return;
        for (const char* tool : {"fusermount3", "fusermount"}) {
            const QString path = QStandardPaths::findExecutable(tool);
            if (!path.isEmpty() && QProcess::execute(path, {"-u", "-z", mountPoint_}) == 0)
                return;
        }
    }
    QString mountPoint_;
    QString reason_;
    bool mounted_ = false;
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

// A plan of more nodes than the default limit of open files (1,024) has
// descriptors runs whole under that limit, and a plan of 200 nodes under a
// limit of 64: the run holds what the file at hand needs, not every share it
// has met.
TEST_F(UnattendedRunTest, APlanOfThousandsOfNodesRunsWholeUnderTheDefaultLimitOfOpenFiles)
{
    struct Case {
        int nodes;
        rlim_t openFiles;
    } cases[] = {{1100, 1024}, {200, 64}};
    const QString a = source("a.txt", "alpha");
    const QString b = source("b.txt", "beta");
    world.addDomain("MANY");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.openFiles) + " open files");
        copyplan::CopyPlan plan;
        for (int n = 0; n < c.nodes; ++n) {
            const QString node = QString("N%1").arg(n, 4, 10, QChar('0'));
            if (!QFileInfo::exists(world.network() + "/MANY/" + node))
                world.addNode("MANY", node, "address=127.0.0.2\n");
            QDir(world.network() + "/MANY/" + node + "/C$/Apps").removeRecursively();
            QDir().mkpath(world.network() + "/MANY/" + node + "/C$/Apps");
            plan.addNode("\\\\" + node);
            plan.addSource("\\\\" + node, "\\C$\\Apps\\", a);
            plan.addSource("\\\\" + node, "\\C$\\Apps\\", b);
        }
        const QString file = world.root() + "/plan.xml";
        TempWorld::writeFile(file, copyplan::writeConfiguration(plan, 0xFFFFFF, {}, {}));
        QFile::remove(world.eventLog());

        const ProgramRun result = runQuorvane({file}, world.root(), int(c.openFiles));

        EXPECT_EQ(result.status, copyplan::RunCompleted) << result.errors.toStdString();
        int whole = 0;
        for (int n = 0; n < c.nodes; ++n) {
            const QString apps = world.network() + "/MANY/" + QString("N%1").arg(n, 4, 10, QChar('0')) + "/C$/Apps";
            whole += TempWorld::readFile(apps + "/a.txt") == "alpha" && TempWorld::readFile(apps + "/b.txt") == "beta";
        }
        EXPECT_EQ(whole, c.nodes);
        const QStringList entries = events();
        ASSERT_EQ(entries.size(), 1) << entries.join('\n').toStdString();
        EXPECT_TRUE(entries[0].contains("(" + copyengine::grouped(c.nodes * 2) + " files)")) << entries[0].toStdString();
    }
    // Thousands of folders go faster at once than by the world's own clean-up.
    QProcess::execute("rm", {"-rf", world.network() + "/MANY"});
}

// The process tests of the copy road once more with the network folder on
// another file system than the sources: a tmpfs, and FUSE (bindfs, which
// refuses RENAME_NOREPLACE, O_TMPFILE and SEEK_DATA as NFS and 9p refuse
// some of them). Backups, a copy over an old file, a new file whose data
// starts after a hole (which the kernel can't copy across file systems), a
// delete with its backup.
TEST_F(UnattendedRunTest, TheCopyRoadHoldsWithTheNetworkFolderOnAnotherFileSystem)
{
    QStringList notTried;
    for (const auto kind : {SecondFileSystem::Kind::Tmpfs, SecondFileSystem::Kind::Fuse}) {
        const char* name = kind == SecondFileSystem::Kind::Tmpfs ? "tmpfs" : "FUSE (bindfs)";
        SCOPED_TRACE(name);
        TempWorld other;
        const SecondFileSystem mounted(kind, other.network(), other.root() + "/backing");
        if (!mounted.reason().isEmpty()) {
            notTried << QString("the network folder on %1 was not tried: %2").arg(name, mounted.reason());
            std::printf("%s\n", qPrintable(notTried.last()));
            continue;
        }
        copytest::addCorp(other);
        const QString local = other.root() + "/src/disk.img";
        {
            QDir().mkpath(other.root() + "/src");
            QFile file(local);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(qint64(4) << 20));
            ASSERT_TRUE(file.seek(qint64(1) << 20));
            ASSERT_EQ(file.write(QByteArray(65536, 'd')), 65536);
        }
        const QString shared = copytest::share(other, "ATLAS");
        TempWorld::writeFile(shared + "/Apps/a.txt", "old alpha");
        TempWorld::writeFile(shared + "/Old/gone.txt", "to be deleted");
        copyplan::CopyPlan copies;
        copies.addNode("\\\\ATLAS");
        copies.addSource("\\\\ATLAS", "\\C$\\Apps\\", copytest::source(other, "a.txt", "alpha"));
        copies.addSource("\\\\ATLAS", "\\C$\\Apps\\Images\\", platform::paths::toWindows(local).path);
        copyplan::CopyPlan deletes;
        deletes.addNode("\\\\ATLAS");
        deletes.addSource("\\\\ATLAS", "\\C$\\Old\\", copytest::source(other, "gone.txt", "x"));
        const auto runPlan = [&](const copyplan::CopyPlan& plan, bool deleteFiles) {
            copyplan::RunOptions options;
            options.createRemoteBackups = true;
            options.deleteDestinationFiles = deleteFiles;
            const QString file = other.root() + "/plan.xml";
            TempWorld::writeFile(file, copyplan::writeConfiguration(plan, 0xFFFFFF, options, {}));
            QFile::remove(other.eventLog());
            const ProgramRun result = runQuorvane({file}, other.root());
            EXPECT_EQ(result.status, copyplan::RunCompleted)
                << result.errors.toStdString() << eventEntries(other.eventLogLines()).join('\n').toStdString();
        };

        runPlan(copies, false);
        // Twice: the second run backs up what the first wrote.
        runPlan(copies, false);
        runPlan(deletes, true);

        EXPECT_EQ(TempWorld::readFile(shared + "/Apps/a.txt"), "alpha");
        QStringList backups = QDir(shared + "/Apps").entryList({"a.txt.*"}, QDir::Files);
        backups.sort();
        ASSERT_EQ(backups.size(), 2) << backups.join(' ').toStdString();
        QStringList saved;
        for (const QString& backup : backups)
            saved << TempWorld::readFile(shared + "/Apps/" + backup);
        saved.sort();
        EXPECT_EQ(saved, QStringList({"alpha", "old alpha"}));
        EXPECT_EQ(TempWorld::readFile(shared + "/Apps/Images/disk.img"), TempWorld::readFile(local));
        const QStringList images = QDir(shared + "/Apps/Images").entryList({"disk.img.*"}, QDir::Files);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(TempWorld::readFile(shared + "/Apps/Images/" + images[0]), TempWorld::readFile(local));
        EXPECT_FALSE(QFileInfo::exists(shared + "/Old/gone.txt"));
        const QStringList kept = QDir(shared + "/Old").entryList({"gone.txt.*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(TempWorld::readFile(shared + "/Old/" + kept[0]), "to be deleted");
        // No temporary file left anywhere.
        EXPECT_EQ(QDir(shared + "/Apps").entryList({".*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }
    if (notTried.size() == 2)
        GTEST_SKIP() << notTried.join("; ").toStdString();
}

}  // namespace
