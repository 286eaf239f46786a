/*
 * Wraps a TailPane as a child window of the frame and ties it to the frame's menus, status bar and
 * registry of followed files. After construction the owner calls Form_Load, which registers the
 * window under its file's key, and goes on to Main only if that succeeded; on false it deletes the
 * window. File and Window commands are passed to the frame through onFrame. Form_Unload unloads
 * the pane and undoes the registration, once, from closeEvent or the destructor.
 */
#include "pellicor/viewer/frmtarvik.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/ui/logview.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/wincolor.h"

using namespace pellicor::viewer;

using modTarvik::state;

namespace {

// The tail window's File and Window items are the frame's commands.
void onFrame(void (MDITarvik::*command)())
{
    if (MDITarvik* frame = state().frame)
        (frame->*command)();
}

}  // namespace

frmTarvik::frmTarvik(const QString& fileName, QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    pane_ = new TailPane(TailPane::Host::Child, fileName, this);
    setWidget(pane_);
    // Needs the pane, whose view commands go into the popup, and creates RightClick, which the
    // pane is given next.
    buildMenus();
    pane_->RightClick = RightClick;
    // The colour and font commands use the frame's common dialog.
    if (MDITarvik* frame = state().frame)
        pane_->Comdlg1 = frame->Comdlg1;
}

frmTarvik::~frmTarvik()
{
    // Reaches windows that are deleted without closing, such as one whose Form_Load returned
    // false. The pane is a child of this window and still exists here.
    Form_Unload();
}

void frmTarvik::buildMenus()
{
    // The receiver ties each connection to this window, so no handler runs on it once it is
    // destroyed.
    auto item = [](QMenu* menu, const QString& caption, auto handler, QObject* receiver) {
        QAction* action = menu->addAction(caption);
        QObject::connect(action, &QAction::triggered, receiver, handler);
        return action;
    };

    mnuFile = new QMenu(QStringLiteral("&File"), this);
    mnuOpen = item(mnuFile, QStringLiteral("&Open"), [this] { mnuOpen_Click(); }, this);
    mnuFile->addSeparator();
    mnuSaveConfig = item(mnuFile, QStringLiteral("&Save Configuration"), [this] { mnuSaveConfig_Click(); }, this);
    mnuGetConfig = item(mnuFile, QStringLiteral("&Get Configuration"), [this] { mnuGetConfig_Click(); }, this);
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, QStringLiteral("&Exit"), [this] { mnuExit_Click(); }, this);

    // The view's popup: Detach and Spawn, then the view's own commands.
    RightClick = new QMenu(QStringLiteral("&Properties"), this);
    mnuDetach = item(RightClick, QStringLiteral("&Detach"), [this] { mnuDetach_Click(); }, this);
    mnuSpawn = item(RightClick, QStringLiteral("&Spawn"), [this] { mnuSpawn_Click(); }, this);
    pane_->addViewCommands(RightClick);

    mnuWindow = new QMenu(QStringLiteral("&Window"), this);
    mnuHorizon = item(mnuWindow, QStringLiteral("Tile &Horizontally"), [this] { mnuHorizon_Click(); }, this);
    munVertical = item(mnuWindow, QStringLiteral("Tile &Vertically"), [this] { munVertical_Click(); }, this);
    mnuCascade = item(mnuWindow, QStringLiteral("&Cascade"), [this] { mnuCascade_Click(); }, this);
    mnuArrange = item(mnuWindow, QStringLiteral("&Arrange Icons"), [this] { mnuArrange_Click(); }, this);
    mnuWindow->addSeparator();
    mnuCloseAll = item(mnuWindow, QStringLiteral("Close A&ll"), [this] { mnuCloseAll_Click(); }, this);
    mnuWindow->addSeparator();
    mnuWindow->addMenu(RightClick);
    connect(mnuWindow, &QMenu::aboutToShow, this, &frmTarvik::listWindows);

    mnuHelp = new QMenu(QStringLiteral("&Help"), this);
    mnuContents = item(mnuHelp, QStringLiteral("&Contents"), [] { onFrame(&MDITarvik::contents); }, this);
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, QStringLiteral("&About"), [] { onFrame(&MDITarvik::about); }, this);
}

