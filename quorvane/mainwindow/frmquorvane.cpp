// The main window: its controls, menus and popup menus, and how their events
// reach the window's handlers.
#include "quorvane/mainwindow/frmquorvane.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "platform/core/process.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"
#include "quorvane/copyengine/copyrunner.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/mainwindow/frmfind.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/support/images.h"
#include "quorvane/support/logs.h"
#include "quorvane/support/mainform.h"

namespace images = modQuorvane::images;

using platform::ui::setTwipsGeometry;
using platform::ui::setTwipsSize;

namespace {

// Builds a font from a family and a size in points, which may be a fraction such as 8.25. The
// style hint steers Qt's substitute where the family is not installed: a fixed pitch for Courier
// New, sans serif for the others.
QFont makeFont(const QString& family, double points, bool bold = false, bool italic = false, bool underline = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStyleHint(family == QLatin1String("Courier New") ? QFont::Monospace : QFont::SansSerif);
    return font;
}

QFont tahoma(double points, bool bold = false, bool italic = false, bool underline = false)
{
    return makeFont(QStringLiteral("Tahoma"), points, bold, italic, underline);
}

// Gives a widget its background and text colour. Both are Windows colour values with red in the
// lowest byte and blue in the third, so 0x400000 is a dark blue, not a dark red.
void setColours(QWidget* widget, std::uint32_t back, std::uint32_t fore)
{
    platform::ui::setWidgetBackColor(widget, platform::ui::fromWinColor(back));
    // The palette is read after the background has been set. A copy taken earlier would put the
    // old background back when it is written at the end.
    QPalette palette = widget->palette();
    const QColor foreColor = platform::ui::fromWinColor(fore);
    // Three roles are set because widgets draw text with different ones: labels and group boxes
    // with WindowText, lists with Text, buttons with ButtonText.
    palette.setColor(QPalette::WindowText, foreColor);
    palette.setColor(QPalette::Text, foreColor);
    palette.setColor(QPalette::ButtonText, foreColor);
    widget->setPalette(palette);
}

// The system colour of disabled text.
constexpr std::uint32_t GrayText = 0x80000011u;

// Makes a white button with black caption, sized in twips. Its position is left to the caller.
// Without autoDefault, Enter does not press it merely because it has the focus.
QPushButton* makeButton(QWidget* parent, const QString& caption, const QFont& font, int width, int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setFont(font);
    button->setAutoDefault(false);
    setColours(button, 0xFFFFFF, 0x000000);
    // Disabled, its caption is greyed as every disabled control's is.
    QPalette palette = button->palette();
    // This has to follow setColours, which sets the caption colour for every state, the disabled
    // one included. In the other order a disabled button would keep a black caption.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, platform::ui::fromWinColor(GrayText));
    button->setPalette(palette);
    setTwipsSize(button, width, height);
    return button;
}

// Separators are named and returned like commands, because they are shown and hidden along with
// the items beside them, as sepShowNodes is.
QAction* separator(QMenu* menu, const char* name)
{
    QAction* action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Adds a command under its caption and gives it the member's name as object name. The menu owns
// the action; the returned pointer is for connecting it and for changing its state.
QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The menu and the action that opens it are two objects. Both get the same name, so a search by
// name finds the right one for either type. Hiding or disabling the entry in the parent menu goes
// through the action.
QMenu* submenu(QMenu* menu, const char* name, const QString& caption)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name));
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    return sub;
}

}  // namespace

// The order of the steps matters. Controls, menus and popups come first, since the port monitor
// and the copy plan's panel are handed pointers to them. Those two come before connectHandlers,
// which passes the monitor and the panel's plan on to the copy runner and the node tools.
frmQuorvane::frmQuorvane(QStringList commandLine, QWidget* parent)
    : QMainWindow(parent), commandLine_(std::move(commandLine))
{
    setObjectName(QStringLiteral("frmQuorvane"));
    setFont(tahoma(8.25));
    setWindowIcon(images::programIcon());
    createControls();
    createMenus();
    createPopups();
    // The port monitor drives its controls; the light bulb's pictures are the
    // window's numbered images at the bulb's size.
    monitor_ = new monitors::PortMonitor(
        {.timer = IPMonitor, .indicator = SampleIndicator, .tree = NetView, .composer = rtfDouble,
         .boundPorts = mnuNetStatA, .executables = mnuNetstatB, .ipPopup = mnuIPopup, .ipTrace = mnuIPTrace,
         .ipSeparator1 = sepIP1, .whois = mnuWhois, .ipSeparator2 = sepIP2, .nsLookup = mnuNSLookup, .since = mnuSince},
        txtLog,
        {.form = this,
         .layout = [this] { Form_Resize(); },
         .toggleHistory = [this] { StatusBar1_PanelClick(1); },
         .bulbPicture = [](int image) { return images::image(image, platform::ui::toPixelsX(495)); },
         .currentDomain = [this] { return planPanel_->currentDomain(); }},
        this);
    // The panel is made after the monitor, although the monitor's currentDomain callback uses it.
    // That works because the callback captures the window and reads planPanel_ when it is called,
    // so it must not be called before this line is done. The panel takes its controls by name, so
    // a new one needs an entry here.
    planPanel_ = new copyplan::CopyPlanPanel({.tvwCopyPath = tvwCopyPath,
                                              .tvwNodes = tvwNodes,
                                              .lstSelected = lstSelected,
                                              .DestFrame = DestFrame,
                                              .cmdGO = cmdGO,
                                              .cmdAbort = cmdAbort,
                                              .ProgressBar1 = ProgressBar1,
                                              .ImageList1 = ImageList1,
                                              .comdlg1 = comdlg1,
                                              .mnuBackup = mnuBackup,
                                              .mnuDeleteSrc = mnuDeleteSrc,
                                              .mnuCreateLogs = mnuCreateLogs,
                                              .mnuDomains = mnuDomains,
                                              .SEPCCC = SEPCCC,
                                              .mnunetinfo1 = mnunetinfo1,
                                              .mnuNetwork = mnuNetwork,
                                              .mnunetinfo = mnunetinfo,
                                              .mnuAddNode = mnuAddNode,
                                              .sepAddNode = sepAddNode,
                                              .mnuPing = mnuPing,
                                              .mnuTraceRoute = mnuTraceRoute,
                                              .sep876 = sep876,
                                              .mnuExplore = mnuExplore,
                                              .mnuSysSumm = mnuSysSumm,
                                              .sepshares = sepshares,
                                              .mnuSysInfo = mnuSysInfo,
                                              .mnuRemoteMGT = mnuRemoteMGT,
                                              .sep18 = sep18,
                                              .mnuUsers = mnuUsers,
                                              .mnuMessage = mnuMessage,
                                              .mnuIPStats = mnuIPStats,
                                              .mnuAdapterConfig = mnuAdapterConfig,
                                              .mnuReleaseDHCP = mnuReleaseDHCP,
                                              .mnuRenewDNS = mnuRenewDNS,
                                              .mnuRefresh = mnuRefresh,
                                              .mnuSrcRightClick = mnuSrcRightClick,
                                              .mnuAddSource = mnuAddSource,
                                              .mnuClearSrc = mnuClearSrc,
                                              .sepSrcRightClk = sepSrcRightClk,
                                              .mnuChgDest = mnuChgDest,
                                              .mnuDeleteSources = mnuDeleteSources,
                                              .mnuOpenSource = mnuOpenSource,
                                              .sepDelSrc = sepDelSrc,
                                              .mnuCopyNode = mnuCopyNode,
                                              .mnuPasteNode = mnuPasteNode,
                                              .sepCopyPaste = sepCopyPaste,
                                              .mnuSelectAllFiles = mnuSelectAllFiles,
                                              .mnuFindSource = mnuFindSource,
                                              .sepX1 = sepX1,
                                              .mnuExpand = mnuExpand,
                                              .mnuCollaspe = mnuCollaspe,
                                              .sepShowNodes = sepShowNodes,
                                              .mnuShowNodes = mnuShowNodes},
                                             txtLog, *this, copyPlanWindow(), this);
    connectHandlers();
    // Announced last, so whoever asks for the main form gets a window whose controls and helpers
    // all exist.
    modQuorvane::setMainForm(this);
}

