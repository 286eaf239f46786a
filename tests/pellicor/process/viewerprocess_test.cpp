// The viewer as a process, driven as a user or Quorvane drives it: its
// command line, its control file and its end.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "common/endedprocess.h"

#include <csignal>
#include <functional>

#include <sys/stat.h>

#include "common/tempworld.h"
#include "viewerprocess.h"

using namespace viewerprocess;

namespace {

class ViewerProcessTest : public ::testing::Test {
protected:
    ~ViewerProcessTest() override
    {
        for (QProcess* viewer : viewers_) {
            if (viewer->state() != QProcess::NotRunning) {
                viewer->kill();
                viewer->waitForFinished();
            }
            delete viewer;
        }
    }

    // Starts the viewer with arguments and waits until its control file exists;
    // inChild (when given) runs in the new process before the viewer's start.
    QProcess& start(const QStringList& arguments, const std::function<void()>& inChild = {})
    {
        auto* viewer = new QProcess;
        viewers_.append(viewer);
        viewer->setProcessChannelMode(QProcess::ForwardedChannels);
        if (inChild)
            viewer->setChildProcessModifier(inChild);
        viewer->start(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor"), arguments);
        EXPECT_TRUE(viewer->waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(controlFile(*viewer)); }, 30000));
        return *viewer;
    }

    QString controlFile(const QProcess& viewer) const
    {
        return world.appData() + QStringLiteral("/%1.control").arg(viewer.processId());
    }
    QString local(const QString& name) const { return world.root() + QLatin1Char('/') + name; }

    void send(const QProcess& viewer, const QStringList& steps)
    {
        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tail_writer"),
                     QStringList{controlFile(viewer)} + steps);
        ASSERT_TRUE(writer.waitForFinished());
        ASSERT_EQ(writer.exitCode(), 0);
    }
    static QString line(const QString& text) { return QStringLiteral("append:") + QString::fromLatin1(text.toUtf8().toHex()); }

    TempWorld world;

private:
    QList<QProcess*> viewers_;
};

}  // namespace

TEST_F(ViewerProcessTest, TheFileOnTheCommandLineIsFollowedAndTheControlFileGoesAtTheEnd)
{
    TempWorld::writeFile(local("app log.txt"), "hello\r\n");
    TempWorld::writeFile(world.appData() + QStringLiteral("/Pellicor.FIRST"), {});
    QProcess& viewer = start({QStringLiteral("/POLL=100"), local("app log.txt")});
    EXPECT_TRUE(holdsOpen(viewer.processId(), local("app log.txt")));
    // The first-run marker is gone once the start-up is done.
    EXPECT_FALSE(QFileInfo::exists(world.appData() + QStringLiteral("/Pellicor.FIRST")));

    const QString control = controlFile(viewer);
    ASSERT_TRUE(terminate(viewer));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(control));
}

