#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTextCursor>
#include <functional>

#include "quorvane/monitors/netstat/porttable.h"

class QAction;
class QLabel;
class QMenu;
class QTextDocument;
class QTimer;
class QTreeWidgetItem;

namespace modQuorvane {
class MainForm;
}

namespace platform::ui {
class RichTextBox;
class TreeView;
}  // namespace platform::ui

namespace monitors {

// The status text while the port monitor runs.
inline const QString MonitorHint = QStringLiteral("Click the Flashing Light Bulb to Stop Monitoring Local IP Ports ...");

// The controls the port monitor drives; the window makes and owns them.
struct PortMonitorControls {
    QTimer* timer = nullptr;                          // IPMonitor: each tick takes a sample
    QLabel* indicator = nullptr;                      // SampleIndicator: the light bulb
    platform::ui::TreeView* tree = nullptr;           // NetView: the monitor tree
    platform::ui::RichTextBox* composer = nullptr;    // rtfDouble: where a sample is written first
    QAction* boundPorts = nullptr;                    // mnuNetStatA
    QAction* executables = nullptr;                   // mnuNetstatB
    QMenu* ipPopup = nullptr;                         // mnuIPopup and its items
    QAction* ipTrace = nullptr;
    QAction* ipSeparator1 = nullptr;
    QAction* whois = nullptr;
    QAction* ipSeparator2 = nullptr;
    QAction* nsLookup = nullptr;
    QAction* since = nullptr;
};

// What the port monitor asks of the window around it.
struct PortMonitorWindow {
    modQuorvane::MainForm* form = nullptr;  // status text, mouse pointer, caption, owner of boxes
    std::function<void()> layout;           // lays the panes out again (Form_Resize)
    std::function<void()> toggleHistory;    // the status bar's history panel clicked
    std::function<QPixmap(int image)> bulbPicture;  // a numbered image at the light bulb's size
    std::function<QString()> currentDomain;         // the domain last opened in the network tree
};

// The local diagnostics of the Network Info menu whose console output goes
// to the history log.
enum class Diagnostic {
    IpModules,
    RegisterDns,
    PurgeDns,
    NetworkCounters,
    WorkstationCounters,
    RoutingTable,
    NameServer,
    DnsCache,
};

// The port monitor: the samples of the local ports (bound ports or active
// executables) taken on the timer's ticks and shown in the history log as a
// report or in the monitor tree; the Tools items and the light bulb that
// start, pause and stop it; the links of the history log and the clicks on
// the tree; the IP popup; and the local diagnostics commands.
class PortMonitor : public QObject {
    Q_OBJECT
public:
    PortMonitor(const PortMonitorControls& controls, platform::ui::RichTextBox* history, PortMonitorWindow window,
                QObject* parent);

    // ---- What other parts of the program ask of the monitor ---------------
    // True while samples are taken; stop() asks the monitor to stop at its
    // next tick (the tick then shows the stop).
    bool running() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    void stop() { setRunning(false); }
    // True while the samples show in the monitor tree rather than as a report.
    bool treeView() const { return treeView_; }
    void setTreeView(bool tree) { treeView_ = tree; }

    // ---- The latest sample ----------------------------------------------------
    QString command() const { return command_; }  // "netstat -a" or "netstat -b"
    QString output() const { return output_; }
    const monitors::netstat::PortTable& table() const { return table_; }
    void setTable(monitors::netstat::PortTable table) { table_ = std::move(table); }
    // A sample is being taken; one asked for meanwhile follows it at once.
    bool sampleInProgress() const { return sampleInProgress_; }
    bool sampleRequested() const { return sampleRequested_; }
    // The host the IP popup's commands are for.
    QString selectedAddress() const { return selectedAddress_; }
    void setSelectedAddress(const QString& host) { selectedAddress_ = host; }

    // The image the light bulb shows (images::BulbIdle, BulbSampling, BulbPaused).
    int bulb() const;

    // The history log while the monitor runs holds the latest sample at its
    // top; what others write stands after it. resetSample: the log was
    // emptied, the sample starts empty at the top. replaceSample: the latest
    // sample gives way to a document's content.
    void resetSample();
    void replaceSample(const QTextDocument& sample);

    // ---- The window's handlers ------------------------------------------------
    // One sample: the tick of the timer, also called for a sample at once. A
    // sample asked for while one is being taken follows it.
    void timerTick();
    // The stop a sample performs when it finds the monitor switched off.
    void StopPortMonitor();
    void UpdatePortTree();
    void ShowPortReport();
    void ToggleMonitorTreeView();
    // A Tools item chosen: starts its mode, or stops the monitor when the
    // item is already checked.
    void chooseMode(monitors::netstat::Mode mode);
    // The light bulb pressed: pause, resume or stop; the right button sets
    // the interval.
    void indicatorPressed(Qt::MouseButton button);
    void treeItemClicked(QTreeWidgetItem* node);
    void historyClicked();
    // The IP popup's console tools on the selected host.
    void traceRoute();
    void whois();
    void nsLookup();
    void runDiagnostic(Diagnostic diagnostic);
    void startPerformanceMonitor();

private:
    monitors::netstat::Mode mode() const;
    bool checked() const;
    void setBulb(int image);
    QTextCursor& sampleEnd();
    void clearSample();
    void composeHeader();
    void takeSample();
    void bulbStop();
    int askBulb(const QString& verb);
    // The IP popup with the console tools for a host, or with the since
    // line of a local endpoint.
    void showIpPopup(const QString& host);
    void showSincePopup(const QString& since);
    void popUp(bool forHost);
    QWidget* boxOwner() const;

    PortMonitorControls controls_;
    platform::ui::RichTextBox* history_;
    PortMonitorWindow window_;

    QString command_;
    bool running_ = false;
    monitors::netstat::PortTable table_;
    QString output_;
    bool treeView_ = false;
    QString selectedAddress_;
    bool sampleInProgress_ = false;
    bool sampleRequested_ = false;
    // The end of the latest sample in the history log: what others write to
    // the log while the monitor runs stands after it and stays when the next
    // sample replaces it.
    QTextCursor sampleEnd_;
};

}  // namespace monitors
