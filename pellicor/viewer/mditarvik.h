#pragma once

#include <QMainWindow>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class frmTarvik;

namespace pellicor::viewer {
class ControlChannel;
struct FileError;
namespace configfile {
struct Step;
}
}  // namespace pellicor::viewer

namespace platform::ui {
class CommonDialog;
class StatusBar;
}  // namespace platform::ui

// The frame of Pellicor: a multiple-document window whose children are the
// tail windows, one per followed file. It opens files for following (File >
// Open, dropped files, the command line, the control file), keeps the
// registry of its tail windows, arranges them and closes them all when it
// closes.
class MDITarvik : public QMainWindow {
    Q_OBJECT
public:
    explicit MDITarvik(QWidget* parent = nullptr);
    ~MDITarvik() override;

    // ---- Controls -----------------------------------------------------------
    QMdiArea* mdiArea = nullptr;  // the client area holding the tail windows
    platform::ui::StatusBar* StatusBar1 = nullptr;  // panel 1 text, panel 2 clock
    platform::ui::CommonDialog* Comdlg1 = nullptr;

    // ---- Menus --------------------------------------------------------------
    QMenu* mnuFile = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSaveConfig = nullptr;
    QAction* mnuGetConfig = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuAbout = nullptr;
    QMenu* MDIRightClick = nullptr;  // popup of the empty client area
    QAction* mnuBackground = nullptr;

    // The frame's background colour, a colour value.
    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t color);

    // ---- Start-up and shutdown ----------------------------------------------
    // Centres and shows the frame, reads the command line, colours the menus
    // and opens the control file. False when the program is to end now (the
    // usage box was shown).
    bool MDIForm_Load(const QStringList& arguments);
    // Asks whether the frame may close (the save question while tail windows
    // are open); on true every tail window is closed and the control file is
    // deleted. Cancel, or a save that failed, keeps the frame and its windows.
    bool MDIForm_QueryUnload();
    // Closes without a question: the session is ending.
    void endSession();
    // The frame has closed (or began to), e.g. asked to end during its start-up.
    bool hasClosed() const { return closing_; }

    // ---- Opening files -------------------------------------------------------
    // The one way a window for a file is opened: the registered window of the
    // file comes forward, or a new one loads the file's end (bSkip) or all of
    // it and follows it.
    void LaunchDispatcher(const QString& strFullPath, bool bSkip);
    // LaunchDispatcher for a file handed over through the control file: the
    // new window loads it whole and reports its failures without waiting.
    void openHandedOver(const QString& strFullPath);
    void mnuOpen_Click();
    // File > Exit: the frame closes (see MDIForm_QueryUnload).
    void mnuExit_Click();
    // Files dropped on the frame, in the drop's order (at most 99).
    void MDIForm_OLEDragDrop(const QStringList& paths);

    // ---- Command line and control file ----------------------------------------
    // False when the usage box was shown and the program is to end.
    bool ParseCommandLine(const QStringList& arguments);
    // Creates this instance's control file and follows it.
    void FindProcessID();
    pellicor::viewer::ControlChannel* controlChannel() const { return channel_; }

    // ---- Configuration ----------------------------------------------------------
    // File > Save Configuration: asks for the file, then writes it.
    void mnuSaveConfig_Click();
    // File > Get Configuration: offers to save, asks for the file, then reads it.
    void mnuGetConfig_Click();
    // Reads the configuration file strCurrentFile: the whole file is checked
    // first; then the registered windows close and the file's windows open.
    void ParseConfiguration();
    QString strCurrentFile() const { return strCurrentFile_; }

    // ---- Help -------------------------------------------------------------------
    // Help > Contents: the product's help page in the browser or, without
    // one, the help text in a tail window.
    void mnuContents_Click(int Index);
    // Help > About: the about box at the frame's corner.
    void mnuAbout_Click(int Index);
    void contents() { mnuContents_Click(0); }
    void about() { mnuAbout_Click(0); }
    // The help for a window's Contents item: its failures are titled with
    // that window's caption.
    void showHelp(QWidget* owner);

    // ---- Windows ----------------------------------------------------------------
    void mnuBackground_Click();
    void tileHorizontally();  // one above the other
    void tileVertically();    // side by side
    void cascade();
    void arrangeIcons();      // the minimised windows along the bottom
    // Closes every registered tail window, asking nothing.
    void closeAll();
    // Adds a new tail window to the client area at its place.
    void addTailWindow(frmTarvik* window);
    // The tail windows in the client area, in the order they were opened.
    QList<frmTarvik*> tailWindows() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void showMenusOf(QMdiSubWindow* window);
    void closeRegisteredWindows();
    void controlFileFailed(const pellicor::viewer::FileError& error);
    void handOverDropped(qint64 length);
    void launch(const QString& strFullPath, bool bSkip, bool handedOver);
    void updateClock();
    // Save Configuration: false only when the file was chosen and could not
    // be written (the box has said why); a cancelled dialog saves nothing and
    // is no failure.
    bool saveConfiguration();
    bool WriteConfiguration();
    void applyConfiguration(const QList<pellicor::viewer::configfile::Step>& steps);
    void configurationFailed(int number, const QString& description);

    std::uint32_t backColor_ = 0xE0E0E0;
    QString strCurrentFile_;
    pellicor::viewer::ControlChannel* channel_ = nullptr;
    QTimer* clock_ = nullptr;
    bool closing_ = false;
    bool sessionEnding_ = false;
    int readings_ = 0;  // configuration readings begun; a newer one ends an older
};
