// Closing the main window, and the reset at the end of an operation.
#include <QAction>
#include <QPushButton>
#include <QTimer>

#include "common/fulldisk.h"
#include "common/window/windowfixture.h"
#include "platform/core/paths.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

namespace {

// Drives the main window's close request and the reset that ends an operation. SetUp puts both
// shell work files in place, so a test can tell a finished close, which removes them, from a
// refused one, which keeps them. A test queues the answers it expects to give in dialogs, calls
// Form_QueryUnload, close or the Exit command, and then reads the result, the files and
// state().ShuttingDown together. Enabling cmdGO is how a test gives the window a plan to ask
// about.
class ShutdownTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Start-up runs batch commands of its own, so the work files are written after it and hold
        // known content whatever those commands left behind.
        WindowTest::SetUp();
        TempWorld::writeFile(batchFile(), "@ECHO OFF\r\n");
        TempWorld::writeFile(outputFile(), "QUORVANE\r\n");
    }
    // The program names its work files by Windows paths; the test needs the local path to write
    // them and to look for them.
    QString batchFile() const { return platform::paths::toLocal(modQuorvane::ShellBatchFile()).path; }
    QString outputFile() const { return platform::paths::toLocal(modQuorvane::ShellOutputFile()).path; }
    bool workFilesGone() const { return !QFile::exists(batchFile()) && !QFile::exists(outputFile()); }
};

TEST_F(ShutdownTest, AnEmptyPlanClosesWithoutAQuestion)
{
    // Another instance of the same user has work files of its own beside these.
    const QString others[] = {world.driveC() + QStringLiteral("/ShellCommand.1.bat"),
                              world.driveC() + QStringLiteral("/PIPE.1.TXT")};
    for (const QString& other : others)
        TempWorld::writeFile(other, "QUORVANE\r\n");
    EXPECT_TRUE(form->Form_QueryUnload());
    EXPECT_TRUE(state().ShuttingDown);
    // Two files go and two stay: a removal by pattern, such as ShellCommand.*.bat, would also take
    // the neighbours checked below.
    EXPECT_TRUE(workFilesGone());
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
}

TEST_F(ShutdownTest, YesAndNoBothClose)
{
    struct Case {
        int answer;
        std::optional<QString> saveAs;  // Yes: the save dialog's answer (none: cancelled)
    };
    const QString saved = world.root() + QStringLiteral("/plan.xml");
    const Case cases[] = {
        {platform::ui::msg::Yes, platform::paths::toWindows(saved).path},
        // Cancelling the save dialog saves nothing, and the window closes all the same.
        {platform::ui::msg::Yes, std::nullopt},
        {platform::ui::msg::No, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The rounds share one window and one folder. The plan.xml of the first round would spoil
        // the second, which expects no file, and the previous close has removed the output file.
        QFile::remove(saved);
        TempWorld::writeFile(outputFile(), "x");
        form->cmdGO->setEnabled(true);
        dialogs.message(QStringLiteral("Save Current Configuration?"), c.answer, QStringLiteral("Quorvane"),
                        platform::ui::msg::YesNoCancel | platform::ui::msg::Question);
        // The save dialog follows Yes alone; after No the window closes without a second dialog.
        if (c.answer == platform::ui::msg::Yes)
            dialogs.saveFile(QStringLiteral("Save Configuration: "), c.saveAs);
        EXPECT_TRUE(form->Form_QueryUnload());
        EXPECT_TRUE(workFilesGone());
        // A file is expected in the first round, where a path was chosen, and in neither of the
        // other two.
        EXPECT_EQ(QFile::exists(saved), c.saveAs.has_value());
    }
}

TEST_F(ShutdownTest, CancelKeepsTheWindowOpen)
{
    form->cmdGO->setEnabled(true);
    // The monitor and its timer are switched on by hand, so no netstat sample has to run before
    // the close.
    form->portMonitor().setRunning(true);
    form->IPMonitor->start();
    dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::Cancel);
    // close() goes through the window's close event and returns false when that event is refused.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(state().ShuttingDown);
    // The port monitor was stopped all the same; the work files stay.
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_FALSE(form->IPMonitor->isActive());
    EXPECT_TRUE(QFile::exists(outputFile()));
}

