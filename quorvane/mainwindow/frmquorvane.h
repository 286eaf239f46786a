#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>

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
class ControlDrag;
class ImageList;
class RichTextBox;
class SlicedYield;
class StatusBar;
class TreeView;
}  // namespace platform::ui

// The one window of Quorvane. Its controls hold the copy plan, the network
// tree, the history log and the monitor tree; its menus carry every command;
// its handlers make up the program. Controls are laid out in twips by
// Form_Resize; the client area is the central widget.
class frmQuorvane : public QMainWindow, public modQuorvane::MainForm {
    Q_OBJECT
public:
    explicit frmQuorvane(QWidget* parent = nullptr);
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
    bool bAllNodes = false;
    QPointer<platform::ui::BalloonTip> hwndTip;  // the balloon tooltip window; null when none
    QString ClickedNodeName;
    int ShiftClickCount = 0;
    int CurrentDestIndex = 0;
    bool CopyHighlight = false;
    int ScrollSteps = 0;
    QString LabelBeforeEdit;

    // The window's background colour (a Windows colour value): the one store
    // of the colour that every surface takes.
    std::uint32_t BackColor() const { return backColor_; }

    // ---- Public operations --------------------------------------------------
    void SetBackColor(bool bAsk, std::uint32_t lColor);
    // The program's arguments (after its name), read by ParseCommandLine.
    void setCommandLine(const QStringList& arguments) { commandLine_ = arguments; }
    void ParseCommandLine();
    void AbortProcessing();
    void StatusBar1_PanelClick(int panel);

    // ---- Start-up and shutdown ----------------------------------------------
    void Form_Load();
    void SetupToolTips();
    // Asks whether the window may close; false keeps it open. On true the
    // work files are gone and the program is to end at once.
    bool Form_QueryUnload();
    void mnuExit_Click();

    // ---- Layout and view modes ----------------------------------------------
    void Form_Resize();
    void DestFrame_DblClick();
    void DestFrame_Click();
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

    // ---- Copy plan: the model and the copy-paths tree ------------------------
    // The copy plan. The copy-paths tree shows it: its items carry the plan's
    // keys (copyplan.h) under the root item "ROOT"; destination nodes show
    // image 5, folders 19 (20 open), sources their file-type image.
    const copyplan::CopyPlan& copyPlan() const { return *plan_; }
    // How the root item of the copy-paths tree is made: the tree is emptied
    // and gets a root "No Source Files"; StartUp, Unattended and ClearSources
    // give it white (ClearSources: the window's colour) and sorted children,
    // RemoveAll neither (destination nodes then show in the order added).
    enum class RootStyle { StartUp, Unattended, ClearSources, RemoveAll };
    void CreateCopyPathRoot(RootStyle style);
    // Adds a destination node to the plan unless it holds one of that name.
    void AddSelectedNode(const QString& sDestNode);
    // Adds a folder and a source under the destination node item at a
    // copy-paths tree index (as DestNodeIndexes holds them).
    void AddSrcNode(int nodeIndex, const QString& folder, const QString& source);
    // Adds DropSourcePath under every destination node (MultiNodeDrop) or
    // the one at CurrentDestIndex, in its folder on the node's C$ share.
    bool AddSources();
    // Recounts the plan: SourceCount, the root's caption, the Start button.
    void tvwCopyPath_Click();
    void RebuildDestNodeIndexes();
    // The zoom of the copy-paths tree (the destination frame hidden).
    void tvwCopyPath_DblClick();

    // ---- Copy plan: configuration file and unattended run --------------------
    void mnuSaveConfig_Click();
    // Save Configuration with its dialog: false only when the file could not
    // be written (a cancelled dialog saves nothing and is no failure).
    bool SaveConfigurationAs();
    void mnuGetConfig_Click();
    // Writes the plan to ConfigPath; false when the write failed (reported).
    bool SaveConfiguration();
    void ParseConfiguration();
    // Adds every file of a local folder (a Windows path) and its subfolders
    // as sources, writing an outline of the folders to the history log.
    void RecurseFolders(const QString& strPath);
    void mnuReset_Click();

