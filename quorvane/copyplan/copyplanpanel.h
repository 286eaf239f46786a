#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "quorvane/support/mainform.h"

class QAction;
class QEvent;
class QGroupBox;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;
class QUrl;
class QWidget;

namespace modQuorvane {
class RunGuard;
}

namespace platform::ui {
class BalloonTip;
class CommonDialog;
class ControlDrag;
class ImageList;
class RichTextBox;
class SlicedYield;
class TreeView;
}  // namespace platform::ui

namespace copyplan {

class CopyPlan;

// The copy plan's panel of the main window: the network tree's clicks and
// node menu, the selected nodes, the copy-paths tree (its highlight, popup,
// editing and drags, the files and folders dropped on it) and the
// configuration file. It owns the copy plan and the panel's state; the window
// builds the controls and hands them over.
class CopyPlanPanel : public QObject {
    Q_OBJECT
public:
    // The controls the panel drives, created and owned by the window.
    struct Controls {
        platform::ui::TreeView* tvwCopyPath = nullptr;
        platform::ui::TreeView* tvwNodes = nullptr;
        QListWidget* lstSelected = nullptr;
        QGroupBox* DestFrame = nullptr;
        QPushButton* cmdGO = nullptr;
        QPushButton* cmdAbort = nullptr;
        QProgressBar* ProgressBar1 = nullptr;
        platform::ui::ImageList* ImageList1 = nullptr;
        platform::ui::CommonDialog* comdlg1 = nullptr;
        // The run options, saved with the plan and taken from its file.
        QAction* mnuBackup = nullptr;
        QAction* mnuDeleteSrc = nullptr;
        QAction* mnuCreateLogs = nullptr;
        // The menu bar's Network menu, shown on the network tree's root.
        QMenu* mnuDomains = nullptr;
        QAction* SEPCCC = nullptr;
        QMenu* mnunetinfo1 = nullptr;
        // The node menu.
        QMenu* mnuNetwork = nullptr;
        QMenu* mnunetinfo = nullptr;
        QAction* mnuAddNode = nullptr;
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
        QAction* mnuIPStats = nullptr;
        QAction* mnuAdapterConfig = nullptr;
        QAction* mnuReleaseDHCP = nullptr;
        QAction* mnuRenewDNS = nullptr;
        QAction* mnuRefresh = nullptr;
        // The copy-paths tree's popup.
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
    };

    // What the panel asks of the window beyond the controls.
    struct Window {
        std::function<std::uint32_t()> backColor;              // the window's colour (a Windows colour value)
        std::function<void(std::uint32_t)> setBackColor;       // the colour taken, without a question
        std::function<void()> layOut;                          // Form_Resize
        std::function<void()> showHistory;                     // the history view brought up
        std::function<bool()> destFrameZoomed;                 // the destination frame fills the copy view
        std::function<void()> endDestFrameZoom;                // the copy view back, as DestFrame_DblClick gives it
        std::function<void()> resetConfiguration;              // Reset Configuration, before a configuration's load
        std::function<void()> findSource;                      // the find dialog on the sources
        std::function<platform::ui::BalloonTip*()> tooltip;    // the balloon tooltip window, or null
    };

    CopyPlanPanel(const Controls& controls, platform::ui::RichTextBox* historyLog, modQuorvane::MainForm& form,
                  Window window, QObject* parent);
    ~CopyPlanPanel() override;

    // ---- The model and the copy-paths tree ------------------------------------
    // The copy plan. The copy-paths tree shows it: its items carry the plan's
    // keys (copyplan.h) under the root item "ROOT"; destination nodes show
    // image 5, folders 19 (20 open), sources their file-type image.
    const CopyPlan& copyPlan() const { return *plan_; }
    // How the root item of the copy-paths tree is made: the tree is emptied
    // and gets a root "No Source Files"; StartUp, Unattended and ClearSources
    // give it white (ClearSources: the window's colour) and sorted children,
    // RemoveAll neither (destination nodes then show in the order added).
    enum class RootStyle { StartUp, Unattended, ClearSources, RemoveAll };
    void CreateCopyPathRoot(RootStyle style);
    // Adds a destination node to the plan unless it holds one of that name.
    void AddSelectedNode(const QString& sDestNode);
    // Adds a folder and a source under the destination node item at a
    // copy-paths tree index (as destNodeIndexes gives them).
    void AddSrcNode(int nodeIndex, const QString& folder, const QString& source);
    // Adds a source (a Windows path) under the destination node at a
    // copy-paths tree index, or under every destination node when none is
    // given, in its folder on the node's C$ share.
    bool AddSources(const QString& source, std::optional<int> nodeIndex);
    // Recounts the plan: the root's caption, the Start button.
    void tvwCopyPath_Click();
    // The copy-paths tree indexes of the destination nodes, in the order
    // added (the copy order).
    QList<int> destNodeIndexes() const;
    // The zoom of the copy-paths tree (the destination frame hidden).
    void tvwCopyPath_DblClick();
    // The zoom ended as a double click ends it, whether it was on or not:
    // the destination frame shown.
    void endCopyPathZoom();