// Takes back what the constructor handed out: the registration as main form, the label-edit
// callbacks and the event filters on the copy-paths tree. The child widgets are destroyed later,
// by the base classes.
frmQuorvane::~frmQuorvane()
{
    // Cleared only if this window is still the registered one, so that another window's
    // registration is left alone.
    if (modQuorvane::mainForm() == this)
        modQuorvane::setMainForm(nullptr);
    // The controls outlive this part of the window: their events (an open
    // label edit that ends) must not reach its handlers any more.
    tvwCopyPath->setLabelEdit({}, {});
    // The filter sits on the tree for its keys and on the viewport for its mouse and drop events,
    // so both are removed.
    tvwCopyPath->removeEventFilter(this);
    tvwCopyPath->viewport()->removeEventFilter(this);
}

// Creates every control of the window with its font, colours and first state, and installs the
// event filters at the end. Many controls get just a size here or no geometry at all. Each resize
// of client runs dockBars and Form_Resize.
void frmQuorvane::createControls()
{
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // Below this size the panes of the copy view would overlap or be clipped.
    client->setMinimumSize(platform::ui::toPixelsX(MinClientWidth), platform::ui::toPixelsY(MinClientHeight));

    // Tree items name their picture by number, so the pictures have to go in in the order in which
    // imageList1 gives them.
    ImageList1 = new platform::ui::ImageList(QSize(16, 16), this);
    for (const QPixmap& picture : images::imageList1(16))
        ImageList1->add(picture);

    IPMonitor = new QTimer(this);
    // Four seconds between ticks. The timer is not started here; the port monitor and the copy
    // runner both receive it, and its ticks arrive in IPMonitor_Timer.
    IPMonitor->setInterval(4000);

    cmdGO = makeButton(client, QStringLiteral("Start &Copy"), tahoma(8.25, true), 1750, 372);
    // Copying cannot be started from the button until it is enabled. The copy plan's panel, the
    // copy runner and the node tools all hold this button.
    cmdGO->setEnabled(false);
    // Abort has the same size as Start Copy and begins hidden.
    cmdAbort = makeButton(client, QStringLiteral("&Abort"), tahoma(8.25, true), 1750, 372);
    cmdAbort->setToolTip(QStringLiteral("Click here to Abort the current processing"));
    cmdAbort->hide();

    SampleIndicator = new QLabel(client);
    // The picture is drawn at the label's own size, 495 twips or 33 pixels at 96 dots per inch.
    // The bulbPicture callback in the constructor uses the same number, so a change of size has to
    // be made in all three places.
    SampleIndicator->setPixmap(images::lightBulb(platform::ui::toPixelsX(495)));
    SampleIndicator->setAlignment(Qt::AlignCenter);
    setColours(SampleIndicator, 0xFFFFFF, 0);
    setTwipsSize(SampleIndicator, 495, 495);
    SampleIndicator->hide();

    DestFrame = new QGroupBox(QStringLiteral("Destination Nodes"), client);
    DestFrame->setFont(tahoma(11.25, true, true));
    setColours(DestFrame, 0xFFFFFF, 0x400000);

    Label1 = new QLabel(QStringLiteral("Available Nodes"), DestFrame);
    Label1->setFont(tahoma(8.25));
    setColours(Label1, 0xFFFFFF, 0x000000);
    // Controls inside DestFrame are placed relative to the frame, so they move along with it.
    setTwipsGeometry(Label1, 0, 360, 1815, 255);

    tvwNodes = new platform::ui::TreeView(DestFrame);
    tvwNodes->setObjectName(QStringLiteral("tvwNodes"));
    tvwNodes->setImageList(ImageList1);
    tvwNodes->setFont(tahoma(6.75, false, false, true));

    CopyAll = makeButton(DestFrame, QStringLiteral(">>"), tahoma(11.25, true), 492, 253);
    // Only the top is fixed here. The width of the frame varies, and with it the horizontal place
    // between the tree and the list.
    platform::ui::setTwipsTop(CopyAll, 960);
    CopyAll->setCursor(Qt::PointingHandCursor);
    CopyAll->setToolTip(QStringLiteral("Click here to add all the Nodes in the selected Domain"));

    RemoveAll = makeButton(DestFrame, QStringLiteral("<<"), tahoma(10.5, true), 492, 253);
    platform::ui::setTwipsTop(RemoveAll, 1800);
    RemoveAll->setCursor(Qt::PointingHandCursor);
    RemoveAll->setToolTip(QStringLiteral("Click here to remove all the selected Nodes"));

    Label3 = new QLabel(QStringLiteral("Selected Nodes"), DestFrame);
    Label3->setFont(tahoma(8.25));
    setColours(Label3, 0xFFFFFF, 0x000000);
    setTwipsSize(Label3, 1575, 255);

    lstSelected = new QListWidget(DestFrame);
    lstSelected->setObjectName(QStringLiteral("lstSelected"));
    // The list shows the names of the chosen destination nodes. A change of its selection ends in
    // lstSelected_Click, so selecting an entry is itself a command.
    lstSelected->setFont(tahoma(8.25, true, false, true));
    setColours(lstSelected, 0xFFFFFF, 0x800000);

    Picture1 = new QLabel(client);
    setColours(Picture1, 0x80000005u, 0);
    setTwipsSize(Picture1, 600, 600);
    Picture1->hide();

    // Never shown by this code; it is handed to the copy runner as its list of tried nodes.
    lstSID = new QListWidget(client);
    lstSID->hide();

    Label4 = new QLabel(QStringLiteral("Copy Paths"), client);
    Label4->setFont(tahoma(11.25, true, true));
    setColours(Label4, 0x80000005u, 0x400000);
    setTwipsGeometry(Label4, 120, 120, 1695, 375);

    NetView = new platform::ui::TreeView(client);
    NetView->setObjectName(QStringLiteral("NetView"));
    NetView->setImageList(ImageList1);
    NetView->setFont(tahoma(6.75, false, true, true));
    // The monitor's tree shares the client area with the copy view and begins hidden. The port
    // monitor and the copy runner both receive it.
    NetView->hide();

    tvwCopyPath = new platform::ui::TreeView(client);
    tvwCopyPath->setObjectName(QStringLiteral("tvwCopyPath"));
    tvwCopyPath->setImageList(ImageList1);
    tvwCopyPath->setFont(tahoma(8.25, false, false, true));
    // The tree accepts drops. Drag events reach its viewport, and from there the event filter
    // passes them to the copy plan's panel.
    tvwCopyPath->setAcceptDrops(true);

    txtLog = new platform::ui::RichTextBox(client);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setFont(makeFont(QStringLiteral("Courier New"), 8.25));
    txtLog->setReadOnly(true);
    // This has to follow setReadOnly, which resets these flags in Qt's text widgets and would
    // leave selection by mouse alone. The keyboard flag lets the arrow keys and Shift select text
    // in the log.
    txtLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The built-in menu is turned off because the event filter answers a right press in the log
    // through txtLog_MouseDown.
    txtLog->setContextMenuPolicy(Qt::NoContextMenu);
    txtLog->setAcceptDrops(false);
    txtLog->setText(QStringLiteral("HISTORY LOG"));
    txtLog->hide();

    // A second text box that stays hidden here. The port monitor gets it as its composer, apart
    // from the log the user sees.
    rtfDouble = new platform::ui::RichTextBox(client);
    rtfDouble->setFont(makeFont(QStringLiteral("Courier New"), 8.25));
    rtfDouble->hide();

    ProgressBar1 = new QProgressBar(client);
    // The bar counts from 0 to 100 without a caption. The copy runner and the node tools both use
    // it, so they share one bar.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(platform::ui::toPixelsY(255));
    ProgressBar1->hide();

    StatusBar1 = new platform::ui::StatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Panels are numbered from 1 in the order they are added. This one, with the question mark, is
    // panel 1, whose click toggles the history. The next one is panel 2, the wide one that takes
    // the status text. A panel put in front would shift both numbers.
    StatusBar1->addPanel(platform::ui::StatusBar::Sizing::Fixed, 575, 575, Qt::AlignCenter,
                         platform::ui::StatusBar::Bevel::Raised, images::helpBalloon(16));
    StatusBar1->addPanel(platform::ui::StatusBar::Sizing::Spring, 6180, 3000, Qt::AlignLeft | Qt::AlignVCenter,
                         platform::ui::StatusBar::Bevel::None);
    StatusBar1->addPanel(platform::ui::StatusBar::Sizing::Contents, 1500, 1500, Qt::AlignCenter,
                         platform::ui::StatusBar::Bevel::None);
    StatusBar1->setToolTip(QStringLiteral("Click on the Question Mark to toggle History View On and Off"));

    comdlg1 = new platform::ui::CommonDialog(this);

    // Events reach the handlers once every control exists.
    for (QObject* watched :
         {static_cast<QObject*>(client), static_cast<QObject*>(DestFrame), static_cast<QObject*>(txtLog),
          static_cast<QObject*>(txtLog->viewport()), static_cast<QObject*>(tvwNodes->viewport()),
          static_cast<QObject*>(lstSelected->viewport()), static_cast<QObject*>(tvwCopyPath),
          static_cast<QObject*>(tvwCopyPath->viewport()), static_cast<QObject*>(SampleIndicator)})
        watched->installEventFilter(this);
}

