// The checked writer: a file is replaced whole or kept, a record appended
// whole or not at all, with the system's reason when the disk is full.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "platform/core/filewrite.h"
#include "platform/core/winerror.h"

namespace files = platform::files;
namespace winerror = platform::winerror;

namespace {

class FileWriteTest : public testing::Test {
protected:
    QString path(const QString& name) const { return world.root() + QStringLiteral("/") + name; }
    // The folder's entries: a write leaves no temporary file behind.
    QStringList entries() const { return QDir(world.root()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    TempWorld world;
};

TEST_F(FileWriteTest, AReplacementThatDoesNotFitKeepsTheOldFile)
{
    // Short enough to wait in a write buffer until the file is closed, and
    // long enough to fail while it is written.
    for (const qsizetype size : {300, 200000}) {
        SCOPED_TRACE(size);
        const QByteArray old(1000, 'o');
        TempWorld::writeFile(path("kept.txt"), old);
        const QStringList before = entries();
        files::WriteResult result;
        {
            const FileSizeLimit fullDisk(200);
            result = files::replaceFile(path("kept.txt"), QByteArray(size, 'n'));
        }
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.winError(), winerror::FileTooLarge);
        EXPECT_EQ(result.reason(), "The file size exceeds the limit allowed and cannot be saved.");
        EXPECT_EQ(TempWorld::readFile(path("kept.txt")), old);
        EXPECT_EQ(entries(), before);
    }
}

TEST_F(FileWriteTest, AReplacementKeepsModeAndLinks)
{
    TempWorld::writeFile(path("real.ini"), "old");
    ::chmod(QFile::encodeName(path("real.ini")).constData(), 0640);
    ASSERT_TRUE(QFile::link(path("real.ini"), path("link.ini")));
    ASSERT_TRUE(files::replaceFile(path("link.ini"), "new").ok());
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(TempWorld::readFile(path("real.ini")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path("real.ini")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    ASSERT_TRUE(files::replaceFile(path("new.ini"), "fresh").ok());
    EXPECT_EQ(TempWorld::readFile(path("new.ini")), "fresh");
    EXPECT_EQ(entries(), QStringList({"link.ini", "new.ini", "real.ini"}));
}

TEST_F(FileWriteTest, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        SCOPED_TRACE(name);
        const files::WriteResult replaced = files::replaceFile(path(name), "x");
        EXPECT_EQ(replaced.winError(), winerror::AccessDenied);
        const files::WriteResult appended = files::appendToFile(path(name), "x");
        EXPECT_EQ(appended.winError(), winerror::AccessDenied);
    }
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("pipe")).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(FileWriteTest, ARecordIsAppendedWholeOrNotAtAll)
{
    const QByteArray old = "first record\r\n";
    TempWorld::writeFile(path("log.txt"), old);
    ASSERT_TRUE(files::appendToFile(path("log.txt"), "second\r\n").ok());
    EXPECT_EQ(TempWorld::readFile(path("log.txt")), old + "second\r\n");

    files::WriteResult result;
    {
        // Room for part of the record only.
        const FileSizeLimit fullDisk(old.size() + 8 + 10);
        result = files::appendToFile(path("log.txt"), QByteArray(100, 'r'));
    }
    EXPECT_EQ(result.winError(), winerror::FileTooLarge);
    EXPECT_EQ(TempWorld::readFile(path("log.txt")), old + "second\r\n");

    ASSERT_TRUE(files::appendToFile(path("new.txt"), "made").ok());
    EXPECT_EQ(TempWorld::readFile(path("new.txt")), "made");
}

// A file kept open for many records: each is in the file as soon as it is
// appended, one that does not fit is cut back whole, and what is not a
// regular file is refused at the opening without waiting for a writer.
TEST_F(FileWriteTest, AnOpenFileTakesRecordsWholeOrNotAtAll)
{
    TempWorld::writeFile(path("log.txt"), "first\r\n");
    files::AppendFile file;
    ASSERT_TRUE(file.open(path("log.txt")).ok());
    ASSERT_TRUE(file.append("second\r\n").ok());
    EXPECT_EQ(TempWorld::readFile(path("log.txt")), "first\r\nsecond\r\n");
    // Another appender of the same file takes its turn between records.
    ASSERT_TRUE(files::appendToFile(path("log.txt"), "other\r\n").ok());
    {
        const FileSizeLimit fullDisk(30);
        const files::WriteResult result = file.append(QByteArray(100, 'r'));
        EXPECT_EQ(result.winError(), winerror::FileTooLarge);
        EXPECT_EQ(TempWorld::readFile(path("log.txt")), "first\r\nsecond\r\nother\r\n");
    }
    ASSERT_TRUE(file.append("third\r\n").ok());
    EXPECT_TRUE(file.close().ok());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(TempWorld::readFile(path("log.txt")), "first\r\nsecond\r\nother\r\nthird\r\n");
    EXPECT_FALSE(file.append("late").ok());

    ASSERT_TRUE(file.open(path("new.txt")).ok());
    ASSERT_TRUE(file.append("made").ok());
    EXPECT_EQ(TempWorld::readFile(path("new.txt")), "made");

    ASSERT_TRUE(QDir().mkpath(path("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file.open(path(name)).winError(), winerror::AccessDenied);
        EXPECT_FALSE(file.isOpen());
    }
}

// On a real full disk the reason is the one a full disk gives.
TEST_F(FileWriteTest, AFullDiskSaysSo)
{
    const SmallDisk disk(path("small"));
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk can be mounted here: " << disk.problem().toStdString();
    TempWorld::writeFile(path("small/kept.txt"), "kept");
    TempWorld::writeFile(path("small/log.txt"), "log\r\n");
    disk.fill();
    const files::WriteResult replaced = files::replaceFile(path("small/kept.txt"), QByteArray(50000, 'n'));
    EXPECT_EQ(replaced.reason(), "There is not enough space on the disk.");
    EXPECT_EQ(TempWorld::readFile(path("small/kept.txt")), "kept");
    const files::WriteResult appended = files::appendToFile(path("small/log.txt"), QByteArray(50000, 'r'));
    EXPECT_EQ(appended.reason(), "There is not enough space on the disk.");
    EXPECT_EQ(TempWorld::readFile(path("small/log.txt")), "log\r\n");
}

}  // namespace
