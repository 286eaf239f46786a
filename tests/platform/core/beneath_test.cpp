// Work beneath a folder held open: links that stay inside are followed, any
// step out is refused, also when the folder changes between a look and a
// use; the walk used without openat2 gives the same answers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "platform/core/beneath.h"
#include "platform/core/beneathcalls.h"
#include "platform/core/filewrite.h"

namespace beneath = platform::beneath;
namespace files = platform::files;

namespace {

enum class Road { Kernel, Walk };

// Resolves by the walk for its lifetime, and drops any step hook after.
class RoadScope {
public:
    explicit RoadScope(Road road) { beneath::testing::forceWalk(road == Road::Walk); }
    ~RoadScope()
    {
        beneath::testing::forceWalk(false);
        beneath::testing::setBeforeStep({});
    }
};

const char* roadName(Road road)
{
    return road == Road::Walk ? "walk" : "openat2";
}

QByteArray readAll(int fd)
{
    QByteArray data;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    return data;
}

// base/   in/file.txt, in/sub/deep.txt, in/up -> ../in, rel -> in,
//         abs -> <base>/in, out -> <outside>, relout -> ../outside,
//         in/deepout -> ../../outside, fileout -> <outside>/secret.txt,
//         loop -> loop, danglingout -> <outside>/missing.txt,
//         danglingin -> in/made.txt
// outside/secret.txt
class BeneathTest : public testing::Test {
protected:
    void SetUp() override
    {
        TempWorld::writeFile(base() + "/in/file.txt", "inside");
        TempWorld::writeFile(base() + "/in/sub/deep.txt", "deep");
        TempWorld::writeFile(outside() + "/secret.txt", "secret");
        link("../in", base() + "/in/up");
        link("in", base() + "/rel");
        link(base() + "/in", base() + "/abs");
        link(outside(), base() + "/out");
        link("../outside", base() + "/relout");
        link("../../outside", base() + "/in/deepout");
        link(outside() + "/secret.txt", base() + "/fileout");
        link("loop", base() + "/loop");
        link(outside() + "/missing.txt", base() + "/danglingout");
        link("in/made.txt", base() + "/danglingin");
        ASSERT_EQ(beneath::Folder::open(base(), &folder), 0);
    }

    static void link(const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)) << qPrintable(at); }
    // Removes a tree, or a link as a link (never what it leads to).
    static void clear(const QString& path)
    {
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        else
            QDir(path).removeRecursively();
    }
    QString base() const { return world.root() + "/base"; }
    QString outside() const { return world.root() + "/outside"; }
    // Every file outside the base, with its bytes: nothing may change there.
    QMap<QString, QByteArray> outsideFiles() const
    {
        QMap<QString, QByteArray> found;
        QDir dir(outside());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            found.insert(name, TempWorld::readFile(outside() + "/" + name));
        return found;
    }

    TempWorld world;
    beneath::Folder folder;
};

