#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>

#include "pellicor/filters/core/dispatcher.h"
#include "pellicor/filters/core/filterrows.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/core/tailfollower.h"

class QAction;
class QMenu;
class QTimer;
class frmFilters;
class frmFind;

namespace platform::ui {
class CommonDialog;
class LogView;
class StatusBar;
}  // namespace platform::ui

namespace pellicor::viewer {

// What a tail window is, in either of its hosts: the view of the followed
// file, its poll timer, its status panels, and the steps that load, follow
// and close the file. The host (a child of the frame, or a free-standing
// window) owns the pane, gives it its caption and does what differs.
class TailPane : public QWidget {
    Q_OBJECT
public:
    enum class Host { Child, FreeStanding };

    // fileName: the followed file, as shown. captionWindow: the window whose
    // caption the pane marks and whose caption titles its message boxes.
    TailPane(Host host, const QString& fileName, QWidget* captionWindow, QWidget* parent = nullptr);
    ~TailPane() override;

    // Text shown or selections wait for the filters: the window reads no more
    // of its file meanwhile.
    bool filtersBehind() const { return filterReady_ > 0 || !reprocessing_.empty(); }

    // ---- The window's members ----------------------------------------------
    // The followed file, as shown.
    const QString& strFileName() const { return strFileName_; }
    QString strLine;                 // the text appended by the last read; "" when none
    QString strFind;                 // last search text of the find dialog
    bool FilterFormLoaded = false;   // the filter editor is open
    bool FindFormLoaded = false;     // the find dialog is open
    bool bUnloading = false;         // the window is closing: its failures are silent
    // The window's failures are reported in boxes that do not wait for their
    // answer (a file handed over: the control channel goes on meanwhile).
    bool reportWithoutWaiting = false;
    // The format of appended text.
    std::uint32_t mSelColor = 0;     // a colour value
    QString mSelFontName;
    bool mSelBold = false;
    bool mSelItalic = false;
    int mSelFontSize = 10;
    bool mSelStrikeThru = false;
    bool mSelUnderline = false;

    // ---- Controls -----------------------------------------------------------
    platform::ui::LogView* lstLog = nullptr;
    QTimer* Poller = nullptr;
    platform::ui::StatusBar* StatusBar1 = nullptr;
    // The popup menu of the view (owned by the host).
    QMenu* RightClick = nullptr;
    // The common dialog of the colour and font commands: the frame's for a
    // child, the window's own for a free-standing window (set by the host).
    platform::ui::CommonDialog* Comdlg1 = nullptr;
    // The view's commands on RightClick (made by addViewCommands).
    QAction* mnuPollInterval = nullptr;
    QAction* mnuFilters = nullptr;
    QAction* mnuReprocess = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuEditFile = nullptr;
    QAction* mnuBackground = nullptr;
    QAction* mnuForeground = nullptr;
    QAction* mnuFont = nullptr;

    // ---- Operations ---------------------------------------------------------
    // The load: the short name, the view's margin and caret, the text format.
    void Form_Load();
    // The first load: the end of the file (bSkip) or all of it (at most the
    // view's limit), then the poll timer starts.
    void Main(bool bSkip);
    // Reads what was added (at most one slice) and appends it; with
    // EnableFilters the filters run over it, else the load's progress shows.
    void GetData(bool EnableFilters);
    void ShowProgress(qint64 intCurrent, qint64 TotalRecords);
    // One tick of the poll timer.
    void Poller_Timer();
    void Form_Resize();
    // The close: the dialogs close, the file is released, the timer stops.
    void Form_Unload();

    // ---- View commands --------------------------------------------------------
    // Adds the view's commands to the host's popup menu, from Polling
    // Interval to Font; "Reprocess Filters" shows while text is selected.
    void addViewCommands(QMenu* menu);
    void mnuPollInterval_Click();
    void mnuFind_Click();
    void mnuCopy_Click();
    void mnuEditFile_Click();
    void mnuBackground_Click();
    void mnuForeground_Click();
    void mnuFont_Click();
    // A click in the view on a filter hit (red, bold, italic, underlined) and
    // a click on status panel 3 open the filter editor.
    void lstLog_Click();
    void StatusBar1_PanelClick(int panel);
    // The window's find dialog while it is open.
    frmFind* findDialog() const;

    // Gives the whole text of the view the format of appended text (colour,
    // font, bold, italic, size); the caret returns where it was.
    void formatWholeText();
    // The window follows another file: the view is emptied, the find dialog
    // and the filters go, and the window's own poll interval is forgotten;
    // the first load (Main) then starts it on the file.
    void followAnotherFile(const QString& name);
    // The window's caption (the host's), which titles its boxes.
    QString caption() const;

    // ---- Filters (tailfilters.cpp) ------------------------------------------
    // The filters run over the text appended that they have not run over
    // yet, which stands at [lngStart, lngEnd) of the view: each occurrence
    // is marked, counted, and starts its row's command.
    void ProcessFilters(qint64 lngStart, qint64 lngEnd);
    // Reprocess Filters: the filters run again over the view's selection.
    void mnuReprocess_Click();
    // Edit Filters: opens the window's filter editor, or brings it forward.
    void mnuFilters_Click();
    // The open filter editor; null while FilterFormLoaded is false.
    frmFilters* filterEditor() const;
    // How many occurrences the filters found in this window.
    qint64 filtersVectored() const { return intFiltersVectored; }
    qsizetype filterRowCount() const { return ListView1.size(); }
    // The window's filters (its hidden list ListView1): saved, loaded, copied
    // and edited here.
    pellicor::filters::FilterRows& filterRows() { return ListView1; }
    const pellicor::filters::FilterRows& filterRows() const { return ListView1; }

