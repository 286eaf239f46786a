#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>

#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/support/mainform.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidgetItem;
class QUrl;

namespace copyplan {
class CopyPlan;
}

namespace copyengine {
class CopyRunner;
}

namespace nodetools {
class NodeTools;
}

namespace monitors {
class PortMonitor;
}

namespace platform::ui {
class BalloonTip;
class CommonDialog;
class ImageList;
class RichTextBox;
class StatusBar;
class TreeView;
}  // namespace platform::ui

// What the find dialog keeps while the program runs, across its openings:
// the text last searched for, the last hit's position, and whether a source
// was found since the last pass over the copy-paths tree ended.
struct FindMemory {
    QString FindText;
    int FindPosition = -1;
    bool SourceFound = false;
};

// The one window of Quorvane. Its controls hold the copy plan, the network
// tree, the history log and the monitor tree; its menus carry every command;
// its handlers make up the program. Controls are laid out in twips by
// Form_Resize; the client area is the central widget.
class frmQuorvane : public QMainWindow, public modQuorvane::MainForm {
    Q_OBJECT
public:
    // commandLine: the program's arguments (after its name), read by
    // ParseCommandLine.
    explicit frmQuorvane(QStringList commandLine = {}, QWidget* parent = nullptr);
    ~frmQuorvane() override;

    // ---- Controls -----------------------------------------------------------
    QWidget* client = nullptr;  // the client area that every pane is placed in
    QTimer* IPMonitor = nullptr;
    QPushButton* cmdGO = nullptr;
    QPushButton* cmdAbort = nullptr;
    QLabel* SampleIndicator = nullptr;
    QGroupBox* DestFrame = nullptr;
    QLabel* Label1 = nullptr;
    platform::ui::TreeView* tvwNodes = nullptr;
    QPushButton* CopyAll = nullptr;
    QPushButton* RemoveAll = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* lstSelected = nullptr;
    QLabel* Picture1 = nullptr;
    QListWidget* lstSID = nullptr;
    QLabel* Label4 = nullptr;
    platform::ui::TreeView* NetView = nullptr;
    platform::ui::TreeView* tvwCopyPath = nullptr;
    platform::ui::RichTextBox* txtLog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    platform::ui::StatusBar* StatusBar1 = nullptr;
    platform::ui::CommonDialog* comdlg1 = nullptr;
    platform::ui::ImageList* ImageList1 = nullptr;
    platform::ui::RichTextBox* rtfDouble = nullptr;

    // ---- Menu bar -----------------------------------------------------------
    QMenu* mnuFile = nullptr;
    QAction* mnuAddSource2 = nullptr;
    QAction* sep8888 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuDomains = nullptr;
    QAction* mnuRefreshDomains = nullptr;
    QAction* mnuFindDomain = nullptr;
    QAction* SEPCCC = nullptr;
    QMenu* mnunetinfo1 = nullptr;
    QAction* mnuHelper = nullptr;
    QAction* sep77 = nullptr;
    QAction* mnuPerfmon = nullptr;
    QAction* mnuNETStats = nullptr;
    QAction* mnuWorkStats = nullptr;
    QAction* sep19 = nullptr;
    QAction* mnuRouting = nullptr;
    QAction* mnuRegisterDNS = nullptr;
    QAction* sep79 = nullptr;
    QAction* mnuDNServer = nullptr;
    QAction* mnuDNSCache = nullptr;
    QAction* mnuPurgeDNS = nullptr;
    QMenu* mnuConfig = nullptr;
    QAction* mnuSaveConfig = nullptr;
    QAction* mnuGetConfig = nullptr;
    QAction* mnuReset = nullptr;
    QAction* SEPAAA = nullptr;
    QAction* mnuBackup = nullptr;
    QAction* mnuDeleteSrc = nullptr;
    QAction* sepConf1 = nullptr;
    QAction* mnuCreateLogs = nullptr;
    QAction* SPEBBB = nullptr;
    QAction* mnuBackground = nullptr;
    QMenu* mnuTools = nullptr;
    QAction* mnuNetStatA = nullptr;
    QAction* mnuNetstatB = nullptr;
    QAction* sepFile99 = nullptr;
    QAction* mnuMonitor = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* sep2 = nullptr;
    QAction* mnuWeb = nullptr;

