/*
 * Drives TailFollower over real files through its cycle of open, check and read: check tells what
 * happened to the file, and read then gives the text. Between these calls the tests append,
 * truncate, rename or replace the file, so the order of the steps is part of what is tested. The
 * fixture's helpers wrap calls that must succeed; tests that expect an error call the follower
 * directly. The rule for how much of a file is shown first is tested apart, on sizes alone.
 */
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "corefiles.h"
#include "pellicor/viewer/core/tailfollower.h"

using namespace pellicor::viewer;

namespace {

// Members are built in the order they are declared and destroyed in reverse: log needs folder
// before it, and the follower goes before the folder is removed.
class TailFollowerTest : public ::testing::Test {
protected:
    // Everything the follower has to give now.
    QString readAll()
    {
        QString text;
        QString part;
        // Reads at least once, so a follower already at its end still gets its call, and goes on
        // past 1 MiB until atEnd.
        do {
            const FileError error = follower.read(1 << 20, &part);
            EXPECT_FALSE(error.failed()) << error.description.toStdString();
            text += part;
        } while (!follower.atEnd());
        return text;
    }

    // Fails the test on an error, so a test that expects one has to call follower.check itself.
    TailFollower::Change check()
    {
        FileError error;
        const TailFollower::Change change = follower.check(&error);
        EXPECT_FALSE(error.failed()) << error.description.toStdString();
        return change;
    }

    TempFolder folder;
    QString log = folder.path(QStringLiteral("app.log"));
    TailFollower follower;
};

}  // namespace

TEST(TailRule, TheFirstLoadShowsTheEndOfTheFileInStepsOf1024)
{
    // For 100000 bytes, 5 % is 5000, which leaves 95000 to skip. Only whole steps are skipped: 92
    // * 1024 = 94208, so 5792 bytes are shown, more than the 5 %.
    const struct {
        qint64 size;
        qint64 shown;  // bytes from tailStart to the end
    } cases[] = {
        {0, 0},
        {1078, 1078},       // 5 % is 54: the skip would be 1024 bytes, one step, which is not taken
        {1079, 55},         // 5 % of 1079 is 53.95, rounded 54: one step of 1024 is skipped
        {1100, 76},
        {100000, 5792},
        {1310720, 65536},   // 5 % is 65536, capped at 65535
        {qint64(5) << 30, 65536},  // a 5 GiB file: the cap and 64-bit sizes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.size - TailFollower::tailStart(c.size), c.shown);
    }
    // The size before the steps are applied. 1310720 - 65535 is 1245185, one byte more than 1216
    // steps, which is why the table above shows 65536 bytes for this file.
    EXPECT_EQ(TailFollower::tailSize(1310720), 65535);
    EXPECT_EQ(TailFollower::tailSize(1079), 54);
    EXPECT_EQ(TailFollower::tailSize(10), 0);  // 0.5 rounds to even
    EXPECT_EQ(TailFollower::tailSize(30), 2);  // 1.5 rounds to even
}

TEST_F(TailFollowerTest, FollowsWhatIsAppended)
{
    TempFolder::write(log, "first\r\n");
    ASSERT_FALSE(follower.open(log).failed());
    EXPECT_EQ(follower.name(), QStringLiteral("app.log"));
    EXPECT_EQ(readAll(), QStringLiteral("first\n"));
    EXPECT_EQ(check(), TailFollower::Change::None);

    // The piece without a line end is given at once and its rest follows by itself; the reader of
    // the text has to join "thi" and "rd".
    TempFolder::append(log, "second\r\nthi");
    EXPECT_EQ(check(), TailFollower::Change::Grown);
    EXPECT_EQ(readAll(), QStringLiteral("second\nthi"));
    TempFolder::append(log, "rd\r\n");
    EXPECT_EQ(check(), TailFollower::Change::Grown);
    EXPECT_EQ(readAll(), QStringLiteral("rd\n"));
    // Positions count the bytes of the file, not the characters given: 7 + 11 + 4 = 22, with both
    // bytes of each CR LF, though each came out as one break.
    EXPECT_EQ(follower.position(), 22);
    EXPECT_EQ(follower.size(), 22);
}