TEST_F(BeneathTest, LinksInsideAreFollowedAndStepsOutRefused)
{
    struct Case {
        const char* path;
        int error;
        const char* bytes;
    };
    const Case cases[] = {
        {"in/file.txt", 0, "inside"},
        {"rel/file.txt", 0, "inside"},
        {"abs/file.txt", 0, "inside"},
        {"in/up/file.txt", 0, "inside"},
        {"in/up/sub/deep.txt", 0, "deep"},
        {"abs/sub/deep.txt", 0, "deep"},
        {"out/secret.txt", EACCES, nullptr},
        {"relout/secret.txt", EACCES, nullptr},
        {"in/deepout/secret.txt", EACCES, nullptr},
        {"fileout", EACCES, nullptr},
        {"loop", EACCES, nullptr},
        {"danglingout", EACCES, nullptr},
        {"in/missing.txt", ENOENT, nullptr},
        {"in/file.txt/x", ENOTDIR, nullptr},
        {"/etc/hostname", EINVAL, nullptr},
        {"in/../in/file.txt", EINVAL, nullptr},
    };
    for (const Road road : {Road::Kernel, Road::Walk}) {
        const RoadScope scope(road);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + c.path);
            beneath::Fd file;
            EXPECT_EQ(beneath::openFile(folder, c.path, O_RDONLY, 0, &file), c.error);
            if (c.bytes) {
                ASSERT_TRUE(file.valid());
                EXPECT_EQ(readAll(file.get()), c.bytes);
            } else {
                EXPECT_FALSE(file.valid());
            }
            struct stat info {};
            EXPECT_EQ(beneath::status(folder, c.path, &info, true), c.error);
        }
        // Folders the same way.
        for (const char* path : {"in", "rel", "abs", "in/up/sub", ""}) {
            SCOPED_TRACE(std::string(roadName(road)) + " folder " + path);
            beneath::Folder found;
            EXPECT_EQ(beneath::openFolder(folder, path, &found), 0);
            QStringList names;
            EXPECT_EQ(beneath::listNames(folder, path, &names), 0);
            EXPECT_FALSE(names.isEmpty());
        }
        for (const char* path : {"out", "relout", "in/deepout", "loop"}) {
            SCOPED_TRACE(std::string(roadName(road)) + " folder " + path);
            beneath::Folder found;
            EXPECT_EQ(beneath::openFolder(folder, path, &found), EACCES);
            QStringList names;
            EXPECT_EQ(beneath::listNames(folder, path, &names), EACCES);
        }
        // A link itself is looked at without following it, wherever it leads.
        struct stat info {};
        EXPECT_EQ(beneath::status(folder, "out", &info, false), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
}

TEST_F(BeneathTest, ALinkLeadingOutIsRefusedAtEveryName)
{
    // The same tree inside and outside; each name of the path in turn is
    // made a link to its twin outside.
    const QStringList names = {"a", "b", "c", "d.txt"};
    for (const Road road : {Road::Kernel, Road::Walk}) {
        for (int swapped = 0; swapped < names.size(); ++swapped) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + names.at(swapped).toStdString());
            const RoadScope scope(road);
            clear(base() + "/a");
            clear(outside() + "/a");
            TempWorld::writeFile(base() + "/a/b/c/d.txt", "mine");
            TempWorld::writeFile(outside() + "/a/b/c/d.txt", "theirs");
            const QString at = names.mid(0, swapped + 1).join('/');
            ASSERT_TRUE(QFileInfo(base() + "/" + at).isDir() ? QDir(base() + "/" + at).removeRecursively()
                                                             : QFile::remove(base() + "/" + at));
            link(outside() + "/" + at, base() + "/" + at);

            beneath::Fd file;
            EXPECT_EQ(beneath::openFile(folder, "a/b/c/d.txt", O_RDONLY, 0, &file), EACCES);
            EXPECT_EQ(beneath::openFile(folder, "a/b/c/d.txt", O_WRONLY | O_TRUNC, 0, &file), EACCES);
            EXPECT_EQ(files::replaceFile(folder, "a/b/c/d.txt", "new").winError(), 5);
            EXPECT_EQ(files::appendToFile(folder, "a/b/c/d.txt", "new").winError(), 5);
            struct stat info {};
            EXPECT_EQ(beneath::status(folder, "a/b/c/d.txt", &info, true), EACCES);
            if (swapped < 3) {
                EXPECT_EQ(beneath::openFile(folder, "a/b/c/new.txt", O_WRONLY | O_CREAT, 0666, &file), EACCES);
                EXPECT_EQ(beneath::makeFolder(folder, "a/b/c/made"), EACCES);
                EXPECT_EQ(beneath::rename(folder, "a/b/c/d.txt", "moved.txt"), EACCES);
                EXPECT_EQ(beneath::remove(folder, "a/b/c/d.txt"), EACCES);
                QStringList listed;
                EXPECT_EQ(beneath::listNames(folder, "a/b/c", &listed), EACCES);
            }
            EXPECT_EQ(TempWorld::readFile(outside() + "/a/b/c/d.txt"), "theirs");
            EXPECT_EQ(QDir(outside() + "/a/b/c").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"d.txt"});
            EXPECT_FALSE(QFileInfo::exists(base() + "/moved.txt"));
        }
    }
}

