// The history log's commands: its popup, the keyboard rule, Reset, Save, Copy
// and Select All.
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <optional>

#include "common/fulldisk.h"
#include "common/rtfreader.h"
#include "common/window/windowfixture.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"
#include "platform/ui/commondialog.h"
#include "quorvane/mainwindow/frmfind.h"
#include "quorvane/support/history.h"
#include "quorvane/support/state.h"

namespace {

// Drives the history log with key presses, mouse clicks and menu commands, and reads the outcome
// from the log, the clipboard, the status text and the saved files. SetUp shows the history view
// and writes one bold error line, which later tests look for in the text and in the rich text.
// Popups and dialogs block their caller, so a test first queues the answer, through whenIdle or
// dialogs, and then runs the command.
class HistoryLogTest : public WindowTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called here, and first, since the
        // next lines already use form.
        WindowTest::SetUp();
        // The panel is a toggle: another click on it would hide the log again.
        form->StatusBar1_PanelClick(1);  // the history view
        modQuorvane::WriteHistory(QStringLiteral("Copy failed on ATLAS"), true, modQuorvane::ErrorColor);
    }
    platform::ui::RichTextBox* log() { return form->txtLog; }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(log(), Qt::Key(k), modifiers);
    }
};

TEST_F(HistoryLogTest, NothingTypedChangesTheLog)
{
    const QString before = history();
    // With the caret inside the text, Backspace and Delete would each have a character to remove.
    // Ctrl+Right is in the table too, so a word jump would show in the caret check after the loop.
    log()->setSelStart(5);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_X, Qt::NoModifier},         {Qt::Key_Return, Qt::NoModifier},
                {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
                {Qt::Key_V, Qt::ControlModifier},    {Qt::Key_X, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},    {Qt::Key_Home, Qt::NoModifier},
                {Qt::Key_End, Qt::NoModifier},       {Qt::Key_Right, Qt::ControlModifier},
                {Qt::Key_Tab, Qt::NoModifier},       {Qt::Key_A, Qt::ShiftModifier}};
    for (const auto& k : keys) {
        key(k.key, k.modifiers);
        EXPECT_EQ(history(), before) << k.key;
    }
    // Home and End are discarded: the caret stays where it was.
    EXPECT_EQ(log()->selStart(), 5);
}

TEST_F(HistoryLogTest, ArrowsMoveAndShiftArrowsSelect)
{
    log()->setSelStart(5);
    key(Qt::Key_Right);
    EXPECT_EQ(log()->selStart(), 6);
    // The selection grows from the caret: from 6, two steps reach 8, which makes a length of 2.
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(log()->selLength(), 2);
}

TEST_F(HistoryLogTest, CtrlAAndCtrlCSelectAndCopy)
{
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(log()->selStart(), 0);
    EXPECT_EQ(log()->selLength(), log()->textLength());
    // A known text goes in first, so a copy that did nothing would show. The copy relies on the
    // selection made by Ctrl+A, which is why the status counts the whole text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), log()->selText());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Copy failed on ATLAS")));
    EXPECT_EQ(status(), QStringLiteral("Copied %1 characters.").arg(log()->textLength()));
}

TEST_F(HistoryLogTest, CopyWithNothingSelectedChangesNothing)
{
    log()->setSelStart(3);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    form->setStatusText(QStringLiteral("unchanged"));
    form->mnuCopyText->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(status(), QStringLiteral("unchanged"));
}

TEST_F(HistoryLogTest, CtrlFOpensFindInHistoryMode)
{
    // A find of sources came first.
    whenIdle([] { QApplication::activeModalWidget()->close(); });
    form->mnuFindSource_Click();
    QString caption;
    // Empty until the callback has run, and an empty optional equals no value, so a dialog that
    // did not open cannot pass for History mode.
    std::optional<frmFind::Target> target;
    whenIdle([&] {
        auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        target = dialog->target();
        dialog->close();
    });
    const QString before = history();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(caption, QStringLiteral("Find Text In History"));
    EXPECT_EQ(target, frmFind::Target::History);
    EXPECT_EQ(history(), before);
}

