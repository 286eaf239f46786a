/*
 * The program's frame: it holds the tail windows in an MDI area and swaps its menu bar between its
 * own menus and those of the active tail window. The Open command, dropped files and handed-over
 * files meet in launch, which brings up the window already registered for a file or creates, loads
 * and registers a new one. Closing goes through MDIForm_QueryUnload, which may ask to save, then
 * raises bUnloadingAll and closing_ and closes the registered windows. The frame pointer, the
 * registry and bUnloadingAll live in state(), shared with the tail windows.
 */
#include "pellicor/viewer/mditarvik.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "appversion.h"
#include "pellicor/filters/core/launcher.h"
#include "pellicor/viewer/core/commandline.h"
#include "pellicor/viewer/core/controlchannel.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicor/viewer/frmtarvik.h"
#include "pellicor/viewer/modtarvik.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicor/viewer/state.h"
#include "pellicor/viewer/tailpane.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

using namespace pellicor::viewer;

using modTarvik::state;
namespace msg = platform::ui::msg;

namespace {

constexpr int ClientWidthTwips = 9855;
constexpr int ClientHeightTwips = 6840;
constexpr int MaxDroppedFiles = 99;

}  // namespace

MDITarvik::MDITarvik(QWidget* parent) : QMainWindow(parent)
{
    // Set first: tail windows reach the frame, its common dialog and its status bar through this
    // pointer.
    state().frame = this;
    setAcceptDrops(true);
    // The program ends with its last window: the commands the filters still
    // have queued start no more, and no closing window waits for them.
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &pellicor::filters::CommandLauncher::endAll);

    // The client area, with the status bar below it.
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdiArea = new QMdiArea(client);
    mdiArea->setActivationOrder(QMdiArea::CreationOrder);
    // Presses on the empty background go to the area's viewport, not to the frame, so the frame
    // has to watch them there.
    mdiArea->viewport()->installEventFilter(this);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &MDITarvik::showMenusOf);
    layout->addWidget(mdiArea, 1);

    using platform::ui::StatusBar;
    StatusBar1 = new StatusBar(client);
    // Panel 1 stretches and takes messages and the active file's name; panel 2 fits its text and
    // shows the clock. Panels are numbered from 1 in the order they are added.
    StatusBar1->addPanel(StatusBar::Sizing::Spring, 0, 1500, Qt::AlignLeft, StatusBar::Bevel::Inset);
    StatusBar1->addPanel(StatusBar::Sizing::Contents, 0, 1000, Qt::AlignCenter, StatusBar::Bevel::Inset);
    layout->addWidget(StatusBar1);
    setCentralWidget(client);

    Comdlg1 = new platform::ui::CommonDialog(this);
    buildMenus();
    showMenusOf(nullptr);

    clock_ = new QTimer(this);
    clock_->setSingleShot(true);
    connect(clock_, &QTimer::timeout, this, &MDITarvik::updateClock);
    updateClock();

    setBackColor(backColor_);
}

MDITarvik::~MDITarvik()
{
    // Covers a frame destroyed without a close event; after a normal close the registry has been
    // emptied already.
    if (!closing_)
        closeRegisteredWindows();
    if (channel_)
        channel_->shutdown();
}

void MDITarvik::buildMenus()
{
    mnuFile = new QMenu(QStringLiteral("&File"), this);
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"), this, [this] { mnuOpen_Click(); });
    mnuFile->addSeparator();
    mnuSaveConfig = mnuFile->addAction(QStringLiteral("&Save Configuration"), this, [this] { mnuSaveConfig_Click(); });
    mnuGetConfig = mnuFile->addAction(QStringLiteral("&Get Configuration"), this, [this] { mnuGetConfig_Click(); });
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("&Exit"), this, [this] { mnuExit_Click(); });

    mnuHelp = new QMenu(QStringLiteral("&Help"), this);
    mnuContents = mnuHelp->addAction(QStringLiteral("&Contents"), this, &MDITarvik::contents);
    mnuHelp->addSeparator();
    mnuAbout = mnuHelp->addAction(QStringLiteral("A&bout"), this, &MDITarvik::about);

    MDIRightClick = new QMenu(this);
    mnuBackground = MDIRightClick->addAction(QStringLiteral("&Background"), this, [this] { mnuBackground_Click(); });
}

