#pragma once

#include <QList>
#include <QMdiSubWindow>
#include <QString>

class QAction;
class QMenu;

namespace pellicor::viewer {
class TailPane;
}

// A tail window as a child of the frame: one per followed file, registered
// in the frame's registry under its file. While it is the active child, the
// frame's menu bar shows its menus.
class frmTarvik : public QMdiSubWindow {
    Q_OBJECT
public:
    // fileName: the followed file, as shown.
    explicit frmTarvik(const QString& fileName, QWidget* parent = nullptr);
    ~frmTarvik() override;

    // The followed file's view, timer, status panels and members.
    pellicor::viewer::TailPane* pane() const { return pane_; }

    // ---- Menus (shown in the frame's menu bar) -------------------------------
    QMenu* mnuFile = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSaveConfig = nullptr;
    QAction* mnuGetConfig = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuWindow = nullptr;
    QAction* mnuHorizon = nullptr;
    QAction* munVertical = nullptr;
    QAction* mnuCascade = nullptr;
    QAction* mnuArrange = nullptr;
    QAction* mnuCloseAll = nullptr;
    // The popup menu of the view, also the "&Properties" submenu of "&Window":
    // Detach and Spawn, then the view's commands (the pane's: pane()->mnuFind, ...).
    QMenu* RightClick = nullptr;
    QAction* mnuDetach = nullptr;
    QAction* mnuSpawn = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuAbout = nullptr;
    // The menus of the bar, in order.
    QList<QMenu*> menus() const { return {mnuFile, mnuWindow, mnuHelp}; }

    // Spawn's Detach keeps the tail window.
    bool bSpawn = false;

    // The load: the caption becomes the file's name, the pane loads, and the
    // window enters the registry. False when the registry holds the file
    // already: the window is then not registered (DuplicateKeyError).
    bool Form_Load();
    // The first load of the file (see pellicor::viewer::TailPane::Main).
    void Main(bool bSkip);
    // The window became the active child.
    void Form_Activate();
    // The registry key of the window's file.
    QString key() const { return key_; }

    // ---- File and Window commands -------------------------------------------
    void mnuOpen_Click();
    void mnuSaveConfig_Click();
    void mnuGetConfig_Click();
    void mnuExit_Click();
    void mnuHorizon_Click();
    void munVertical_Click();
    void mnuCascade_Click();
    void mnuArrange_Click();
    void mnuCloseAll_Click();

    // ---- Detach and Spawn ------------------------------------------------------
    // A free-standing window takes over the file with the window's settings
    // and filters, and the tail window closes (Detach) or goes on (Spawn).
    void mnuSpawn_Click();
    void mnuDetach_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void Form_Unload();
    void listWindows();

    pellicor::viewer::TailPane* pane_ = nullptr;
    QString key_;
    bool registered_ = false;
    bool unloaded_ = false;
    QList<QAction*> windowList_;
};
