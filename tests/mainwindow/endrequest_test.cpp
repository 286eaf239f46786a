// The system's request to end Quorvane (SIGTERM, SIGINT, SIGHUP: the user
// logs off, the machine shuts down, Ctrl+C): the window closes as a close
// request would, asking nothing; whatever box is open ends as its Cancel
// would, the run under way stops and leaves no half-written file, the work
// files go, and the program ends with status 0.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <functional>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "copyengine/copyworld.h"
#include "platform/core/paths.h"
#include "platform/core/termination.h"

namespace {

const QString atlas = QStringLiteral("\\\\ATLAS");

QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// The window as a process of its own (window_child), on this test's world,
// brought into a state and then sent the signal from here.
class EndRequestTest : public ::testing::Test {
protected:
    EndRequestTest()
    {
        world.addDomain(QStringLiteral("CORP"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("address=127.0.0.2\n"));
    }

    struct Ended {
        bool normal = false;
        int status = -1;
        QByteArray errors;
        qint64 pid = 0;
    };

    // Starts the window in the state; once `reached` holds (by default, once
    // the window says the state is reached), sends the signal and waits for
    // the end.
    Ended endIn(const QString& state, int signal, const QStringList& sources,
                const std::function<bool()>& reached = {})
    {
        const QString ready = world.root() + QStringLiteral("/ready");
        QFile::remove(ready);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess window;
        window.setProcessEnvironment(environment);
        window.start(QCoreApplication::applicationDirPath() + QStringLiteral("/window_child"),
                     QStringList{state, ready} + sources);
        Ended ended;
        if (!window.waitForStarted()) {
            ADD_FAILURE() << "window_child did not start";
            return ended;
        }
        ended.pid = window.processId();
        const std::function<bool()> there = reached ? reached : [&] { return QFileInfo::exists(ready); };
        QElapsedTimer waited;
        waited.start();
        while (!there() && window.state() == QProcess::Running && waited.elapsed() < 60000)
            window.waitForFinished(1);
        EXPECT_TRUE(there()) << "the state was not reached: " << window.readAllStandardError().toStdString();
        ::kill(pid_t(ended.pid), signal);
        EXPECT_TRUE(window.waitForFinished(60000));
        ended.normal = window.exitStatus() == QProcess::NormalExit;
        ended.status = window.exitCode();
        ended.errors = window.readAllStandardError();
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished();
        }
        return ended;
    }

    void expectEndedInOrder(const Ended& ended)
    {
        EXPECT_TRUE(ended.normal) << "ended by the signal itself";
        EXPECT_EQ(ended.status, 0) << ended.errors.toStdString();
        EXPECT_FALSE(ended.errors.contains("a box was asked")) << ended.errors.toStdString();
        EXPECT_TRUE(world.workFiles(ended.pid).isEmpty()) << world.workFiles(ended.pid).join(' ').toStdString();
    }

    QString source(const QString& name, const QByteArray& bytes) const
    {
        return copytest::source(world, name, bytes);
    }

    TempWorld world;
};

// The copy's log ends as an aborted run's does, with the reason, and the
// copy it cut short leaves no partial file.
TEST_F(EndRequestTest, ASignalDuringACopyEndsItsCopyLogAndRemovesTheUnfinishedCopy)
{
    using copytest::OverOldCopies;
    const QString apps = copytest::share(world, atlas) + QStringLiteral("/Apps");
    OverOldCopies::placeOld(apps);
    const Ended ended = endIn(QStringLiteral("copy"), SIGTERM, OverOldCopies::sources(world),
                              [&] { return OverOldCopies::begun(apps); });
    expectEndedInOrder(ended);
    const QStringList logs = QDir(world.appData() + QStringLiteral("/Logs"))
                                 .entryList({QStringLiteral("QVN_%1_*.log").arg(ended.pid)}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QByteArray log = TempWorld::readFile(world.appData() + QStringLiteral("/Logs/") + logs.first());
    const qsizetype cancelled =
        log.indexOf("\t*** COPY CANCELLED ***\r\n\tThe program was asked to end (SIGTERM).\r\n\r\n");
    ASSERT_GE(cancelled, 0) << log.toStdString();
    const QByteArray summary = log.mid(cancelled);
    EXPECT_TRUE(summary.contains("\tFinshed at:  ")) << log.toStdString();
    EXPECT_TRUE(summary.contains(" files)\r\n\tat ")) << log.toStdString();
    EXPECT_TRUE(summary.endsWith(QByteArray(60, '_') + "\r\n\r\n")) << log.toStdString();
    EXPECT_TRUE(temporaries(apps).isEmpty()) << temporaries(apps).join(' ').toStdString();
    // Each file old or whole, and the run stopped before its end.
    QStringList torn;
    EXPECT_LT(OverOldCopies::copied(apps, &torn), OverOldCopies::Count);
    EXPECT_TRUE(torn.isEmpty()) << torn.join(' ').toStdString();
    // A run is on: the close would not have asked to save.
    EXPECT_FALSE(ended.errors.contains("not saved")) << ended.errors.toStdString();
}

TEST_F(EndRequestTest, WhateverBoxIsOpenTheWindowClosesWithoutAQuestion)
{
    const QString a = source(QStringLiteral("a.txt"), "alpha");
    const struct {
        const char* state;
        int signal;
    } cases[] = {
        {"exit", SIGTERM},   // the close's own question is open
        {"about", SIGINT},   // the about box
        {"find", SIGHUP},    // the history log's find dialog
        {"idle", SIGHUP},    // no box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const Ended ended = endIn(QString::fromLatin1(c.state), c.signal, {a});
        expectEndedInOrder(ended);
        // The plan could be saved: nobody is asked, and standard error says it was not saved.
        EXPECT_TRUE(ended.errors.contains("Quorvane: the plan was not saved: the program was asked to end (" +
                                          platform::TerminationWatch::signalName(c.signal).toLatin1() + ").\n"))
            << ended.errors.toStdString();
    }
}

// The program itself, started as a user starts it, ends in order.
TEST(EndRequestProcessTest, TheProgramEndsWithStatusZeroAndItsWorkFilesGone)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(platform::TerminationWatch::signalName(signal).toStdString());
        TempWorld world;
        world.addDomain(QStringLiteral("CORP"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane"), {});
        ASSERT_TRUE(program.waitForStarted());
        // The start-up has asked the shell pipe for the system's version.
        const qint64 pid = program.processId();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return world.workFiles(pid).filter(QStringLiteral("PIPE.")).size() == 1; }, 60000));
        ::kill(pid_t(program.processId()), signal);
        EXPECT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(world.workFiles(pid).isEmpty()) << world.workFiles(pid).join(' ').toStdString();
        // A window without a plan has nothing to save, and says nothing of it.
        EXPECT_FALSE(program.readAllStandardError().contains("not saved"));
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
}

}  // namespace