TEST_F(BeneathTest, AFolderSwappedForALinkBetweenTheLookAndTheUseIsRefused)
{
    // The folder is swapped for a link leading out at each step of a
    // replacement in turn (the first a look at the old file, the last the
    // folder opened for the write): each is refused, or writes into the
    // folder where it now is, inside; nothing outside changes.
    for (const Road road : {Road::Kernel, Road::Walk}) {
        const RoadScope scope(road);
        const auto prepare = [&] {
            clear(base() + "/a");
            clear(base() + "/kept");
            TempWorld::writeFile(base() + "/a/b/d.txt", "mine");
            TempWorld::writeFile(outside() + "/b/d.txt", "theirs");
        };
        prepare();
        int steps = 0;
        beneath::testing::setBeforeStep([&](const QString&) { ++steps; });
        ASSERT_TRUE(files::replaceFile(folder, "a/b/d.txt", "new").ok());
        ASSERT_GE(steps, 2);
        int refused = 0;
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(std::string(roadName(road)) + " at step " + std::to_string(at));
            prepare();
            int step = 0;
            beneath::testing::setBeforeStep([&](const QString&) {
                if (++step != at)
                    return;
                ASSERT_TRUE(QDir().rename(base() + "/a", base() + "/kept"));
                link(outside(), base() + "/a");
            });
            const QMap<QString, QByteArray> before = outsideFiles();
            const files::WriteResult result = files::replaceFile(folder, "a/b/d.txt", "new");
            beneath::testing::setBeforeStep({});
            EXPECT_GE(step, at);
            if (result.ok()) {
                EXPECT_EQ(TempWorld::readFile(base() + "/kept/b/d.txt"), "new");
            } else {
                ++refused;
                EXPECT_EQ(result.winError(), 5);
                EXPECT_EQ(TempWorld::readFile(base() + "/kept/b/d.txt"), "mine");
            }
            EXPECT_EQ(TempWorld::readFile(outside() + "/b/d.txt"), "theirs");
            EXPECT_EQ(outsideFiles(), before);
            EXPECT_EQ(QDir(outside() + "/b").entryList(QDir::Files | QDir::Hidden), QStringList{"d.txt"});
        }
        EXPECT_GE(refused, 1);
    }
}

TEST_F(BeneathTest, ReplaceAndAppendBeneathAFolder)
{
    for (const Road road : {Road::Kernel, Road::Walk}) {
        SCOPED_TRACE(roadName(road));
        const RoadScope scope(road);
        // A new file, and an old one keeping its mode.
        ASSERT_TRUE(files::replaceFile(folder, "in/new.txt", "fresh").ok());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/new.txt"), "fresh");
        ::chmod(QFile::encodeName(base() + "/in/new.txt").constData(), 0640);
        ASSERT_TRUE(files::replaceFile(folder, "in/new.txt", "again").ok());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/new.txt"), "again");
        struct stat mode {};
        ASSERT_EQ(::stat(QFile::encodeName(base() + "/in/new.txt").constData(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 07777, 0640u);
        // Through links inside: the file they lead to is replaced, the links stay.
        ASSERT_TRUE(files::replaceFile(folder, "abs/new.txt", "by abs").ok());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/new.txt"), "by abs");
        QFile::remove(base() + "/lnk");
        link("in/new.txt", base() + "/lnk");
        ASSERT_TRUE(files::replaceFile(folder, "lnk", "by link").ok());
        EXPECT_TRUE(QFileInfo(base() + "/lnk").isSymLink());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/new.txt"), "by link");
        // A link to a missing file inside gets its file.
        QFile::remove(base() + "/in/made.txt");
        ASSERT_TRUE(files::replaceFile(folder, "danglingin", "made").ok());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/made.txt"), "made");

        // Appending, created when missing.
        QFile::remove(base() + "/in/log.txt");
        ASSERT_TRUE(files::appendToFile(folder, "in/log.txt", "one\n").ok());
        ASSERT_TRUE(files::appendToFile(folder, "rel/log.txt", "two\n").ok());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/log.txt"), "one\ntwo\n");
        // A file with a second name is written only when that is allowed.
        QFile::remove(base() + "/in/second.txt");
        ASSERT_EQ(::link(QFile::encodeName(base() + "/in/log.txt").constData(),
                         QFile::encodeName(base() + "/in/second.txt").constData()),
                  0);
        EXPECT_EQ(files::appendToFile(folder, "in/log.txt", "three\n").winError(), 5);
        EXPECT_EQ(files::replaceFile(folder, "in/log.txt", "x", files::Links::One).winError(), 5);
        EXPECT_EQ(TempWorld::readFile(base() + "/in/log.txt"), "one\ntwo\n");
        EXPECT_TRUE(files::appendToFile(folder, "in/log.txt", "three\n", files::Links::Any).ok());
        QFile::remove(base() + "/in/second.txt");
    }
    // Nothing left behind but the files written.
    EXPECT_EQ(QDir(base() + "/in").entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"file.txt", "log.txt", "made.txt", "new.txt"}));
}