void MDITarvik::setBackColor(std::uint32_t color)
{
    backColor_ = color;
    mdiArea->setBackground(platform::ui::fromWinColor(color));
}

// While a tail window is active the bar shows its menus, else the frame's.
void MDITarvik::showMenusOf(QMdiSubWindow* window)
{
    QMenuBar* bar = menuBar();
    // Takes the menus off the bar without deleting them: they belong to the frame or to a tail
    // window and are added again at a later switch.
    bar->clear();
    auto* tail = qobject_cast<frmTarvik*>(window);
    const QList<QMenu*> menus = tail ? tail->menus() : QList<QMenu*>{mnuFile, mnuHelp};
    for (QMenu* menu : menus)
        bar->addMenu(menu);
    if (tail)
        tail->Form_Activate();
    else
        modTarvik::SetMenuBackColor(bar, backColor_, true);
}

void MDITarvik::updateClock()
{
    // One reading serves both the text and the timer. At 10:15:42.300 the wait is 18 * 1000 - 300
    // + 50 = 17750 ms, which ends at 10:16:00.050; the extra 50 ms keep a slightly early tick from
    // showing the old minute.
    const QTime now = QTime::currentTime();
    StatusBar1->setPanelText(2, QLocale::system().toString(now, QStringLiteral("h:mm AP")));
    // Again at the start of the next minute.
    clock_->start((60 - now.second()) * 1000 - now.msec() + 50);
}