TEST_F(TailFollowerTest, ReadsAreBoundedAndGoOnWhereTheyStopped)
{
    TempFolder::write(log, "0123456789");
    ASSERT_FALSE(follower.open(log).failed());
    QString part;
    ASSERT_FALSE(follower.read(4, &part).failed());
    EXPECT_EQ(part, QStringLiteral("0123"));
    EXPECT_FALSE(follower.atEnd());
    // The same string is passed again and holds only the new part afterwards: read replaces what
    // was in it.
    ASSERT_FALSE(follower.read(100, &part).failed());
    EXPECT_EQ(part, QStringLiteral("456789"));
    EXPECT_TRUE(follower.atEnd());
}

TEST_F(TailFollowerTest, AShrunkFileIsFollowedFromItsStartAgain)
{
    TempFolder::write(log, "old line one\r\nold line two\r\n");
    ASSERT_FALSE(follower.open(log).failed());
    readAll();
    // Truncated and written again before the next check, so the follower never sees the file
    // empty, only 5 bytes where it had read 28.
    ASSERT_EQ(::truncate(QFile::encodeName(log).constData(), 0), 0);
    TempFolder::append(log, "new\r\n");
    EXPECT_EQ(check(), TailFollower::Change::Shrunk);
    EXPECT_EQ(readAll(), QStringLiteral("new\n"));

    // Large, it is followed from the start of its tail (the line of the old
    // text, which had no end, ends first).
    TempFolder::append(log, QByteArray(200000, 'y'));
    readAll();
    // Writing over the file keeps it the same file: 100000 bytes after 200005 is a shrink, not a
    // replacement. The tail rule then shows its last 5792 bytes.
    TempFolder::write(log, QByteArray(100000, 'z'));
    EXPECT_EQ(check(), TailFollower::Change::Shrunk);
    EXPECT_EQ(readAll(), QLatin1Char('\n') + QString(5792, QLatin1Char('z')));
}

TEST_F(TailFollowerTest, ARotatedFileIsReadToItsEndThenTheNewOneFromItsStart)
{
    TempFolder::write(log, "before\r\n");
    ASSERT_FALSE(follower.open(log).failed());
    readAll();
    TempFolder::append(log, "last words\r\n");
    const QString rotated = folder.path(QStringLiteral("app.log.1"));
    ASSERT_TRUE(QFile::rename(log, rotated));

    // The path is gone for a while: the open file is still read.
    EXPECT_EQ(check(), TailFollower::Change::Missing);
    // The flag stays set while the path is gone and is cleared once check finds a new file there.
    EXPECT_TRUE(follower.missing());
    EXPECT_EQ(readAll(), QStringLiteral("last words\n"));
    EXPECT_EQ(check(), TailFollower::Change::Missing);

    // Written to the old file after its rename and after the last read. It must come out before
    // the new file's text, so the old file may not be let go when the new one is found.
    TempFolder::append(rotated, "late\r\n");
    TempFolder::write(log, "fresh\r\n");
    EXPECT_EQ(check(), TailFollower::Change::Replaced);
    EXPECT_FALSE(follower.missing());
    EXPECT_EQ(readAll(), QStringLiteral("late\nfresh\n"));
    EXPECT_EQ(check(), TailFollower::Change::None);
    TempFolder::append(log, "more\r\n");
    EXPECT_EQ(check(), TailFollower::Change::Grown);
    EXPECT_EQ(readAll(), QStringLiteral("more\n"));
}

