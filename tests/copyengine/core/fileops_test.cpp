// The copy engine's file operations on local files, and the formats of the
// copy log.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "quorvane/copyengine/core/copylog.h"
#include "quorvane/copyengine/core/copyrun.h"
#include "quorvane/copyengine/core/fileops.h"
#include "fifowatch.h"

namespace {

// Hidden files are listed too because a copy's temporary file begins with a dot, so one left
// behind shows up in the comparison. Folders and, without QDir::System, named pipes stay out of
// the list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(FileOpsTest, CopyOverReplacesTheTargetWholeAndTakesTheSourcesPermissions)
{
    // /dev/shm is another file system: the copy between the two may not be
    // the kernel's own and goes through the buffer.
    QTemporaryDir target;
    QTemporaryDir otherFileSystem(QStringLiteral("/dev/shm/qvn-test-XXXXXX"));
    // The first round copies within the target's folder, the second from the other file system to
    // the same target. The target is written anew in each round, so the second does not profit
    // from the first one's result.
    for (const QString& folder : {target.path(), otherFileSystem.path()}) {
        SCOPED_TRACE(folder.toStdString());
        // 5,242,883 bytes, three more than 5 MiB, so a copy in blocks of a power of two ends with
        // a short one. The one byte that differs, at index 77, would show data that landed in a
        // wrong place.
        QByteArray bytes(5 * 1024 * 1024 + 3, 'x');
        bytes[77] = 'y';
        TempWorld::writeFile(folder + "/source.exe", bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(folder + "/source.exe").constData(), 0751), 0);
        TempWorld::writeFile(target.path() + "/tool.exe", "an older and different tool");
        QStringList unfinished;
        const copyengine::FileResult result = copyengine::copyOver(
            folder + "/source.exe", target.path() + "/tool.exe", {{}, [&](const QString& p) { unfinished << p; }});
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.bytes, bytes.size());
        EXPECT_EQ(TempWorld::readFile(target.path() + "/tool.exe"), bytes);
        EXPECT_EQ(modeOf(target.path() + "/tool.exe"), 0751u);
        // The temporary file was announced, then became the target.
        ASSERT_EQ(unfinished.size(), 2);
        // The temporary file lies beside the target even when the source is on another file
        // system: a rename cannot cross file systems.
        EXPECT_TRUE(unfinished[0].startsWith(target.path() + "/.tool.exe.qvn"));
        EXPECT_TRUE(unfinished[1].isEmpty());
        EXPECT_FALSE(QFileInfo::exists(unfinished[0]));
    }
}

// Failures leave the target as it was and no temporary file behind.
TEST(FileOpsTest, AFailedCopyLeavesTheTargetAndNoTemporaryFile)
{
    QTemporaryDir dir;
    TempWorld::writeFile(dir.path() + "/source.txt", "new");
    TempWorld::writeFile(dir.path() + "/readonly.txt", "old");
    ::chmod(QFile::encodeName(dir.path() + "/readonly.txt").constData(), 0444);
    QDir().mkpath(dir.path() + "/folder.txt");
    // Each row is one failing copy and the exact text it must give. A folder as source counts as a
    // file not found, a folder as target as access denied.
    struct Case {
        const char* why;
        QString source;
        QString target;
        QString error;
    } cases[] = {
        {"missing source", dir.path() + "/gone.txt", dir.path() + "/t.txt", "The system cannot find the file specified."},
        {"source is a folder", dir.path(), dir.path() + "/t.txt", "The system cannot find the file specified."},
        {"read-only target", dir.path() + "/source.txt", dir.path() + "/readonly.txt", "Access is denied."},
        {"target is a folder", dir.path() + "/source.txt", dir.path() + "/folder.txt", "Access is denied."},
        {"target folder missing", dir.path() + "/source.txt", dir.path() + "/none/t.txt",
         "The system cannot find the file specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const copyengine::FileResult result = copyengine::copyOver(c.source, c.target);
        EXPECT_EQ(result.error, c.error);
    }
    EXPECT_EQ(TempWorld::readFile(dir.path() + "/readonly.txt"), "old");
    // No t.txt was made and no hidden temporary file is left. folder.txt is absent from the list
    // because entries() leaves folders out.
    EXPECT_EQ(entries(dir.path()), QStringList({"readonly.txt", "source.txt"}));
}

TEST(FileOpsTest, ABackupNeverReplacesAnEarlierOneOfTheSameSecond)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/a.txt";
    TempWorld::writeFile(file, "first");
    QString suffix;
    // The file is its own base name, so each backup lands beside it with the returned suffix
    // appended. The first takes the bare stamp; when that name is taken, a number goes in front,
    // counting from 2: ".2.5Mar24_070809", then ".3.5Mar24_070809".
    EXPECT_TRUE(copyengine::copyToNewName(file, file, "5Mar24_070809", &suffix).ok());
    EXPECT_EQ(suffix, ".5Mar24_070809");
    TempWorld::writeFile(file, "second");
    EXPECT_TRUE(copyengine::copyToNewName(file, file, "5Mar24_070809", &suffix).ok());
    EXPECT_EQ(suffix, ".2.5Mar24_070809");
    TempWorld::writeFile(file, "third");
    EXPECT_TRUE(copyengine::copyToNewName(file, file, "5Mar24_070809", &suffix).ok());
    EXPECT_EQ(suffix, ".3.5Mar24_070809");
    EXPECT_EQ(TempWorld::readFile(file + ".5Mar24_070809"), "first");
    EXPECT_EQ(TempWorld::readFile(file + ".2.5Mar24_070809"), "second");
    EXPECT_EQ(TempWorld::readFile(file + ".3.5Mar24_070809"), "third");
    EXPECT_EQ(entries(dir.path()).size(), 4);
}