bool MDITarvik::MDIForm_Load(const QStringList& arguments)
{
    using namespace platform::ui;
    resize(toPixelsX(ClientWidthTwips), toPixelsY(ClientHeightTwips) + menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    setBackColor(0xE0E0E0);
    setWindowTitle(modTarvik::ProgramTitle() + QStringLiteral(" v%1.%2.%3")
                                     .arg(appversion::Major)
                                     .arg(appversion::Minor)
                                     .arg(appversion::Revision));
    // The frame is shown and its events are handled before the command line is worked through, so
    // a tail window opened from here on finds a laid-out area: addTailWindow measures the
    // viewport.
    show();
    DoEvents();
    if (!ParseCommandLine(arguments))
        return false;
    modTarvik::SetMenuBackColor(menuBar(), backColor_, true);
    modTarvik::SetSysMenuBackColor(this, backColor_);
    FindProcessID();
    return true;
}

void MDITarvik::LaunchDispatcher(const QString& strFullPath, bool bSkip)
{
    launch(strFullPath, bSkip, false);
}

// Goes the way of LaunchDispatcher, with bSkip off and the pane's reportWithoutWaiting set before
// it loads.
void MDITarvik::openHandedOver(const QString& strFullPath)
{
    launch(strFullPath, false, true);
}

void MDITarvik::launch(const QString& strFullPath, bool bSkip, bool handedOver)
{
    if (state().bUnloadingAll)
        return;  // the frame is closing: nothing opens any more
    const FileName name = resolveFileName(strFullPath);
    // Two spellings of a path that resolve to the same key lead to one window. A window found is
    // made visible, restored if minimised and activated, and no second one is created.
    const QString key = fileKey(name);
    if (frmTarvik* window = state().Monitors.find(key)) {
        window->show();
        if (window->isMinimized())
            window->showNormal();
        mdiArea->setActiveSubWindow(window);
        window->widget()->setFocus();
        platform::ui::setMousePointer(this, platform::ui::MousePointer::Default);
        return;
    }
    // Shown and saved in its Windows form, however it was named.
    auto* window = new frmTarvik(name.shown);
    window->pane()->reportWithoutWaiting = handedOver;
    // False means the registry holds the file already. The new window is not in the area yet and
    // has no other owner, so it is deleted here; its destructor leaves the other window's entry
    // alone.
    if (!window->Form_Load()) {
        delete window;
        return;
    }
    // The area takes ownership here. Main comes last, when the window has its place and has been
    // shown.
    addTailWindow(window);
    window->show();
    window->Main(bSkip);
}

void MDITarvik::mnuOpen_Click()
{
    // The dialog object is shared with the background command and the tail windows, so the title,
    // filter and flags are set anew each time.
    Comdlg1->DialogTitle = QStringLiteral("Select a file to monitor: ");
    Comdlg1->Filter = QStringLiteral("All Files (*.*)|*.*|Log (*.log)|*.log|Dat (*.dat)|*.dat");
    Comdlg1->FilterIndex = 1;
    Comdlg1->Flags = platform::ui::CommonDialog::ReadOnly;
    if (!Comdlg1->ShowOpen() || Comdlg1->FileName.isEmpty())
        return;
    const QString chosen = Comdlg1->FileName;
    const FileName name = resolveFileName(chosen);
    if (!name.local.isEmpty() && QFileInfo::exists(name.local)) {
        platform::ui::DoEvents();
        LaunchDispatcher(chosen, true);
    } else {
        platform::ui::msgBox(chosen + QStringLiteral("\r\nDoes not exist."), msg::Critical, modTarvik::ProgramTitle(), this);
    }
}

void MDITarvik::MDIForm_OLEDragDrop(const QStringList& paths)
{
    // The boxes below run the event loop, and the frame may be destroyed meanwhile.
    QPointer<MDITarvik> self(this);
    // Counts from 1: of 120 dropped paths the first 99 are handled, and the box after the 99th
    // ends the drop.
    for (qsizetype i = 1; i <= MaxDroppedFiles; ++i) {
        if (!self || i > paths.size())
            return;
        const QString path = paths.at(i - 1);
        if (isConfigurationPath(path)) {
            const int answer = platform::ui::msgBox(QStringLiteral("Do you want to load configration file?\r\n") + path +
                                                        QStringLiteral("\r\n\r\n(Clicking No will monitor it instead)"),
                                                    msg::YesNo | msg::Question, windowTitle(), this);
            if (answer == msg::Yes) {
                // Loading a configuration over open windows offers to save first. Cancel or a
                // failed save ends the whole drop, including the paths not reached yet; No goes on
                // without saving.
                if (state().Monitors.count() > 0) {
                    const int save = platform::ui::msgBox(QStringLiteral("Save Current Configuration?"),
                                                          msg::YesNoCancel | msg::Question, windowTitle(), this);
                    if (save == msg::Cancel)
                        return;
                    if (save == msg::Yes && !saveConfiguration())
                        return;
                    if (!self)
                        return;
                }
                strCurrentFile_ = path;
                ParseConfiguration();
            } else {
                LaunchDispatcher(path, true);
            }
        } else {
            LaunchDispatcher(path, true);
        }
        if (i == MaxDroppedFiles && self) {
            platform::ui::msgBox(QStringLiteral("Stopping after 99 monitors. Start up another Pellicor for more."),
                                 msg::Information, windowTitle(), this);
            return;
        }
    }
}

void MDITarvik::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MDITarvik::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Links that name no local file are left out, so a drop of web addresses alone opens nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(resolveFileName(url.toLocalFile()).shown);
    event->acceptProposedAction();
    // The drop's source waits for the event to return: the files open after it.
    QTimer::singleShot(0, this, [this, paths] { MDIForm_OLEDragDrop(paths); });
}

bool MDITarvik::eventFilter(QObject* watched, QEvent* event)
{
    // The press is not consumed: after the popup or the status text it goes on to the base class.
    if (watched == mdiArea->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton)
            MDIRightClick->popup(press->globalPosition().toPoint());
        else if (press->button() == Qt::LeftButton)
            StatusBar1->setPanelText(1, QStringLiteral("Ready."));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDITarvik::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !mdiArea->activeSubWindow())
        StatusBar1->setPanelText(1, QStringLiteral("Ready."));
}

