#pragma once

#include <QCoreApplication>
#include <QMdiArea>
#include <QTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "common/dialogscript.h"
#include "common/tempworld.h"
#include "pellicor/filters/core/launcher.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/paths.h"
#include "platform/ui/logview.h"
#include "platform/ui/statusbar.h"

// Pellicor's frame on a temporary world (its data folder holds the control
// file), shown, with scripted dialogs and a short poll interval; the
// free-standing windows a test leaves open are closed after it.
class PellicorTest : public ::testing::Test {
protected:
    static constexpr int Poll = 20;

    PellicorTest()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Pellicor"));
        // An ended session of an earlier test stopped every launcher.
        pellicor::filters::CommandLauncher::resumeAll();
        state().PollInterval = Poll;
        frame = std::make_unique<MDITarvik>();
        frame->setWindowTitle(QStringLiteral("Pellicor v1.0.0"));
        frame->resize(900, 700);
        frame->show();
    }
    ~PellicorTest() override
    {
        // Free-standing windows (Detach, Spawn) outlive the frame: they go first.
        for (SDITarvik* window : SDITarvik::windows())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.reset();
        // The commands the closed windows still had queued start in the
        // background: they are made before the next test begins.
        EXPECT_TRUE(waitFor([] { return pellicor::filters::CommandLauncher::unstarted() == 0; }, 60000));
        QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    }

    modTarvik::State& state() { return scope.get(); }

    // A local file in the world, and its Windows form.
    QString local(const QString& name) const { return world.root() + QLatin1Char('/') + name; }
    static QString windows(const QString& localPath) { return platform::paths::toWindows(localPath).path; }

    // Opens a file as File > Open does and gives its window.
    frmTarvik* open(const QString& localPath, bool bSkip = true)
    {
        frame->LaunchDispatcher(windows(localPath), bSkip);
        return windowOf(localPath);
    }

    // The registered window of a file, or nullptr.
    frmTarvik* windowOf(const QString& localPath) { return state().Monitors.find(pellicor::viewer::fileKey(pellicor::viewer::resolveFileName(localPath))); }

    static QString text(const frmTarvik* window) { return window->pane()->lstLog->text(); }
    static QString panel(const frmTarvik* window, int number) { return window->pane()->statusText(number); }

    // Waits, letting the event loop run, until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // Runs the writer program on a file with steps, and waits for it while
    // the event loop runs (the windows poll meanwhile).
    static void write(const QString& localPath, const QStringList& steps)
    {
        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tail_writer"),
                     QStringList{localPath} + steps);
        ASSERT_TRUE(writer.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return writer.state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    static QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

    TempWorld world;
    modTarvik::StateScope scope;
    DialogScript dialogs;
    std::unique_ptr<MDITarvik> frame;
};