// Fills the menu bar. Menus and items appear in the order in which they are created here, and each
// gets its member's name as object name. The clicks are connected later, in connectHandlers.
void frmQuorvane::createMenus()
{
    QMenuBar* bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The menu bar's twin of mnuAddSource in the copy-paths popup. Both lead to
    // mnuAddSource_Click.
    mnuAddSource2 = item(mnuFile, "mnuAddSource2", QStringLiteral("Add Sources"));
    sep8888 = separator(mnuFile, "sep8888");
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("E&xit"));

    mnuDomains = bar->addMenu(QStringLiteral("&Network"));
    mnuDomains->setObjectName(QStringLiteral("mnuDomains"));
    mnuRefreshDomains = item(mnuDomains, "mnuRefreshDomains", QStringLiteral("Refresh Domains"));
    mnuFindDomain = item(mnuDomains, "mnuFindDomain", QStringLiteral("Find Node"));
    SEPCCC = separator(mnuDomains, "SEPCCC");
    // Not to be mixed up with mnunetinfo, without the 1, which is the submenu of the node popup.
    // This one holds commands for the local machine; both are handed to the copy plan's panel.
    mnunetinfo1 = submenu(mnuDomains, "mnunetinfo1", QStringLiteral("Network Info"));
    mnuHelper = item(mnunetinfo1, "mnuHelper", QStringLiteral("Show IP &Modules"));
    sep77 = separator(mnunetinfo1, "sep77");
    mnuPerfmon = item(mnunetinfo1, "mnuPerfmon", QStringLiteral("&Performance Monitor"));
    mnuNETStats = item(mnunetinfo1, "mnuNETStats", QStringLiteral("&Network Counters"));
    mnuWorkStats = item(mnunetinfo1, "mnuWorkStats", QStringLiteral("&Workstation Counters"));
    sep19 = separator(mnunetinfo1, "sep19");
    mnuRouting = item(mnunetinfo1, "mnuRouting", QStringLiteral("Show &Routing Table"));
    mnuRegisterDNS = item(mnunetinfo1, "mnuRegisterDNS", QStringLiteral("Refresh &Local DHCP Leases"));
    sep79 = separator(mnunetinfo1, "sep79");
    mnuDNServer = item(mnunetinfo1, "mnuDNServer", QStringLiteral("Show  D&NS server"));
    mnuDNSCache = item(mnunetinfo1, "mnuDNSCache", QStringLiteral("Show  DNS &Cache"));
    mnuPurgeDNS = item(mnunetinfo1, "mnuPurgeDNS", QStringLiteral("&Purge  DNS Cache"));

    mnuConfig = bar->addMenu(QStringLiteral("Configuration"));
    mnuConfig->setObjectName(QStringLiteral("mnuConfig"));
    mnuSaveConfig = item(mnuConfig, "mnuSaveConfig", QStringLiteral("&Save Configuration"));
    mnuGetConfig = item(mnuConfig, "mnuGetConfig", QStringLiteral("&Get Configuration"));
    mnuReset = item(mnuConfig, "mnuReset", QStringLiteral("&Reset Configuration"));
    SEPAAA = separator(mnuConfig, "SEPAAA");
    mnuBackup = item(mnuConfig, "mnuBackup", QStringLiteral("Create Remote Back&ups"));
    mnuDeleteSrc = item(mnuConfig, "mnuDeleteSrc", QStringLiteral("De&lete Destination Files"));
    sepConf1 = separator(mnuConfig, "sepConf1");
    mnuCreateLogs = item(mnuConfig, "mnuCreateLogs", QStringLiteral("Monitor Quorvane L&ogs"));
    SPEBBB = separator(mnuConfig, "SPEBBB");
    mnuBackground = item(mnuConfig, "mnuBackground", QStringLiteral("&Background Color"));
    // Being checkable, these three are flipped by Qt on a click before the handler runs.
    // connectHandlers undoes that flip, so the copy runner's switch methods decide on the mark.
    for (QAction* option : {mnuBackup, mnuDeleteSrc, mnuCreateLogs})
        option->setCheckable(true);

    mnuTools = bar->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuNetStatA = item(mnuTools, "mnuNetStatA", QStringLiteral("Monitor Bound  IP &Ports"));
    mnuNetstatB = item(mnuTools, "mnuNetstatB", QStringLiteral("Monitor Active IP  E&xecutables"));
    // These check marks show the monitor's mode and are not free switches; see their connection in
    // connectHandlers.
    mnuNetStatA->setCheckable(true);
    mnuNetstatB->setCheckable(true);
    sepFile99 = separator(mnuTools, "sepFile99");
    mnuMonitor = item(mnuTools, "mnuMonitor", QStringLiteral("&Pellicor"));

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuContents = item(mnuHelp, "mnuContents", QStringLiteral("&Contents"));
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("&About Quorvane"));
    sep2 = separator(mnuHelp, "sep2");
    mnuWeb = item(mnuHelp, "mnuWeb", QStringLiteral("Tessavolt"));
}

