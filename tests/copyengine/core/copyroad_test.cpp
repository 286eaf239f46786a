// The copy run's road through the share: folders held open beneath it while
// they change, a folder's names read once (and again when another changed
// it), long names, sparse files, a node folder that moves during the run,
// links that lead back into their share, and every refusal a file system may
// give of the calls it need not support.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "copyengine/copyworld.h"
#include "fakehost.h"
#include "platform/core/beneath.h"
#include "platform/core/beneathcalls.h"
#include "platform/core/paths.h"
#include "quorvane/copyengine/core/copyrun.h"
#include "quorvane/copyplan/core/copyplan.h"

using copyplan::CopyPlan;

namespace {

enum class Road { Kernel, Walk };

// Resolves by the name-by-name walk (as without openat2) for its lifetime.
class RoadScope {
public:
    explicit RoadScope(Road road) { platform::beneath::testing::forceWalk(road == Road::Walk); }
    ~RoadScope() { platform::beneath::testing::forceWalk(false); }
};

const char* roadName(Road road)
{
    return road == Road::Walk ? "walk" : "openat2";
}

class CopyRoadTest : public ::testing::Test {
protected:
    CopyRoadTest()
    {
        copytest::addCorp(world);
        QDir().mkpath(world.driveC() + "/Logs");
        TempWorld::writeFile(outside() + "/victim.txt", "outside's own");
        TempWorld::writeFile(outside() + "/p2.txt", "a secret outside");
    }

    QString source(const QString& name, const QByteArray& bytes) { return copytest::source(world, name, bytes); }
    QString share(const QString& node) const { return copytest::share(world, node); }
    QString outside() const { return world.root() + "/outside"; }

    copyengine::RunResult run(const QList<copyplan::Node>& nodes, bool backup = false, bool deleteMode = false)
    {
        copyengine::RunSettings settings;
        settings.backup = backup;
        settings.deleteMode = deleteMode;
        settings.caption = "Quorvane";
        settings.localNode = "HOST";
        settings.userName = "ANN";
        settings.copyLogPath = "C:\\Logs\\QVN_1_test.log";
        copyengine::CopyRun run(host, settings);
        run.openLog();
        run.run(nodes);
        return run.result();
    }

    // Every file outside the network folder's shares that a run must not touch.
    QMap<QString, QByteArray> outsideFiles() const
    {
        QMap<QString, QByteArray> found;
        QDirIterator it(outside(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found.insert(path, TempWorld::readFile(path));
        }
        return found;
    }

    // Calls swap once, right after the run's first file has been done
    // (between that file and the next).
    void afterFirstFile(std::function<void()> swap)
    {
        host.onYield = [this, swap, done = false]() mutable {
            if (done)
                return;
            for (const FakeHost::Entry& entry : std::as_const(host.history))
                if (entry.text.startsWith("Success.")) {
                    done = true;
                    swap();
                    return;
                }
        };
    }

    TempWorld world;
    FakeHost host;
    CopyPlan plan;
};

TEST_F(CopyRoadTest, ADestinationFolderSwappedForALinkDuringTheRunIsNotWrittenThrough)
{
    struct Mode {
        const char* what;
        bool backup;
        bool deleteMode;
        const char* box;  // how the failure's box starts
    } modes[] = {
        {"copy", false, false, "Can't Copy \r\nvictim.txt\r\nTo: \r\n\\\\ATLAS\\C$\\A\\victim.txt\r\n"},
        {"copy with backups", true, false, "Can't Copy \r\nvictim.txt\r\nTo: \r\n\\\\ATLAS\\C$\\A\\victim.txt\r\n"},
        {"delete", false, true, "Can't Delete \r\nvictim.txt\r\nFrom: \r\n\\\\ATLAS\\C$\\A\\victim.txt\r\n"},
    };
    for (const Road road : {Road::Kernel, Road::Walk}) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + mode.what);
            const RoadScope scope(road);
            host = FakeHost();
            host.answers = {true};
            // The link first: a tree removed through it would be the outside one.
            if (QFileInfo(share("ATLAS") + "/A").isSymLink())
                ASSERT_TRUE(QFile::remove(share("ATLAS") + "/A"));
            QDir(share("ATLAS") + "/A").removeRecursively();
            QDir(share("ATLAS") + "/A.old").removeRecursively();
            QDir().mkpath(share("ATLAS") + "/A");
            // What the node has: nothing to copy over, or the files to back up or delete.
            if (mode.backup || mode.deleteMode) {
                TempWorld::writeFile(share("ATLAS") + "/A/a1.txt", "old first");
                TempWorld::writeFile(share("ATLAS") + "/A/victim.txt", "old victim");
            }
            CopyPlan plan;
            plan.addNode("\\\\ATLAS");
            plan.addSource("\\\\ATLAS", "\\C$\\A\\", source("a1.txt", "first"));
            plan.addSource("\\\\ATLAS", "\\C$\\A\\", source("victim.txt", "from the plan"));
            const QMap<QString, QByteArray> before = outsideFiles();
            afterFirstFile([&] {
                ASSERT_TRUE(QDir().rename(share("ATLAS") + "/A", share("ATLAS") + "/A.old"));
                ASSERT_TRUE(QFile::link(outside(), share("ATLAS") + "/A"));
            });

