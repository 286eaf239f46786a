/*
 * Supplies the names, headings and text blocks of the node report files and the ping hosts file,
 * and writes such blocks to disk. A report kind selects a row of one constant table for the fixed
 * texts, and a switch in each layout function for the order of the lines. A run takes the header
 * first, then for each node the step texts, the history output and the section. The layout
 * functions return lines without line ends; AppendLines adds those as it writes, so an empty
 * string in a list stands for a blank line.
 */
#include "quorvane/nodetools/core/reportfiles.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "platform/core/filewrite.h"
#include "platform/core/regional.h"

namespace nodetools {

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Least width of the address and name columns in the ping hosts file; shorter texts are padded
// with blanks.
constexpr int HostsField = 25;

// The computer name of a selected entry: the text from its third character on.
QString computerName(const QString& node)
{
    // An entry of two characters or fewer gives an empty name.
    return node.mid(2);
}

// The fixed texts of each kind of report.
struct KindTexts {
    NodeReportKind kind;
    const char* runner;        // the procedure's name its failures are reported with
    const char* fileName;
    const char* title;         // the header's title line
    // A title with this set ends in "Domain " with its blank, since title() puts the domain
    // directly behind it.
    bool titleNamesDomain;     // followed by the domain last opened
    const char* startHeading;  // the history heading at the start
};

// Rows are found by their kind and not by position, so their order is free except for the first,
// which texts() falls back on.
constexpr KindTexts Kinds[] = {
    {NodeReportKind::Users, "ShowUsersOnAllNodes", "Quorvane_USERS.log", "# Show Users on All Selected Nodes", false,
     "Show Users on All Selected Nodes:"},
    {NodeReportKind::Routes, "TraceRouteOnAllNodes", "Quorvane_ROUTES.log", "# Trace route to all nodes in Domain ",
     true, "Trace Route to All Selected Nodes:"},
    {NodeReportKind::IPConfigs, "ShowIPConfigOnAllNodes", "Quorvane_IP_CONFIGS.log",
     "# IP Configurations for all nodes in Domain ", true, "IP Configuration for all Selected Nodes:"},
    {NodeReportKind::SystemSummary, "ShowSystemSummaryOnAllNodes", "Quorvane_SYSTEM_SUMMARY.log",
     "# Operating System on all Selected Nodes", false, "Operating System on all Selected Nodes:"},
    {NodeReportKind::Adapters, "ShowAdapterConfigOnAllNodes", "Quorvane_ADAPTERS.log",
     "# Adapter Configurations for all nodes in Domain ", true, "Adapter Configuration for all Selected Nodes:"},
    {NodeReportKind::Release, "ReleaseDHCPOnAllNodes", "Quorvane_RELEASE.log",
     "# Releases DHCP leases for all nodes in Domain ", true, "Release DHCP Leases on All Selected Nodes:"},
    {NodeReportKind::Renew, "RenewDHCPOnAllNodes", "Quorvane_RENEW.log", "# Renewing DHCP leases for all nodes in Domain ",
     true, "Renewing DHCP Leases on All Selected Nodes:"},
};

const KindTexts& texts(NodeReportKind kind)
{
    for (const KindTexts& entry : Kinds)
        if (entry.kind == kind)
            return entry;
    // A kind without a row of its own gets the texts of the first row, Users.
    return Kinds[0];
}

QString title(NodeReportKind kind, const QString& domain)
{
    const KindTexts& entry = texts(kind);
    return QString::fromLatin1(entry.title) + (entry.titleNamesDomain ? domain : QString());
}

// Opens the file in the given mode and writes all lines in one call. At the first step that fails
// it returns false and puts the reason in error, which may be null.
bool writeFile(const QString& localPath, QIODevice::OpenMode mode, const QStringList& lines, QString* error)
{
    QFile file(localPath);
    if (!file.open(mode)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + CrLf).toUtf8();
    // A short write counts as a failure, and the flush brings out errors that buffering would hold
    // back until the close.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
    // close() returns nothing, so a failure in it shows only in the file's error state.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString ReportFileName(NodeReportKind kind)
{
    return QString::fromLatin1(texts(kind).fileName);
}

QString ReportStartHeading(NodeReportKind kind)
{
    return QString::fromLatin1(texts(kind).startHeading);
}

QString ReportRunnerName(NodeReportKind kind)
{
    return QString::fromLatin1(texts(kind).runner);
}

QString VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("# Tessavolt Quorvane v%1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString RuleLine()
{
    return QString(50, QLatin1Char('#'));
}

QString StartedLine(const QDateTime& started, const QString& localNode)
{
    return QStringLiteral("# Started ") + platform::regional::generalDate(started) + QStringLiteral(" on node: ") +
           localNode;
}

// The end of each header fits the start of its sections. Users sections open with a rule, so that
// header stops at the "#" line; the sections of Routes, IPConfigs, SystemSummary and Adapters
// close with a rule, so those headers end with one to set off the first node.
QStringList ReportHeader(NodeReportKind kind, const ReportHeaderInfo& info)
{
    const QString r50 = RuleLine();
    const QString v = info.versionLine;
    const QString t = title(kind, info.currentDomain);
    const QString s1 = StartedLine(info.started, info.localNode);
    const QString s2 = QStringLiteral("#");
    switch (kind) {
    case NodeReportKind::Users:
        return {r50, v, t, s1, s2};
    case NodeReportKind::Routes:
        return {r50, QString(), v, t, s1, s2, r50};
    case NodeReportKind::IPConfigs:
    case NodeReportKind::Adapters:
        return {r50, v, t, s1, s2, r50};
    case NodeReportKind::SystemSummary:
        return {QString(), r50, v, t, s1, s2, r50};
    case NodeReportKind::Release:
    case NodeReportKind::Renew:
        return {r50, v, t, s1, s2, r50, QString()};
    }
    return {};
}

// The report goes in as one entry even when it spans several lines; its inner line breaks stay as
// they are and only its end gets a new one.
QStringList ReportSection(NodeReportKind kind, const QString& node, const QString& report)
{
    const QString r50 = RuleLine();
    switch (kind) {
    case NodeReportKind::Users:
        return {r50, QStringLiteral("Users on node ") + node + QLatin1Char(':'), report};
    case NodeReportKind::Routes:
        return {report, r50};
    case NodeReportKind::IPConfigs:
        return {QString(), QStringLiteral("IP Configuration for node ") + node + QLatin1Char(':'), QString(), report, r50};
    case NodeReportKind::SystemSummary:
        return {QString(), QStringLiteral("Operating System on node ") + computerName(node) + QLatin1Char(':'), report,
                r50};
    case NodeReportKind::Adapters:
        return {QStringLiteral("Adapter Configuration for node ") + node + QLatin1Char(':'), QString(), report,
                QString(), r50};
    // The lease runs take their sections from LeaseSectionLines and AdapterLeaseOutcome, so there
    // are no lines for them here.
    case NodeReportKind::Release:
    case NodeReportKind::Renew:
        break;
    }
    return {};
}

// The three values are the status text, the history heading and the node named in the WMI busy
// text. ReportOnAllNodes skips the heading or the busy text when its value is empty. A trace
// leaves both empty: it runs through the shell pipe and not through WMI.
NodeStepTexts ReportStepTexts(NodeReportKind kind, const QString& node)
{
    const QString n = computerName(node);
    switch (kind) {
    case NodeReportKind::Users: {
        const QString status = QStringLiteral("Show Users on node ") + node + QStringLiteral("...");
        return {status, status, node};
    }
    case NodeReportKind::Routes:
        return {QStringLiteral("Trace route to ") + n + QStringLiteral("..."), QString(), QString()};
    case NodeReportKind::IPConfigs: {
        const QString status = QStringLiteral("IP Configuration for ") + node;
        return {status, status, node};
    }
    case NodeReportKind::SystemSummary: {
        const QString status = QStringLiteral("Operating System on node ") + n;
        return {status, status + QLatin1Char(':'), n};
    }
    case NodeReportKind::Adapters: {
        const QString status = QStringLiteral("Adapter Configration for ") + node;
        return {status, status, node};
    }
    case NodeReportKind::Release:
    case NodeReportKind::Renew:
        break;
    }
    return {};
}

// The added line breaks are for the history log only; ReportSection receives the same report
// without them.
QString ReportHistoryOutput(NodeReportKind kind, const QString& report)
{
    switch (kind) {
    case NodeReportKind::Users:
        return CrLf + report;
    case NodeReportKind::Adapters:
        return CrLf + report + CrLf;
    case NodeReportKind::Routes:
    case NodeReportKind::IPConfigs:
    case NodeReportKind::SystemSummary:
    case NodeReportKind::Release:
    case NodeReportKind::Renew:
        return report;
    }
    return report;
}

// The rule, path and start lines begin with "#", which a hosts file reads as a comment, so they
// can stand above the entries. The localhost entry is the first real one, and the run appends a
// line per node below it.
QStringList PingHostsHeader(const QString& versionLine, const QString& filePath, const QDateTime& started,
                            const QString& localNode)
{
    const QString r50 = RuleLine();
    return {r50,
            versionLine,
            QStringLiteral("# ") + filePath,
            StartedLine(started, localNode),
            r50,
            QStringLiteral("127.0.0.1").leftJustified(HostsField) + QStringLiteral("\t\t") +
                QStringLiteral("localhost").leftJustified(HostsField)};
}

// A node that gave no reply has no address and is still listed, against 0.0.0.0.
QString PingHostsLine(const std::optional<QString>& address, const QString& name)
{
    // A text longer than its field is kept whole: the line stays a valid
    // hosts entry.
    const QString where = address ? address->leftJustified(HostsField) : QStringLiteral("0.0.0.0");
    return where + QStringLiteral("\t\t") + name.leftJustified(HostsField);
}

int PingProgressPercent(qint64 index, qint64 count)
{
    // An empty list has no share to show, and this keeps the division below from a zero count.
    if (count <= 0)
        return 0;
    // Index 0 counts as 1, so the display does not start at 0%. With 4 nodes the indexes 0, 1, 2
    // and 3 give 25, 25, 50 and 75; a single node shows 100 at once.
    const double share = double(index == 0 ? 1 : index) / double(count) * 100.0;
    return int(std::min(100.0, std::nearbyint(share)));
}

// Encodes all lines as UTF-8 into one buffer first, so that the block reaches the file in a single
// append. error may be null and is set only on failure.
bool AppendLines(const QString& localPath, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + CrLf).toUtf8();
    // A block goes in whole or not at all: a full disk leaves no half line.
    const platform::files::WriteResult written = platform::files::appendToFile(localPath, bytes);
    if (!written.ok() && error)
        *error = written.reason();
    return written.ok();
}

bool CreateEmptyFile(const QString& localPath, QString* error)
{
    // Truncate empties a file left by an earlier run; with no lines to write, the result has zero
    // bytes.
    return writeFile(localPath, QIODevice::WriteOnly | QIODevice::Truncate, {}, error);
}

}  // namespace nodetools