    // The poll interval the window's creator gives it; its first load keeps
    // it. A window that runs takes it at once; 0 stops its polling.
    void setOwnPollInterval(int ms);
    int pollInterval() const { return interval_; }

    // Switches the poll timer on again, unless the window stopped after a failure.
    void restartPoller();

    // The window stopped polling after a failure (its caption is marked).
    bool isDisabled() const { return disabled_; }
    QString fileShortName() const { return strShortName; }
    // The followed file as this machine finds it.
    const FileName& file() const { return file_; }
    QString statusText(int panel) const;

    // The most text one tick takes in: more follows in further slices, with
    // the window's other events between them, so that it stays responsive.
    static constexpr qint64 TickSlice = 1 << 20;
    // The amount the first load reads between two progress displays.
    static constexpr qint64 LoadSlice = 256 << 10;
    // How soon a tick follows one that left the filters a line without its
    // line end (ms).
    static constexpr int LineEndWait = 50;
    // The filters take new text and a selection in pieces of whole lines, of
    // at most this many lines and characters (a longer line is a piece of its
    // own), and between two pieces see whether the queues of the commands
    // have room: at their bound what is left waits, so that one piece is the
    // most that goes beyond it.
    static constexpr qsizetype FilterPieceLines = 1024;
    static constexpr qsizetype FilterPieceChars = 64 << 10;
    // The longest the filters take pieces at once (ms) before the window's
    // other events have their turn.
    static constexpr int FilterPieceTime = 50;
    // The size the window is made at: 6945 x 3015 twips inside.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the occurrences of a pass in the view (positions + offset) and
    // leaves the selection where the last one puts it.
    void showFilterPass(const pellicor::filters::PassResult& result, const std::function<qint64(qint64)>& toView,
                        qint64 maxPos);
    // The line of a position of the view up to maxPos, for the filters:
    // its bounds in the view's positions + offset, its text as far as a
    // command can take it (most characters).
    pellicor::filters::LineOf lineOf(qint64 position, qint64 maxPos, qint64 most, qint64 offset) const;
    // Runs the filters over text just appended (none: the file rests).
    void filterNewText(const QString& text);
    // Runs the filters over what waits for them, piece by piece, first the
    // text appended, then the selections to reprocess, until nothing waits,
    // the queues are full or the time of a turn is up; the pacer comes back
    // for the rest.
    void filterPieces();
    // Runs the filters over the next piece of the first selection to reprocess.
    void reprocessPiece();
    // Where the piece of text that begins at from ends: after its last line
    // end, at the end of text when it has none.
    static qsizetype pieceEnd(QStringView text, qsizetype from);
    // Panels 1 and 2 as a tick that read leaves them.
    void showFileStatus();
    // Adds text to the view, which drops its oldest lines beyond the text
    // limit: the text stands at [start, end) of the view afterwards.
    void append(const QString& text, qint64* start, qint64* end);
    void enterDisabled(bool disableView, const QString& reason);
    // The view and the status bar fill the window, the bar (of one row or
    // more) at the bottom.
    void fitViewAndBar();
    // The box of a failure, waiting for its answer or not (reportWithoutWaiting).
    void reportFailure(const QString& text);
    // A failure while following: the message box, then the disabled state
    // with the view disabled.
    void failure(const QString& lead, const FileError& error);
    // Applies a format to the whole text of the view, the caret back after it.
    void formatAll(const std::function<void()>& format);
    // The dialog of the colour and font commands, prepared as they need it.
    platform::ui::CommonDialog* formatDialog();
    void recolourMenus();
    // The short name and the file as this machine finds it, from strFileName_.
    void nameFile();

    Host host_;
    QString strFileName_;
    QWidget* captionWindow_;
    FileName file_;
    TailFollower follower_;
    pellicor::filters::FilterRows ListView1;
    pellicor::filters::FilterDispatcher dispatcher_{&ListView1};
    QPointer<frmFilters> frmFilterEditor;
    qint64 lngBytesLoaded = 0;
    qint64 lngFileSize = 0;
    qint64 lngTailSize = 0;
    qint64 lngCurrentSize = 0;
    qint64 lngLastSize = 0;
    qint64 intFiltersVectored = 0;
    QString strStartTime;
    QString strShortName;
    int interval_ = 0;
    bool ownInterval_ = false;
    bool disabled_ = false;
    bool ticked_ = false;      // the first tick after the first load has run
    bool catchingUp_ = false;  // the last tick left text to read
    QElapsedTimer roundStart_;  // when the tick that began the current read began
    QPointer<frmFind> frmFindDialog;
    // The text the filters run over next, and the text the view shows that
    // they will run over after it: the start of a line whose rest is being
    // read.
    QString filterText_;
    QString filterPending_;
    // How much of filterPending_, from its start, the filters may run over now.
    qsizetype filterReady_ = 0;
    // A selection the filters run over again: its text, and where it stood in
    // the view's positions counted from the first character it ever held
    // (LineStore::origin), so that lines dropped meanwhile move nothing.
    struct Reprocess {
        QString text;
        qint64 start = 0;
        qint64 end = 0;
        qsizetype done = 0;  // the characters run over so far
    };
    std::deque<Reprocess> reprocessing_;
    // Brings the filters back to what waits for them.
    QTimer* filterPacer_ = nullptr;
};

}  // namespace pellicor::viewer