            const copyengine::RunResult result = run(plan.nodes(), mode.backup, mode.deleteMode);

            EXPECT_EQ(outsideFiles(), before);
            EXPECT_EQ(QDir(outside()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList({"p2.txt", "victim.txt"}));
            if (mode.deleteMode) {
                EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/A.old/a1.txt"));
                EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/A.old/victim.txt"), "old victim");
            } else {
                EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/A.old/a1.txt"), "first");
                EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/A.old/victim.txt") && !mode.backup);
            }
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.filesDone, 1);
            ASSERT_EQ(host.boxes.size(), 1);
            EXPECT_TRUE(host.boxes[0].startsWith(mode.box)) << host.boxes[0].toStdString();
            EXPECT_TRUE(host.boxes[0].contains("\r\n\r\nAccess is denied.\r\n")) << host.boxes[0].toStdString();
        }
    }
}

TEST_F(CopyRoadTest, ASourceFolderSwappedForALinkDuringTheRunIsNotReadThrough)
{
    for (const Road road : {Road::Kernel, Road::Walk}) {
        SCOPED_TRACE(roadName(road));
        const RoadScope scope(road);
        host = FakeHost();
        host.answers = {true};
        const QString pub = share("BOREAS") + "/pub";
        if (QFileInfo(pub).isSymLink())
            ASSERT_TRUE(QFile::remove(pub));
        QDir(pub).removeRecursively();
        QDir(pub + ".old").removeRecursively();
        QDir(share("ATLAS") + "/Apps").removeRecursively();
        TempWorld::writeFile(pub + "/p1.txt", "shared one");
        TempWorld::writeFile(pub + "/p2.txt", "shared two");
        CopyPlan plan;
        plan.addNode("\\\\ATLAS");
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", "\\\\BOREAS\\C$\\pub\\p1.txt");
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", "\\\\BOREAS\\C$\\pub\\p2.txt");
        afterFirstFile([&] {
            ASSERT_TRUE(QDir().rename(pub, pub + ".old"));
            ASSERT_TRUE(QFile::link(outside(), pub));
        });

        const copyengine::RunResult result = run(plan.nodes());

        EXPECT_EQ(TempWorld::readFile(outside() + "/p2.txt"), "a secret outside");
        EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/p1.txt"), "shared one");
        EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/p2.txt"));
        EXPECT_EQ(result.filesDone, 1);
        ASSERT_EQ(host.boxes.size(), 1);
        EXPECT_TRUE(host.boxes[0].startsWith("Can't Copy \r\np2.txt\r\n")) << host.boxes[0].toStdString();
        EXPECT_TRUE(host.boxes[0].contains("\r\n\r\nAccess is denied.\r\n")) << host.boxes[0].toStdString();
    }
}