    // ---- Popup menus --------------------------------------------------------
    QMenu* mnuNetwork = nullptr;
    QMenu* mnuNodeInfo = nullptr;
    QAction* mnuAddNode = nullptr;
    QAction* mnuFindNode = nullptr;
    QAction* sepAddNode = nullptr;
    QAction* mnuPing = nullptr;
    QAction* mnuTraceRoute = nullptr;
    QAction* sep876 = nullptr;
    QAction* mnuExplore = nullptr;
    QAction* mnuSysSumm = nullptr;
    QAction* sepshares = nullptr;
    QAction* mnuSysInfo = nullptr;
    QAction* mnuRemoteMGT = nullptr;
    QAction* sep18 = nullptr;
    QAction* mnuUsers = nullptr;
    QAction* mnuMessage = nullptr;
    QMenu* mnunetinfo = nullptr;
    QAction* mnuIPStats = nullptr;
    QAction* mnuAdapterConfig = nullptr;
    QAction* sep17 = nullptr;
    QAction* mnuReleaseDHCP = nullptr;
    QAction* mnuRenewDNS = nullptr;
    QAction* mnuRefresh = nullptr;

    QMenu* mnuIPopup = nullptr;
    QAction* mnuIPTrace = nullptr;
    QAction* sepIP1 = nullptr;
    QAction* mnuWhois = nullptr;
    QAction* sepIP2 = nullptr;
    QAction* mnuNSLookup = nullptr;
    QAction* mnuSince = nullptr;

    QMenu* mnuSrcRightClick = nullptr;
    QAction* mnuAddSource = nullptr;
    QAction* mnuClearSrc = nullptr;
    QAction* sepSrcRightClk = nullptr;
    QAction* mnuChgDest = nullptr;
    QAction* mnuDeleteSources = nullptr;
    QAction* mnuOpenSource = nullptr;
    QAction* sepDelSrc = nullptr;
    QAction* mnuCopyNode = nullptr;
    QAction* mnuPasteNode = nullptr;
    QAction* sepCopyPaste = nullptr;
    QAction* mnuSelectAllFiles = nullptr;
    QAction* mnuFindSource = nullptr;
    QAction* sepX1 = nullptr;
    QAction* mnuExpand = nullptr;
    QAction* mnuCollaspe = nullptr;
    QAction* sepShowNodes = nullptr;
    QAction* mnuShowNodes = nullptr;

    QMenu* RightClick = nullptr;
    QAction* mnuHideHistory = nullptr;
    QAction* mnuResetHistory = nullptr;
    QAction* mnuSaveHistory = nullptr;
    QAction* sepHist = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuCopyText = nullptr;
    QAction* mnuSelectAll = nullptr;

    // ---- Instance fields ----------------------------------------------------
    QPointer<platform::ui::BalloonTip> hwndTip;  // the balloon tooltip window; null when none

    // The window's background colour (a Windows colour value): the one store
    // of the colour that every surface takes.
    std::uint32_t BackColor() const { return backColor_; }

    // ---- Public operations --------------------------------------------------
    void SetBackColor(bool bAsk, std::uint32_t lColor);
    // The unattended run when the program's arguments name a configuration:
    // the plan loaded and started, and the program ended with its status.
    void ParseCommandLine();
    // Reset Configuration: the window as at start-up, with an empty plan
    // (also the first step of a configuration's load).
    void mnuReset_Click();
    void AbortProcessing();
    void StatusBar1_PanelClick(int panel);

    // ---- Start-up and shutdown ----------------------------------------------
    void Form_Load();
    void SetupToolTips();
    // Asks whether the window may close; false keeps it open. On true the
    // work files are gone and the program is to end at once.
    bool Form_QueryUnload();
    void mnuExit_Click();
    // Asked to end by the system (SIGTERM, SIGINT, SIGHUP): the window closes
    // as a close request would, asking nothing; every open box and dialog
    // ends as its Cancel would. The program ends with status 0; an unattended
    // run ends as a stopped run (endUnattendedRun). Returns only for a second
    // request that comes while the first is carried out.
    void endSession(int signalNumber);

    // ---- Layout and view modes ----------------------------------------------
    void Form_Resize();
    void DestFrame_DblClick();
    void DestFrame_Click();
    // The destination frame fills the copy view (the copy-paths tree hidden).
    bool destFrameZoom() const { return destFrameZoom_; }
    void setDestFrameZoom(bool zoomed) { destFrameZoom_ = zoomed; }
    void mnuShowNodes_Click();
    void mnuHideHistory_Click();
    void txtLog_DblClick();