TEST_F(HistoryLogTest, TheRightButtonShowsTheHistoryPopup)
{
    QStringList captions;
    whenIdle([&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // A separator has an empty text, which is the fourth entry expected below.
        for (QAction* action : popup->actions())
            captions << action->text();
        popup->close();
    });
    // Clicks go to the viewport, the child widget that receives the mouse in a scrolling text box.
    // The popup holds up this call until the callback closes it, so the captions are complete on
    // the next line.
    QTest::mouseClick(log()->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Hide History"), QStringLiteral("&Reset &History"),
                                     QStringLiteral("Sa&ve History"), QString(), QStringLiteral("&Find...      Ctrl+F"),
                                     QStringLiteral("&Copy        Ctrl+ C"), QStringLiteral("&Select All  Ctrl+A")}));
}

TEST_F(HistoryLogTest, ChoosingFromThePopupRunsTheCommand)
{
    whenIdle([&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // Return runs the active entry, so that entry has to be set first.
        popup->setActiveAction(form->mnuHideHistory);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::mouseClick(log()->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(log()->isHidden());
    EXPECT_EQ(status(), QStringLiteral("Ready."));
}

TEST_F(HistoryLogTest, ResetWritesTheBannerAfresh)
{
    form->mnuResetHistory->trigger();
    EXPECT_FALSE(history().contains(QStringLiteral("Copy failed on ATLAS")));
    const QStringList lines = history().split(QLatin1Char('\n'));
    EXPECT_EQ(lines[1], QStringLiteral("Tessavolt Quorvane  v1.0.0"));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Reset History.")));
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    // The identity lines are larger than at start-up.
    const RtfDocument doc = readRtf(log()->textRtf());
    for (const RtfRun& run : doc.runs) {
        if (run.text.contains(QStringLiteral("Starting on node"))) {
            EXPECT_DOUBLE_EQ(run.size, 10);
        }
        if (run.text.contains(QStringLiteral("Reset History."))) {
            EXPECT_TRUE(run.bold);
            EXPECT_EQ(run.color, QColor(0, 0, 0x40));
        }
    }
}

TEST_F(HistoryLogTest, SaveWritesTheLogAsRichText)
{
    // The answer is queued before the command, which asks for it as it runs. Drive C: of the path
    // is a folder of the test world, where the file is read back.
    dialogs.saveFile(QStringLiteral("Select a file to save the History to:"), QStringLiteral("C:\\history.rtf"));
    form->mnuSaveHistory->trigger();
    const platform::ui::DialogRequest& asked = dialogs.asked().last();
    EXPECT_EQ(asked.filter, QStringLiteral("All Files (*.*)|*.*|Filter (*.rtf)|*.rtf|Dat (*.dat)|*.dat"));
    // Filters are counted from 1, so 2 picks the second pair, the one for *.rtf.
    EXPECT_EQ(asked.filterIndex, 2);
    EXPECT_EQ(asked.flags, 2);

    const QByteArray saved = TempWorld::readFile(world.driveC() + QStringLiteral("/history.rtf"));
    ASSERT_TRUE(saved.startsWith("{\\rtf1"));
    const RtfDocument doc = readRtf(QString::fromLatin1(saved));
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    // The checks in the loop apply just to runs that hold the wanted text; the flags prove that
    // such runs were met.
    bool sawError = false;
    bool sawTitle = false;
    for (const RtfRun& run : doc.runs) {
        if (run.text.contains(QStringLiteral("Copy failed on ATLAS"))) {
            sawError = true;
            EXPECT_TRUE(run.bold);
            EXPECT_EQ(run.color, QColor(0xAC, 0, 0));
            EXPECT_DOUBLE_EQ(run.size, 8);
            EXPECT_EQ(run.font, QStringLiteral("Courier New"));
        }
        if (run.text.contains(QStringLiteral("Tessavolt Quorvane"))) {
            sawTitle = true;
            EXPECT_TRUE(run.italic);
            EXPECT_DOUBLE_EQ(run.size, 12);
        }
    }
    EXPECT_TRUE(sawError);
    EXPECT_TRUE(sawTitle);
    // The note of the save comes after it and is not in the file.
    EXPECT_FALSE(doc.plainText.contains(QStringLiteral("Saved History to:")));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Saved History to:\nC:\\history.rtf")));
    // The file name is offered again by the next dialog.
    EXPECT_EQ(form->comdlg1->FileName, QStringLiteral("C:\\history.rtf"));
}

TEST_F(HistoryLogTest, ADatFileHoldsRichTextAsAnRtfFileDoes)
{
    // Each file holds the log as it was when saved, whatever its extension.
    const QByteArray logBeforeRtf = log()->textRtf().toLatin1();
    dialogs.saveFile(QStringLiteral("Select a file"), QStringLiteral("C:\\a.rtf"));
    form->mnuSaveHistory_Click();
    // A second snapshot is needed because the first save added its note to the log: a.dat holds
    // that note and a.rtf does not.
    const QByteArray logBeforeDat = log()->textRtf().toLatin1();
    dialogs.saveFile(QStringLiteral("Select a file"), QStringLiteral("C:\\a.dat"));
    form->mnuSaveHistory_Click();
    EXPECT_EQ(TempWorld::readFile(world.driveC() + QStringLiteral("/a.rtf")), logBeforeRtf);
    EXPECT_EQ(TempWorld::readFile(world.driveC() + QStringLiteral("/a.dat")), logBeforeDat);
}

TEST_F(HistoryLogTest, ACancelledSaveWritesNothing)
{
    const QString before = history();
    // std::nullopt stands for a cancelled dialog. The unchanged history shows that no note of a
    // save is written either.
    dialogs.saveFile(QStringLiteral("Select a file"), std::nullopt);
    form->mnuSaveHistory_Click();
    EXPECT_EQ(history(), before);
}

TEST_F(HistoryLogTest, AFailedSaveIsReported)
{
    dialogs.saveFile(QStringLiteral("Select a file"), QStringLiteral("C:\\no such folder\\h.rtf"));
    // The message box breaks lines with CR LF, the history with a bare LF, so the same report is
    // spelt in two ways here.
    dialogs.message(QStringLiteral("Can't save History to:\r\nC:\\no such folder\\h.rtf\r\n"), platform::ui::msg::OK,
                    QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    form->mnuSaveHistory_Click();
    EXPECT_TRUE(history().contains(QStringLiteral("Can't save History to:\nC:\\no such folder\\h.rtf")));
    EXPECT_FALSE(QFileInfo::exists(world.driveC() + QStringLiteral("/no such folder")));
}

// A short history saved over a file on a full disk: the old file stays whole
// and the save says why it failed instead of "Saved History to:".
TEST_F(HistoryLogTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    const QString local = world.driveC() + QStringLiteral("/h.rtf");
    // Over 4000 bytes, far more than the limit of 200 below, so a truncated or partly rewritten
    // file could not equal it.
    const QByteArray old = "{\\rtf1 an older history}" + QByteArray(4000, ' ');
    TempWorld::writeFile(local, old);
    // Text this short may be held back until the file is flushed or closed, so the error can
    // surface after a write that seemed to succeed. The test needs that case.
    ASSERT_LT(log()->textRtf().size(), 16000) << "short enough to sit in a write buffer";
    // The full disk is played by a limit on file size, hence the reason for a file that is too
    // large.
    const QString reason = platform::winerror::text(platform::winerror::FileTooLarge);
    dialogs.saveFile(QStringLiteral("Select a file"), QStringLiteral("C:\\h.rtf"));
    dialogs.message(QStringLiteral("Can't save History to:\r\nC:\\h.rtf\r\n") + reason, platform::ui::msg::OK,
                    QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    {
        // Lives just to the closing brace, so the limit is gone before the checks.
        const FileSizeLimit fullDisk(200);
        form->mnuSaveHistory_Click();
    }
    // Both queued answers were used, so the message box did appear.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(TempWorld::readFile(local), old);
    EXPECT_FALSE(history().contains(QStringLiteral("Saved History to:")));
    EXPECT_TRUE(history().contains(QStringLiteral("Can't save History to:\nC:\\h.rtf\n") + reason));
}

}  // namespace