TEST_F(CopyRoadTest, LinksThatStayInsideTheShareAreStillFollowed)
{
    // A destination folder that is a link to another folder of the share, and
    // a source reached through one.
    QDir().mkpath(share("ATLAS") + "/Real");
    ASSERT_TRUE(QFile::link("Real", share("ATLAS") + "/Alias"));
    TempWorld::writeFile(share("BOREAS") + "/data/d.txt", "data");
    ASSERT_TRUE(QFile::link(share("BOREAS") + "/data", share("BOREAS") + "/pub"));
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Alias\\", source("a.txt", "alpha"));
    plan.addSource("\\\\ATLAS", "\\C$\\Alias\\", "\\\\BOREAS\\C$\\pub\\d.txt");

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Real/a.txt"), "alpha");
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Real/d.txt"), "data");
    EXPECT_TRUE(QFileInfo(share("ATLAS") + "/Alias").isSymLink());
}

TEST_F(CopyRoadTest, ANameTakenWhileItsFileIsWrittenIsLookedAtBeforeItIsReplaced)
{
    // The destination is free when looked at; another writer takes the name
    // as the source is opened. A writable file there is replaced whole; a
    // read-only one is kept and the copy fails.
    struct Case {
        const char* what;
        mode_t mode;
        bool replaced;
    } cases[] = {{"writable", 0644, true}, {"read-only", 0444, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = FakeHost();
        host.answers = {true};
        const QString apps = share("ATLAS") + "/Apps";
        QDir(apps).removeRecursively();
        QDir().mkpath(apps);
        CopyPlan plan;
        plan.addNode("\\\\ATLAS");
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("taken.txt", "from the plan"));
        bool taken = false;
        platform::beneath::testing::setBeforeStep([&](const QString& rest) {
            if (taken || !rest.endsWith("src/taken.txt"))
                return;
            taken = true;
            TempWorld::writeFile(apps + "/taken.txt", "another writer's");
            ::chmod(QFile::encodeName(apps + "/taken.txt").constData(), c.mode);
        });

        const copyengine::RunResult result = run(plan.nodes());
        platform::beneath::testing::setBeforeStep({});

        EXPECT_TRUE(taken);
        EXPECT_EQ(TempWorld::readFile(apps + "/taken.txt"), c.replaced ? "from the plan" : "another writer's");
        EXPECT_EQ(result.complete(), c.replaced);
        if (!c.replaced) {
            ASSERT_EQ(host.boxes.size(), 1);
            EXPECT_TRUE(host.boxes[0].contains("\r\n\r\nAccess is denied.\r\n")) << host.boxes[0].toStdString();
        }
        EXPECT_EQ(QDir(apps).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"taken.txt"});
    }
}

// Counts how often a folder's names are read (each read of a folder is an
// access event of the folder itself) while its files are made and renamed.
class FolderReads {
public:
    explicit FolderReads(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_ACCESS | IN_CREATE | IN_MOVED_TO);
    }
    ~FolderReads() { ::close(fd_); }
    bool watching() const { return fd_ >= 0 && watch_ >= 0; }
    int reads()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_ACCESS) && (event->mask & IN_ISDIR) && event->len == 0)
                    ++reads_;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return reads_;
    }

private:
    int fd_;
    int watch_ = -1;
    int reads_ = 0;
};

TEST_F(CopyRoadTest, NewFilesIntoAFolderReadItsNamesOnceAndStillFindEveryCase)
{
    const QString apps = share("ATLAS") + "/Apps";
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("old.txt", "replaces OLD.TXT"));
    for (int i = 0; i < 40; ++i)
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source(QString("new%1.txt").arg(i), "new"));
    // The name of a file the run itself wrote, in another case.
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("sub/NEW7.TXT", "new in capitals"));
    // Written unnamed, or (O_TMPFILE refused) under temporary names made in
    // the folder: the run's own changes of the folder are not taken for
    // another's.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "temporary names" : "unnamed");
        platform::beneath::testing::refuse(platform::beneath::FsCall::TmpFile, named ? EOPNOTSUPP : 0);
        host = FakeHost();
        QDir(apps).removeRecursively();
        QDir().mkpath(apps);
        TempWorld::writeFile(apps + "/OLD.TXT", "old");
        FolderReads reads(apps);
        ASSERT_TRUE(reads.watching());

        const copyengine::RunResult result = run(plan.nodes());
        platform::beneath::testing::refuseNothing();

        ASSERT_TRUE(result.complete()) << host.historyText().toStdString();
        EXPECT_LE(reads.reads(), 2);
        EXPECT_EQ(TempWorld::readFile(apps + "/OLD.TXT"), "replaces OLD.TXT");
        EXPECT_EQ(TempWorld::readFile(apps + "/new7.txt"), "new in capitals");
        EXPECT_EQ(QDir(apps).entryList(QDir::Files | QDir::Hidden).size(), 41);
    }
}