TEST_F(ViewerProcessTest, FilesHandedOverByASenderAreFollowed)
{
    // Polls far apart from the pause between the two pieces of one path.
    QProcess& viewer = start({QStringLiteral("/POLL=250")});
    for (const char* name : {"one.log", "two.log", "three.log", "four.log", "five.log"})
        TempWorld::writeFile(local(QString::fromLatin1(name)), name);
    const auto windows = [&](const char* name) { return QStringLiteral("Z:") + local(QString::fromLatin1(name)).replace('/', '\\'); };
    // One path; two in one write; one written in two pieces; one without a line end.
    send(viewer, {line(windows("one.log") + QStringLiteral("\r\n")),
                  line(windows("two.log") + QStringLiteral("\r\n") + windows("three.log") + QStringLiteral("\r\n")),
                  line(windows("four.log").left(8)), QStringLiteral("sleep:5"),
                  line(windows("four.log").mid(8) + QStringLiteral("\r\n")), QStringLiteral("sleep:300"),
                  line(windows("five.log"))});
    for (const char* name : {"one.log", "two.log", "three.log", "four.log", "five.log"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(holdsOpen(viewer.processId(), local(QString::fromLatin1(name))));
    }
    ASSERT_TRUE(terminate(viewer));
    EXPECT_EQ(viewer.exitCode(), 0);
}

TEST_F(ViewerProcessTest, AViewerAskedToEndDuringItsStartUpEndsAndLeavesNoControlFile)
{
    TempWorld::writeFile(local("a.log"), "a\r\n");
    // Asked at once, a little later, and the moment its control file appears
    // (its start-up still yields then, before its event loop runs).
    for (const int delayMs : {0, 50, 200, -1, -1, -1}) {
        SCOPED_TRACE(delayMs);
        QProcess viewer;
        viewer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor"), {local("a.log")});
        ASSERT_TRUE(viewer.waitForStarted());
        if (delayMs >= 0) {
            QTest::qWait(delayMs);
        } else {
            QDeadlineTimer deadline(30000);
            while (!QFileInfo::exists(controlFile(viewer)) && !deadline.hasExpired())
                QThread::usleep(200);
        }
        EXPECT_TRUE(terminate(viewer));
        EXPECT_TRUE(QDir(world.appData()).entryList({QStringLiteral("*.control")}, QDir::Files).isEmpty());
    }
}

TEST_F(ViewerProcessTest, TwoViewersHaveAControlFileEach)
{
    QProcess& first = start({});
    QProcess& second = start({});
    EXPECT_NE(controlFile(first), controlFile(second));
    EXPECT_TRUE(QFileInfo::exists(controlFile(first)));
    TempWorld::writeFile(local("mine.log"), "x");
    send(second, {line(QStringLiteral("Z:") + local("mine.log").replace('/', '\\') + QStringLiteral("\r\n"))});
    EXPECT_TRUE(holdsOpen(second.processId(), local("mine.log")));
    EXPECT_FALSE(openFiles(first.processId()).contains(QFileInfo(local("mine.log")).canonicalFilePath()));
    ASSERT_TRUE(terminate(first));
    ASSERT_TRUE(terminate(second));
}

// Whatever box the viewer shows, a request to end ends it at once and in
// order: no crash, status 0, no control file left. The boxes are the real
// ones: nobody answers them.
TEST_F(ViewerProcessTest, ASignalEndsTheViewerInOrderWhateverBoxIsOpen)
{
    const QString fifo = local("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(local("folder"));
    TempWorld::writeFile(local("setup.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\n");
    const struct {
        const char* box;
        QStringList arguments;
    } cases[] = {
        // A tail window's box: the file cannot be followed.
        {"a pipe", {fifo}},
        {"a device", {QStringLiteral("/dev/null")}},
        {"a folder", {local("folder")}},
        // The frame's boxes.
        {"a missing file", {local("missing.log")}},
        {"the configuration question", {local("setup.pcr")}},
        {"the usage", {QStringLiteral("/?")}},
        {"an interval that is none", {QStringLiteral("/POLL=abc")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QProcess viewer;
        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor"), c.arguments);
        ASSERT_TRUE(viewer.waitForStarted());
        // Started and waiting for its user, with the box open.
        ASSERT_TRUE(settles(viewer.processId()));
        ::kill(pid_t(viewer.processId()), SIGTERM);
        EXPECT_TRUE(viewer.waitForFinished(20000));
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(viewer.exitCode(), 0);
        EXPECT_TRUE(QDir(world.appData()).entryList({QStringLiteral("*.control")}, QDir::Files).isEmpty());
        if (viewer.state() != QProcess::NotRunning) {
            viewer.kill();
            viewer.waitForFinished();
        }
    }
}

TEST_F(ViewerProcessTest, ASignalEndsTheViewerWhileAHandedOverFileIsReported)
{
    QProcess& viewer = start({QStringLiteral("/POLL=100")});
    const QString control = controlFile(viewer);
    send(viewer, {line(QStringLiteral("Z:") + local("missing.log").replace('/', '\\') + QStringLiteral("\r\n"))});
    // Taken at the next poll, and reported: the viewer waits for its user.
    ASSERT_TRUE(settles(viewer.processId()));
    ASSERT_TRUE(terminate(viewer, 5000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(control));
}

TEST_F(ViewerProcessTest, WithoutADataFolderSetTheControlFileIsInTheUsersOwnDataFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUORVANE_APPDATA"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), local("data"));
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pellicor"), {});
    ASSERT_TRUE(viewer.waitForStarted());
    const QString folder = local("data/quorvane");
    const QString control = folder + QStringLiteral("/%1.control").arg(viewer.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(control); }, 30000));
    EXPECT_EQ(QFileInfo(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ExeUser);
    // Nothing beside the program.
    EXPECT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/%1.control").arg(viewer.processId())));
    ASSERT_TRUE(terminate(viewer));
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(control));
}

TEST_F(ViewerProcessTest, ABadHandOverIsReportedWithoutHoldingBackTheNextOne)
{
    QProcess& viewer = start({QStringLiteral("/POLL=100")});
    TempWorld::writeFile(local("good.log"), "good\r\n");
    const auto windows = [&](const char* name) { return QStringLiteral("Z:") + local(QString::fromLatin1(name)).replace('/', '\\'); };
    // The box of the first stays unanswered (nobody answers the real box).
    send(viewer, {line(windows("missing.log") + QStringLiteral("\r\n")), QStringLiteral("sleep:400"),
                  line(windows("good.log") + QStringLiteral("\r\n"))});
    EXPECT_TRUE(holdsOpen(viewer.processId(), local("good.log")));
    ASSERT_TRUE(terminate(viewer));
    EXPECT_EQ(viewer.exitCode(), 0);
}

TEST_F(ViewerProcessTest, TheControlFilesOfViewersThatEndedWithoutTheirsAreRemovedAtStart)
{
    const qint64 endedPid = idOfAnEndedProcess();
    ASSERT_GT(endedPid, 0);
    const QString left = world.appData() + QStringLiteral("/%1.control").arg(endedPid);
    TempWorld::writeFile(left, "Z:\\old.log");
    QProcess& viewer = start({});
    EXPECT_FALSE(QFileInfo::exists(left));
    ASSERT_TRUE(terminate(viewer));
}

TEST_F(ViewerProcessTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheViewer)
{
    // Started as a shell starts it, the signal at its default; by the time
    // its control file exists the viewer has set its own disposition, which
    // the kernel shows.
    QProcess& viewer = start({}, [] { std::signal(SIGXFSZ, SIG_DFL); });
    QFile status(QStringLiteral("/proc/%1/status").arg(viewer.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    quint64 ignored = 0;
    for (const QByteArray& field : status.readAll().split('\n'))
        if (field.startsWith("SigIgn:"))
            ignored = field.mid(7).trimmed().toULongLong(nullptr, 16);
    EXPECT_TRUE((ignored >> (SIGXFSZ - 1)) & 1) << std::hex << ignored;
    ASSERT_TRUE(terminate(viewer));
}