// Builds the four popup menus: for nodes, for addresses of the monitor, for the copy paths and for
// the history log. They belong to the window but not to the menu bar, so they appear only when
// some handler opens them.
void frmQuorvane::createPopups()
{
    mnuNetwork = new QMenu(QStringLiteral("&Network1"), this);
    mnuNetwork->setObjectName(QStringLiteral("mnuNetwork"));
    mnuNodeInfo = submenu(mnuNetwork, "mnuNodeInfo", QStringLiteral("Node &Info"));
    mnuAddNode = item(mnuNodeInfo, "mnuAddNode", QStringLiteral("Add Node"));
    mnuFindNode = item(mnuNodeInfo, "mnuFindNode", QStringLiteral("Find Node"));
    sepAddNode = separator(mnuNodeInfo, "sepAddNode");
    mnuPing = item(mnuNodeInfo, "mnuPing", QStringLiteral("&Ping Node"));
    mnuTraceRoute = item(mnuNodeInfo, "mnuTraceRoute", QStringLiteral("&Trace Route"));
    sep876 = separator(mnuNodeInfo, "sep876");
    mnuExplore = item(mnuNodeInfo, "mnuExplore", QStringLiteral("&Explore Node"));
    mnuSysSumm = item(mnuNodeInfo, "mnuSysSumm", QStringLiteral("Show Operating System"));
    sepshares = separator(mnuNodeInfo, "sepshares");
    mnuSysInfo = item(mnuNodeInfo, "mnuSysInfo", QStringLiteral("System &Info"));
    mnuRemoteMGT = item(mnuNodeInfo, "mnuRemoteMGT", QStringLiteral("&Manage Node"));
    sep18 = separator(mnuNodeInfo, "sep18");
    mnuUsers = item(mnuNodeInfo, "mnuUsers", QStringLiteral("Show Current &Users"));
    mnuMessage = item(mnuNodeInfo, "mnuMessage", QStringLiteral("Send &Message"));
    mnunetinfo = submenu(mnuNetwork, "mnunetinfo", QStringLiteral("&Network Info"));
    mnuIPStats = item(mnunetinfo, "mnuIPStats", QStringLiteral("Show &IP Configuration"));
    mnuAdapterConfig = item(mnunetinfo, "mnuAdapterConfig", QStringLiteral("Show Adapter &Configuration"));
    sep17 = separator(mnunetinfo, "sep17");
    mnuReleaseDHCP = item(mnunetinfo, "mnuReleaseDHCP", QStringLiteral("Re&lease DHCP leases"));
    mnuRenewDNS = item(mnunetinfo, "mnuRenewDNS", QStringLiteral("Re&new  DHCP leases"));
    mnuRefresh = item(mnuNetwork, "mnuRefresh", QStringLiteral("&Refresh Nodes"));
    // These commands begin greyed; the rest of the node menu can be used from the start. Most of
    // them are also handed to the copy plan's panel, which knows the current node.
    for (QAction* command : {mnuPing, mnuTraceRoute, mnuExplore, mnuSysInfo, mnuRemoteMGT, mnuUsers, mnuMessage,
                             mnuIPStats, mnuAdapterConfig, mnuReleaseDHCP, mnuRenewDNS})
        command->setEnabled(false);

    mnuIPopup = new QMenu(QStringLiteral("IP Monitor Popup"), this);
    mnuIPopup->setObjectName(QStringLiteral("mnuIPopup"));
    mnuIPTrace = item(mnuIPopup, "mnuIPTrace", QStringLiteral("Trace Route"));
    sepIP1 = separator(mnuIPopup, "sepIP1");
    mnuWhois = item(mnuIPopup, "mnuWhois", QStringLiteral("Whois"));
    sepIP2 = separator(mnuIPopup, "sepIP2");
    mnuNSLookup = item(mnuIPopup, "mnuNSLookup", QStringLiteral("Lookup"));
    mnuSince = item(mnuIPopup, "mnuSince", QStringLiteral("Since:"));
    // Hidden at first. The item is a line of information rather than a command, and its handler is
    // empty.
    mnuSince->setVisible(false);

    mnuSrcRightClick = new QMenu(QStringLiteral("Source Right Click"), this);
    mnuSrcRightClick->setObjectName(QStringLiteral("mnuSrcRightClick"));
    mnuAddSource = item(mnuSrcRightClick, "mnuAddSource", QStringLiteral("Add Sources"));
    mnuClearSrc = item(mnuSrcRightClick, "mnuClearSrc", QStringLiteral("Clear Sources"));
    sepSrcRightClk = separator(mnuSrcRightClick, "sepSrcRightClk");
    mnuChgDest = item(mnuSrcRightClick, "mnuChgDest", QStringLiteral("Edit Destination Folders at once"));
    mnuDeleteSources = item(mnuSrcRightClick, "mnuDeleteSources", QStringLiteral("Delete Sources at once"));
    mnuOpenSource = item(mnuSrcRightClick, "mnuOpenSource", QStringLiteral("Open Source File"));
    // Hidden at first, unlike the commands around it; the copy plan's panel holds the action.
    mnuOpenSource->setVisible(false);
    sepDelSrc = separator(mnuSrcRightClick, "sepDelSrc");
    mnuCopyNode = item(mnuSrcRightClick, "mnuCopyNode", QStringLiteral("Copy"));
    mnuPasteNode = item(mnuSrcRightClick, "mnuPasteNode", QStringLiteral("Paste"));
    sepCopyPaste = separator(mnuSrcRightClick, "sepCopyPaste");
    // The key in the caption is plain text, padded with spaces. No shortcut is set on the action,
    // so the key itself arrives as a key press in the event filter and goes to
    // tvwCopyPath_KeyDown. Changing the caption does not change the key.
    mnuSelectAllFiles = item(mnuSrcRightClick, "mnuSelectAllFiles", QStringLiteral("Select All  Ctrl+A"));
    mnuFindSource = item(mnuSrcRightClick, "mnuFindSource", QStringLiteral("Find...     Ctrl+F"));
    sepX1 = separator(mnuSrcRightClick, "sepX1");
    mnuExpand = item(mnuSrcRightClick, "mnuExpand", QStringLiteral("Expand All"));
    mnuCollaspe = item(mnuSrcRightClick, "mnuCollaspe", QStringLiteral("Collaspe All"));
    sepShowNodes = separator(mnuSrcRightClick, "sepShowNodes");
    // The separator and Show Destination Nodes belong together: both begin hidden, and showing one
    // without the other would leave a stray line or no gap.
    sepShowNodes->setVisible(false);
    mnuShowNodes = item(mnuSrcRightClick, "mnuShowNodes", QStringLiteral("Show Destination Nodes"));
    mnuShowNodes->setVisible(false);

    RightClick = new QMenu(QStringLiteral("RightClick"), this);
    RightClick->setObjectName(QStringLiteral("RightClick"));
    mnuHideHistory = item(RightClick, "mnuHideHistory", QStringLiteral("&Hide History"));
    mnuResetHistory = item(RightClick, "mnuResetHistory", QStringLiteral("&Reset &History"));
    mnuSaveHistory = item(RightClick, "mnuSaveHistory", QStringLiteral("Sa&ve History"));
    sepHist = separator(RightClick, "sepHist");
    // As in the copy-paths popup, the keys named in these captions are text only. Key presses in
    // the log go through the event filter to txtLog_KeyDown.
    mnuFind = item(RightClick, "mnuFind", QStringLiteral("&Find...      Ctrl+F"));
    mnuCopyText = item(RightClick, "mnuCopyText", QStringLiteral("&Copy        Ctrl+ C"));
    mnuSelectAll = item(RightClick, "mnuSelectAll", QStringLiteral("&Select All  Ctrl+A"));
}

