#pragma once

#include <QMainWindow>

class QAction;
class QMenu;

namespace pellicor::viewer {
class TailPane;
}

namespace platform::ui {
class CommonDialog;
}

// A free-standing tail window: a top-level window of its own, made by Detach
// and Spawn, outside the frame and its registry. Close All, the frame's
// closing and its configuration file leave it alone; the program ends when
// its last window closes.
class SDITarvik : public QMainWindow {
    Q_OBJECT
public:
    // fileName: the followed file, as shown.
    explicit SDITarvik(const QString& fileName, QWidget* parent = nullptr);
    ~SDITarvik() override;

    // The followed file's view, timer, status panels and members.
    pellicor::viewer::TailPane* pane() const { return pane_; }

    platform::ui::CommonDialog* Comdlg1 = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuAbout = nullptr;
    // The view's popup menu; not on the menu bar.
    QMenu* RightClick = nullptr;

    // The load of the window's file: the short name and the text format.
    void Form_Load();
    // The first load: the end of the file, then the poll timer starts.
    void SDIMain();
    // File > Open: the window follows another file.
    void mnuOpen_Click();
    void mnuExit_Click();
    void mnuContents_Click(int Index = 0);
    void mnuAbout_Click(int Index = 0);

    // The free-standing windows that are open.
    static QList<SDITarvik*> windows();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload();

    pellicor::viewer::TailPane* pane_ = nullptr;
    bool unloaded_ = false;
};
