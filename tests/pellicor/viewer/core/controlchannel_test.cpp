#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "corefiles.h"
#include "pellicor/viewer/core/controlchannel.h"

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