TEST_F(TailFollowerTest, AHalfLineEndsWhereItsFileChanges)
{
    const QString rotated = folder.path(QStringLiteral("app.log.1"));
    // QFile::rename does not overwrite, so this works only while no rotated file is left from the
    // case before.
    const auto rotate = [&] { ASSERT_TRUE(QFile::rename(log, rotated)); };
    const auto truncate = [&] { ASSERT_EQ(::truncate(QFile::encodeName(log).constData(), 0), 0); };
    const struct {
        const char* why;
        QByteArray last;               // the old file's last bytes, read before the change
        std::function<void()> change;  // what happens to the old file
        bool gapFirst;                 // the path is gone for a poll before the new file comes
        QString read;                  // what is read after the change
    } cases[] = {
        {"rotated, the new file there at once", "old half TICK #0", rotate, false,
         QStringLiteral("\nnew first #0\n")},
        {"rotated, the new file a poll later", "old half TICK #1", rotate, true, QStringLiteral("\nnew first #0\n")},
        {"truncated", "old half TICK #2", truncate, false, QStringLiteral("\nnew first #0\n")},
        // A line that has its end gets no other.
        {"rotated after a whole line", "whole line\r\n", rotate, false, QStringLiteral("new first #0\n")},
        {"truncated after a whole line", "whole line\n", truncate, false, QStringLiteral("new first #0\n")},
        // A CR at the end is the line's end, given once.
        {"rotated after a CR", "old line\r", rotate, false, QStringLiteral("\nnew first #0\n")},
    };
    // One follower serves all cases, so each one opens the file anew and closes it at its end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder::write(log, "first\r\n");
        ASSERT_FALSE(follower.open(log).failed());
        EXPECT_EQ(readAll(), QStringLiteral("first\n"));
        TempFolder::append(log, c.last);
        EXPECT_EQ(check(), TailFollower::Change::Grown);
        // Takes the half line out before the change, so that the read after it shows only what the
        // change adds. For "old line\r" the CR is still held back here.
        readAll();
        c.change();
        if (c.gapFirst) {
            EXPECT_EQ(check(), TailFollower::Change::Missing);
            // The missing path alone does not end the half line: the old file could still grow.
            // The line end comes with the new file.
            EXPECT_EQ(readAll(), QString());
        }
        // Creates the file after a rename and extends the emptied one after a truncate. Its 14
        // bytes are fewer than those read before (18 in the shortest truncated case), so the
        // truncated file is still seen as smaller.
        TempFolder::append(log, "new first #0\r\n");
        EXPECT_NE(check(), TailFollower::Change::None);
        EXPECT_EQ(readAll(), c.read);
        // The new file goes on as it is written.
        TempFolder::append(log, "next");
        EXPECT_EQ(check(), TailFollower::Change::Grown);
        EXPECT_EQ(readAll(), QStringLiteral("next"));
        follower.close();
        // Makes room for the next case's rename.
        QFile::remove(rotated);
    }
}

TEST_F(TailFollowerTest, AReplacedFileMayChangeItsEncoding)
{
    TempFolder::write(log, "ascii\r");
    ASSERT_FALSE(follower.open(log).failed());
    EXPECT_EQ(readAll(), QStringLiteral("ascii"));
    const QString next = folder.path(QStringLiteral("next"));
    // The length is given because the text holds zero bytes, at which the constructor would
    // otherwise stop.
    TempFolder::write(next, QByteArray("\xFF\xFEw\0i\0d\0e\0", 10));
    // The system's rename puts the new file over the old in one step, which QFile::rename refuses
    // to do. The path is never missing, so check reports Replaced at once.
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(log).constData()), 0);
    EXPECT_EQ(check(), TailFollower::Change::Replaced);
    // The old file's held line end comes first.
    EXPECT_EQ(readAll(), QStringLiteral("\nwide"));
}