TEST_F(CopyRoadTest, NamesUpToTheLongestAreCopiedAndTheirStaleTemporariesRemoved)
{
    const QString apps = share("ATLAS") + "/Apps";
    QDir().mkpath(apps);
    plan.addNode("\\\\ATLAS");
    QStringList names;
    for (const int bytes : {239, 240, 247, 250, 255}) {
        const QString name = QString(bytes - 4, QLatin1Char(char('a' + bytes % 26))) + ".txt";
        names << name;
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source(name, QByteArray::number(bytes)));
    }
    // Two bytes a character (254 bytes), its temporary's name cut at a character's start.
    const QString wideName = QString(125, QChar(0x00e9)) + ".txt";
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source(wideName, "wide"));
    // What a killed copy of the longest name left.
    const QString stale = "." + names.last().left(255 - 1 - 4 - 3 - 4) + ".qvn1x7.tmp";
    ASSERT_EQ(QFile::encodeName(stale).size(), 255);
    TempWorld::writeFile(apps + "/" + stale, "part of an old copy");

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
    for (const QString& name : names)
        EXPECT_EQ(TempWorld::readFile(apps + "/" + name), QByteArray::number(QFile::encodeName(name).size()));
    EXPECT_EQ(TempWorld::readFile(apps + "/" + wideName), "wide");
    EXPECT_EQ(QDir(apps).entryList(QDir::Files | QDir::Hidden).size(), names.size() + 1);
}

TEST_F(CopyRoadTest, ASparseSourceKeepsItsHoles)
{
    const QString local = world.root() + "/src/disk.img";
    const qint64 size = qint64(64) << 20;
    QDir().mkpath(world.root() + "/src");
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        for (const qint64 at : {qint64(1) << 20, qint64(40) << 20}) {
            ASSERT_TRUE(file.seek(at));
            ASSERT_EQ(file.write(QByteArray(4096, 'd')), 4096);
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &info), 0);
    if (qint64(info.st_blocks) * 512 >= size)
        GTEST_SKIP() << "the file system keeps no holes";
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Images\\", platform::paths::toWindows(local).path);
    // Data up to the end too: a file whose last bytes are data.
    const QString tail = source("tail.img", QByteArray());
    {
        QFile file(world.root() + "/src/tail.img");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.seek(size - 10));
        ASSERT_EQ(file.write("0123456789"), 10);
    }
    plan.addSource("\\\\ATLAS", "\\C$\\Images\\", tail);

    const copyengine::RunResult result = run(plan.nodes());

    ASSERT_TRUE(result.complete()) << host.historyText().toStdString();
    for (const char* name : {"disk.img", "tail.img"}) {
        SCOPED_TRACE(name);
        const QString copy = share("ATLAS") + "/Images/" + name;
        struct stat copied {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &copied), 0);
        EXPECT_EQ(copied.st_size, size);
        EXPECT_LT(qint64(copied.st_blocks) * 512, qint64(1) << 20);
        EXPECT_EQ(TempWorld::readFile(copy), TempWorld::readFile(world.root() + "/src/" + name));
    }
}

TEST_F(CopyRoadTest, ANodeFolderMovedToAnotherDomainDuringTheRunIsTheOneWritten)
{
    QDir().mkpath(share("ATLAS") + "/Apps");
    QDir().mkpath(share("ATLAS") + "/Tools");
    world.addDomain("BRANCH");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "alpha"));
    plan.addSource("\\\\ATLAS", "\\C$\\Tools\\", source("b.txt", "beta"));
    afterFirstFile([&] {
        ASSERT_TRUE(QDir().rename(world.network() + "/CORP/ATLAS", world.network() + "/BRANCH/ATLAS"));
    });

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join('\n').toStdString();
    EXPECT_TRUE(host.folderCommands.isEmpty());
    EXPECT_EQ(TempWorld::readFile(world.network() + "/BRANCH/ATLAS/C$/Apps/a.txt"), "alpha");
    EXPECT_EQ(TempWorld::readFile(world.network() + "/BRANCH/ATLAS/C$/Tools/b.txt"), "beta");
    EXPECT_FALSE(QFileInfo::exists(world.network() + "/CORP/ATLAS"));
}


