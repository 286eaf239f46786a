/*
 * Checks the wording and layout of the node reports and the two functions that write report files.
 * The first four tests compare returned names, headers, sections, hosts lines and percentages with
 * tables of expected values, so they need no node set up. The last one works on real files in a
 * temporary folder and compares their whole content. Expected header lines that hold a date are
 * built with the regional date function instead of being typed in, so they follow the machine's
 * settings.
 */
#include <QDir>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "platform/core/regional.h"
#include "quorvane/nodetools/core/reportfiles.h"

using namespace nodetools;

namespace {

// The count comes first in this constructor: fifty number signs, the rule line that frames headers
// and sections.
const QString R50 = QString(50, '#');
// The time is not midnight on purpose of the check: the general date form leaves a midnight time
// out, and the header line would then lack its time part.
const QDateTime Started(QDate(2004, 3, 15), QTime(10, 30, 5));

// HOME is fixed in this line, so a test that expects it must also pass HOME as the node's name.
QString started()
{
    return "# Started " + platform::regional::generalDate(Started) + " on node: HOME";
}

TEST(ReportFilesTest, EachReportHasItsFileHeaderAndSections)
{
    // The domain CORP shows up in the routes, IP and adapter headers; the users report and the
    // system summary do not name it.
    const ReportHeaderInfo info{VersionLine(7, 2, 2), Started, "HOME", "CORP"};
    const QString v = "# Tessavolt Quorvane v7.2.2";
    struct Case {
        NodeReportKind kind;
        const char* runner;
        const char* file;
        const char* startHeading;
        QStringList header;
        QStringList section;  // of node \\ATLAS with the report "R"
    };
    const Case cases[] = {
        // The users report opens each section with the rule line, and has
        // none after its header.
        {NodeReportKind::Users, "ShowUsersOnAllNodes", "Quorvane_USERS.log", "Show Users on All Selected Nodes:",
         {R50, v, "# Show Users on All Selected Nodes", started(), "#"},
         {R50, "Users on node \\\\ATLAS:", "R"}},
        // The others close each section with it; the trace route section has no heading.
        {NodeReportKind::Routes, "TraceRouteOnAllNodes", "Quorvane_ROUTES.log", "Trace Route to All Selected Nodes:",
         {R50, "", v, "# Trace route to all nodes in Domain CORP", started(), "#", R50},
         {"R", R50}},
        {NodeReportKind::IPConfigs, "ShowIPConfigOnAllNodes", "Quorvane_IP_CONFIGS.log", "IP Configuration for all Selected Nodes:",
         {R50, v, "# IP Configurations for all nodes in Domain CORP", started(), "#", R50},
         {"", "IP Configuration for node \\\\ATLAS:", "", "R", R50}},
        // The system summary begins with an empty line and names nodes without backslashes.
        {NodeReportKind::SystemSummary, "ShowSystemSummaryOnAllNodes", "Quorvane_SYSTEM_SUMMARY.log", "Operating System on all Selected Nodes:",
         {"", R50, v, "# Operating System on all Selected Nodes", started(), "#", R50},
         {"", "Operating System on node ATLAS:", "R", R50}},
        {NodeReportKind::Adapters, "ShowAdapterConfigOnAllNodes", "Quorvane_ADAPTERS.log", "Adapter Configuration for all Selected Nodes:",
         {R50, v, "# Adapter Configurations for all nodes in Domain CORP", started(), "#", R50},
         {"Adapter Configuration for node \\\\ATLAS:", "", "R", "", R50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReportFileName(c.kind), c.file);
        EXPECT_EQ(ReportRunnerName(c.kind), c.runner);
        EXPECT_EQ(ReportStartHeading(c.kind), c.startHeading);
        EXPECT_EQ(ReportHeader(c.kind, info), c.header);
        // The node is passed with its backslashes for each kind, so the bare ATLAS expected in the
        // system summary shows that the section takes them off itself.
        EXPECT_EQ(ReportSection(c.kind, "\\\\ATLAS", "R"), c.section);
    }
}

TEST(ReportFilesTest, WhatTheWindowShowsForEachNode)
{
    struct Case {
        NodeReportKind kind;
        NodeStepTexts texts;
        const char* history;  // of the report "R"
    };
    const Case cases[] = {
        {NodeReportKind::Users, {"Show Users on node \\\\ATLAS...", "Show Users on node \\\\ATLAS...", "\\\\ATLAS"},
         "\r\nR"},
        {NodeReportKind::Routes, {"Trace route to ATLAS...", "", ""}, "R"},
        {NodeReportKind::IPConfigs, {"IP Configuration for \\\\ATLAS", "IP Configuration for \\\\ATLAS", "\\\\ATLAS"},
         "R"},
        // The system summary shows the bare name (the report step gets the UNC name).
        {NodeReportKind::SystemSummary, {"Operating System on node ATLAS", "Operating System on node ATLAS:", "ATLAS"},
         "R"},
        {NodeReportKind::Adapters,
         {"Adapter Configration for \\\\ATLAS", "Adapter Configration for \\\\ATLAS", "\\\\ATLAS"},
         "\r\nR\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReportFileName(c.kind).toStdString());
        const NodeStepTexts texts = ReportStepTexts(c.kind, "\\\\ATLAS");
        EXPECT_EQ(texts.status, c.texts.status);
        EXPECT_EQ(texts.heading, c.texts.heading);
        EXPECT_EQ(texts.busyNode, c.texts.busyNode);
        // The history gets the report text with line ends that depend on the kind: one before it
        // for the users, one on each side for the adapters, none for the other three.
        EXPECT_EQ(ReportHistoryOutput(c.kind, "R"), c.history);
    }
}

TEST(ReportFilesTest, ThePingHostsFileHasTheLayoutOfAHostsFile)
{
    EXPECT_EQ(PingHostsHeader(VersionLine(7, 2, 2), "C:\\Logs\\Quorvane.hosts", Started, "HOME"),
              (QStringList{R50, "# Tessavolt Quorvane v7.2.2", "# C:\\Logs\\Quorvane.hosts", started(), R50,
                           "127.0.0.1                \t\tlocalhost                "}));
    struct Case {
        std::optional<QString> address;
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {QString("127.0.0.2"), "ATLAS", "127.0.0.2                \t\tATLAS                    "},
        // A node that did not reply: the address is not widened.
        {std::nullopt, "BOREAS", "0.0.0.0\t\tBOREAS                   "},
        // A name longer than its field is kept whole.
        {QString("10.0.0.1"), "A-VERY-LONG-NODE-NAME-OF-30-CH",
         "10.0.0.1                 \t\tA-VERY-LONG-NODE-NAME-OF-30-CH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PingHostsLine(c.address, c.name), c.line);
    }
}

// The share is the index divided by the count, with index 0 taken as 1, so 0 of 4 and 1 of 4 both
// give 25. The result is rounded, not cut off: 2 of 3 is 66.67 and gives 67. For exact halves, 3
// of 8 is 37.5 and gives 38, while 5 of 8 is 62.5 and gives 62.
TEST(ReportFilesTest, TheAbortButtonShowsTheShareOfNodesPinged)
{
    struct Case {
        qint64 index, count;
        int percent;
    };
    const Case cases[] = {
        // The first node already shows one node's share.
        {0, 4, 25}, {1, 4, 25}, {2, 4, 50}, {3, 4, 75}, {0, 1, 100},
        // Halves go to the even neighbour.
        {1, 8, 12}, {3, 8, 38}, {5, 8, 62},
        {0, 3, 33}, {2, 3, 67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 of %2").arg(c.index).arg(c.count).toStdString());
        EXPECT_EQ(PingProgressPercent(c.index, c.count), c.percent);
    }
}

TEST(ReportFilesTest, LinesAreAppendedWithCrLfAndAFileCanBeCreatedAnew)
{
    TempWorld world;
    const QString path = world.root() + "/report.log";
    QString error;
    // The file does not exist yet, so the first call also has to create it. An empty string in the
    // list is a line of its own and adds just a line end.
    ASSERT_TRUE(AppendLines(path, {"first", ""}, &error)) << error.toStdString();
    ASSERT_TRUE(AppendLines(path, {"second"}, &error));
    EXPECT_EQ(TempWorld::readFile(path), "first\r\n\r\nsecond\r\n");

    // The path still holds the three lines written above, so this shows that existing content is
    // dropped.
    ASSERT_TRUE(CreateEmptyFile(path, &error));
    EXPECT_EQ(TempWorld::readFile(path), "");

    // A file that cannot be opened is a failure with its reason.
    QDir().mkpath(world.root() + "/folder");
    // The path names a folder, which cannot be opened for writing as a file.
    EXPECT_FALSE(AppendLines(world.root() + "/folder", {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Without this the next check of the text could pass on the reason left by the failure above.
    error.clear();
    // The parent folder does not exist, and the call is expected to fail instead of creating it.
    EXPECT_FALSE(CreateEmptyFile(world.root() + "/missing/report.log", &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