TEST(FileOpsTest, DeleteRemovesReadOnlyFilesAndGivesTheirSize)
{
    QTemporaryDir dir;
    TempWorld::writeFile(dir.path() + "/ro.txt", "12345");
    ::chmod(QFile::encodeName(dir.path() + "/ro.txt").constData(), 0444);
    // A read-only file is no obstacle here, unlike in copyOver, which refuses a read-only target.
    // The size has to be taken before the file goes: 5 for "12345".
    const copyengine::FileResult removed = copyengine::deleteFile(dir.path() + "/ro.txt");
    EXPECT_TRUE(removed.ok());
    EXPECT_EQ(removed.bytes, 5);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/ro.txt"));
    EXPECT_EQ(copyengine::deleteFile(dir.path() + "/ro.txt").error, "The system cannot find the file specified.");
}

TEST(CopyLogFormatTest, DurationsNamesAndStamps)
{
    // Fractions of a second are cut off, not rounded: 999 ms gives zero. 90,061,000 ms are 90,061
    // s, which is 25 h (90,000 s) and 61 s, hence 25:01:01; the hours take as many digits as they
    // need.
    struct Duration {
        qint64 ms;
        const char* shown;
    } durations[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},        // whole seconds
        {61'000, "00:01:01"},
        {86'399'000, "23:59:59"},
        {90'061'000, "25:01:01"},  // past a day the hours go on
        {360'000'000'000, "100000:00:00"},
    };
    for (const Duration& d : durations) {
        SCOPED_TRACE(d.ms);
        EXPECT_EQ(copyengine::formatDuration(d.ms), d.shown);
    }
    // The log's name has a two-digit day and a four-digit year, a backup's stamp an unpadded day
    // and a two-digit year: 5 March 2024 is 05Mar2024 in one and 5Mar24 in the other.
    EXPECT_EQ(copyengine::copyLogName(4321, QDate(2024, 3, 5)), "QVN_4321_05Mar2024.log");
    EXPECT_EQ(copyengine::copyLogName(7, QDate(2031, 12, 25)), "QVN_7_25Dec2031.log");
    EXPECT_EQ(copyengine::backupStamp(QDateTime(QDate(2024, 3, 5), QTime(17, 8, 9))), "5Mar24_170809");
    EXPECT_EQ(copyengine::backupStamp(QDateTime(QDate(2009, 11, 25), QTime(0, 0, 0))), "25Nov09_000000");
    EXPECT_EQ(copyengine::grouped(1234567), "1,234,567");
    EXPECT_EQ(copyengine::groupedRate(1234.5), "1,234.50");
}

// Files that are not regular files fail at once with what they are, and
// are never opened: a named pipe would keep the copy waiting for a writer.
TEST(FileOpsTest, WhatIsNotARegularFileFailsAtOnceWithoutBeingOpened)
{
    QTemporaryDir dir;
    TempWorld::writeFile(dir.path() + "/plain.txt", "plain");
    const QString pipe = dir.path() + "/pipe";
    FifoWatch watch(pipe);
    // Without the pipe the copies would fail for another reason, and readerSeen() would stay false
    // without having shown anything.
    ASSERT_TRUE(watch.made());
    const copyengine::FileResult fromPipe = copyengine::copyOver(pipe, dir.path() + "/t.txt");
    EXPECT_EQ(fromPipe.error, "The source file is a named pipe (FIFO), not a regular file.");
    const copyengine::FileResult ontoPipe = copyengine::copyOver(dir.path() + "/plain.txt", pipe);
    EXPECT_EQ(ontoPipe.error, "The destination file is a named pipe (FIFO), not a regular file.");
    QString suffix;
    const copyengine::FileResult backup = copyengine::copyToNewName(pipe, pipe, "5Mar24_070809", &suffix);
    EXPECT_EQ(backup.error, "The file to back up is a named pipe (FIFO), not a regular file.");
    const copyengine::FileResult device = copyengine::copyOver("/dev/null", dir.path() + "/t.txt");
    EXPECT_EQ(device.error, "The source file is a character device, not a regular file.");
    const copyengine::FileResult removed = copyengine::deleteFile(pipe);
    EXPECT_EQ(removed.error, "The destination file is a named pipe (FIFO), not a regular file.");
    // A reader that opened the pipe would wait until the watch thread opens the other end, at its
    // next try about 10 ms later, and that sets the flag.
    EXPECT_FALSE(watch.readerSeen());
    EXPECT_TRUE(QFileInfo::exists(pipe));  // not deleted
    EXPECT_EQ(entries(dir.path()), QStringList({"plain.txt"}));
}

// The source's size or modification time differs after its data was read:
// the target keeps what it had, and no temporary file stays.
TEST(FileOpsTest, ASourceChangedWhileItIsCopiedFailsAndLeavesTheTarget)
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/source.txt";
    const QString target = dir.path() + "/target.txt";
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"appended to",
         [&] {
             QFile file(source);
             if (file.open(QIODevice::Append))
                 file.write("more");
         }},
        {"rewritten in place, same size, another time",
         [&] {
             QFile file(source);
             // ReadWrite does not truncate, so "old source" becomes "NEW source": still ten bytes,
             // and the size alone cannot show the change.
             if (file.open(QIODevice::ReadWrite))
                 file.write("NEW");
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123}};
             ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorld::writeFile(source, "old source");
        TempWorld::writeFile(target, "old target");
        QStringList unfinished;
        const copyengine::FileResult result =
            copyengine::copyOver(source, target, {{}, [&](const QString& temp) {
                                                      unfinished << temp;
                                                      // The callback comes twice, with the temporary
                                                      // file's path and later with an empty text. The
                                                      // change belongs to the first call, while the copy
                                                      // is still under way.
                                                      if (!temp.isEmpty())
                                                          c.change();
                                                  }});
        EXPECT_EQ(result.error, "The source changed while it was copied.");
        EXPECT_EQ(TempWorld::readFile(target), "old target");
        EXPECT_EQ(entries(dir.path()), QStringList({"source.txt", "target.txt"}));
        // The failed copy also withdraws its announcement, so a host does not keep the path of a
        // file that is gone.
        ASSERT_EQ(unfinished.size(), 2);
        EXPECT_TRUE(unfinished[1].isEmpty());
    }
}