// Connects menus, buttons, timer and lists to the handlers, and creates the copy runner and the
// node tools on the way. It must run once only: a second run would connect each click twice and
// make a second pair of helpers.
void frmQuorvane::connectHandlers()
{
    // Short form for plain commands. The checked argument of the signal is dropped, so this must
    // not be used for checkable items, whose handlers need the flip undone first.
    auto on = [this](QAction* action, void (frmQuorvane::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(mnuExit, &frmQuorvane::mnuExit_Click);
    on(mnuSaveConfig, &frmQuorvane::mnuSaveConfig_Click);
    on(mnuBackground, &frmQuorvane::mnuBackground_Click);
    on(mnuContents, &frmQuorvane::mnuContents_Click);
    on(mnuWeb, &frmQuorvane::mnuWeb_Click);
    on(mnuAbout, &frmQuorvane::mnuAbout_Click);
    on(mnuShowNodes, &frmQuorvane::mnuShowNodes_Click);
    on(mnuHideHistory, &frmQuorvane::mnuHideHistory_Click);
    on(mnuResetHistory, &frmQuorvane::mnuResetHistory_Click);
    on(mnuSaveHistory, &frmQuorvane::mnuSaveHistory_Click);
    on(mnuFind, &frmQuorvane::mnuFind_Click);
    on(mnuCopyText, &frmQuorvane::mnuCopyText_Click);
    on(mnuSelectAll, &frmQuorvane::mnuSelectAll_Click);
    connect(mnuMonitor, &QAction::triggered, this, [] { modQuorvane::mnuMonitor_Click(); });

    // The local network monitors. The monitor items' check marks are the
    // monitor's mode, which their handlers set themselves: a choice does not
    // flip them first.
    for (auto [action, handler] : {std::pair{mnuNetStatA, &frmQuorvane::mnuNetStatA_Click},
                                   std::pair{mnuNetstatB, &frmQuorvane::mnuNetstatB_Click}})
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            // Example: the item is unchecked and is clicked. Qt checks it and reports true; this
            // sets it back to false, and the handler finds the state as it was before the click.
            // setChecked does not emit triggered, so there is no loop.
            action->setChecked(!checked);
            (this->*handler)();
        });
    connect(IPMonitor, &QTimer::timeout, this, &frmQuorvane::IPMonitor_Timer);
    // The lambda drops the column that the signal also carries.
    connect(NetView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NetView_NodeClick(node); });
    connect(txtLog, &platform::ui::RichTextBox::clicked, this, &frmQuorvane::txtLog_Click);
    on(mnuIPTrace, &frmQuorvane::mnuIPTrace_Click);
    on(mnuWhois, &frmQuorvane::mnuWhois_Click);
    on(mnuNSLookup, &frmQuorvane::mnuNSLookup_Click);
    on(mnuSince, &frmQuorvane::mnuSince_Click);
    on(mnuHelper, &frmQuorvane::mnuHelper_Click);
    on(mnuPerfmon, &frmQuorvane::mnuPerfmon_Click);
    on(mnuNETStats, &frmQuorvane::mnuNETStats_Click);
    on(mnuWorkStats, &frmQuorvane::mnuWorkStats_Click);
    on(mnuRouting, &frmQuorvane::mnuRouting_Click);
    on(mnuRegisterDNS, &frmQuorvane::mnuRegisterDNS_Click);
    on(mnuDNServer, &frmQuorvane::mnuDNServer_Click);
    on(mnuDNSCache, &frmQuorvane::mnuDNSCache_Click);
    on(mnuPurgeDNS, &frmQuorvane::mnuPurgeDNS_Click);
    // The panel's number travels with the signal. The same handler is also called directly with 1,
    // by the monitor, the copy runner, the node tools and the panel, to switch the history view.
    connect(StatusBar1, &platform::ui::StatusBar::panelClicked, this, &frmQuorvane::StatusBar1_PanelClick);

    // The copy plan.
    on(mnuGetConfig, &frmQuorvane::mnuGetConfig_Click);
    on(mnuReset, &frmQuorvane::mnuReset_Click);
    on(mnuRefreshDomains, &frmQuorvane::mnuRefreshDomains_Click);
    on(mnuFindDomain, &frmQuorvane::mnuFindDomain_Click);
    on(mnuAddNode, &frmQuorvane::mnuAddNode_Click);
    on(mnuFindNode, &frmQuorvane::mnuFindNode_Click);
    on(mnuRefresh, &frmQuorvane::mnuRefresh_Click);
    connect(CopyAll, &QPushButton::clicked, this, &frmQuorvane::CopyAll_Click);
    connect(RemoveAll, &QPushButton::clicked, this, &frmQuorvane::RemoveAll_Click);
    // This signal follows the selection, not the mouse. It also comes when code changes the
    // selection, and it stays away when the entry clicked is already the selected one.
    connect(lstSelected, &QListWidget::itemSelectionChanged, this, &frmQuorvane::lstSelected_Click);
    // Made here because it needs the plan from planPanel_ and the monitor, both of which exist by
    // now. Its relayout, recount and history callbacks lead back to the window's own handlers, so
    // a run refreshes the view in the same way as a click does.
    copyRunner_ = new copyengine::CopyRunner({.start = cmdGO,
                                              .abort = cmdAbort,
                                              .progress = ProgressBar1,
                                              .destFrame = DestFrame,
                                              .copyPaths = tvwCopyPath,
                                              .triedNodes = lstSID,
                                              .backup = mnuBackup,
                                              .deleteSources = mnuDeleteSrc,
                                              .createLogs = mnuCreateLogs,
                                              .monitorTimer = IPMonitor,
                                              .monitorTree = NetView,
                                              .monitorAll = mnuNetStatA,
                                              .monitorPrograms = mnuNetstatB,
                                              .sampleIndicator = SampleIndicator},
                                             txtLog, planPanel_->copyPlan(), *monitor_,
                                             {.form = this,
                                              .relayout = [this] { Form_Resize(); },
                                              .recountPlan = [this] { tvwCopyPath_Click(); },
                                              .showHistory = [this] { StatusBar1_PanelClick(1); }},
                                             this);
    connect(cmdGO, &QPushButton::clicked, this, &frmQuorvane::cmdGO_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &frmQuorvane::cmdAbort_Click);

    // The run options. Qt checks or unchecks an item before it reports the
    // click; the handlers switch the option themselves.
    const auto option = [this](QAction* action, void (frmQuorvane::*handler)()) {
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            // The same undoing as for the monitor items: the handler sees the mark as it was
            // before the click and sets the new one itself.
            action->setChecked(!checked);
            (this->*handler)();
        });
    };
    option(mnuBackup, &frmQuorvane::mnuBackup_Click);
    option(mnuDeleteSrc, &frmQuorvane::mnuDeleteSrc_Click);
    option(mnuCreateLogs, &frmQuorvane::mnuCreateLogs_Click);

    // The node menu's commands.
    nodeTools_ = new nodetools::NodeTools({.selectedNodes = lstSelected,
                                           .progress = ProgressBar1,
                                           .start = cmdGO,
                                           .abort = cmdAbort,
                                           .createLogs = mnuCreateLogs},
                                          txtLog, *monitor_,
                                          {.form = this,
                                           .showHistory = [this] { StatusBar1_PanelClick(1); },
                                           .currentNode = [this] { return planPanel_->currentNode(); },
                                           .currentDomain = [this] { return planPanel_->currentDomain(); }},
                                          this);
    // The node commands follow the creation of nodeTools_, which their handlers use without a
    // check.
    on(mnuPing, &frmQuorvane::mnuPing_Click);
    on(mnuTraceRoute, &frmQuorvane::mnuTraceRoute_Click);
    on(mnuExplore, &frmQuorvane::mnuExplore_Click);
    on(mnuSysSumm, &frmQuorvane::mnuSysSumm_Click);
    on(mnuSysInfo, &frmQuorvane::mnuSysInfo_Click);
    on(mnuRemoteMGT, &frmQuorvane::mnuRemoteMGT_Click);
    on(mnuUsers, &frmQuorvane::mnuUsers_Click);
    on(mnuMessage, &frmQuorvane::mnuMessage_Click);
    on(mnuIPStats, &frmQuorvane::mnuIPStats_Click);
    on(mnuAdapterConfig, &frmQuorvane::mnuAdapterConfig_Click);
    on(mnuReleaseDHCP, &frmQuorvane::mnuReleaseDHCP_Click);
    on(mnuRenewDNS, &frmQuorvane::mnuRenewDNS_Click);

    // The copy-paths tree's popup and its commands.
    on(mnuAddSource, &frmQuorvane::mnuAddSource_Click);
    // The File menu's item shares the handler of the popup's item.
    on(mnuAddSource2, &frmQuorvane::mnuAddSource_Click);
    on(mnuClearSrc, &frmQuorvane::mnuClearSrc_Click);
    on(mnuChgDest, &frmQuorvane::mnuChgDest_click);
    on(mnuDeleteSources, &frmQuorvane::mnuDeleteSources_click);
    on(mnuOpenSource, &frmQuorvane::mnuOpenSource_Click);
    on(mnuCopyNode, &frmQuorvane::mnuCopyNode_Click);
    on(mnuPasteNode, &frmQuorvane::mnuPasteNode_Click);
    on(mnuSelectAllFiles, &frmQuorvane::mnuSelectAllFiles_Click);
    on(mnuFindSource, &frmQuorvane::mnuFindSource_Click);
    on(mnuExpand, &frmQuorvane::mnuExpand_Click);
    on(mnuCollaspe, &frmQuorvane::mnuCollaspe_Click);
    // The tree asks the first callback before an edit of a label starts and the second when it
    // ends, and gets their answers back. The destructor replaces both with empty ones, since they
    // capture the window.
    tvwCopyPath->setLabelEdit([this](QTreeWidgetItem* item) { return tvwCopyPath_BeforeLabelEdit(item); },
                              [this](QTreeWidgetItem* item, const QString& text) {
                                  return tvwCopyPath_AfterLabelEdit(item, text);
                              });
}