    // ---- Configuration file ---------------------------------------------------
    void mnuSaveConfig_Click();
    // Save Configuration with its dialog: false only when the file could not
    // be written (a cancelled dialog saves nothing and is no failure).
    bool SaveConfigurationAs();
    void mnuGetConfig_Click();
    // Writes the plan to ConfigPath; false when the write failed (reported).
    bool SaveConfiguration();
    void ParseConfiguration();
    // Adds every file of a local folder (a Windows path) and its subfolders
    // as sources under one destination node or every one (as AddSources),
    // writing an outline of the folders to the history log.
    void RecurseFolders(const QString& strPath, std::optional<int> nodeIndex);
    // The entries folder expansions have left out so far (what is not a
    // regular file, a name with no Windows form, a link to a folder outside
    // the expanded one), each named in the history log and, unattended, in a
    // warning entry of the event log.
    qsizetype expansionSkips() const { return expansionSkips_; }

    // ---- Destination nodes, node tree and node menus --------------------------
    void ShowSelectedNodesStatus();
    // "n Selected Node(s)" or "No Nodes Selected." for the entries of lstSelected.
    QString SelectedNodesStatusText() const;
    // The tooltip of lstSelected for its entries (none, or some).
    QString selectedNodesTooltip() const;
    void AddDestNode(const QString& sDestNode);
    void RemoveDestNode(const QString& sDestNode);
    void mnuAddNode_Click();
    void lstSelected_Click();
    // ">>" and "<<": false when refused (a run holds the plan).
    bool CopyAll_Click();
    bool RemoveAll_Click();
    // The plan's part of Reset Configuration: "<<" until no destination node
    // is left (an Abort stops it before its next node, not the emptying),
    // Start disabled, the selected list's tooltip for no nodes.
    void emptyPlan();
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

    // ---- The copy-paths tree's mouse, keys, popup and editing -----------------
    void tvwCopyPath_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwCopyPath_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void tvwCopyPath_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& position);
    // The tree's shortcuts (Ctrl+A, Ctrl+F); true when the key is discarded.
    bool tvwCopyPath_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void mnuExpand_Click();
    void mnuCollaspe_Click();
    void mnuAddSource_Click();
    void mnuSelectAllFiles_Click();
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
    // The mouse, drag and drop events of the copy-paths tree's viewport; true when taken.
    bool copyPathViewportEvent(QEvent* event);
    // The in-window drag of controls (nodes dragged onto the selected list).
    platform::ui::ControlDrag& controlDrag() { return *drag_; }

    // ---- The panel's state, as other parts of the window and tests see it ----
    // The node menu was opened from the selected list: its commands run on
    // every selected node.
    bool allNodes() const { return bAllNodes; }
    // The flag itself, for a node command that lowers it when its run returns.
    bool& allNodesFlag() { return bAllNodes; }
    void setAllNodes(bool allNodes) { bAllNodes = allNodes; }
    // The node whose menu was opened last ("\\\\NAME").
    const QString& clickedNodeName() const { return ClickedNodeName; }
    // The node the node menu was last opened on in the network tree
    // ("\\\\NAME"): the target of the node menu's commands.
    const QString& currentNode() const { return CurrentNode; }
    // The key of the domain last opened in the network tree.
    const QString& currentDomain() const { return CurrentDomain; }
    void setCurrentDomain(const QString& domain) { CurrentDomain = domain; }
    // The Shift-clicks of a range so far, and the index its fill ends at.
    int shiftClickCount() const { return ShiftClickCount; }
    int currentDestIndex() const { return CurrentDestIndex; }
    // The auto-scroll steps of a drag in a row.
    int scrollSteps() const { return ScrollSteps; }
    // A folder's text before its in-place rename.
    const QString& labelBeforeEdit() const { return LabelBeforeEdit; }
    // The configuration file last saved or loaded (a Windows path).
    const QString& configPath() const { return ConfigPath; }
    void setConfigPath(const QString& path) { ConfigPath = path; }
    // A drag of sources in the copy-paths tree is under way.
    bool copyPathDragging() const { return CopyPathDragging; }
    void setCopyPathDragging(bool dragging) { CopyPathDragging = dragging; }
    // The highlighted sources and folders as last counted.
    int selectedSourceCount() const { return SelectedSourceCount; }
    void setSelectedSourceCount(int count) { SelectedSourceCount = count; }
    int selectedFolderCount() const { return SelectedFolderCount; }
    // The plan's own clipboard of copied sources (full paths), and whether
    // Paste is offered.
    const QStringList& nodeClipboard() const { return NodeClipboard; }
    bool clipboardFull() const { return ClipboardFull; }
    void setClipboardFull(bool full) { ClipboardFull = full; }
    // The copy-paths tree is zoomed (the destination frame hidden).
    bool copyPathZoom() const { return CopyPathZoom; }
    void setCopyPathZoom(bool zoomed) { CopyPathZoom = zoomed; }

private:
    // The panel's state.
    bool bAllNodes = false;
    QString ClickedNodeName;
    QString CurrentNode;
    QString CurrentDomain;
    int ShiftClickCount = 0;
    int CurrentDestIndex = 0;
    int ScrollSteps = 0;
    QString LabelBeforeEdit;
    // The configuration file last saved or loaded (a Windows path).
    QString ConfigPath;
    // The copy-paths tree's work state: a drag of sources under way, the
    // highlighted sources and folders as last counted, the plan's own
    // clipboard of copied sources.
    bool CopyPathDragging = false;
    int SelectedSourceCount = 0;
    int SelectedFolderCount = 0;
    QStringList NodeClipboard;
    bool ClipboardFull = false;
    bool CopyPathZoom = false;

