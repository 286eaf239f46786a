#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "common/endedprocess.h"

#include <sys/stat.h>

#include "corefiles.h"
#include "pellicor/viewer/core/controlchannel.h"

using namespace pellicor::viewer;

namespace {

class ControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(channel.create(folder.root(), 4242).failed()); }

    QStringList poll()
    {
        FileError error;
        const QStringList paths = channel.poll(&error);
        EXPECT_FALSE(error.failed()) << error.description.toStdString();
        return paths;
    }
    void send(const QByteArray& bytes) { TempFolder::append(channel.path(), bytes); }

    TempFolder folder;
    ControlChannel channel;
};

}  // namespace

TEST_F(ControlChannelTest, TheControlFileIsEmptyOwnerOnlyAndNamedAfterTheProcess)
{
    EXPECT_EQ(channel.path(), folder.path(QStringLiteral("4242.control")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(channel.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(poll().isEmpty());

    channel.shutdown();
    EXPECT_FALSE(QFileInfo::exists(channel.path()));
}

TEST_F(ControlChannelTest, AFileLeftByAnEndedProcessOfTheSameIdIsReplaced)
{
    const QString left = folder.path(QStringLiteral("77.control"));
    TempFolder::write(left, "Z:\\old\\path.log\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(left).constData(), 0644), 0);
    ControlChannel second;
    ASSERT_FALSE(second.create(folder.root(), 77).failed());
    EXPECT_EQ(QFileInfo(left).size(), 0);
    EXPECT_EQ(QFileInfo(left).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    FileError error;
    EXPECT_TRUE(second.poll(&error).isEmpty());
}

TEST_F(ControlChannelTest, AFolderThatCannotHoldTheFileFails)
{
    ControlChannel other;
    const FileError error = other.create(folder.path(QStringLiteral("no/such/folder")), 1);
    EXPECT_EQ(error.number, ENOENT);
    EXPECT_TRUE(other.path().isEmpty());
}

TEST_F(ControlChannelTest, EachLineIsOnePath)
{
    send("Z:\\logs\\copy one.log\r\n");
    EXPECT_EQ(poll(), QStringList{QStringLiteral("Z:\\logs\\copy one.log")});
    EXPECT_TRUE(poll().isEmpty());

    // Two in one poll, an empty line, and a path with blanks at its ends kept as written.
    send("C:\\a.log\r\n\r\n  C:\\b c.log \r\n");
    EXPECT_EQ(poll(), (QStringList{QStringLiteral("C:\\a.log"), QStringLiteral("  C:\\b c.log ")}));

    // Characters beyond ASCII, as the sender writes them (UTF-8).
    send("C:\\Journal\xC3\xA9.log\r\n");
    EXPECT_EQ(poll(), QStringList{QString::fromUtf8("C:\\Journal\xC3\xA9.log")});
}

TEST_F(ControlChannelTest, APieceWithoutALineEndIsTakenWholeOnceItStaysUnchangedForAPoll)
{
    send("C:\\half");
    EXPECT_TRUE(poll().isEmpty());
    send("way.log");
    EXPECT_TRUE(poll().isEmpty());  // it changed: not yet
    EXPECT_EQ(poll(), QStringList{QStringLiteral("C:\\halfway.log")});
    EXPECT_TRUE(poll().isEmpty());

    // The line end that comes late adds nothing.
    send("\r\n");
    EXPECT_TRUE(poll().isEmpty());

    // A line end split between CR and LF: the path comes once, whole.
    send("C:\\x.log\r");
    EXPECT_TRUE(poll().isEmpty());
    send("\nC:\\y.log\r\n");
    EXPECT_EQ(poll(), (QStringList{QStringLiteral("C:\\x.log"), QStringLiteral("C:\\y.log")}));
    EXPECT_TRUE(poll().isEmpty());
}

TEST_F(ControlChannelTest, PathsArriveFromASenderProcessInOrder)
{
    QSignalSpy received(&channel, &ControlChannel::pathReceived);
    // Polls far apart from the pause between the two pieces of one path.
    channel.start(250);
    QProcess sender;
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/tail_writer");
    // One path, two at once, one written in two pieces with a pause between,
    // and one without a line end.
    sender.start(writer, {channel.path(), QStringLiteral("append:") + QByteArray("C:\\one.log\r\n").toHex(),
                          QStringLiteral("append:") + QByteArray("C:\\two.log\r\nC:\\three.log\r\n").toHex(),
                          QStringLiteral("append:") + QByteArray("C:\\fo").toHex(), QStringLiteral("sleep:5"),
                          QStringLiteral("append:") + QByteArray("ur.log\r\n").toHex(), QStringLiteral("sleep:300"),
                          QStringLiteral("append:") + QByteArray("C:\\five.log").toHex()});
    ASSERT_TRUE(sender.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (received.size() < 5 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(sender.state() == QProcess::NotRunning || sender.waitForFinished());
    EXPECT_EQ(sender.exitCode(), 0);
    QStringList paths;
    for (const QList<QVariant>& signal : received)
        paths.append(signal.at(0).toString());
    EXPECT_EQ(paths, (QStringList{QStringLiteral("C:\\one.log"), QStringLiteral("C:\\two.log"),
                                  QStringLiteral("C:\\three.log"), QStringLiteral("C:\\four.log"),
                                  QStringLiteral("C:\\five.log")}));
    channel.shutdown();
    EXPECT_FALSE(channel.isActive());
}

TEST_F(ControlChannelTest, ALineLongerThanAnyPathIsDroppedAndReportedAndWhatFollowsIsTaken)
{
    QSignalSpy dropped(&channel, &ControlChannel::lineDropped);
    constexpr qsizetype Longest = ControlChannel::LongestPath;

    // With its line end, in one read; the longest path is still a path.
    send(QByteArray(Longest + 1, 'x') + "\r\nZ:\\a.log\r\n" + "Z:\\" + QByteArray(Longest - 3, 'y') + "\r\n");
    EXPECT_EQ(poll(), (QStringList{QStringLiteral("Z:\\a.log"), QStringLiteral("Z:\\") + QString(Longest - 3, 'y')}));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toLongLong(), Longest + 1);

    // Without a line end and longer than one poll reads: reported once, as
    // soon as it is too long; its rest is skipped, and a piece of its own
    // after it is a path again.
    send(QByteArray(3 << 20, 'z'));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(poll().isEmpty());
    EXPECT_EQ(dropped.size(), 2);
    send("Z:\\b.log");
    EXPECT_TRUE(poll().isEmpty());
    EXPECT_EQ(poll(), QStringList{QStringLiteral("Z:\\b.log")});

    // Ended by a line end within a later read.
    send(QByteArray(Longest + 100, 'w'));
    EXPECT_TRUE(poll().isEmpty());
    send(QByteArray(10, 'w') + "\r\nZ:\\c.log\r\n");
    EXPECT_EQ(poll(), QStringList{QStringLiteral("Z:\\c.log")});
    EXPECT_EQ(dropped.size(), 3);
}

TEST_F(ControlChannelTest, WhatFollowsALargeAdditionIsTakenWithoutWaitingForMorePolls)
{
    QSignalSpy received(&channel, &ControlChannel::pathReceived);
    QSignalSpy dropped(&channel, &ControlChannel::lineDropped);
    // 16 MiB of one line, far more than one poll reads, then a path. Once
    // the first poll has begun on it, the polls come an hour apart: only
    // reads that follow each other at once reach the path, however long
    // the machine takes to read.
    send(QByteArray(16 << 20, 'j') + "\r\nZ:\\next.log\r\n");
    QObject::connect(&channel, &ControlChannel::lineDropped, &channel, [&] { channel.start(3'600'000); });
    channel.start(10);
    ASSERT_TRUE(received.wait(300'000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("Z:\\next.log"));
    EXPECT_EQ(dropped.size(), 1);
    channel.shutdown();
}

TEST_F(ControlChannelTest, TheControlFilesOfViewersThatNoLongerRunAreRemoved)
{
    // A viewer that runs (a process of its own, named as the viewer is
    // named here), one whose process ended, and one whose id now belongs
    // to another program.
    QProcess viewer;
    viewer.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(viewer.waitForStarted());
    const qint64 endedPid = idOfAnEndedProcess();
    ASSERT_GT(endedPid, 0);
    const QString running = folder.path(QStringLiteral("%1.control").arg(viewer.processId()));
    const QString gone = folder.path(QStringLiteral("%1.control").arg(endedPid));
    const QString other = folder.path(QStringLiteral("%1.control").arg(QCoreApplication::applicationPid()));
    const QString own = channel.path();  // 4242: this viewer's own id
    for (const QString& file : {running, gone, other, folder.path(QStringLiteral("notes.control")),
                                folder.path(QStringLiteral("12a.control")), folder.path(QStringLiteral("77.log"))})
        TempFolder::write(file, "Z:\\x.log");

    ControlChannel::removeLeftOver(folder.root(), 4242, QStringLiteral("sleep"));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(QFileInfo::exists(other));  // this test program is no viewer
    EXPECT_TRUE(QFileInfo::exists(own));
    for (const char* name : {"notes.control", "12a.control", "77.log"})
        EXPECT_TRUE(QFileInfo::exists(folder.path(QString::fromLatin1(name)))) << name;
    viewer.kill();
    viewer.waitForFinished();
}