    // ---- Copy plan: destination nodes, node tree and node menus ---------------
    void ShowSelectedNodesStatus();
    // "n Selected Node(s)" or "No Nodes Selected." for the entries of lstSelected.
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
    // The highlight of a tree's items on a click; iShift: 1 Shift, 2 Ctrl,
    // anything else a plain click, which clears every highlight.
    void TreeRange(int iShift, QTreeWidgetItem* nNode, platform::ui::TreeView* tvwTree);
    // Sets an item's highlight (bold, white on dark cyan) or takes it off.
    void setHighlight(platform::ui::TreeView* tree, QTreeWidgetItem* item, bool highlighted);
    // Walks of the items below nStart: the fill of a range (highlights from
    // the first highlighted item met up to the item at CurrentDestIndex),
    // the last highlighted item (into CurrentDestIndex), and the count of
    // highlighted items (added to SelectedSourceCount; copy-paths tree only).
    void HiLiteTVW(QTreeWidgetItem* nStart, platform::ui::TreeView* tvwTree);
    void LastHiLite(QTreeWidgetItem* nStart, platform::ui::TreeView* tvwTree);
    void CountFiles(QTreeWidgetItem* nStart, platform::ui::TreeView* tvwTree);

    // ---- Copy plan: the copy-paths tree's mouse, keys, popup and editing ----
    void tvwCopyPath_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwCopyPath_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwCopyPath_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& position);
    // The tree's shortcuts (Ctrl+A, Ctrl+F); true when the key is discarded.
    bool tvwCopyPath_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void mnuExpand_Click();
    void mnuCollaspe_Click();
    void mnuAddSource_Click();
    void mnuSelectAllFiles_Click();
    void mnuFindSource_Click();
    void mnuOpenSource_Click();
    void mnuCopyNode_Click();
    void mnuPasteNode_Click();
    void mnuChgDest_click();
    void mnuDeleteSources_click();
    void mnuClearSrc_Click();
    // The in-place rename of a destination folder: false refuses.
    bool tvwCopyPath_BeforeLabelEdit(QTreeWidgetItem* item);
    bool tvwCopyPath_AfterLabelEdit(QTreeWidgetItem* item, const QString& NewString);
    // Moving highlighted sources by a drag inside the tree (positions in the
    // tree's own coordinates, as the in-window drag gives them).
    void tvwCopyPath_DragOver(QWidget* source, const QPoint& position);
    void tvwCopyPath_DragDrop(QWidget* source, const QPoint& position);
    // Files and folders dropped from the file manager (positions in the
    // tree's viewport): the drop effect (true: copy), and the drop.
    bool tvwCopyPath_OLEDragOver(const QPoint& position);
    void tvwCopyPath_OLEDragDrop(const QList<QUrl>& dropped, const QPoint& position);
    // The in-window drag of controls (nodes dragged onto the selected list).
    platform::ui::ControlDrag& controlDrag() { return *drag_; }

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

    // ---- Commands of the node menu (the node tools): on CurrentNode, or on
    // every selected node while bAllNodes is set ------------------------------
    // The node tools: the node menu's commands and the runs over all selected nodes.
    nodetools::NodeTools& nodeTools() { return *nodeTools_; }
    void mnuPing_Click();
    void mnuTraceRoute_Click();
    void mnuSysSumm_Click();
    void mnuIPStats_Click();
    void mnuAdapterConfig_Click();
    void mnuUsers_Click();
    // Remote tools, on CurrentNode only (hidden for all selected nodes).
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
    QListWidget* selectedNodes() override { return lstSelected; }
    QColor destFrameBackColor() const override;
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    platform::ui::CommonDialog& commonDialog() override { return *comdlg1; }
    QAction* createLogsOption() override { return mnuCreateLogs; }
    void setFormMousePointer(platform::ui::MousePointer pointer) override;
    void stopPortMonitor() override;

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
    // The mouse, drag and drop events of the copy-paths tree's viewport; true when taken.
    bool copyPathViewportEvent(QEvent* event);
    // The copy plan's part of the window.
    void connectCopyPlan();
    void showPlanItems();
    void showNodeItem(const QString& name);
    void showFolderItem(const QString& nodeKey, const QString& folderKey, const QString& text);
    void showSourceItem(const QString& folderKey, const QString& sourceKey, const QString& source);
    int fileTypeImage(const QString& source);
    bool addSource(const QString& node, const QString& folder, const QString& source);
    void setNodeMenuShown(bool shown);
    // ">>" and "<<": Abort shown, Start hidden, the trees busy; and back.
    void beginNodeListWalk();
    void endNodeListWalk();
    int selectedNodeRow(const QString& name) const;
    // The tooltip of lstSelected for its entries (none, or some).
    QString selectedNodesTooltip() const;
    void expandConfigFolder(const QString& node, const QString& path);
    struct FolderListing;
    bool expandFolder(const QString& localPath, const QString& windowsPath, FolderListing listing,
                      QStringList& ancestors, platform::ui::SlicedYield& yield);
    // Adds a folder's files and names what is not a regular file; false on Abort.
    bool addFolderFiles(const QString& localPath, const QString& windowsPath, QStringList files, QStringList others,
                        platform::ui::SlicedYield& yield);
    void writeSubfolderLine(const QString& windowsPath, const QString& name, qsizetype files);
    void writeDropHeading(const QString& windowsPath, qsizetype files);
    void writeOutlineLine(const QString& lead, bool leadBold, const QString& name, qsizetype files);
    void addDroppedPath(const QString& windowsPath, const QString& localPath);
    void failExpansion(const QString& description);
    // The copy-paths tree: what an item stands for in the plan.
    struct PlanItem {
        enum class Level { None, Root, Node, Folder, Source } level = Level::None;
        QString node;       // the node's name
        QString folderKey;  // the folder's key in the plan (Folder::key)
        QString source;     // the source's path
    };
    PlanItem planItem(const QTreeWidgetItem* item) const;
    void highlightByClick(platform::ui::TreeView* tree, QTreeWidgetItem* item);
    // Takes the highlight off every item of the copy-paths tree (but the
    // destination nodes' when keepNodes).
    void clearCopyPathHighlight(bool keepNodes);
    // Removals of tree items wait between these two and go at once at the end.
    void beginTreeRemovals();
    void endTreeRemovals();
    void removeCopyPathItem(const QString& key);
    // True when the text may be a folder's; else the procedure reports why.
    bool folderTextAccepted(const QString& text, const QString& procedure);
    void moveSourcesTo(QTreeWidgetItem* target);
    void scrollStep(bool up);
    void reportRefusedSource(const QString& text);

    std::uint32_t backColor_ = 0x80000005u;
    copyplan::CopyPlan* plan_ = nullptr;
    copyengine::CopyRunner* copyRunner_ = nullptr;
    nodetools::NodeTools* nodeTools_ = nullptr;
    monitors::PortMonitor* monitor_ = nullptr;
    platform::ui::ControlDrag* drag_ = nullptr;
    QHash<QString, int> fileTypeImages_;  // image cache key -> number in ImageList1
    QStringList commandLine_;
    // Where the left button went down on the copy-paths tree: a drag starts
    // once the pointer has moved the platform's drag distance from there.
    QPoint copyPathPress_;
    bool copyPathPressed_ = false;
    bool scrolling_ = false;  // an auto-scroll step of a drag waits
    int removalBatches_ = 0;
    QList<QTreeWidgetItem*> pendingRemovals_;
};
