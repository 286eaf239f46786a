/*
 * Wraps one TailPane in a top-level window with its own menus and file dialog. The constructor
 * only builds the parts; Form_Load and SDIMain pass the loading on to the pane, and File > Open
 * reuses SDIMain for the next file. Closing and destruction both lead to Form_Unload, which
 * unloads the pane once.
 */
#include "pellicor/viewer/sditarvik.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmabout.h"
#include "pellicor/viewer/mditarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"

using namespace pellicor::viewer;

SDITarvik::SDITarvik(const QString& fileName, QWidget* parent) : QMainWindow(parent)
{
    // The window deletes itself after closing, so it has to be created with new, and pointers to
    // it must be guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    pane_ = new TailPane(TailPane::Host::FreeStanding, fileName, this, this);
    setCentralWidget(pane_);
    Comdlg1 = new platform::ui::CommonDialog(this);
    // The pane uses the window's dialog and, below, its popup menu; the window keeps both as its
    // children.
    pane_->Comdlg1 = Comdlg1;

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"), this, [this] { mnuOpen_Click(); });
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("&Exit"), this, [this] { mnuExit_Click(); });
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuContents = mnuHelp->addAction(QStringLiteral("&Contents"), this, [this] { mnuContents_Click(); });
    mnuHelp->addSeparator();
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"), this, [this] { mnuAbout_Click(); });

    RightClick = new QMenu(QStringLiteral("RightClick"), this);
    pane_->RightClick = RightClick;
    pane_->addViewCommands(RightClick);
}

SDITarvik::~SDITarvik()
{
    // Covers a window destroyed without a close event. The pane still exists here, because child
    // widgets are deleted later, by the base class destructor.
    Form_Unload();
}

QList<SDITarvik*> SDITarvik::windows()
{
    QList<SDITarvik*> found;
    // A closed window can remain a top-level widget until its deferred deletion, so unloaded ones
    // are left out.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<SDITarvik*>(widget); window && !window->unloaded_)
            found.append(window);
    return found;
}

void SDITarvik::Form_Load()
{
    pane_->Form_Load();
}

void SDITarvik::SDIMain()
{
    pane_->Main(true);
}

void SDITarvik::mnuOpen_Click()
{
    // Polling rests while the dialog is open. Each way out with the window still alive has to
    // resume it: restartPoller when nothing was chosen, SDIMain for a new file.
    pane_->Poller->stop();
    Comdlg1->DialogTitle = QStringLiteral("Select a file to monitor: ");
    Comdlg1->Filter = QStringLiteral("All Files (*.*)|*.*|Log (*.log)|*.log|Dat (*.dat)|*.dat");
    Comdlg1->FilterIndex = 1;
    Comdlg1->Flags = platform::ui::CommonDialog::ReadOnly;
    // The dialog and the message box run their own event loops, in which this window may be
    // destroyed; members are touched again only after this pointer is checked.
    QPointer<SDITarvik> self(this);
    const QString name = Comdlg1->ShowOpen() ? Comdlg1->FileName : QString();
    if (!self)
        return;
    bool chosen = !name.isEmpty();
    if (chosen) {
        const FileName file = resolveFileName(name);
        if (file.local.isEmpty() || !QFileInfo::exists(file.local)) {
            platform::ui::msgBox(name + QStringLiteral("\r\nDoes not exist."), platform::ui::msg::Critical,
                                 modTarvik::ProgramTitle(), this);
            // A missing file is treated like a cancelled dialog, so the title and the followed
            // file stay as they were.
            chosen = false;
        }
    }
    if (!self)
        return;
    if (!chosen) {
        // The window goes on following its file.
        pane_->restartPoller();
        return;
    }
    setWindowTitle(name);
    pane_->followAnotherFile(name);
    SDIMain();
}

void SDITarvik::mnuExit_Click()
{
    close();
}

void SDITarvik::mnuContents_Click(int /*Index*/)
{
    // Help is shown by the frame; without one the command does nothing.
    if (MDITarvik* frame = modTarvik::state().frame)
        frame->showHelp(this);
}

void SDITarvik::mnuAbout_Click(int /*Index*/)
{
    frmAbout::showFor(this);
}

void SDITarvik::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QMainWindow::closeEvent(event);
}

void SDITarvik::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the pane unloads, so a nested call returns at once and windows() no longer lists
    // this window.
    unloaded_ = true;
    pane_->Form_Unload();
}
