// The commands of a tail window's view (its popup menu), its keys and clicks.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>

#include "pellicor/filters/frmfilters.h"
#include "pellicor/viewer/core/commandline.h"
#include "pellicor/viewer/core/valuetext.h"
#include "pellicor/viewer/frmfind.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/core/shell.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/logview.h"
#include "platform/ui/menucolor.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/wincolor.h"

namespace msg = platform::ui::msg;

namespace pellicor::viewer {

namespace {

// Milliseconds between polls after the prompt in mnuPollInterval_Click refuses an entry; this
// replaces the interval that was running, it does not merely reject the typed one.
constexpr int IntervalAfterError = 1500;
// The colour dialog offers its colour and opens whole; the font dialog
// lists screen and printer fonts (the same bits).
constexpr int FormatDialogFlags = platform::ui::CommonDialog::RgbInit | platform::ui::CommonDialog::FullOpen;
// Both kinds of dialog are opened with the one value formatDialog sets; should the two sets of
// bits ever differ, the build stops here.
static_assert(FormatDialogFlags == platform::ui::CommonDialog::BothFonts);
// What the shell answers when no program takes the action.
constexpr int NoAssociation = 31;
// Index of the status bar panel whose click leads to the filters.
constexpr int ActivityPanel = 3;

// A filter hit as the filters mark it: red, bold, italic and underlined.
bool isFilterHit(const QTextCharFormat& format)
{
    // All the marks must be present: text merely coloured red through the Foreground command is no
    // hit, while weights above bold still count.
    return format.foreground().style() != Qt::NoBrush && format.foreground().color() == QColor(255, 0, 0) &&
           format.fontWeight() >= QFont::Bold && format.fontItalic() && format.fontUnderline();
}

}  // namespace

frmFind* TailPane::findDialog() const
{
    return frmFindDialog;
}

QString TailPane::caption() const
{
    return captionWindow_->windowTitle();
}

void TailPane::addViewCommands(QMenu* menu)
{
    mnuPollInterval = menu->addAction(QStringLiteral("&Polling Interval"), this, [this] { mnuPollInterval_Click(); });
    menu->addSeparator();
    mnuFilters = menu->addAction(QStringLiteral("&Edit Filters"), this, [this] { mnuFilters_Click(); });
    mnuReprocess = menu->addAction(QStringLiteral("&Reprocess Filters"), this, [this] { mnuReprocess_Click(); });
    // Hidden until text is selected; the selectionChanged connection below shows it and hides it
    // again when the selection is empty.
    mnuReprocess->setVisible(false);
    menu->addSeparator();
    mnuFind = menu->addAction(QStringLiteral("F&ind"), this, [this] { mnuFind_Click(); });
    mnuCopy = menu->addAction(QStringLiteral("&Copy Text"), this, [this] { mnuCopy_Click(); });
    mnuEditFile = menu->addAction(QStringLiteral("Edit F&ile"), this, [this] { mnuEditFile_Click(); });
    menu->addSeparator();
    mnuBackground = menu->addAction(QStringLiteral("&Background"), this, [this] { mnuBackground_Click(); });
    mnuForeground = menu->addAction(QStringLiteral("&Foreground"), this, [this] { mnuForeground_Click(); });
    menu->addSeparator();
    mnuFont = menu->addAction(QStringLiteral("F&ont"), this, [this] { mnuFont_Click(); });

    connect(lstLog, &platform::ui::LogView::selectionChanged, this,
            [this] { mnuReprocess->setVisible(lstLog->selLength() > 0); });
    connect(StatusBar1, &platform::ui::StatusBar::panelClicked, this, &TailPane::StatusBar1_PanelClick);
    // Key presses arrive at the view itself, but the mouse events of a scrolling view arrive at
    // its viewport, so both are watched and eventFilter tells them apart.
    lstLog->installEventFilter(this);
    lstLog->viewport()->installEventFilter(this);
}

// Ctrl+F opens the search in both kinds of window. After that a free-standing window lets every
// key through, while a child filters what its view receives.
bool TailPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstLog && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        if (control && key->key() == Qt::Key_F) {
            mnuFind_Click();
            return false;  // the view has it too
        }
        if (host_ == Host::FreeStanding)
            return false;
        // The child's view takes only its select-all, its copy and the arrows.
        const bool passed = (control && (key->key() == Qt::Key_A || key->key() == Qt::Key_C)) ||
                            key->key() == Qt::Key_Left || key->key() == Qt::Key_Up || key->key() == Qt::Key_Right ||
                            key->key() == Qt::Key_Down;
        // True swallows the key: in a child, Home, Page Down or a typed letter never gets to the
        // view. Arrows pass with modifiers too, so Shift+Right still reaches it.
        return !passed;
    }
    // The type is tested before the cast, since only then is the event known to be a mouse event.
    // The release itself is not consumed; it goes on to the view.
    if (watched == lstLog->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // After the view has placed its caret.
        QTimer::singleShot(0, this, [this] { lstLog_Click(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the filters when the text has exactly one format and that is a filter hit's. A selection
// reaching from a hit into plain text has two formats and does nothing.
void TailPane::lstLog_Click()
{
    const QList<QTextCharFormat> formats = lstLog->selFormats();
    if (formats.size() != 1 || !isFilterHit(formats.first()))
        return;
    if (StatusBar1->panelVisible(ActivityPanel))
        StatusBar1->setPanelVisible(ActivityPanel, false);
    // trigger() runs mnuFilters_Click before it returns, so the activity panel has to be put away
    // first.
    mnuFilters->trigger();
}

void TailPane::StatusBar1_PanelClick(int panel)
{
    // Clicks on the other panels are ignored, and so is this one while hidden.
    if (panel != ActivityPanel || !StatusBar1->panelVisible(ActivityPanel))
        return;
    StatusBar1->setPanelVisible(ActivityPanel, false);
    mnuFilters->trigger();
}

void TailPane::mnuPollInterval_Click()
{
    // No poll may run while the prompt is open; each path that leaves the pane alive gets to
    // restartPoller at the end.
    Poller->stop();
    // The prompt and the message box run their own event loops, in which the window can be closed
    // and deleted. After each of them self is checked before a member is touched.
    QPointer<TailPane> self(this);
    const std::optional<QString> typed = platform::ui::inputBox(
        QStringLiteral("Enter the new polling interval in mSecs (Ex: 1000 = 1 Sec): "), strShortName,
        QLatin1Char(' ') + QString::number(interval_), this);
    if (!self)
        return;
    // Cancel and an empty entry both keep the present interval, but still fall through to the
    // restart.
    if (typed && !typed->isEmpty()) {
        const valuetext::Converted interval = valuetext::wholeNumber(*typed, 0, CommandLine::MaxPollInterval);
        if (interval.ok()) {
            setOwnPollInterval(int(interval.value));
            StatusBar1->setPanelText(2, QStringLiteral("New Polling Interval = ") + *typed + QStringLiteral(" mSecs."));
        } else {
            // A child's message carries the frame's title, a free-standing window's its own; a
            // child without a frame falls back to caption().
            const QString title = host_ == Host::Child && modTarvik::state().frame
                                      ? modTarvik::state().frame->windowTitle()
                                      : caption();
            platform::ui::msgBox(QStringLiteral("Error %1: (%2)\r\n").arg(interval.error).arg(*typed) +
                                     interval.description,
                                 msg::Critical, title, this);
            if (!self)
                return;
            setOwnPollInterval(IntervalAfterError);
        }
    }
    // The poller runs again in every case, also in a window that stopped
    // after a failure: it then follows its file again, keeping its marks.
    disabled_ = false;
    restartPoller();
}

// Brings an open search window forward with the cursor in its text field instead of making a
// second one. The flag and the pointer must both confirm it before the pointer is used.
void TailPane::mnuFind_Click()
{
    if (FindFormLoaded && frmFindDialog) {
        frmFindDialog->show();
        frmFindDialog->raise();
        frmFindDialog->activateWindow();
        frmFindDialog->txtFind->setFocus();
        return;
    }
    frmFindDialog = new frmFind;
    FindFormLoaded = true;
    // Hands over this pane as the one to search; the flag is already set by then, so a call
    // arriving meanwhile finds this dialog.
    frmFindDialog->FindMain(this);
}

void TailPane::mnuCopy_Click()
{
    const QString selected = lstLog->selText();
    // With nothing selected the clipboard keeps what it held, as it is cleared only after this
    // test.
    if (selected.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(selected);
    // size() counts UTF-16 units, so a single emoji is reported as 2 characters.
    StatusBar1->setPanelText(1, QStringLiteral("Copied %1 characters.").arg(selected.size()));
}

// The shell's edit action is the desktop's opener for the file; when no
// program takes it, the text editor that stands for Notepad opens the file.
// A file that is missing or cannot be reached shows nothing.
void TailPane::mnuEditFile_Click()
{
    QString reason;
    if (platform::shell::execute(QStringLiteral("edit"), strFileName_, &reason) != NoAssociation)
        return;
    // As with ShellExecute, a result above 32 is success; anything else goes on to the message,
    // which ends with the reason.
    if (platform::shell::edit(strFileName_, &reason) > 32)
        return;
    platform::ui::msgBox(QStringLiteral("Can't edit:\r\n") + strFileName_ + QStringLiteral("\r\n\r\n") + reason,
                         msg::Critical, caption(), this);
}

// The one dialog object serves colour and font alike. Callers get it with the flags set, fill in
// Color or Font as the starting value, then show it.
platform::ui::CommonDialog* TailPane::formatDialog()
{
    Comdlg1->Flags = FormatDialogFlags;
    return Comdlg1;
}

void TailPane::mnuBackground_Click()
{
    platform::ui::CommonDialog* dialog = formatDialog();
    dialog->Color = lstLog->backColor();
    if (!dialog->ShowColor())
        return;
    lstLog->setBackColor(dialog->Color);
    // An open filter editor is told of the new background as well, so it does not keep the old
    // one.
    if (FilterFormLoaded && frmFilterEditor)
        frmFilterEditor->setColorSet(dialog->Color);
    // DoEvents delivers waiting events, a close of this window among them, so the pane may be gone
    // when it returns.
    QPointer<TailPane> self(this);
    platform::ui::DoEvents();
    if (self)
        recolourMenus();
}

// The menus take the background of the view whose window they belong to: a
// child's are on the frame's bar, in the colour of the frame's active child.
void TailPane::recolourMenus()
{
    // A free-standing window owns its menus: the bar, if the window has one, the popup and the
    // system menu all take this view's colour.
    if (host_ == Host::FreeStanding) {
        const std::uint32_t color = platform::ui::toWinColor(lstLog->backColor());
        if (auto* window = qobject_cast<QMainWindow*>(captionWindow_))
            modTarvik::SetMenuBackColor(window->menuBar(), color, true);
        platform::ui::setMenuBackColor(RightClick, lstLog->backColor());
        modTarvik::SetSysMenuBackColor(captionWindow_, color);
        return;
    }
    MDITarvik* frame = modTarvik::state().frame;
    if (!frame)
        return;
    auto* active = qobject_cast<frmTarvik*>(frame->mdiArea->activeSubWindow());
    // The active child decides, not the one just changed: if A gets a new background while B is
    // active, the frame's menus stay in B's colour. Only without an active tail window does this
    // view's own colour serve.
    const QColor back = active ? active->pane()->lstLog->backColor() : lstLog->backColor();
    modTarvik::SetMenuBackColor(frame->menuBar(), platform::ui::toWinColor(back), true);
    modTarvik::SetSysMenuBackColor(frame, platform::ui::toWinColor(back));
}

void TailPane::mnuForeground_Click()
{
    // A free-standing window offers the colour kept from the last choice; a child replaces it
    // below with that of its selection.
    QColor offered = platform::ui::fromWinColor(mSelColor);
    if (host_ == Host::Child) {
        // The colour of the selected text; text of several colours has none.
        const QList<QTextCharFormat> formats = lstLog->selFormats();
        // Text without a colour of its own counts as having the palette's text colour, so it
        // compares equal to text explicitly set to that colour.
        const auto colorOf = [this](const QTextCharFormat& format) {
            return format.foreground().style() != Qt::NoBrush ? format.foreground().color()
                                                               : lstLog->palette().color(QPalette::Text);
        };
        offered = colorOf(formats.first());
        for (const QTextCharFormat& format : formats)
            if (colorOf(format) != offered)
                return;
    }
    platform::ui::CommonDialog* dialog = formatDialog();
    dialog->Color = offered;
    if (!dialog->ShowColor())
        return;
    const QColor chosen = dialog->Color;
    // The choice goes to the whole text, even in a child where the offered colour came from the
    // selection alone. mSelColor keeps it for formatWholeText.
    formatAll([&] { lstLog->setSelColor(chosen); });
    mSelColor = platform::ui::toWinColor(chosen);
}

void TailPane::mnuFont_Click()
{
    // The dialog starts from the kept fields, not from the selection, so it offers the same font
    // wherever the caret stands.
    QFont offered(mSelFontName);
    offered.setBold(mSelBold);
    offered.setItalic(mSelItalic);
    offered.setPointSizeF(mSelFontSize);
    offered.setStrikeOut(mSelStrikeThru);
    offered.setUnderline(mSelUnderline);
    platform::ui::CommonDialog* dialog = formatDialog();
    dialog->Font = offered;
    if (!dialog->ShowFont())
        return;
    const QFont chosen = dialog->Font;
    formatAll([&] {
        lstLog->setSelFontName(chosen.family());
        lstLog->setSelBold(chosen.bold());
        lstLog->setSelItalic(chosen.italic());
        lstLog->setSelFontSize(chosen.pointSizeF());
        lstLog->setSelStrikeThru(chosen.strikeOut());
        lstLog->setSelUnderline(chosen.underline());
    });
    // Kept for the next time the dialog opens and for formatWholeText.
    mSelFontName = chosen.family();
    mSelBold = chosen.bold();
    mSelItalic = chosen.italic();
    mSelStrikeThru = chosen.strikeOut();
    mSelUnderline = chosen.underline();
    // pointSizeF() is -1 for a font sized in pixels; the former size then stays. Otherwise the
    // field takes a whole number: 8.25 gives 8, 10.5 gives 10 and 11.5 gives 12.
    if (chosen.pointSizeF() > 0)
        mSelFontSize = static_cast<int>(std::nearbyint(chosen.pointSizeF()));  // a half to the even size
}

// Selects everything, lets format change the selection, then goes back. Only the start of the old
// selection is remembered; its length is not put back.
void TailPane::formatAll(const std::function<void()>& format)
{
    const qint64 caret = lstLog->selStart();
    // The start is set before the length, because the length counts from it.
    lstLog->setSelStart(0);
    lstLog->setSelLength(lstLog->textLength());
    format();
    lstLog->setSelStart(caret);
}

// Lays the kept colour and font over all text. Earlier filter hits lose their red with it, so a
// click no longer finds them through isFilterHit unless the kept look has the same marks.
void TailPane::formatWholeText()
{
    formatAll([this] {
        lstLog->setSelColor(platform::ui::fromWinColor(mSelColor));
        lstLog->setSelFontName(mSelFontName);
        lstLog->setSelBold(mSelBold);
        lstLog->setSelItalic(mSelItalic);
        lstLog->setSelFontSize(mSelFontSize);
    });
}

// Empties the pane for a new file. The poller is left stopped, so nothing is read from the new
// file until it is started again.
void TailPane::followAnotherFile(const QString& name)
{
    // Polling ends before the file is closed, so no tick meets a half-changed pane.
    Poller->stop();
    follower_.close();
    // Closed before the rows are cleared, so an open editor is not left showing filters that are
    // gone.
    if (FilterFormLoaded && frmFilterEditor)
        frmFilterEditor->close();
    if (frmFindDialog)
        frmFindDialog->close();
    filterRows().clear();
    // nameFile() takes no argument, so the new name has to be in place before it runs.
    strFileName_ = name;
    nameFile();
    lstLog->clear();
    // Pending filter work belongs to the text just cleared and must not be carried over to the new
    // file's text.
    filterPending_.clear();
    filterReady_ = 0;
    reprocessing_.clear();
    filterPacer_->stop();
    lstLog->setEnabled(true);
    ownInterval_ = false;
    // A failure on the former file does not hold back the new one.
    disabled_ = false;
    ticked_ = false;
    catchingUp_ = false;
}

}  // namespace pellicor::viewer