TEST_F(TailFollowerTest, OnlyRegularFilesAreFollowed)
{
    // Opening a FIFO to read blocks until a writer comes, and none does here: a follower that
    // simply waited in open would hang the test.
    const QString fifo = folder.path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        int number;
    } cases[] = {
        {fifo, EINVAL},
        {folder.root(), EISDIR},
        {folder.path(QStringLiteral("missing.log")), ENOENT},
        {QStringLiteral("/dev/null"), EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const FileError error = follower.open(c.path);
        EXPECT_EQ(error.number, c.number);
        EXPECT_FALSE(error.description.isEmpty());
        EXPECT_FALSE(follower.isOpen());
    }
}

TEST_F(TailFollowerTest, AFileReplacedByAFifoIsRefused)
{
    TempFolder::write(log, "x");
    ASSERT_FALSE(follower.open(log).failed());
    readAll();
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    // check only reports that another file is at the path; that it is not a regular one comes out
    // as the error of the next read.
    EXPECT_EQ(check(), TailFollower::Change::Replaced);
    QString text;
    EXPECT_EQ(follower.read(100, &text).number, EINVAL);
}

TEST_F(TailFollowerTest, APathThatCannotBeLookedAtFails)
{
    const QString folderPath = folder.path(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString inside = folderPath + QStringLiteral("/a.log");
    TempFolder::write(inside, "x");
    ASSERT_FALSE(follower.open(inside).failed());
    ASSERT_TRUE(QFile::remove(inside));
    ASSERT_TRUE(QDir().rmdir(folderPath));
    // A regular file now stands where the folder was, so looking up the path gives ENOTDIR. That
    // is an error, unlike a file that is merely gone, which is Change::Missing.
    TempFolder::write(folderPath, "now a file");
    FileError error;
    follower.check(&error);
    EXPECT_EQ(error.number, ENOTDIR);
}

TEST_F(TailFollowerTest, TheTailOfAHugeFileIsReachedBySeeking)
{
    // A sparse file of 5 GiB whose last bytes are text.
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing the bytes between; they read as zeros.
        ASSERT_TRUE(file.resize(qint64(5) << 30));
        ASSERT_TRUE(file.seek((qint64(5) << 30) - 6));
        ASSERT_EQ(file.write("last\r\n"), 6);
    }
    ASSERT_FALSE(follower.open(log).failed());
    EXPECT_EQ(follower.size(), qint64(5) << 30);
    follower.seekTail();
    EXPECT_EQ(follower.position(), (qint64(5) << 30) - 65536);
    const QString text = readAll();
    // The zeros count as characters, and the CR LF at the end becomes one, hence one less than the
    // bytes read.
    EXPECT_EQ(text.size(), 65536 - 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("last\n")));
    QFile::remove(log);
}

TEST_F(TailFollowerTest, TheLastPartOfAFileStartsWithAWholeLine)
{
    TempFolder::write(log, "aaaa\nbbbb\ncccc\ndddd\n");
    ASSERT_FALSE(follower.open(log).failed());
    // 20 - 12 is offset 8, the last "b". The rest of that cut line is dropped with its line end,
    // and reading starts at offset 10.
    follower.seekLast(12);  // from the middle of "bbbb"
    EXPECT_EQ(readAll(), QStringLiteral("cccc\ndddd\n"));
    // More than the file has: reading starts at offset 0, where no line is cut and none is
    // dropped. It also shows that seeking back works after the end was reached.
    follower.seekLast(1000);
    EXPECT_EQ(readAll(), QStringLiteral("aaaa\nbbbb\ncccc\ndddd\n"));

    // UTF-16 keeps whole code units.
    TempFolder::write(log, QByteArray("\xFF\xFE" "a\0\n\0b\0\n\0c\0", 12));
    ASSERT_FALSE(follower.open(log).failed());
    // 12 - 7 is offset 5, inside the first line end. Reading goes on at the next whole unit,
    // offset 6, so "b" and its line end are dropped as the cut line and "c" is left.
    follower.seekLast(7);
    EXPECT_EQ(readAll(), QStringLiteral("c"));
}