// The temporary file of a copy under way is locked by its writer, so that
// another run's clean-up leaves it alone; once the writer is gone, it is
// stale and removed.
TEST(FileOpsTest, TheTemporaryFileOfACopyUnderWayIsNotStale)
{
    QTemporaryDir dir;
    TempWorld::writeFile(dir.path() + "/source.txt", "data");
    // Starts at -1 so that a callback that never came cannot pass for a clean-up that removed
    // nothing.
    int removedMeanwhile = -1;
    bool presentMeanwhile = false;
    const copyengine::FileResult result = copyengine::copyOver(
        dir.path() + "/source.txt", dir.path() + "/a.txt", {{}, [&](const QString& temp) {
            if (temp.isEmpty())
                return;
            copyengine::StaleTemporaries other;
            other.reset(dir.path());
            removedMeanwhile = other.removeFor("a.txt");
            presentMeanwhile = QFileInfo::exists(temp);
        }});
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_TRUE(presentMeanwhile);
    EXPECT_EQ(TempWorld::readFile(dir.path() + "/a.txt"), "data");

    // Matches the pattern of a temporary file for a.txt, but no writer holds it, so it counts as
    // stale.
    TempWorld::writeFile(dir.path() + "/.a.txt.qvn42.tmp", "left by a killed copy");
    copyengine::StaleTemporaries later;
    later.reset(dir.path());
    // The other name is asked about first: the clean-up goes by target name, so the file must
    // survive this call for the next one to count it.
    EXPECT_EQ(later.removeFor("b.txt"), 0);
    EXPECT_EQ(later.removeFor("a.txt"), 1);
    EXPECT_EQ(entries(dir.path()), QStringList({"a.txt", "source.txt"}));
}

TEST(CopyLogFormatTest, TheRateIsTheBytesOverTheTrueActiveTime)
{
    // 3000 bytes in 1.5 s are 2000 a second, and 1024 bytes in a 4000th of a second are 4,096,000.
    // The last row spreads 2^40 bytes over the 86,400 s of a day, where the nanoseconds already
    // run to 14 digits.
    struct Rate {
        qint64 bytes;
        qint64 ns;
        double rate;
    } rates[] = {
        {3000, 1'500'000'000, 2000.0},
        {1024, 250'000, 4'096'000.0},  // a quarter of a millisecond
        {5, 0, 5.0},                   // no time spent: the bytes themselves
        {0, 0, 0.0},
        {qint64(1) << 40, 86'400'000'000'000, double(qint64(1) << 40) / 86400.0},
    };
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.ns);
        EXPECT_DOUBLE_EQ(copyengine::transferRate(r.bytes, r.ns), r.rate);
    }
}

}  // namespace