// A save that fails (a full disk) does not lose the plan: the window stays
// open after the box has said why, and the file there before is kept.
TEST_F(ShutdownTest, AFailedSaveKeepsTheWindowOpen)
{
    const QString saved = world.root() + QStringLiteral("/plan.xml");
    // The earlier file is 21 + 500 = 521 bytes long, so a save that truncated or partly replaced
    // it would show in the comparison at the end.
    TempWorld::writeFile(saved, "the plan saved before" + QByteArray(500, '.'));
    form->cmdGO->setEnabled(true);
    dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::Yes);
    dialogs.saveFile(QStringLiteral("Save Configuration: "), platform::paths::toWindows(saved).path);
    dialogs.message(QStringLiteral("SaveConfiguration: Can't write ") + platform::paths::toWindows(saved).path,
                    platform::ui::msg::OK, QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    {
        // The limit lives for this block, so it acts on the save and is lifted before the checks.
        const FileSizeLimit fullDisk(100);
        EXPECT_FALSE(form->Form_QueryUnload());
    }
    // Nothing left pending means that the question, the save dialog and the error box all
    // appeared.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(state().ShuttingDown);
    EXPECT_TRUE(QFile::exists(outputFile()));
    EXPECT_EQ(TempWorld::readFile(saved), "the plan saved before" + QByteArray(500, '.'));
}

TEST_F(ShutdownTest, AnUnattendedRunIsNotAsked)
{
    // Command line mode outranks the enabled Start button: no answer is queued here, yet the close
    // goes through and cleans up.
    state().CommandLineMode = true;
    form->cmdGO->setEnabled(true);
    EXPECT_TRUE(form->Form_QueryUnload());
    EXPECT_TRUE(workFilesGone());
}

TEST_F(ShutdownTest, ClosingEndsTheProgramAtOnce)
{
    // In this style the child process runs the test anew from the start instead of going on from a
    // fork, which matters when the parent may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit asks the window to close; no code after it runs.
    EXPECT_EXIT(
        {
            form->mnuExit->trigger();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // The same through close() itself. If the call returned, the child would end with status 3 and
    // the check for 0 would fail.
    EXPECT_EXIT(
        {
            form->close();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownTest, TheEndOfAnOperationRestoresTheButtons)
{
    // The middle of an operation is set up by hand: Start hidden, Abort shown with its percentage,
    // an abort requested and the monitor running.
    form->cmdGO->hide();
    form->cmdGO->setEnabled(false);
    form->cmdAbort->show();
    form->cmdAbort->setEnabled(true);
    form->cmdAbort->setText(QStringLiteral("&Abort 40%"));
    state().AbortRequested = true;
    form->portMonitor().setRunning(true);
    state().RequestPending.text = QStringLiteral("The WMI Service on node \\\\ATLAS is not responding.");

    // An empty plan: Start comes back but stays disabled.
    form->AbortProcessing();
    EXPECT_FALSE(form->cmdGO->isHidden());
    EXPECT_FALSE(form->cmdGO->isEnabled());
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_FALSE(form->cmdAbort->isEnabled());
    EXPECT_EQ(form->cmdAbort->text(), QStringLiteral("&Abort"));
    EXPECT_FALSE(state().AbortRequested);
    EXPECT_FALSE(form->portMonitor().running());
    // The text about ATLAS gives way to the program's name, so it does not carry over into the
    // next operation.
    EXPECT_EQ(state().RequestPending.text, QStringLiteral("Quorvane"));

    // One destination and two sources make a plan, so after the same reset Start is enabled this
    // time.
    form->AddDestNode(QStringLiteral("\\\\ATLAS"));
    form->AddSources(QStringLiteral("Z:\\a\\a1.txt"), std::nullopt);
    form->AddSources(QStringLiteral("Z:\\a\\a2.txt"), std::nullopt);
    form->AbortProcessing();
    EXPECT_TRUE(form->cmdGO->isEnabled());
}

}  // namespace
