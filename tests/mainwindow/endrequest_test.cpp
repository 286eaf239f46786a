// The system's request to end Quorvane (SIGTERM, SIGINT, SIGHUP: the user
// logs off, the machine shuts down, Ctrl+C): the window closes as a close
// request would, asking nothing; whatever box is open ends as its Cancel
// would, the run under way stops and leaves no half-written file, the work
// files go, and the program ends with status 0.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <unistd.h>

#include "common/window/windowfixture.h"
#include "copyengine/copyworld.h"
#include "platform/core/paths.h"
#include "platform/core/termination.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/support/shellpipe.h"

namespace {

const QString atlas = QStringLiteral("\\\\ATLAS");

// The work files of the shell pipe in drive C: of every process but this one.
QStringList othersWorkFiles(const QString& driveC)
{
    QStringList left;
    const QString own = QString::number(::getpid());
    for (const QString& name :
         QDir(driveC).entryList({QStringLiteral("ShellCommand.*.bat"), QStringLiteral("PIPE.*.TXT")}, QDir::Files))
        if (name.section(QLatin1Char('.'), 1, 1) != own)
            left << name;
    return left;
}

QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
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
        const QString output = world.driveC() + QStringLiteral("/PIPE.%1.TXT").arg(program.processId());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(output); }, 60000));
        ::kill(pid_t(program.processId()), signal);
        EXPECT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_FALSE(QFileInfo::exists(world.driveC() + QStringLiteral("/ShellCommand.%1.bat").arg(program.processId())));
        // A window without a plan has nothing to save, and says nothing of it.
        EXPECT_FALSE(program.readAllStandardError().contains("not saved"));
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
}

}  // namespace