// A file of size bytes that is a hole but for its parts of data (offset and
// bytes): where the file system keeps holes, its data starts after one.
void writeSparse(const QString& path, qint64 size, const QList<QPair<qint64, QByteArray>>& parts)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
    for (const auto& [at, bytes] : parts) {
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
}

// The names of a folder, hidden ones too.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every call a file system (a kernel, a filter of system calls) need not
// support is refused with each error its manual gives for that, from each of
// its calls in a run on: from the first (a file system that never has it) and
// from any later one (the first refusal met in the middle of a file, at a
// part of data after a hole, at the backup after the copy). Each run still
// copies every file whole, backs up the old one beside it without replacing
// anything, and leaves no temporary file.
TEST_F(CopyRoadTest, EveryRefusalOfACallAFileSystemNeedNotSupportHasItsFallBackAtEveryPoint)
{
    using platform::beneath::FsCall;
    namespace calls = platform::beneath::testing;
    struct Row {
        const char* call;
        FsCall refused;
        QList<int> errors;
        bool noRenameToo;  // RENAME_NOREPLACE refused from the first call as well
    } rows[] = {
        {"openat2", FsCall::OpenAt2, {ENOSYS, EPERM, EINVAL, E2BIG}, false},
        {"copy_file_range", FsCall::CopyFileRange, {EXDEV, EINVAL, EOPNOTSUPP, ENOSYS, EPERM, EBADF}, false},
        {"renameat2 RENAME_NOREPLACE", FsCall::RenameNoReplace, {EINVAL, ENOSYS, EOPNOTSUPP, EPERM}, false},
        {"link, without RENAME_NOREPLACE", FsCall::Link, {EPERM, EOPNOTSUPP, EMLINK}, true},
        {"O_TMPFILE", FsCall::TmpFile, {EOPNOTSUPP, EISDIR, EINVAL}, false},
        {"linkat of an unnamed file", FsCall::LinkUnnamed, {ENOENT, EPERM, EOPNOTSUPP, EXDEV}, false},
        {"SEEK_DATA, SEEK_HOLE", FsCall::SeekData, {EINVAL, EOPNOTSUPP}, false},
    };
    const QString apps = share("ATLAS") + "/Apps";
    const qint64 size = qint64(3) << 20;
    const QList<QPair<qint64, QByteArray>> parts = {{qint64(1) << 20, QByteArray(8192, 'd')},
                                                    {qint64(2) << 20, QByteArray(4096, 'e')}};
    writeSparse(world.root() + "/src/sparse.img", size, parts);
    const QByteArray sparse = TempWorld::readFile(world.root() + "/src/sparse.img");
    plan.addNode("\\\\ATLAS");
    // A new file whose data starts after a hole, and a file that replaces an old one.
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", platform::paths::toWindows(world.root() + "/src/sparse.img").path);
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("old.txt", "new content"));
    const auto runOnce = [&](const std::string& what) {
        SCOPED_TRACE(what);
        QDir(apps).removeRecursively();
        TempWorld::writeFile(apps + "/old.txt", "old content");
        host = FakeHost();
        const copyengine::RunResult result = run(plan.nodes(), true);
        EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
        EXPECT_EQ(TempWorld::readFile(apps + "/sparse.img"), sparse);
        EXPECT_EQ(TempWorld::readFile(apps + "/old.txt"), "new content");
        const QStringList names = namesIn(apps);
        ASSERT_EQ(names.size(), 3) << names.join(' ').toStdString();
        EXPECT_TRUE(names[1].startsWith("old.txt.")) << names.join(' ').toStdString();
        EXPECT_EQ(TempWorld::readFile(apps + "/" + names[1]), "old content");
    };
    for (const Row& row : rows) {
        // How often the run makes the call when nothing is refused.
        calls::refuseNothing();
        if (row.noRenameToo)
            calls::refuse(FsCall::RenameNoReplace, EINVAL);
        calls::refuse(row.refused, 0);
        runOnce(std::string(row.call) + " never refused");
        const int made = calls::calls(row.refused);
        EXPECT_GE(made, 1) << row.call;
        for (const int error : row.errors) {
            for (int from = 1; from <= made; ++from) {
                calls::refuseNothing();
                if (row.noRenameToo)
                    calls::refuse(FsCall::RenameNoReplace, EINVAL);
                calls::refuse(row.refused, error, from);
                runOnce(std::string(row.call) + " refused with " + strerrorname_np(error) + " from call " +
                        std::to_string(from) + " of " + std::to_string(made));
            }
        }
    }
    calls::refuseNothing();
}