    void connectCopyPlan();
    void connectDrags();
    // The owner of the panel's boxes and dialogs: the window.
    QWidget* owner() const;
    void showPlanItems();
    void showNodeItem(const QString& name);
    void showFolderItem(const QString& nodeKey, const QString& folderKey, const QString& text);
    void showSourceItem(const QString& folderKey, const QString& sourceKey, const QString& source);
    int fileTypeImage(const QString& source);
    bool addSource(const QString& node, const QString& folder, const QString& source);
    void setNodeMenuShown(bool shown);
    // ">>" and "<<" shown as runs: Abort in Start's place, the trees busy and
    // the hourglass; their end gives Start back as the plan allows.
    void showNodeListWalk(modQuorvane::RunGuard& walk);
    // The end of ">>", "<<" and a configuration's load: the abort request
    // cleared and the run ended.
    void endPlanChange(modQuorvane::RunGuard& run);
    // The destination nodes as the plan holds them; the selected list shows them.
    int destinationNodeCount() const;
    bool isDestinationNode(const QString& name) const;
    // The row of the selected list that shows a node, or -1.
    int selectedNodeRow(const QString& name) const;
    void expandConfigFolder(const QString& node, const QString& path);
    struct FolderListing;
    bool expandFolder(const QString& localPath, const QString& windowsPath, FolderListing listing,
                      QStringList& ancestors, platform::ui::SlicedYield& yield, std::optional<int> nodeIndex);
    // Adds a folder's files and names what is not a regular file; false on Abort.
    bool addFolderFiles(const QString& localPath, const QString& windowsPath, QStringList files, QStringList others,
                        platform::ui::SlicedYield& yield, std::optional<int> nodeIndex);
    void writeSubfolderLine(const QString& windowsPath, const QString& name, qsizetype files);
    void writeDropHeading(const QString& windowsPath, qsizetype files);
    void writeOutlineLine(const QString& lead, bool leadBold, const QString& name, qsizetype files);
    void addDroppedPath(const QString& windowsPath, const QString& localPath, std::optional<int> nodeIndex);
    void failExpansion(const QString& description);
    // An entry of an expanded folder left out, for the reason the text gives.
    void skipEntry(const QString& text);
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

    bool CopyHighlight = false;  // the fill of HiLiteTVW is under way
    QTreeWidgetItem* DragStartNode = nullptr;  // not owned: the item a drag of sources started on
    const Controls ui_;
    platform::ui::RichTextBox* const txtLog;
    modQuorvane::MainForm& form_;
    const Window window_;
    CopyPlan* plan_ = nullptr;
    platform::ui::ControlDrag* drag_ = nullptr;
    QHash<QString, int> fileTypeImages_;  // image cache key -> number in ImageList1
    // Where the left button went down on the copy-paths tree: a drag starts
    // once the pointer has moved the platform's drag distance from there.
    QPoint copyPathPress_;
    bool copyPathPressed_ = false;
    bool scrolling_ = false;  // an auto-scroll step of a drag waits
    int removalBatches_ = 0;
    qsizetype expansionSkips_ = 0;
    QList<QTreeWidgetItem*> pendingRemovals_;
};

}  // namespace copyplan