// ---- Local network monitors: doors into the port monitor ---------------------

void frmQuorvane::IPMonitor_Timer() { monitor_->timerTick(); }
// Spelt with a capital S, this calls the monitor's StopPortMonitor. The window's other method,
// stopPortMonitor, calls the monitor's stop. C++ tells the two apart by case alone, so take care
// which one is called.
void frmQuorvane::StopPortMonitor() { monitor_->StopPortMonitor(); }
void frmQuorvane::UpdatePortTree() { monitor_->UpdatePortTree(); }
void frmQuorvane::ShowPortReport() { monitor_->ShowPortReport(); }
void frmQuorvane::ToggleMonitorTreeView() { monitor_->ToggleMonitorTreeView(); }
// Both monitor items go through chooseMode and differ only in the mode they pass. The mark has
// already been put back to its state before the click.
void frmQuorvane::mnuNetStatA_Click() { monitor_->chooseMode(monitors::netstat::Mode::BoundPorts); }
void frmQuorvane::mnuNetstatB_Click() { monitor_->chooseMode(monitors::netstat::Mode::Executables); }
void frmQuorvane::SampleIndicator_MouseDown(Qt::MouseButton button) { monitor_->indicatorPressed(button); }
void frmQuorvane::NetView_NodeClick(QTreeWidgetItem* node) { monitor_->treeItemClicked(node); }
void frmQuorvane::txtLog_Click() { monitor_->historyClicked(); }
void frmQuorvane::mnuIPTrace_Click() { monitor_->traceRoute(); }
void frmQuorvane::mnuWhois_Click() { monitor_->whois(); }
void frmQuorvane::mnuNSLookup_Click() { monitor_->nsLookup(); }
// The since line only shows its text.
void frmQuorvane::mnuSince_Click() {}
// The diagnostics share one entry point in the monitor, and the enumerator picks the report. A
// further diagnostic needs an enumerator, a menu item, a door like this one and a connection.
void frmQuorvane::mnuHelper_Click() { monitor_->runDiagnostic(monitors::Diagnostic::IpModules); }
void frmQuorvane::mnuPerfmon_Click() { monitor_->startPerformanceMonitor(); }
void frmQuorvane::mnuNETStats_Click() { monitor_->runDiagnostic(monitors::Diagnostic::NetworkCounters); }
void frmQuorvane::mnuWorkStats_Click() { monitor_->runDiagnostic(monitors::Diagnostic::WorkstationCounters); }
void frmQuorvane::mnuRouting_Click() { monitor_->runDiagnostic(monitors::Diagnostic::RoutingTable); }
void frmQuorvane::mnuRegisterDNS_Click() { monitor_->runDiagnostic(monitors::Diagnostic::RegisterDns); }
void frmQuorvane::mnuDNServer_Click() { monitor_->runDiagnostic(monitors::Diagnostic::NameServer); }
void frmQuorvane::mnuDNSCache_Click() { monitor_->runDiagnostic(monitors::Diagnostic::DnsCache); }
void frmQuorvane::mnuPurgeDNS_Click() { monitor_->runDiagnostic(monitors::Diagnostic::PurgeDns); }

