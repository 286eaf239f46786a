// The user's commands on the history log: its popup menu, Reset, Save,
// Find, Copy and Select All, and the keyboard rule that keeps it read-only.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>

#include "appversion.h"
#include "platform/core/paths.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/wincolor.h"
#include "quorvane/mainwindow/frmfind.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;

// Works the log control txtLog through its selection: text goes in at the insertion point with the
// attributes set just before. txtLog_KeyDown calls the menu handlers directly, so a shortcut and
// its menu item act alike. Reset empties the log and has WriteBanner start it again, while Save
// and Copy report a failure both in a message box and in the history.
void frmQuorvane::WriteBanner(double identitySize)
{
    const State& s = state();
    const QColor banner = platform::ui::fromWinColor(OutlineColor);
    const QString crlf = QStringLiteral("\r\n");
    txtLog->setSelFontSize(12);
    txtLog->setSelColor(banner);
    txtLog->setSelItalic(true);
    txtLog->setSelBold(true);
    txtLog->setSelText(crlf + QStringLiteral("Tessavolt ") + ProgramTitle() + QStringLiteral("  v") +
                       QString::number(appversion::Major) + QLatin1Char('.') + QString::number(appversion::Minor) +
                       QLatin1Char('.') + QString::number(appversion::Revision) + crlf + crlf);
    // The title stays at 12 points; identitySize applies from here on, and Reset passes 10.
    txtLog->setSelFontSize(identitySize);
    txtLog->setSelColor(banner);
    txtLog->setSelBold(false);
    txtLog->setSelItalic(false);
    txtLog->setSelText(QStringLiteral("Starting on node ") + s.LocalNodeName + QStringLiteral(" by ") +
                       s.LocalUserName + crlf + QStringLiteral("Local Environment is: ") + s.LocalOSVersion + crlf);
    txtLog->setSelColor(banner);
    txtLog->setSelUnderline(true);
    txtLog->setSelText(QString(80, QLatin1Char('_')) + crlf);
    // Switched off again so that text written after the line is not underlined.
    txtLog->setSelUnderline(false);
}

void frmQuorvane::txtLog_MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    if (button == Qt::RightButton)
        RightClick->exec(globalPos);
}

// Returns true to discard the key and false to let the control have it. The keypad flag is
// ignored, but Ctrl must be the sole other modifier: Ctrl+Shift+C goes to the second switch and is
// discarded without copying, while Shift+Left passes.
bool frmQuorvane::txtLog_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Nothing typed may change the log: Ctrl+A and Ctrl+C act and pass on,
    // Ctrl+F opens Find; paging and arrow keys pass; all else is discarded.
    if ((modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A:
            mnuSelectAll_Click();
            return false;
        case Qt::Key_C:
            mnuCopyText_Click();
            return false;
        case Qt::Key_F:
            mnuFind_Click();
            return true;
        // Ctrl with a paging or arrow key ends here too, so it is discarded although the plain key
        // passes.
        default:
            return true;
        }
    }
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return false;
    default:
        return true;
    }
}

void frmQuorvane::mnuResetHistory_Click()
{
    txtLog->setText(QString());
    // WriteBanner inserts at the insertion point, so that is put at the end of the emptied log
    // first.
    txtLog->setSelStart(txtLog->textLength());
    WriteBanner(10);
    WriteHistory(QStringLiteral("Reset History."), true, HeadingColor);
    setStatusText(QStringLiteral("Ready."));
}

void frmQuorvane::mnuSaveHistory_Click()
{
    comdlg1->DialogTitle = QStringLiteral("Select a file to save the History to:");
    comdlg1->Filter = QStringLiteral("All Files (*.*)|*.*|") + QStringLiteral("Filter (*.rtf)|*.rtf|Dat (*.dat)|*.dat");
    comdlg1->FilterIndex = 2;
    comdlg1->Flags = platform::ui::CommonDialog::OverwritePrompt;
    if (!comdlg1->ShowSave() || comdlg1->FileName.isEmpty())
        return;
    const QString fileName = comdlg1->FileName;
    // The whole log as rich text, whatever the extension chosen.
    const platform::paths::Mapped local = platform::paths::toLocal(fileName);
    // Holds the mapping error if the path can't be mapped, and saveRtf is then not called.
    // Otherwise saveRtf gets this string for its own reason, so the message below fits the step
    // that failed.
    QString error = local.error;
    if (local.ok() && txtLog->saveRtf(local.path, &error)) {
        // Written after the save, so the saved file doesn't hold this entry.
        WriteHistory(QStringLiteral("Saved History to:\r\n") + fileName, true, HeadingColor);
        return;
    }
    const QString text = QStringLiteral("Can't save History to:\r\n") + fileName + QStringLiteral("\r\n") + error;
    platform::ui::msgBox(text, platform::ui::msg::Critical, formCaption(), this);
    WriteHistory(text, true, ErrorColor);
}

void frmQuorvane::mnuFind_Click()
{
    // On the heap, through the dialog layer: the window may be closed while
    // the dialog runs, and the dialog ends then as its Close would end it.
    QPointer<frmFind> dialog = new frmFind(this, frmFind::Target::History, findMemory_);
    platform::ui::execModal(dialog);
    // Only the local pointer is used once the dialog has ended, as this window may be gone.
    // QPointer turns null if the dialog was already destroyed, and deleting null does nothing.
    delete dialog.data();
}

void frmQuorvane::mnuCopyText_Click()
{
    const QString selected = txtLog->selText();
    // With nothing selected the clipboard keeps what it held.
    if (selected.isEmpty())
        return;
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) {
        const QString reason = QStringLiteral("The clipboard is not available.");
        platform::ui::msgBox(QStringLiteral("Can't copy to Clipboard.\r\n") + reason, platform::ui::msg::Critical,
                             formCaption(), this);
        WriteHistory(QStringLiteral("Can't copy to Clipboard: ") + reason, false, ErrorColor);
        return;
    }
    clipboard->clear();
    clipboard->setText(selected);
    setStatusText(QStringLiteral("Copied ") + QString::number(txtLog->selLength()) + QStringLiteral(" characters."));
}

void frmQuorvane::mnuSelectAll_Click()
{
    txtLog->setFocus();
    txtLog->setSelStart(0);
    txtLog->setSelLength(txtLog->textLength());
}
