#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The files of the runs over all selected nodes: the node report files (one
// per kind of report, a header per run and a section per node, appended) and
// the ping hosts file (written anew by every run). Lines end with CR LF.
namespace nodetools {

// The reports that run over all selected nodes into a node report file. The
// DHCP lease runs (Release, Renew) share the file's header; they write their
// sections line by line (dhcpleases.h).
enum class NodeReportKind { Users, Routes, IPConfigs, SystemSummary, Adapters, Release, Renew };

// What stands in the header of every run's file.
struct ReportHeaderInfo {
    QString versionLine;   // VersionLine()
    QDateTime started;     // when the run started
    QString localNode;     // this computer's name
    QString currentDomain; // the domain last opened in the node tree
};

// The file name in the Logs folder ("Quorvane_USERS.log", ...).
QString ReportFileName(NodeReportKind kind);
// The history heading at the start of a run ("Show Users on All Selected Nodes:", ...).
QString ReportStartHeading(NodeReportKind kind);
// The run's name, which its failures are reported with ("ShowUsersOnAllNodes", ...).
QString ReportRunnerName(NodeReportKind kind);

// "# Tessavolt Quorvane v" and the version's major, minor and revision numbers.
QString VersionLine(int major, int minor, int revision);
// A line of 50 "#".
QString RuleLine();
// "# Started " and the general date and time, " on node: " and the node.
QString StartedLine(const QDateTime& started, const QString& localNode);

// The header lines a run writes first.
QStringList ReportHeader(NodeReportKind kind, const ReportHeaderInfo& info);
// The lines of one node's section; node is the selected entry ("\\NAME"),
// report the text its report step returned. (Not for the DHCP lease runs.)
QStringList ReportSection(NodeReportKind kind, const QString& node, const QString& report);

// What the window shows for one node of a run.
struct NodeStepTexts {
    QString status;        // panel 2 of the status bar
    QString heading;       // the history heading; empty: none
    QString busyNode;      // the node the WMI busy text names; empty: not set
};
// (Not for the DHCP lease runs.)
NodeStepTexts ReportStepTexts(NodeReportKind kind, const QString& node);
// The report as the history's output entry shows it. (Not for the DHCP lease runs.)
QString ReportHistoryOutput(NodeReportKind kind, const QString& report);

// ---- The ping hosts file ----------------------------------------------------------
inline constexpr const char* PingHostsFileName = "Quorvane.hosts";
// Lines 1 to 6: rule, version, "# " and the file's path, started, rule, localhost.
QStringList PingHostsHeader(const QString& versionLine, const QString& filePath, const QDateTime& started,
                            const QString& localNode);
// A node's line: its address in a field of 25 (or "0.0.0.0" alone when it
// did not reply), two TABs and its name in a field of 25.
QString PingHostsLine(const std::optional<QString>& address, const QString& name);
// The percentage the Abort button shows while the node at index (from 0) of
// count is pinged: the index counts as 1 when it is 0, halves are rounded to
// the even neighbour, and it is never above 100.
int PingProgressPercent(qint64 index, qint64 count);

// ---- Writing ---------------------------------------------------------------------
// Opens a file for appending, writes each line followed by CR LF and closes
// it again, so a reader sees the block at once. False, with the reason, when
// the file cannot be opened or written.
bool AppendLines(const QString& localPath, const QStringList& lines, QString* error);
// Creates the file anew, empty.
bool CreateEmptyFile(const QString& localPath, QString* error);

}  // namespace nodetools