TEST_F(BeneathTest, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(base() + "/in/pipe").constData(), 0600), 0);
    for (const Road road : {Road::Kernel, Road::Walk}) {
        SCOPED_TRACE(roadName(road));
        const RoadScope scope(road);
        for (const char* path : {"in/pipe", "in/sub", "rel/sub"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(files::replaceFile(folder, path, "x").winError(), 5);
            EXPECT_EQ(files::appendToFile(folder, path, "x").winError(), 5);
        }
    }
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(base() + "/in/pipe").constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(BeneathTest, ALongNameKeepsItsTemporaryWithinTheNameLimit)
{
    for (const int size : {200, 240, 250, 255}) {
        SCOPED_TRACE(size);
        const QString name = QString(size - 4, QLatin1Char('n')) + ".txt";
        ASSERT_TRUE(files::replaceFile(folder, "in/" + name, "long").ok());
        ASSERT_TRUE(files::replaceFile(folder, "in/" + name, "longer").ok());
        EXPECT_EQ(TempWorld::readFile(base() + "/in/" + name), "longer");
    }
    // Names of several bytes a character are cut at a character's start.
    const QString wide = QString(127, QChar(0x00fc)) + "x";  // 255 bytes
    ASSERT_TRUE(files::replaceFile(folder, "in/" + wide, "wide").ok());
    EXPECT_EQ(TempWorld::readFile(base() + "/in/" + wide), "wide");
}

TEST_F(BeneathTest, FoldersAreMadeRenamedListedAndRemovedBeneath)
{
    for (const Road road : {Road::Kernel, Road::Walk}) {
        SCOPED_TRACE(roadName(road));
        const RoadScope scope(road);
        ASSERT_EQ(beneath::makeFolder(folder, "rel/made"), 0);
        EXPECT_EQ(beneath::makeFolder(folder, "in/made"), EEXIST);
        EXPECT_TRUE(QFileInfo(base() + "/in/made").isDir());
        TempWorld::writeFile(base() + "/in/made/x.txt", "x");
        TempWorld::writeFile(base() + "/in/made/y.txt", "y");
        QStringList names;
        ASSERT_EQ(beneath::listNames(folder, "abs/made", &names), 0);
        names.sort();
        EXPECT_EQ(names, QStringList({"x.txt", "y.txt"}));
        EXPECT_EQ(beneath::rename(folder, "in/made/x.txt", "in/made/y.txt", RENAME_NOREPLACE), EEXIST);
        ASSERT_EQ(beneath::rename(folder, "in/made/x.txt", "in/made/z.txt"), 0);
        // A link is renamed and removed as itself.
        link(outside() + "/secret.txt", base() + "/in/made/l");
        ASSERT_EQ(beneath::remove(folder, "in/made/l"), 0);
        EXPECT_EQ(TempWorld::readFile(outside() + "/secret.txt"), "secret");
        ASSERT_EQ(beneath::remove(folder, "in/made/y.txt"), 0);
        ASSERT_EQ(beneath::remove(folder, "in/made/z.txt"), 0);
        EXPECT_EQ(beneath::remove(folder, "in/made", true), 0);
        EXPECT_FALSE(QFileInfo::exists(base() + "/in/made"));
    }
}

// A link whose text ends with "/" names a folder: a file is never made
// through it, and the walk answers as the kernel does (EISDIR for O_CREAT,
// whatever stands there), so that the user's message does not depend on
// the kernel.
TEST_F(BeneathTest, ALinkEndingWithASlashGetsTheSameAnswerOnBothRoads)
{
    link("missing/", base() + "/slashmissing");
    link("in/file.txt/", base() + "/slashfile");
    link("in/", base() + "/slashdir");
    link("danglingin/", base() + "/slashdangling");
    link(outside() + "/", base() + "/slashout");
    struct Case {
        const char* path;
        int flags;
        int error;  // what the kernel road gives
    } cases[] = {
        {"slashmissing", O_WRONLY | O_CREAT, EISDIR},
        {"slashmissing", O_RDONLY, ENOENT},
        {"slashmissing", O_WRONLY | O_CREAT | O_EXCL, EEXIST},
        {"slashfile", O_WRONLY | O_CREAT, EISDIR},
        {"slashfile", O_RDONLY, ENOTDIR},
        {"slashdir", O_WRONLY | O_CREAT, EISDIR},
        {"slashdir", O_RDONLY, 0},
        {"slashdangling", O_WRONLY | O_CREAT, EISDIR},
        {"slashdangling", O_PATH, ENOENT},
        {"slashout", O_WRONLY | O_CREAT, EACCES},
        {"slashout", O_RDONLY, EACCES},
    };
    for (const Road road : {Road::Kernel, Road::Walk}) {
        const RoadScope scope(road);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + c.path + " flags " + std::to_string(c.flags));
            beneath::Fd file;
            EXPECT_EQ(beneath::openFile(folder, c.path, c.flags, 0644, &file), c.error);
            EXPECT_EQ(file.valid(), c.error == 0);
        }
    }
    // Nothing was made anywhere.
    EXPECT_FALSE(QFileInfo::exists(base() + "/missing"));
    EXPECT_FALSE(QFileInfo::exists(base() + "/in/made.txt"));
    EXPECT_EQ(outsideFiles().keys(), QStringList{"secret.txt"});
}