// Receives the events of the controls watched in createControls before the controls do. Returning
// true ends the event here; returning false lets the control handle it as well. The event's type
// is checked before each cast, as the cast itself checks nothing.
bool frmQuorvane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client && event->type() == QEvent::Resize) {
        // The bars are docked first, so that Form_Resize finds them at their new places.
        dockBars();
        Form_Resize();
        return false;
    }
    // A scrolling widget gets its keys itself but its mouse events through the viewport, which is
    // why the log and its viewport are both watched. The handler's answer decides whether the log
    // sees the key too.
    if (watched == txtLog && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return txtLog_KeyDown(key->key(), key->modifiers());
    }
    if (watched == txtLog->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A right press goes to the handler with its place on the screen, as a popup needs it,
            // and ends here. Other buttons go on to the log, so text can still be selected with
            // the left one.
            if (mouse->button() == Qt::RightButton) {
                txtLog_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            txtLog_DblClick();
            return true;
        }
    }
    // Every move is reported to the panel, with or without a button held.
    if (watched == tvwNodes->viewport() && event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        tvwNodes_MouseMove(mouse->buttons(), mouse->modifiers(), mouse->position().toPoint());
        // With a button held the tree does not select as the pointer moves:
        // its only visible selection is the highlight.
        return mouse->buttons() != Qt::NoButton;
    }
    // Press and release are treated apart: a right press is held back from the list, while the
    // handler runs on the release of either button.
    if (watched == lstSelected->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The right button does not select an entry (that would ask to remove it).
        if (event->type() == QEvent::MouseButtonPress)
            return mouse->button() == Qt::RightButton;
        // A left release goes on to the list after the handler, so that the list can finish its
        // own click. A right release ends here, like its press.
        lstSelected_MouseUp(mouse->button(), mouse->position().toPoint());
        return mouse->button() == Qt::RightButton;
    }
    // Keys the panel has dealt with return true and do not reach the tree; the others keep their
    // usual effect, such as moving through the items.
    if (watched == tvwCopyPath && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return tvwCopyPath_KeyDown(key->key(), key->modifiers());
    }
    // Everything that happens in the viewport is offered to the panel, painting included, so the
    // panel must answer false for what it does not handle. It tells mouse and drag events apart
    // itself.
    if (watched == tvwCopyPath->viewport())
        return planPanel_->copyPathViewportEvent(event);
    if (watched == tvwNodes->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        // A click on an item's expand mark is the tree's own.
        const QTreeWidgetItem* item = tvwNodes->itemAt(position);
        // The item's rectangle begins to the right of its indentation, where the expand mark is.
        // If it starts at 40, a release at 25 is on the mark and is left to the tree, while one at
        // 60 is a click on the node. A release on empty ground has no item and is ignored.
        if (item && position.x() >= tvwNodes->visualItemRect(item).left())
            tvwNodes_MouseUp(mouse->button(), mouse->modifiers(), position);
        return false;
    }
    if (watched == SampleIndicator && event->type() == QEvent::MouseButtonPress) {
        SampleIndicator_MouseDown(static_cast<QMouseEvent*>(event)->button());
        return true;
    }
    if (watched == DestFrame) {
        // The first press of a double click arrives here as well, so DestFrame_Click has already
        // run when DestFrame_DblClick is called. The single click does not end the event; the
        // double click does.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            DestFrame_Click();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            DestFrame_DblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Places both bars by hand, over the full width. It runs whenever client is resized. Both bars
// keep their height, and the progress bar's place is kept up to date even while it is hidden.
void frmQuorvane::dockBars()
{
    // The status bar is docked to the bottom edge, the progress bar above it.
    const int width = client->width();
    const int statusHeight = StatusBar1->height();
    StatusBar1->setGeometry(0, client->height() - statusHeight, width, statusHeight);
    const int barHeight = ProgressBar1->height();
    // Example: with a client 600 high, a status bar of 24 and a progress bar of 17, the status bar
    // starts at 576 and the progress bar at 559.
    ProgressBar1->setGeometry(0, client->height() - statusHeight - barHeight, width, barHeight);
}

// Runs for every way of closing the window. What has to be asked, stopped or saved belongs in
// Form_QueryUnload, as nothing after endProgram can be counted on, the window's destructor
// included.
void frmQuorvane::closeEvent(QCloseEvent* event)
{
    // A refusal leaves the window open and the program running.
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing ends the program at once: no operation paused in a yield resumes.
    platform::process::endProgram(0);
}

QString frmQuorvane::formCaption() const
{
    return windowTitle();
}

// Read from the frame's palette rather than from backColor_, so it is the colour the frame really
// has.
QColor frmQuorvane::destFrameBackColor() const
{
    return DestFrame->palette().color(QPalette::Window);
}

// Reads back the panel that setStatusText writes, so a caller can keep the text and restore it
// later.
QString frmQuorvane::statusText() const
{
    return StatusBar1->panelText(2);
}

void frmQuorvane::setStatusText(const QString& text)
{
    StatusBar1->setPanelText(2, text);
}

void frmQuorvane::setFormMousePointer(platform::ui::MousePointer pointer)
{
    platform::ui::setMousePointer(this, pointer);
}

// Goes to the monitor's stop, not to its StopPortMonitor, which the method with the capital S
// calls.
void frmQuorvane::stopPortMonitor()
{
    monitor_->stop();
}

// Asks the plan, not the tree, so a root or folder without sources does not count.
bool frmQuorvane::planHasSources() const
{
    return copyPlan().sourceCount() > 0;
}

// Returns a new list of the names in the order of the plan's nodes; it is empty if there are none.
// Later changes to the plan do not show in it.
QStringList frmQuorvane::destinationNodes() const
{
    QStringList names;
    for (const copyplan::Node& node : copyPlan().nodes())
        names.append(node.name);
    return names;
}

// The copy engine's handlers: doors into the copy runner.
void frmQuorvane::cmdGO_Click()
{
    // The runner is created in connectHandlers, before the button is connected, so it exists at
    // each click.
    copyRunner_->start();
}

void frmQuorvane::cmdAbort_Click()
{
    // Start and abort go to the same runner. For Abort to arrive during a run, events must be
    // handled while the copying goes on.
    copyRunner_->abort();
}

void frmQuorvane::mnuBackup_Click()
{
    // The three option handlers work on marks that connectHandlers has already set back, so the
    // runner does the one and only switch.
    copyRunner_->switchBackup();
}

void frmQuorvane::mnuDeleteSrc_Click()
{
    copyRunner_->switchDeleteSources();
}

void frmQuorvane::mnuCreateLogs_Click()
{
    copyRunner_->switchCreateLogs();
}

// The node menu's handlers: doors into the node tools.
void frmQuorvane::mnuPing_Click()
{
    // The flag is read from the panel at the moment of the click and passed on. It tells the node
    // tools whether the command is meant for all nodes, as against the current node, which they
    // fetch through their callbacks.
    nodeTools_->ping(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuTraceRoute_Click()
{
    nodeTools_->traceRoute(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuSysSumm_Click()
{
    nodeTools_->systemSummary(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuIPStats_Click()
{
    nodeTools_->ipConfiguration(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuAdapterConfig_Click()
{
    nodeTools_->adapterConfiguration(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuUsers_Click()
{
    nodeTools_->users(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuExplore_Click()
{
    // Explore, System Info and Manage Node take no flag: there is no variant of them for all
    // nodes.
    nodeTools_->explore();
}

void frmQuorvane::mnuSysInfo_Click()
{
    nodeTools_->systemInformation();
}

void frmQuorvane::mnuRemoteMGT_Click()
{
    nodeTools_->remoteManagement();
}

void frmQuorvane::mnuMessage_Click()
{
    nodeTools_->message(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuReleaseDHCP_Click()
{
    // Releasing and renewing leases take the flag like the ping does, so either can be meant for
    // all nodes at once.
    nodeTools_->releaseLeases(planPanel_->allNodesFlag());
}

void frmQuorvane::mnuRenewDNS_Click()
{
    nodeTools_->renewLeases(planPanel_->allNodesFlag());
}

// ---- The copy plan's panel: what it asks of the window, and the doors ----------

copyplan::CopyPlanPanel::Window frmQuorvane::copyPlanWindow()
{
    // What the panel may ask of the window, as callbacks, so that the panel need not know the
    // window's class. They capture the window and read its state at each call. Setting the colour
    // passes false, so the colour dialog does not open. The tooltip is read afresh from hwndTip
    // each time instead of being kept.
    return {.backColor = [this] { return backColor_; },
            .setBackColor = [this](std::uint32_t colour) { SetBackColor(false, colour); },
            .layOut = [this] { Form_Resize(); },
            .showHistory = [this] { StatusBar1_PanelClick(1); },
            .destFrameZoomed = [this] { return destFrameZoom_; },
            .endDestFrameZoom = [this] { endDestFrameZoom(); },
            .resetConfiguration = [this] { mnuReset_Click(); },
            .findSource = [this] { mnuFindSource_Click(); },
            .tooltip = [this] { return hwndTip.data(); }};
}

void frmQuorvane::mnuFindSource_Click()
{
    // On the heap, through the dialog layer, as the history log's find.
    QPointer<frmFind> dialog = new frmFind(this, frmFind::Target::Sources, findMemory_);
    // The call returns when the dialog is closed. The search text and the found mark are in
    // findMemory_, so the next dialog starts with them, although this one is deleted.
    platform::ui::execModal(dialog);
    // The window is the dialog's parent and could have deleted it during the modal loop. The
    // QPointer is then null, and deleting null does nothing.
    delete dialog.data();
}

// The plan belongs to the panel; this is a read-only view of it, usable once the constructor has
// made the panel.
const copyplan::CopyPlan& frmQuorvane::copyPlan() const
{
    return planPanel_->copyPlan();
}

void frmQuorvane::CreateCopyPathRoot(RootStyle style)
{
    planPanel_->CreateCopyPathRoot(style);
}

void frmQuorvane::AddSrcNode(int nodeIndex, const QString& folder, const QString& source)
{
    planPanel_->AddSrcNode(nodeIndex, folder, source);
}

// The node index may be left out, which is passed on as it is: the panel sees the difference
// between no index and any number.
bool frmQuorvane::AddSources(const QString& source, std::optional<int> nodeIndex)
{
    return planPanel_->AddSources(source, nodeIndex);
}

// Besides standing for a click, this is the copy runner's recountPlan callback, so it also runs
// without the user touching the tree.
void frmQuorvane::tvwCopyPath_Click()
{
    planPanel_->tvwCopyPath_Click();
}

void frmQuorvane::tvwCopyPath_DblClick()
{
    planPanel_->tvwCopyPath_DblClick();
}

void frmQuorvane::mnuSaveConfig_Click()
{
    planPanel_->mnuSaveConfig_Click();
}

void frmQuorvane::mnuGetConfig_Click()
{
    planPanel_->mnuGetConfig_Click();
}

// The result comes from the panel unchanged. The menu's command takes its own way through
// mnuSaveConfig_Click and does not come through here.
bool frmQuorvane::SaveConfiguration()
{
    return planPanel_->SaveConfiguration();
}

void frmQuorvane::ParseConfiguration()
{
    planPanel_->ParseConfiguration();
}

QString frmQuorvane::SelectedNodesStatusText() const
{
    return planPanel_->SelectedNodesStatusText();
}

void frmQuorvane::AddDestNode(const QString& sDestNode)
{
    planPanel_->AddDestNode(sDestNode);
}

void frmQuorvane::RemoveDestNode(const QString& sDestNode)
{
    planPanel_->RemoveDestNode(sDestNode);
}

void frmQuorvane::mnuAddNode_Click()
{
    planPanel_->mnuAddNode_Click();
}

// Called on a change of the selection in the list, whoever caused it; see its connection.
void frmQuorvane::lstSelected_Click()
{
    planPanel_->lstSelected_Click();
}

void frmQuorvane::CopyAll_Click()
{
    planPanel_->CopyAll_Click();
}

void frmQuorvane::RemoveAll_Click()
{
    planPanel_->RemoveAll_Click();
}

// The event filter calls this only for a release on an item, right of its expand mark. The
// position is relative to the tree's viewport.
void frmQuorvane::tvwNodes_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    planPanel_->tvwNodes_MouseUp(button, modifiers, position);
}

void frmQuorvane::tvwNodes_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    planPanel_->tvwNodes_MouseMove(buttons, modifiers, position);
}

// Called for each button released over the list, also over its empty part, so the position need
// not lie on an entry.
void frmQuorvane::lstSelected_MouseUp(Qt::MouseButton button, const QPoint& position)
{
    planPanel_->lstSelected_MouseUp(button, position);
}

// The drag handlers take the widget the drag began in, so the panel can tell drags from the node
// tree, the list and other places apart.
void frmQuorvane::tvwNodes_DragOver(QWidget* source)
{
    planPanel_->tvwNodes_DragOver(source);
}

void frmQuorvane::lstSelected_DragOver(QWidget* source)
{
    planPanel_->lstSelected_DragOver(source);
}

void frmQuorvane::DestFrame_DragOver(QWidget* source)
{
    planPanel_->DestFrame_DragOver(source);
}

void frmQuorvane::Form_DragOver(QWidget* source)
{
    planPanel_->Form_DragOver(source);
}

void frmQuorvane::lstSelected_DragDrop(QWidget* source)
{
    planPanel_->lstSelected_DragDrop(source);
}

void frmQuorvane::mnuRefreshDomains_Click()
{
    planPanel_->mnuRefreshDomains_Click();
}

void frmQuorvane::mnuRefresh_Click()
{
    planPanel_->mnuRefresh_Click();
}

void frmQuorvane::mnuFindNode_Click()
{
    planPanel_->mnuFindNode_Click();
}

void frmQuorvane::mnuFindDomain_Click()
{
    planPanel_->mnuFindDomain_Click();
}

// The event filter does not come through here: it hands the viewport's events to the panel's
// copyPathViewportEvent directly. A change to the tree's mouse handling therefore belongs in the
// panel, not in this door.
void frmQuorvane::tvwCopyPath_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    planPanel_->tvwCopyPath_MouseDown(button, modifiers, position);
}

void frmQuorvane::tvwCopyPath_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    planPanel_->tvwCopyPath_MouseUp(button, modifiers, position);
}

void frmQuorvane::tvwCopyPath_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                        const QPoint& position)
{
    planPanel_->tvwCopyPath_MouseMove(buttons, modifiers, position);
}

// The answer goes back through the event filter: true keeps the key from the tree.
bool frmQuorvane::tvwCopyPath_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    return planPanel_->tvwCopyPath_KeyDown(key, modifiers);
}

void frmQuorvane::mnuExpand_Click()
{
    planPanel_->mnuExpand_Click();
}

void frmQuorvane::mnuCollaspe_Click()
{
    planPanel_->mnuCollaspe_Click();
}

// Serves the popup's Add Sources and the one in the File menu.
void frmQuorvane::mnuAddSource_Click()
{
    planPanel_->mnuAddSource_Click();
}

void frmQuorvane::mnuSelectAllFiles_Click()
{
    planPanel_->mnuSelectAllFiles_Click();
}

void frmQuorvane::mnuOpenSource_Click()
{
    planPanel_->mnuOpenSource_Click();
}

void frmQuorvane::mnuCopyNode_Click()
{
    planPanel_->mnuCopyNode_Click();
}

void frmQuorvane::mnuPasteNode_Click()
{
    planPanel_->mnuPasteNode_Click();
}

// This handler and mnuDeleteSources_click end in a small c, unlike the others, and the connections
// spell them that way.
void frmQuorvane::mnuChgDest_click()
{
    planPanel_->mnuChgDest_click();
}

void frmQuorvane::mnuDeleteSources_click()
{
    planPanel_->mnuDeleteSources_click();
}

void frmQuorvane::mnuClearSrc_Click()
{
    planPanel_->mnuClearSrc_Click();
}

// Called through the callback given to setLabelEdit, before the edit begins. The panel's answer is
// returned to the tree as it is.
bool frmQuorvane::tvwCopyPath_BeforeLabelEdit(QTreeWidgetItem* item)
{
    return planPanel_->tvwCopyPath_BeforeLabelEdit(item);
}

// The counterpart at the end of the edit, with the text the user typed. Like the first callback it
// is cut off in the destructor, as an edit could still end while the window goes.
bool frmQuorvane::tvwCopyPath_AfterLabelEdit(QTreeWidgetItem* item, const QString& NewString)
{
    return planPanel_->tvwCopyPath_AfterLabelEdit(item, NewString);
}

void frmQuorvane::tvwCopyPath_DragOver(QWidget* source, const QPoint& position)
{
    planPanel_->tvwCopyPath_DragOver(source, position);
}

void frmQuorvane::tvwCopyPath_DragDrop(QWidget* source, const QPoint& position)
{
    planPanel_->tvwCopyPath_DragDrop(source, position);
}

// The two OLE doors are for files dragged in from outside, the two before them for drags between
// the window's own controls. Here the answer for a position goes back to the caller; the drop
// itself returns nothing.
bool frmQuorvane::tvwCopyPath_OLEDragOver(const QPoint& position)
{
    return planPanel_->tvwCopyPath_OLEDragOver(position);
}

void frmQuorvane::tvwCopyPath_OLEDragDrop(const QList<QUrl>& dropped, const QPoint& position)
{
    // The dropped files come as a list of URLs, and the position goes with them, so the panel can
    // choose the item they were dropped on.
    planPanel_->tvwCopyPath_OLEDragDrop(dropped, position);
}