// Another renames a file to another case of its name after the run has read
// the folder's names: the run finds it under its new name, and does not write
// a second file beside it (copy), back nothing up (backups) or find nothing to
// delete (delete).
TEST_F(CopyRoadTest, AFileRenamedToAnotherCaseAfterTheNamesWereReadIsStillFound)
{
    struct Mode {
        const char* what;
        bool backup;
        bool deleteMode;
    } modes[] = {{"copy", false, false}, {"copy with backups", true, false}, {"delete", false, true}};
    const QString apps = share("ATLAS") + "/Apps";
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        host = FakeHost();
        QDir(apps).removeRecursively();
        TempWorld::writeFile(apps + "/0first.txt", "old first");
        TempWorld::writeFile(apps + "/a.txt", "old a");
        CopyPlan plan;
        plan.addNode("\\\\ATLAS");
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("0first.txt", "first"));
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "new a"));
        afterFirstFile([&] { ASSERT_TRUE(QFile::rename(apps + "/a.txt", apps + "/A.TXT")) << host.historyText().toStdString(); });

        const copyengine::RunResult result = run(plan.nodes(), mode.backup, mode.deleteMode);

        EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
        const QStringList names = namesIn(apps);
        EXPECT_FALSE(names.contains("a.txt")) << names.join(' ').toStdString();
        if (mode.deleteMode) {
            EXPECT_EQ(names, QStringList()) << names.join(' ').toStdString();
            continue;
        }
        EXPECT_EQ(TempWorld::readFile(apps + "/A.TXT"), "new a");
        const QStringList backups = QDir(apps).entryList({"A.TXT.*"}, QDir::Files);
        ASSERT_EQ(backups.size(), mode.backup ? 1 : 0) << names.join(' ').toStdString();
        if (mode.backup) {
            EXPECT_EQ(TempWorld::readFile(apps + "/" + backups[0]), "old a");
        }
    }
}

// Another renames a file to another case of its name while the run writes
// another file of the same folder (after the run's last look at the folder,
// before the file written takes its name): the run's own change does not
// hide the rename, and the file is still found under its new name.
TEST_F(CopyRoadTest, AFileRenamedToAnotherCaseWhileAnotherIsWrittenIsStillFound)
{
    using platform::beneath::FsCall;
    namespace calls = platform::beneath::testing;
    enum class When { SourceOpened, TemporaryMade };
    struct Row {
        const char* what;
        bool backup;
        bool firstThere;      // 1first.txt is in the folder already (replaced)
        bool unnamedRefused;  // O_TMPFILE refused: a new file has a named temporary
        When when;
    } rows[] = {
        {"a new file written unnamed", false, false, false, When::SourceOpened},
        {"a new file written under a temporary name", false, false, true, When::TemporaryMade},
        {"a file replaced", false, true, false, When::TemporaryMade},
        {"a file backed up, then replaced", true, true, false, When::TemporaryMade},
    };
    const QString apps = share("ATLAS") + "/Apps";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        calls::refuseNothing();
        if (row.unnamedRefused)
            calls::refuse(FsCall::TmpFile, EOPNOTSUPP);
        host = FakeHost();
        QDir(apps).removeRecursively();
        TempWorld::writeFile(apps + "/a.txt", "old a");
        if (row.firstThere)
            TempWorld::writeFile(apps + "/1first.txt", "old first");
        CopyPlan plan;
        plan.addNode("\\\\ATLAS");
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("1first.txt", "first"));
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "new a"));
        bool renamed = false;
        const auto rename = [&] {
            renamed = true;
            ASSERT_TRUE(QFile::rename(apps + "/a.txt", apps + "/A.TXT"));
        };
        if (row.when == When::SourceOpened) {
            platform::beneath::testing::setBeforeStep([&](const QString& rest) {
                if (!renamed && rest.endsWith("src/1first.txt"))
                    rename();
            });
        } else {
            host.onUnfinished = [&](const QString& path) {
                if (!renamed && path.contains("/.1first.txt.qvn"))
                    rename();
            };
        }

        const copyengine::RunResult result = run(plan.nodes(), row.backup);
        platform::beneath::testing::setBeforeStep({});
        calls::refuseNothing();

        EXPECT_TRUE(renamed);
        EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
        const QStringList names = namesIn(apps);
        EXPECT_FALSE(names.contains("a.txt")) << names.join(' ').toStdString();
        EXPECT_EQ(TempWorld::readFile(apps + "/A.TXT"), "new a");
        EXPECT_EQ(TempWorld::readFile(apps + "/1first.txt"), "first");
        const QStringList backups = QDir(apps).entryList({"A.TXT.*"}, QDir::Files | QDir::CaseSensitive);
        ASSERT_EQ(backups.size(), row.backup ? 1 : 0) << names.join(' ').toStdString();
        if (row.backup) {
            EXPECT_EQ(TempWorld::readFile(apps + "/" + backups[0]), "old a");
        }
        EXPECT_EQ(names.size(), row.backup ? 4 : 2) << names.join(' ').toStdString();
    }
}