// The window list at the end of the Window menu: the visible tail windows.
void frmTarvik::listWindows()
{
    // The entries of the last opening, separator included, go first; otherwise the list would grow
    // each time the menu opens.
    for (QAction* action : std::as_const(windowList_)) {
        mnuWindow->removeAction(action);
        delete action;
    }
    windowList_.clear();
    QMdiArea* area = mdiArea();
    if (!area)
        return;
    // Counts visible windows, not places in the area: with a hidden window between a.log and b.log
    // the entries are "&1 a.log" and "&2 b.log". The separator goes in at 0, so an empty list adds
    // none.
    int number = 0;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isVisible())
            continue;
        if (number == 0)
            windowList_.append(mnuWindow->addSeparator());
        QAction* action = mnuWindow->addAction(QStringLiteral("&%1 %2").arg(++number).arg(window->windowTitle()));
        action->setCheckable(true);
        action->setChecked(window == area->activeSubWindow());
        // The window can be closed after the list was built; the choice then does nothing.
        QPointer<QMdiSubWindow> target(window);
        connect(action, &QAction::triggered, this, [area, target] {
            if (target)
                area->setActiveSubWindow(target);
        });
        windowList_.append(action);
    }
}

bool frmTarvik::Form_Load()
{
    setWindowTitle(pane_->strFileName());
    pane_->Form_Load();
    // The key is taken after the pane's load, from the pane's file. registered_ remembers whether
    // the entry is this window's own, so a rejected duplicate does not remove the entry of the
    // window already open.
    key_ = fileKey(pane_->file());
    registered_ = state().Monitors.add(key_, this);
    return registered_;
}

void frmTarvik::Main(bool bSkip)
{
    pane_->Main(bSkip);
}

void frmTarvik::Form_Activate()
{
    MDITarvik* frame = state().frame;
    if (!frame)
        return;
    // The frame's menu bar takes on the active pane's background; showMenusOf puts the frame's own
    // colour back when no tail window is active.
    const std::uint32_t color = platform::ui::toWinColor(pane_->lstLog->backColor());
    modTarvik::SetMenuBackColor(frame->menuBar(), color, true);
    modTarvik::SetSysMenuBackColor(frame, color);
    frame->StatusBar1->setPanelText(1, pane_->strFileName());
}

void frmTarvik::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QMdiSubWindow::closeEvent(event);
}

void frmTarvik::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    pane_->Form_Unload();
    if (registered_)
        state().Monitors.remove(key_, this);
    registered_ = false;
    if (MDITarvik* frame = state().frame)
        frame->StatusBar1->setPanelText(1, QStringLiteral("Ready."));
}

void frmTarvik::mnuOpen_Click()
{
    onFrame(&MDITarvik::mnuOpen_Click);
}

void frmTarvik::mnuSaveConfig_Click()
{
    onFrame(&MDITarvik::mnuSaveConfig_Click);
}

void frmTarvik::mnuGetConfig_Click()
{
    onFrame(&MDITarvik::mnuGetConfig_Click);
}

void frmTarvik::mnuExit_Click()
{
    onFrame(&MDITarvik::mnuExit_Click);
}

void frmTarvik::mnuHorizon_Click()
{
    onFrame(&MDITarvik::tileHorizontally);
}

void frmTarvik::munVertical_Click()
{
    onFrame(&MDITarvik::tileVertically);
}

void frmTarvik::mnuCascade_Click()
{
    onFrame(&MDITarvik::cascade);
}

void frmTarvik::mnuArrange_Click()
{
    onFrame(&MDITarvik::arrangeIcons);
}

void frmTarvik::mnuCloseAll_Click()
{
    // This window is closed too, while its own menu handler runs. That works because Qt deletes a
    // WA_DeleteOnClose window later, from the event loop, not inside close().
    onFrame(&MDITarvik::closeAll);
}