    // ---- History log commands -----------------------------------------------
    // Writes the history banner at the insertion point; identitySize is the
    // font size of its identity lines.
    void WriteBanner(double identitySize);
    void txtLog_MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    // The keyboard rule of the history log: true when the key is discarded.
    bool txtLog_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void mnuResetHistory_Click();
    void mnuSaveHistory_Click();
    void mnuFind_Click();
    // What the find dialog keeps across its openings.
    FindMemory& findMemory() { return findMemory_; }
    void mnuCopyText_Click();
    void mnuSelectAll_Click();

    // ---- Background colour, help and about ----------------------------------
    void mnuBackground_Click();
    void mnuContents_Click();
    void mnuWeb_Click();
    void mnuAbout_Click();
    // Opens a file or address with the shell's "open"; a target the shell
    // cannot hand over is reported (box owned by boxOwner, or this window,
    // and a history entry). A program that fails once it has the target
    // reports nothing.
    void openForHelp(const QString& target, QWidget* boxOwner = nullptr);

    // ---- Copy plan: the panel (quorvane/copyplan) and its doors ---------------
    copyplan::CopyPlanPanel& copyPlanPanel() { return *planPanel_; }
    const copyplan::CopyPlan& copyPlan() const;
    using RootStyle = copyplan::CopyPlanPanel::RootStyle;
    void CreateCopyPathRoot(RootStyle style);
    void AddSrcNode(int nodeIndex, const QString& folder, const QString& source);
    bool AddSources(const QString& source, std::optional<int> nodeIndex);
    void tvwCopyPath_Click();
    void tvwCopyPath_DblClick();
    void mnuSaveConfig_Click();
    void mnuGetConfig_Click();
    bool SaveConfiguration();
    void ParseConfiguration();
    QString SelectedNodesStatusText() const;
    void AddDestNode(const QString& sDestNode);
    void RemoveDestNode(const QString& sDestNode);
    void mnuAddNode_Click();
    void lstSelected_Click();
    void CopyAll_Click();
    void RemoveAll_Click();
    void tvwNodes_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwNodes_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void lstSelected_MouseUp(Qt::MouseButton button, const QPoint& position);
    void tvwNodes_DragOver(QWidget* source);
    void lstSelected_DragOver(QWidget* source);
    void DestFrame_DragOver(QWidget* source);
    void Form_DragOver(QWidget* source);
    void lstSelected_DragDrop(QWidget* source);
    void mnuRefreshDomains_Click();
    void mnuRefresh_Click();
    void mnuFindNode_Click();
    void mnuFindDomain_Click();
    void tvwCopyPath_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwCopyPath_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwCopyPath_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& position);
    bool tvwCopyPath_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void mnuExpand_Click();
    void mnuCollaspe_Click();
    void mnuAddSource_Click();
    void mnuSelectAllFiles_Click();
    // Find in the sources: the find dialog, on the copy-paths tree.
    void mnuFindSource_Click();
    void mnuOpenSource_Click();
    void mnuCopyNode_Click();
    void mnuPasteNode_Click();
    void mnuChgDest_click();
    void mnuDeleteSources_click();
    void mnuClearSrc_Click();
    bool tvwCopyPath_BeforeLabelEdit(QTreeWidgetItem* item);
    bool tvwCopyPath_AfterLabelEdit(QTreeWidgetItem* item, const QString& NewString);
    void tvwCopyPath_DragOver(QWidget* source, const QPoint& position);
    void tvwCopyPath_DragDrop(QWidget* source, const QPoint& position);
    bool tvwCopyPath_OLEDragOver(const QPoint& position);
    void tvwCopyPath_OLEDragDrop(const QList<QUrl>& dropped, const QPoint& position);

    // ---- The copy engine: Start, Abort and the run options --------------------
    // The copy runner: the copy run, its state and the run options.
    copyengine::CopyRunner& copyRunner() { return *copyRunner_; }
    // Start Copy: carries the copy plan out on every destination node (also
    // the unattended run's one step). Its walk is copyengine::CopyRun.
    void cmdGO_Click();
    void cmdAbort_Click();
    void mnuBackup_Click();
    void mnuDeleteSrc_Click();
    void mnuCreateLogs_Click();

    // ---- Commands of the node menu (the node tools): on the current node, or on
    // every selected node while bAllNodes is set ------------------------------
    // The node tools: the node menu's commands and the runs over all selected nodes.
    nodetools::NodeTools& nodeTools() { return *nodeTools_; }
    void mnuPing_Click();
    void mnuTraceRoute_Click();
    void mnuSysSumm_Click();
    void mnuIPStats_Click();
    void mnuAdapterConfig_Click();
    void mnuUsers_Click();
    // Remote tools, on the current node only (hidden for all selected nodes).
    void mnuExplore_Click();
    void mnuSysInfo_Click();
    void mnuRemoteMGT_Click();
    void mnuMessage_Click();
    void mnuReleaseDHCP_Click();
    void mnuRenewDNS_Click();

    // ---- Local network monitors (quorvane/monitors) --------------------------
    // The port monitor, which owns the monitor's state; the handlers below
    // are doors into it.
    monitors::PortMonitor& portMonitor() { return *monitor_; }
    const monitors::PortMonitor& portMonitor() const { return *monitor_; }
    // One sample of the port monitor: the tick of IPMonitor, also called for a
    // sample at once. A sample asked for while one is being taken follows it.
    void IPMonitor_Timer();
    // The stop a sample performs when it finds the monitor switched off.
    void StopPortMonitor();
    void UpdatePortTree();
    void ShowPortReport();
    void ToggleMonitorTreeView();
    void mnuNetStatA_Click();
    void mnuNetstatB_Click();
    void SampleIndicator_MouseDown(Qt::MouseButton button);
    void NetView_NodeClick(QTreeWidgetItem* node);
    void txtLog_Click();
    void mnuIPTrace_Click();
    void mnuWhois_Click();
    void mnuNSLookup_Click();
    void mnuSince_Click();
    void mnuHelper_Click();
    void mnuPerfmon_Click();
    void mnuNETStats_Click();
    void mnuWorkStats_Click();
    void mnuRouting_Click();
    void mnuRegisterDNS_Click();
    void mnuDNServer_Click();
    void mnuDNSCache_Click();
    void mnuPurgeDNS_Click();

    // ---- What the support procedures use of the window (MainForm) -----------
    QWidget* formWidget() override { return this; }
    QString formCaption() const override;
    platform::ui::RichTextBox* historyLog() override { return txtLog; }
    platform::ui::TreeView* nodeTree() override { return tvwNodes; }
    QStringList destinationNodes() const override;
    QColor destFrameBackColor() const override;
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    platform::ui::CommonDialog& commonDialog() override { return *comdlg1; }
    QAction* createLogsOption() override { return mnuCreateLogs; }
    void setFormMousePointer(platform::ui::MousePointer pointer) override;
    void stopPortMonitor() override;
    bool planHasSources() const override;
    // While a copy run or a run over all selected nodes is under way, the
    // commands that change the copy plan and Start are disabled; they come
    // back when the last such run ends.
    void runsChanged() override;

    // The size of the window at start-up, in twips (outer size).
    static constexpr int StartWidth = 8775;
    static constexpr int StartHeight = 8575;
    // The smallest client area, in twips, at which no pane is clipped.
    static constexpr int MinClientWidth = 7500;
    static constexpr int MinClientHeight = 6300;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createPopups();
    void connectHandlers();
    void dockBars();
    void setTwipsSizeOuter();
    void recolourTree(platform::ui::TreeView* tree, const QColor& color, bool repaint);
    copyplan::CopyPlanPanel::Window copyPlanWindow();
    // Ends the destination frame's zoom: the copy-paths tree shown again.
    void endDestFrameZoom();
    // The unattended run asked to end: stopped, with an error entry that
    // says why, and a status that says it did not complete.
    [[noreturn]] void endUnattendedRun(int signalNumber);

    std::uint32_t backColor_ = 0x80000005u;
    bool destFrameZoom_ = false;
    bool startHeld_ = false;  // Start disabled by runsChanged, to be given back
    FindMemory findMemory_;
    copyplan::CopyPlanPanel* planPanel_ = nullptr;
    copyengine::CopyRunner* copyRunner_ = nullptr;
    nodetools::NodeTools* nodeTools_ = nullptr;
    monitors::PortMonitor* monitor_ = nullptr;
    const QStringList commandLine_;
    // The system asked the program to end: the close asks nothing.
    int endingSignal_ = 0;
};