// Whether the kernel resolves paths beneath a folder itself (openat2).
bool kernelResolvesBeneath()
{
    open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const int fd = int(::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The folder's names can't be read again after another changed the folder:
// the names read before are not trusted for the files that follow, which are
// looked up afresh; once the names can be read again, a file renamed to
// another case of its name meanwhile is found under its new name.
TEST_F(CopyRoadTest, NamesThatCouldNotBeReadAgainAreNotTrusted)
{
    // The names are read beneath the folder held (an empty rest), a failure
    // put there through openat2.
    if (!kernelResolvesBeneath())
        GTEST_SKIP() << "the kernel has no openat2";
    namespace calls = platform::beneath::testing;
    const QString apps = share("ATLAS") + "/Apps";
    QDir().mkpath(apps);
    TempWorld::writeFile(apps + "/a.txt", "old a");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("1first.txt", "first"));
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("2second.txt", "second"));
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "new a"));
    afterFirstFile([&] { ASSERT_TRUE(QFile::rename(apps + "/a.txt", apps + "/A.TXT")); });
    int reads = 0;
    bool refusing = false;
    platform::beneath::testing::setBeforeStep([&](const QString& rest) {
        if (refusing) {
            refusing = false;
            calls::refuse(platform::beneath::FsCall::OpenAt2, 0);
        }
        // The second read (after the rename) fails.
        if (rest.isEmpty() && ++reads == 2) {
            refusing = true;
            calls::refuse(platform::beneath::FsCall::OpenAt2, EACCES);
        }
    });

    const copyengine::RunResult result = run(plan.nodes());
    platform::beneath::testing::setBeforeStep({});
    calls::refuseNothing();

    EXPECT_GE(reads, 3);
    EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
    EXPECT_EQ(namesIn(apps), QStringList({"1first.txt", "2second.txt", "A.TXT"}));
    EXPECT_EQ(TempWorld::readFile(apps + "/A.TXT"), "new a");
}

