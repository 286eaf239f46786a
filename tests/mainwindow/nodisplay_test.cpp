// Both programs, and ./run, on a machine without a display: one line on
// standard error that says so and how to name one, and a status of their own.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "platform/core/display.h"

namespace {

// Starts real child processes in an environment without a usable display and checks how they end.
// runWithoutDisplay collects the kind of exit, the exit code and standard error in an Ended, and
// expectOneLineThatNamesTheWay then holds the programs and the script to the same rules. The tests
// differ just in what they start and in the arguments and variables they pass.
struct Ended {
    bool normal = false;
    int status = -1;
    QByteArray errors;
};

// Runs a program with no display named: DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM removed, then the given variables set.
Ended runWithoutDisplay(const QString& program, const QStringList& arguments,
                        const QList<std::pair<QString, QString>>& set = {})
{
    const TempWorld world;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removal comes before the given variables are inserted, so a case can put back one of these,
    // such as DISPLAY. The work is done on a copy, and the test's own environment stays as it is.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : set)
        environment.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ended ended;
    // An EXPECT and not an ASSERT, because an ASSERT needs a function that returns void. After a
    // timeout the function goes on, and the process is killed further down.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not end";
    ended.normal = process.exitStatus() == QProcess::NormalExit;
    ended.status = process.exitCode();
    ended.errors = process.readAllStandardError();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
    }
    return ended;
}

void expectOneLineThatNamesTheWay(const Ended& ended, const QByteArray& program)
{
    EXPECT_TRUE(ended.normal) << "ended by a signal: " << ended.errors.toStdString();
    EXPECT_EQ(ended.status, platform::display::NoDisplayStatus) << ended.errors.toStdString();
    // With one newline in all and that one at the end, the output is exactly one line.
    EXPECT_EQ(ended.errors.count('\n'), 1) << ended.errors.toStdString();
    EXPECT_TRUE(ended.errors.endsWith('\n'));
    EXPECT_TRUE(ended.errors.startsWith(program + ": a display is needed")) << ended.errors.toStdString();
    EXPECT_TRUE(ended.errors.contains("DISPLAY=")) << ended.errors.toStdString();
    EXPECT_TRUE(ended.errors.contains("QT_QPA_PLATFORM=")) << ended.errors.toStdString();
}

QString program(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

TEST(NoDisplayTest, BothProgramsSayInOneLineThatADisplayIsNeeded)
{
    const struct {
        const char* program;
        // The name that starts the message; its spelling differs from that of the executable in
        // program.
        const char* title;
        QStringList arguments;
        QList<std::pair<QString, QString>> set;
    } cases[] = {
        {"quorvane", "Quorvane", {}, {}},
        {"quorvane", "Quorvane", {}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}},
        {"pellicor", "Pellicor", {}, {}},
        {"pellicor", "Pellicor", {QStringLiteral("-platform"), QStringLiteral("xcb")}, {}},
        {"pellicor", "Pellicor", {QStringLiteral("/POLL=250"), QStringLiteral("/etc/hostname")},
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}},
        // A display that is named but can't be reached.
        {"quorvane", "Quorvane", {}, {{QStringLiteral("DISPLAY"), QStringLiteral(":97531")}}},
        {"pellicor", "Pellicor", {}, {{QStringLiteral("DISPLAY"), QStringLiteral(":97531")},
                                      {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}},
    };
    for (const auto& c : cases) {
        // first() needs a list that is not empty, hence the check. The trace tells apart rows that
        // run the same program.
        SCOPED_TRACE(testing::Message() << c.program << " " << c.arguments.join(' ').toStdString() << " "
                                        << (c.set.isEmpty() ? std::string() : c.set.first().second.toStdString()));
        expectOneLineThatNamesTheWay(runWithoutDisplay(program(c.program), c.arguments, c.set), c.title);
    }
}

TEST(NoDisplayTest, TheRunScriptChecksBeforeItBuilds)
{
    const QString script = QDir(TempWorld::examples() + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("run"));
    // Stops here if the script is absent, since the checks below would otherwise blame its output.
    ASSERT_TRUE(QFileInfo::exists(script));
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("pellicor"), QStringLiteral("/etc/hostname")}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        expectOneLineThatNamesTheWay(runWithoutDisplay(script, arguments), "./run");
    }
}

}  // namespace
