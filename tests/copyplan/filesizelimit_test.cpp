// The programs under a file-size limit (ulimit -f, systemd's LimitFSIZE): a
// write past it fails with its reason, and the program goes on to report it
// and end as it always does, instead of being ended by the system's signal.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "common/programrun.h"
#include "common/tempworld.h"
#include "quorvane/copyplan/core/configfile.h"

namespace {

const QString TooLarge = QStringLiteral("The file size exceeds the limit allowed and cannot be saved.");

// What a program of the project did, started as a shell under that limit
// starts it: the signal of an over-limit write at its default (ending the
// process), the files it writes limited to `bytes`; without a display, as
// under cron.
struct LimitedRun {
    bool ended = false;  // it ended by itself (not by a signal)
    int status = -1;
    QByteArray errors;
};

LimitedRun runLimited(const QString& program, const QStringList& arguments, rlim_t bytes,
                      const QString& workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(display));
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([bytes] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, arguments);
    LimitedRun run;
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not end";
    run.ended = process.exitStatus() == QProcess::NormalExit;
    run.status = process.exitCode();
    run.errors = process.readAllStandardError();
    return run;
}

class FileSizeLimitTest : public ::testing::Test {
protected:
    FileSizeLimitTest()
    {
        world.addDomain(QStringLiteral("CORP"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("address=127.0.0.2\n"));
    }
    TempWorld world;
};

TEST_F(FileSizeLimitTest, AnUnattendedCopyPastTheLimitIsAFailedStep)
{
    // A source of 256 KiB copied under a limit of 64 KiB; the event log and
    // the copy log stay well below it.
    const QString source = world.root() + QStringLiteral("/big.bin");
    TempWorld::writeFile(source, QByteArray(256 * 1024, 'x'));
    const QString plan = world.root() + QStringLiteral("/plan.xml");
    TempWorld::writeFile(plan, "<NODE name=\"\\\\atlas\">\r\n\t<DESTINATION path=\"\\C$\\x\\\">\r\n\t\t<SOURCE>Z:" +
                                   QFile::encodeName(source).replace('/', '\\') +
                                   "</SOURCE>\r\n\t</DESTINATION>\r\n</NODE>\r\n");
    const LimitedRun run = runLimited(QStringLiteral("quorvane"), {plan}, 64 * 1024, world.root());
    ASSERT_TRUE(run.ended) << "ended by a signal";
    EXPECT_EQ(run.status, copyplan::RunFailed) << run.errors.toStdString();
    const QStringList entries = eventEntries(world.eventLogLines());
    bool said = false;
    for (const QString& entry : entries)
        said |= entry.startsWith(QLatin1String("1|")) && entry.contains(TooLarge);
    EXPECT_TRUE(said) << entries.join(QLatin1Char('\n')).toStdString();
    // Nothing of the source is left in the destination folder: neither under
    // its name nor as a temporary.
    EXPECT_EQ(QDir(world.network() + QStringLiteral("/CORP/ATLAS/C$/x"))
                  .entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList());
}

TEST_F(FileSizeLimitTest, AConsoleRedirectionPastTheLimitSaysWhy)
{
    const QString text(300, QLatin1Char('y'));
    const LimitedRun run = runLimited(QStringLiteral("wincmd"),
                                      {QStringLiteral("/C"), QStringLiteral("echo ") + text + QStringLiteral(">C:\\big.txt")},
                                      100, world.root());
    ASSERT_TRUE(run.ended) << "ended by a signal";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(QString::fromUtf8(run.errors), TooLarge + QStringLiteral("\r\n"));
    EXPECT_EQ(TempWorld::readFile(world.driveC() + QStringLiteral("/big.txt")).size(), 100);
}

}  // namespace
