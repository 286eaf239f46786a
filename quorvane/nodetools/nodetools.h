#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace monitors {
class PortMonitor;
}

namespace modQuorvane {
class MainForm;
class RunGuard;
}  // namespace modQuorvane

namespace platform::ui {
class RichTextBox;
}

// The node tools: the node menu's commands on the current node, or on every
// selected node when the menu was opened from the list of selected nodes,
// and the runs over all selected nodes.
namespace nodetools {

class RunFile;
enum class LeaseAction;
enum class NodeReportKind;

// The controls the node tools drive; the window creates and owns them.
struct Controls {
    QListWidget* selectedNodes = nullptr;  // lstSelected
    QProgressBar* progress = nullptr;      // ProgressBar1
    QPushButton* start = nullptr;          // cmdGO
    QPushButton* abort = nullptr;          // cmdAbort
    QAction* createLogs = nullptr;         // mnuCreateLogs: reports handed to the log viewer
};

// What the node tools ask of the window beside its controls.
struct Window {
    modQuorvane::MainForm* form = nullptr;  // status text, caption, pointer, owner of boxes
    std::function<void()> showHistory;      // brings the history view up (status bar panel 1)
    // The node the node menu was opened on ("\\\\NAME"), and the domain last
    // opened in the network tree, as the copy plan's panel holds them.
    std::function<QString()> currentNode;
    std::function<QString()> currentDomain;
};

class NodeTools : public QObject {
    Q_OBJECT
public:
    NodeTools(const Controls& controls, platform::ui::RichTextBox* history, monitors::PortMonitor& monitor,
              Window window, QObject* parent);

    // The node menu's commands. allNodes: the menu was opened from the list
    // of selected nodes; a command that runs over all of them lowers it when
    // its run returns.
    void ping(bool& allNodes);
    void traceRoute(bool& allNodes);
    void systemSummary(bool& allNodes);
    void ipConfiguration(bool& allNodes);
    void adapterConfiguration(bool& allNodes);
    void users(bool& allNodes);
    void message(bool allNodes);
    void releaseLeases(bool& allNodes);
    void renewLeases(bool& allNodes);
    // The remote tools, on the current node only (hidden for all selected nodes).
    void explore();
    void systemInformation();
    void remoteManagement();

    // The runs over all selected nodes.
    void PingOnAllNodes();
    void ShowUsersOnAllNodes();
    void TraceRouteOnAllNodes();
    void ShowIPConfigOnAllNodes();
    void ShowSystemSummaryOnAllNodes();
    void ShowAdapterConfigOnAllNodes();
    void ReleaseDHCPOnAllNodes();
    void RenewDHCPOnAllNodes();

private:
    monitors::PortMonitor& portMonitor() { return monitor_; }
    QString currentNode() const { return window_.currentNode(); }
    QString currentDomain() const { return window_.currentDomain(); }
    // A WMI report on the current node, or (allNodes) its run over all selected nodes.
    void NodeReportCommand(bool& allNodes, const QString& heading, QString (*report)(const QString& node),
                           bool hourglass, bool lineBreakAfter, void (NodeTools::*allNodesRunner)());
    void ReportOnAllNodes(NodeReportKind kind);
    // The frame of the runs over all selected nodes: the start (nothing when
    // another run is under way; the port monitor stopped and the window
    // served once; false when the list holds no entry); Abort shown and Start
    // hidden; the report file opened with its header (the start heading in
    // the history before it, or left to the caller) and handed to the log
    // viewer or the history view brought up; an entry of the selected list
    // selected (its text returned); the common end and "Ready.".
    bool StartAllNodesRun(const modQuorvane::RunGuard& run);
    RunFile OpenNodeReport(NodeReportKind kind, bool headingFirst, modQuorvane::RunGuard& run);
    void ShowAbortForRun(modQuorvane::RunGuard& run);
    QString SelectRunEntry(int row);
    void EndNodeReportRun(modQuorvane::RunGuard& run);
    // The DHCP lease commands: on the current node, or (allNodes) the run over all
    // selected nodes.
    void LeaseCommand(bool& allNodes, LeaseAction action);
    void LeaseOnAllNodes(LeaseAction action);
    // Sends the enclosed message to a host and shows the outcome.
    void SendMessageToHost(const QString& host, const QString& enclosed);
    // The history view brought up, showing the log's end.
    void showHistoryView();

    Controls controls_;
    platform::ui::RichTextBox* history_;
    monitors::PortMonitor& monitor_;  // a command stops it before it runs
    Window window_;
    modQuorvane::MainForm& form_;
};

}  // namespace nodetools