// openat2 refused as a kernel without it, a filter of system calls or an
// older kernel that does not know its flags refuse it: the walk gives the
// same answers, links inside followed and steps out refused.
TEST_F(BeneathTest, OpenAt2RefusedGivesTheSameAnswersByTheWalk)
{
    using beneath::FsCall;
    const char* paths[] = {"in/file.txt", "rel/file.txt", "abs/file.txt", "in/up/sub/deep.txt", "out/secret.txt",
                           "relout/secret.txt", "fileout", "loop", "danglingout", "in/missing.txt", "in/file.txt/x"};
    QMap<QString, int> kernel;
    for (const char* path : paths) {
        beneath::Fd file;
        kernel[path] = beneath::openFile(folder, path, O_RDONLY, 0, &file);
    }
    for (const int error : {ENOSYS, EPERM, EINVAL, E2BIG}) {
        beneath::testing::refuse(FsCall::OpenAt2, error);
        for (const char* path : paths) {
            SCOPED_TRACE(std::string(strerrorname_np(error)) + " " + path);
            beneath::Fd file;
            EXPECT_EQ(beneath::openFile(folder, path, O_RDONLY, 0, &file), kernel[path]);
        }
        EXPECT_GE(beneath::testing::calls(FsCall::OpenAt2), 1);
    }
    beneath::testing::refuseNothing();
}