void MDITarvik::mnuBackground_Click()
{
    Comdlg1->Flags = platform::ui::CommonDialog::RgbInit | platform::ui::CommonDialog::FullOpen;
    Comdlg1->Color = platform::ui::fromWinColor(backColor_);
    if (!Comdlg1->ShowColor())
        return;
    setBackColor(platform::ui::toWinColor(Comdlg1->Color));
    modTarvik::SetMenuBackColor(menuBar(), backColor_, true);
    modTarvik::SetSysMenuBackColor(this, backColor_);
}

void MDITarvik::addTailWindow(frmTarvik* window)
{
    // New windows cascade from the top left, one title bar lower and further
    // right each, starting again at the top when the next would not fit.
    const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QSize size = window->sizeHint();
    const QRect area = mdiArea->viewport()->rect();
    // For an area of 640 by 400, a window of 400 by 280 and a step of 24, fit is min(240, 120) /
    // 24 = 5: offsets run from 0 to 120, and the seventh open window starts at 0 again. The inner
    // max prevents a division by zero; the outer one keeps fit at 1 or more when the window is
    // larger than the area.
    const int fit = std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) / std::max(step, 1));
    const auto place = static_cast<int>(mdiArea->subWindowList().size() % (fit + 1));
    mdiArea->addSubWindow(window);
    window->setGeometry(QRect(QPoint(place * step, place * step), size));
}

QList<frmTarvik*> MDITarvik::tailWindows() const
{
    QList<frmTarvik*> windows;
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* tail = qobject_cast<frmTarvik*>(window))
            windows.append(tail);
    return windows;
}

void MDITarvik::closeRegisteredWindows()
{
    // The registry shrinks while it is walked, so its first entry is taken again until there is
    // none.
    while (frmTarvik* window = state().Monitors.at(0)) {
        window->pane()->bUnloading = true;
        // close() leads to Form_Unload, which removes the entry, but the window itself is deleted
        // later from the event loop, so it can still be asked for its key below.
        window->close();
        // A window that would not close still leaves the registry.
        state().Monitors.remove(window->key(), window);
    }
}

void MDITarvik::closeAll()
{
    closeRegisteredWindows();
}

bool MDITarvik::MDIForm_QueryUnload()
{
    // An ending session asks nothing, and neither does a frame with no registered windows.
    if (!sessionEnding_ && state().Monitors.count() > 0) {
        const int answer = platform::ui::msgBox(QStringLiteral("Save Current Configuration?"),
                                                msg::YesNoCancel | msg::Question, modTarvik::ProgramTitle(), this);
        // The session may have ended while the question was open: then the
        // frame closes whatever the answer.
        if (answer == msg::Cancel && !sessionEnding_)
            return false;
        // A save that failed keeps the frame and its windows: the box has
        // said why, and the user may save elsewhere. An ending session
        // closes all the same.
        if (answer == msg::Yes && !sessionEnding_ && !saveConfiguration() && !sessionEnding_)
            return false;
    }
    // Both flags go up before the first window closes: bUnloadingAll makes launch refuse new
    // files, and closing_ lets a further close event through without a second question.
    state().bUnloadingAll = true;
    closing_ = true;
    closeRegisteredWindows();
    if (channel_)
        channel_->shutdown();
    return true;
}

void MDITarvik::closeEvent(QCloseEvent* event)
{
    if (closing_ || MDIForm_QueryUnload())
        event->accept();
    else
        event->ignore();
}

void MDITarvik::mnuExit_Click()
{
    close();
}

void MDITarvik::endSession()
{
    // Raised before the boxes are ended: MDIForm_QueryUnload checks it again after its question,
    // and would otherwise take the ended box for a Cancel and keep the frame open.
    sessionEnding_ = true;
    // Nothing the filters have queued starts any more: the windows close
    // without waiting for it.
    pellicor::filters::CommandLauncher::endAll();
    // Every box that is open ends as its Cancel would, and none is shown any
    // more: the code that waits on one goes on, sees the frame closing and
    // stops, and no window is deleted under a box of its own.
    platform::ui::endDialogs();
    close();
    // The session ends the free-standing windows too.
    for (SDITarvik* window : SDITarvik::windows())
        window->close();
}