// The destination folder is renamed, and another folder put in its place,
// after the run opened it and before the old file is backed up: the file
// backed up is the one of the folder the new copy is written into, and the
// other folder's file is left alone.
TEST_F(CopyRoadTest, TheFileBackedUpIsTheOneOfTheFolderWritten)
{
    const QString a = share("ATLAS") + "/A";
    const QString b = share("ATLAS") + "/B";
    for (const Road road : {Road::Kernel, Road::Walk}) {
        SCOPED_TRACE(roadName(road));
        const RoadScope scope(road);
        host = FakeHost();
        for (const QString& folder : {a, b, a + ".moved"})
            QDir(folder).removeRecursively();
        TempWorld::writeFile(a + "/a.txt", "old of A");
        TempWorld::writeFile(b + "/a.txt", "old of B");
        CopyPlan plan;
        plan.addNode("\\\\ATLAS");
        plan.addSource("\\\\ATLAS", "\\C$\\A\\", source("a.txt", "new"));
        bool swapped = false;
        platform::beneath::testing::setBeforeStep([&](const QString& rest) {
            // The first look at the destination file itself, by whatever road.
            if (swapped || !rest.endsWith("a.txt") || rest.contains("src"))
                return;
            swapped = true;
            ASSERT_TRUE(QDir().rename(a, a + ".moved"));
            ASSERT_TRUE(QDir().rename(b, a));
        });

        const copyengine::RunResult result = run(plan.nodes(), true);
        platform::beneath::testing::setBeforeStep({});

        EXPECT_TRUE(swapped);
        EXPECT_TRUE(result.complete()) << host.historyText().toStdString();
        const QStringList moved = namesIn(a + ".moved");
        ASSERT_EQ(moved.size(), 2) << moved.join(' ').toStdString();
        EXPECT_EQ(TempWorld::readFile(a + ".moved/a.txt"), "new");
        EXPECT_EQ(TempWorld::readFile(a + ".moved/" + moved[1]), "old of A");
        EXPECT_EQ(namesIn(a), QStringList{"a.txt"});
        EXPECT_EQ(TempWorld::readFile(a + "/a.txt"), "old of B");
    }
}

// Links that lead back into their share: one verdict for the path mapping,
// the console's mkdir and the run, on either road, and the run's failure
// says why, not that the folder "already exists". A link that climbs above
// its share leads out of it, even when it comes back; "." names and doubled
// slashes in a link's text lead nowhere else.
TEST_F(CopyRoadTest, ALinkBackIntoItsShareHasOneVerdictAndOneReason)
{
    const QString atlas = share("ATLAS");
    struct Case {
        const char* link;
        QString target;
        bool inside;
    } cases[] = {
        {"plain", "real", true},
        {"dotted", atlas + "/./real", true},
        {"doubled", atlas + "//real/", true},
        {"dotrel", "./real/.", true},
        {"climbs", "../C$/real", false},
        {"absclimbs", atlas + "/../C$/real", false},
        {"out", outside(), false},
    };
    QDir().mkpath(atlas + "/real");
    for (const Case& c : cases)
        ASSERT_TRUE(QFile::link(c.target, atlas + "/" + c.link)) << c.link;
    for (const Road road : {Road::Kernel, Road::Walk}) {
        const RoadScope scope(road);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + c.link);
            const QString folder = QString("\\C$\\%1\\").arg(c.link);
            QDir(atlas + "/real").removeRecursively();
            QDir().mkpath(atlas + "/real");
            // The mapping.
            const platform::paths::Mapped mapped = platform::paths::toLocal("\\\\ATLAS" + folder + "x.txt");
            EXPECT_EQ(mapped.ok(), c.inside) << mapped.error.toStdString();
            // The run into the folder, which mkdir is asked to make when it can't be used.
            host = FakeHost();
            host.answers = {true};
            CopyPlan plan;
            plan.addNode("\\\\ATLAS");
            plan.addSource("\\\\ATLAS", folder, source("x.txt", "x"));
            const copyengine::RunResult result = run(plan.nodes());
            EXPECT_EQ(result.complete(), c.inside) << host.historyText().toStdString();
            if (c.inside) {
                EXPECT_EQ(TempWorld::readFile(atlas + "/real/x.txt"), "x");
                EXPECT_TRUE(host.boxes.isEmpty());
            } else {
                ASSERT_EQ(host.boxes.size(), 1);
                EXPECT_TRUE(host.boxes[0].contains(QString("\"%1\" is a link that leads out of its share").arg(c.link)))
                    << host.boxes[0].toStdString();
                EXPECT_FALSE(host.boxes[0].contains("already exists")) << host.boxes[0].toStdString();
                EXPECT_EQ(namesIn(atlas + "/real"), QStringList());
                EXPECT_EQ(namesIn(outside()), QStringList({"p2.txt", "victim.txt"}));
            }
        }
    }
}

}  // namespace