// A name taken only while it is free, where the file system refuses
// RENAME_NOREPLACE (FUSE, NFS, 9p), and hard links too: never replaces.
TEST_F(BeneathTest, ANameTakenOnlyWhileFreeNeverReplacesWhateverTheFileSystemRefuses)
{
    using beneath::FsCall;
    struct Refused {
        const char* what;
        int rename;
        int link;
    } rows[] = {{"nothing refused", 0, 0},
                {"RENAME_NOREPLACE refused", EINVAL, 0},
                {"RENAME_NOREPLACE and links refused", EINVAL, EPERM},
                {"RENAME_NOREPLACE unknown, links not supported", ENOSYS, EOPNOTSUPP}};
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.what);
        beneath::testing::refuseNothing();
        beneath::testing::refuse(FsCall::RenameNoReplace, row.rename);
        beneath::testing::refuse(FsCall::Link, row.link);
        clear(base() + "/names");
        TempWorld::writeFile(base() + "/names/taken", "taken");
        TempWorld::writeFile(base() + "/names/one", "one");
        TempWorld::writeFile(base() + "/names/two", "two");
        beneath::Folder names;
        ASSERT_EQ(beneath::openFolder(folder, "names", &names), 0);
        EXPECT_EQ(beneath::renameNoReplace(names.fd(), "one", "taken"), EEXIST);
        EXPECT_EQ(beneath::renameNoReplace(names.fd(), "one", "free"), 0);
        EXPECT_EQ(beneath::renameNoReplace(names.fd(), "two", "free"), EEXIST);
        // A folder the same way.
        QDir().mkpath(base() + "/names/folder/inner");
        EXPECT_EQ(beneath::rename(folder, "names/folder", "names/taken", RENAME_NOREPLACE), EEXIST);
        EXPECT_EQ(beneath::rename(folder, "names/folder", "names/moved", RENAME_NOREPLACE), 0);
        EXPECT_TRUE(QFileInfo(base() + "/names/moved/inner").isDir());
        EXPECT_EQ(TempWorld::readFile(base() + "/names/taken"), "taken");
        EXPECT_EQ(TempWorld::readFile(base() + "/names/free"), "one");
        EXPECT_EQ(TempWorld::readFile(base() + "/names/two"), "two");
        QStringList left = QDir(base() + "/names").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        left.sort();
        EXPECT_EQ(left, QStringList({"free", "moved", "taken", "two"}));
    }
    beneath::testing::refuseNothing();
}

// Where the first name can't be removed once the second is made (a folder
// that only grows), the step fails with the reason and both names are as
// they were: never a rename reported made that left its temporary behind.
TEST_F(BeneathTest, ANameTakenByALinkWhoseFirstNameStaysFailsAndGivesTheNameBack)
{
    using beneath::FsCall;
    clear(base() + "/grows");
    clear(base() + "/names");
    TempWorld::writeFile(base() + "/grows/one", "one");
    QDir().mkpath(base() + "/names");
    beneath::Folder grows;
    beneath::Folder names;
    ASSERT_EQ(beneath::openFolder(folder, "grows", &grows), 0);
    ASSERT_EQ(beneath::openFolder(folder, "names", &names), 0);
    const int flags = FS_APPEND_FL;
    const int made = ::open(QFile::encodeName(base() + "/grows").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(made, 0);
    if (::ioctl(made, FS_IOC_SETFLAGS, &flags) != 0) {
        const int error = errno;
        ::close(made);
        GTEST_SKIP() << "a folder that only grows can't be made here: " << std::strerror(error);
    }
    beneath::testing::refuse(FsCall::RenameNoReplace, EINVAL);
    const int result = beneath::renameNoReplace(grows.fd(), "one", names.fd(), "free");
    beneath::testing::refuseNothing();
    const int none = 0;
    ::ioctl(made, FS_IOC_SETFLAGS, &none);
    ::close(made);

    EXPECT_EQ(result, EPERM);
    EXPECT_EQ(TempWorld::readFile(base() + "/grows/one"), "one");
    EXPECT_FALSE(QFileInfo::exists(base() + "/names/free"));
}

}  // namespace
