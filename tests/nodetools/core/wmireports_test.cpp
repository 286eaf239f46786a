/*
 * Compares the text reports made from a node's WMI data with complete expected texts, for nodes
 * set up in a temporary world and for the machine the tests run on. Each report gets a WmiAccess
 * with two functions: the check receives the node's name as passed, and if it succeeds the bind
 * receives the bare name and yields the service to query. The fixture records both calls, so tests
 * can also tell which names were used and whether WMI was reached. The last tests read the
 * system's own release file and interface list and look for the same facts in the reports.
 */
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "common/tempworld.h"
#include "nodetools/nodenetwork.h"
#include "platform/core/net.h"
#include "platform/core/regional.h"
#include "quorvane/nodetools/core/wmireports.h"

using namespace modQuorvane;
using namespace nodetools;
using platform::wmi::Property;

namespace {

// The line end goes between entries and not after the last one, so a text that ends in a line end
// needs a final empty entry: {"a", ""} gives "a" and one line end, {"a"} gives none.
QString lines(const QStringList& list)
{
    return list.join("\r\n");
}

// A date and time as the reports write it (the regional general date form).
QString date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // With the default arguments the time is midnight, which the general form leaves out:
    // date(2004, 3, 23) is expected as a date alone.
    return platform::regional::generalDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// Memory sizes are written with the group separators of the system's locale, so the expected text
// is formatted the same way instead of holding a fixed comma or point.
QString grouped(qint64 n)
{
    return QLocale::system().toString(n);
}

// The nodes of nodenetwork; the connection check and the binding are the
// platform's, recorded.
class WmiReportTest : public ::testing::Test {
protected:
    // A new fixture is built for each test, so every test starts with its own nodes and with empty
    // records.
    WmiReportTest() { nodenetwork::addNodes(world); }

    // Both functions hold a pointer to the fixture and add to its lists, so the returned value
    // must not outlive the test. Each call builds a new WmiAccess, but they all write to the same
    // two lists.
    WmiAccess access()
    {
        return {[this](const QString& node) {
                    // The name is recorded before the connection is tried, so failed checks are on
                    // record too. A result of 0 means that the connection was made.
                    checked << node;
                    return platform::net::addConnection(node, {}, 0) == 0;
                },
                [this](const QString& bare) {
                    // Recorded before connecting, so a node whose WMI service fails still counts
                    // as bound; the NOWMI case relies on this.
                    bound << bare;
                    return platform::wmi::Service::connect(bare);
                }};
    }

    TempWorld world;
    // Names are kept in call order with repeats, so a list shows how often a function was called.
    // A test that runs several cases has to clear the lists between them.
    QStringList checked;
    QStringList bound;
};

// The second line of the message with which a report says that it has nothing to show. The first
// line differs by report.
const QString NoItems = "WMI returns no items or WMI service is not accessible on remote node.";

// Labels are padded to 27 characters before the value: PrimaryOwnerName has 16 and gets 11 blanks.
// Codes such as the domain role and the power state appear as words, while InstallDate and
// LastBootUpTime stay in WMI's raw date form.
TEST_F(WmiReportTest, SystemSummaryOfANodeWithEveryProperty)
{
    const QString expected = lines({
        "",
        "\tOperating Environment:",
        "",
        "PrimaryOwnerName           Corp IT",
        "Manufacturer               Dell Computer Corporation",
        "Model                      PowerEdge 2600",
        "NumberOfProcessors         2",
        "Description                AT/AT COMPATIBLE",
        "SystemType                 X86-based PC",
        "Domain                     CORP",
        "PartOfDomain               True",
        "Name                       FULL",
        "Caption                    FULL",
        "DomainRole                 Member Server",
        "NetworkServerModeEnabled   True",
        "AdminPasswordStatus        Enabled",
        "BootupState                Normal boot",
        "ChassisBootupState         Safe",
        "FrontPanelResetStatus      Not Implemented",
        "PowerState                 Power Save - Warning",
        "PowerSupplyState           Save",
        "ThermalState               Non-recoverable",
        "",
        "\tOperating System:",
        "",
        "BootDevice                 \\Device\\Harddisk0\\Partition1",
        "Distributed                False",
        "TotalVisibleMemorySize     " + grouped(2096624),
        "FreePhysicalMemory         " + grouped(523180),
        "SystemDirectory            C:\\WINNT\\system32",
        "WindowsDirectory           C:\\WINNT",
        "OS Type                    WINNT",
        // The operating system's manufacturer keeps its blanks.
        "Manufacturer               Microsoft Corporation ",
        "Version                    5.0.2195",
        "BuildNumber                2195",
        "BuildType                  Multiprocessor Free",
        "Caption                    Microsoft Windows 2000 Server",
        "ServicePackMajorVersion    4",
        "ServicePackMinorVersion    0",
        "InstallDate                20030512093411.000000+120",
        "RegisteredUser             Administrator",
        "Organization               Corp Ltd.",
        "NumberOfLicensedUsers      25",
        "NumberOfProcesses          47",
        "NumberOfUsers              3",
        "LastBootUpTime             20040302071502.375000+060",
        "Status                     OK",
        "",
    });
    EXPECT_EQ(GetSystemSummary("\\\\FULL", access()), expected);
    // One check serves the whole report, although the namespace is bound twice.
    EXPECT_EQ(checked, QStringList{"\\\\FULL"});
    // The namespace is bound once before each of the two queries.
    EXPECT_EQ(bound, (QStringList{"FULL", "FULL"}));
}

// Tells apart two outcomes that are easy to confuse: a label with no value, and no line at all.
// The label alone keeps its padding up to 27 characters, so the trailing blanks in these expected
// strings are part of the comparison and must not be trimmed.
TEST_F(WmiReportTest, SystemSummaryWritesNullAsTheLabelAloneAndLeavesOutWhatCannotBeRead)
{
    // DomainRole 6, ChassisBootupState 0 and OSType 58 have no text; a Null
    // memory size and one that is no number give no line.
    const QString expected = lines({
        "",
        "\tOperating Environment:",
        "",
        "PrimaryOwnerName           ",
        "Manufacturer               ",
        "Name                       PARTIAL",
        "DomainRole                 ",
        "AdminPasswordStatus        ",
        "ChassisBootupState         ",
        "PowerState                 ",
        "",
        "\tOperating System:",
        "",
        "OS Type                    ",
        "Caption                    ",
        "InstallDate                ",
        "",
    });
    EXPECT_EQ(GetSystemSummary("\\\\PARTIAL", access()), expected);
}

TEST_F(WmiReportTest, IPConfigurationNumbersEveryIPEnabledAdapter)
{
    const QString expected = lines({
        "",
        "Network Adapter 1",
        "=================",
        "Description:               Intel(R) PRO/1000 MT Network Connection",
        "Physical (MAC) address:    00:0C:29:3A:5E:4F",
        "Host name:                 full",
        "IP address:                127.0.0.2",
        "IP address:                10.1.1.2",
        "Subnet:                    255.0.0.0",
        "Subnet:                    255.255.0.0",
        "Default gateway:           127.0.0.1",
        "",
        "",
        "DNS",
        "===",
        "DNS servers in search order:",
        "127.0.0.1                  ",
        "192.0.2.53                 ",
        "DNS domain:                corp.example",
        "DNS suffix search list:    corp.example",
        "DNS suffix search list:    example",
        "",
        "",
        " DHCP",
        " ====",
        "DHCP enabled:              True",
        "DHCP server:               127.0.0.1",
        "DHCP lease obtained:       " + date(2004, 3, 15, 8, 15),
        "DHCP lease expires:        " + date(2004, 3, 23),
        "",
        "",
        "WINS",
        "====",
        "Primary WINS server:       127.0.0.2",
        "Secondary WINS server:     ",
        "",
        "",
        // The adapter without IP is left out; the third is number 2. Its
        // Null gateway and server lists give no line, its Null lease dates
        // their labels alone, its missing properties nothing.
        "Network Adapter 2",
        "=================",
        "Description:               3Com EtherLink XL",
        "Physical (MAC) address:    00:50:DA:12:34:56",
        "Host name:                 full-b",
        "IP address:                10.2.0.9",
        "Subnet:                    255.255.255.0",
        "",
        "",
        "DNS",
        "===",
        "DNS servers in search order:",
        "",
        "",
        " DHCP",
        " ====",
        "DHCP enabled:              False",
        "DHCP lease obtained:       ",
        "DHCP lease expires:        ",
        "",
        "",
        "WINS",
        "====",
        "",
        "",
    });
    EXPECT_EQ(GetIPConfiguration("\\\\FULL", access()), expected);
    // One bind is enough for all adapters, where the system summary needs two.
    EXPECT_EQ(bound, QStringList{"FULL"});
}

// What counts here is the host name, not whether IP is enabled, and the heading is the adapter's
// caption with its own number, so 00000003 follows 00000001 without renumbering. After the tab,
// labels are padded to 37 characters. Two empty lines stand between blocks, and the text ends with
// the last value and no line end.
TEST_F(WmiReportTest, AdapterConfigurationListsEveryAdapterWithAHostName)
{
    const QString expected = lines({
        "[00000001] Intel(R) PRO/1000 MT Network Connection",
        "",
        "\tDNS Host Name:                       full",
        "\tDefault IP Gateway:                  127.0.0.1",
        "\tDescription:                         Intel(R) PRO/1000 MT Network Connection",
        "\tDHCP Enabled:                        True",
        // Dates stay raw in this report.
        "\tDHCP Lease Expires:                  20040323000000.000000+060",
        "\tDHCP Lease Obtained:                 20040315081500.000000+060",
        "\tDHCP Server:                         127.0.0.1",
        "\tDNS Domain:                          corp.example",
        "\tDNS Domain Suffix Search Order:      corp.example",
        "\tDNS Domain Suffix Search Order:      example",
        "\tDNS Enabled For WINS Resolution:     False",
        "\tDNS Server Search Order:             127.0.0.1",
        "\tDNS Server Search Order:             192.0.2.53",
        "\tGateway Cost Metric:                 1",
        "\tIndex:                               1",
        "\tIP Address:                          127.0.0.2",
        "\tIP Address:                          10.1.1.2",
        "\tIP Connection Metric:                20",
        "\tIP Enabled:                          True",
        "\tIP Subnet:                           255.0.0.0",
        "\tIP Subnet:                           255.255.0.0",
        "\tMAC Address:                         00:0C:29:3A:5E:4F",
        "\tMTU:                                 ",
        "\tService Name:                        E1000",
        "\tSetting ID:                          {4D36E972-E325-11CE-BFC1-08002BE10318}",
        "\tTCPIP Netbios Options:               0",
        "\tWINS Primary Server:                 127.0.0.2",
        "\tWINS Secondary Server:               ",
        "",
        "",
        // The RAS adapter has no host name. A Null list gives its label alone here.
        "[00000003] 3Com EtherLink XL",
        "",
        "\tDNS Host Name:                       full-b",
        "\tDefault IP Gateway:                  ",
        "\tDescription:                         3Com EtherLink XL",
        "\tDHCP Enabled:                        False",
        "\tDHCP Lease Expires:                  ",
        "\tDHCP Lease Obtained:                 ",
        "\tDNS Server Search Order:             ",
        "\tIndex:                               3",
        "\tIP Address:                          10.2.0.9",
        "\tIP Enabled:                          True",
        "\tIP Subnet:                           255.255.255.0",
        "\tMAC Address:                         00:50:DA:12:34:56",
    });
    EXPECT_EQ(GetAdapterConfiguration("\\\\FULL", access()), expected);
}

// With a single block, the two empty lines that separate adapters must not appear, neither before
// it nor after it. The Null values keep their padded labels, as in the longer report.
TEST_F(WmiReportTest, AdapterConfigurationOfOneAdapterIsExactlyItsBlock)
{
    const QString expected = lines({
        "[00000001] Partial adapter",
        "",
        "\tDNS Host Name:                       partial",
        "\tDefault IP Gateway:                  ",
        "\tDescription:                         ",
        "\tIP Address:                          ",
        "\tIP Enabled:                          True",
    });
    EXPECT_EQ(GetAdapterConfiguration("\\\\PARTIAL", access()), expected);
}

// Labels are followed by one blank and are not padded to a column. Each block ends with an empty
// line, the last one included, which is why the list closes with two empty entries. Password Age
// is an interval and not a date, so it is written raw, while Last Logon and Password Expires are
// converted.
TEST_F(WmiReportTest, CurrentUsersGivesABlockPerProfileWithAFullName)
{
    // The profile with an empty full name is reported, the one with a Null
    // full name is not; a date that cannot be converted gives its label alone.
    const QString expected = lines({
        "==============================================",
        "Name: CORP\\Administrator",
        "Full Name: ",
        "Account Expires: ",
        "Bad Password Count: 0",
        "Caption: Administrator",
        "Flags: 66049",
        "Last Logon: " + date(2003, 11, 5, 8, 30, 12),
        "Number Of Logons: 412",
        "Password Age: 00000042031519.000000:000",
        "Privileges: 2",
        "User Type: Normal Account",
        "",
        "==============================================",
        "Name: CORP\\ann",
        "Full Name: Ann Example",
        "Last Logon: ",
        "Password Expires: " + date(2004, 4, 10, 9, 15),
        "",
        "",
    });
    EXPECT_EQ(GetCurrentUsers("\\\\FULL", access()), expected);
}

// Each row gives the text that up to four reports return for one node. The messages look alike but
// differ in their line ends: the IP and adapter texts end with one, the summary's with two, and
// the users' text has one in front and two at the end. The node is named with its backslashes in
// the summary's message and without them in the others.
TEST_F(WmiReportTest, WhatEachReportReturnsWhenItCanReportNothing)
{
    // Two empty entries stand between the headings because the first section ends with an empty
    // line and the second begins with one.
    const QString summaryHeadings = lines({"", "\tOperating Environment:", "", "", "\tOperating System:", "", ""});
    const auto ipNoItems = [](const QString& n) {
        return "Can't get IP Configuration for node " + n + "\r\n" + NoItems + "\r\n";
    };
    const auto adapterNoItems = [](const QString& n) {
        return "Can't get Adapter Configuration for node " + n + "\r\n" + NoItems + "\r\n";
    };
    const auto usersNoItems = [](const QString& n) {
        return "\r\nCan't show current users on node " + n + "\r\n" + NoItems + "\r\n\r\n";
    };
    const auto summaryNoItems = [](const QString& node) {
        return "Can't get System Summary for node " + node + "\r\n" + NoItems + "\r\n\r\n";
    };
    struct Case {
        const char* node;
        // A null QString means that the report is not run for this node, whereas an empty one
        // means that it is run and must return nothing. The two are not interchangeable: replacing
        // "" by {} in a row would silently drop that check.
        QString summary, ip, adapters, users;
        bool bound;  // the namespace was bound
    };
    const Case cases[] = {
        // The connection check fails: the summary names the node as passed,
        // the others are empty, and WMI is not called.
        {"\\\\OFFLINE", summaryNoItems("\\\\OFFLINE"), "", "", "", false},
        {"\\\\REFUSING", summaryNoItems("\\\\REFUSING"), "", "", "", false},
        {"\\\\NOSUCHNODE", summaryNoItems("\\\\NOSUCHNODE"), "", "", "", false},
        // The node answers but its WMI service fails, or knows nothing: the
        // summary's two headings alone, the others' texts with the bare name.
        {"\\\\NOWMI", summaryHeadings, ipNoItems("NOWMI"), adapterNoItems("NOWMI"), usersNoItems("NOWMI"), true},
        {"\\\\EMPTY", summaryHeadings, ipNoItems("EMPTY"), adapterNoItems("EMPTY"), usersNoItems("EMPTY"), true},
        // PARTIAL's only profile has a Null full name.
        {"\\\\PARTIAL", {}, {}, {}, usersNoItems("PARTIAL"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // The list belongs to the fixture and would otherwise still hold the names of the previous
        // row, so the check at the end of the loop could pass or fail for the wrong node.
        bound.clear();
        // PARTIAL skips this report and the adapter report because it has something to show in
        // both; their texts are compared in tests of their own.
        if (!c.summary.isNull()) {
            EXPECT_EQ(GetSystemSummary(c.node, access()), c.summary);
        }
        if (!c.ip.isNull()) {
            EXPECT_EQ(GetIPConfiguration(c.node, access()), c.ip);
        }
        if (!c.adapters.isNull()) {
            EXPECT_EQ(GetAdapterConfiguration(c.node, access()), c.adapters);
        }
        // Run for every row without a condition, so that each node has at least one report that
        // can bind the namespace before the check below.
        EXPECT_EQ(GetCurrentUsers(c.node, access()), c.users);
        // Tests whether there was a bind at all, not how many. For the nodes that fail the
        // connection check, an empty list shows that none of the four reports went on to WMI.
        EXPECT_EQ(!bound.isEmpty(), c.bound);
    }
}

TEST_F(WmiReportTest, TheNodeIsBoundByItsBareNameAndCheckedAsPassed)
{
    // Only two leading backslashes are taken off; a name without them is
    // bound unchanged, one with a single backslash too (and found by nobody).
    struct Case {
        const char* node;
        const char* bare;
    };
    // In the last row three backslashes lead the name: two are taken off and the third stays, so
    // the rule is to remove one pair and not to strip all of them.
    const Case cases[] = {{"\\\\FULL", "FULL"}, {"FULL", "FULL"}, {"\\FULL", "\\FULL"}, {"\\\\\\FULL", "\\FULL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(BareName(c.node), c.bare);
        checked.clear();
        bound.clear();
        // This check accepts any name, because a name that fails the check would never reach the
        // bind, and the bare form could not be observed. The bind is taken from a temporary
        // WmiAccess, which is fine since the function refers to the fixture and not to that
        // temporary.
        const WmiAccess always{[this](const QString& node) {
                                   checked << node;
                                   return true;
                               },
                               access().bind};
        // The returned text is ignored. This report suits the test because it binds once, so each
        // record can be compared with a list of one name.
        GetIPConfiguration(c.node, always);
        EXPECT_EQ(checked, QStringList{c.node});
        EXPECT_EQ(bound, QStringList{c.bare});
    }
}

// The first fourteen characters are read by position as year, month, day, hour, minute and second,
// so 20031105083012 is 5 November 2003, 08:30:12. Each of them must be a digit: a blank or a plus
// sign in the month, as in "2003 105083012", gives no value even though a lenient number
// conversion would read " 1" as 1. Thirteen digits are too few. 29 February passes for 2004, while
// 30 February, month 13 and hour 25 do not.
TEST(WMIDateToDateTest, ReadsTheFieldsWhateverTheRegionalOrder)
{
    struct Case {
        const char* text;
        QDateTime expected;  // invalid: no value
    };
    const Case cases[] = {
        {"20031105083012.000000+060", QDateTime(QDate(2003, 11, 5), QTime(8, 30, 12))},
        // The offset from UTC and the fractions are ignored.
        {"20031105083012.999999-480", QDateTime(QDate(2003, 11, 5), QTime(8, 30, 12))},
        {"20031105083012", QDateTime(QDate(2003, 11, 5), QTime(8, 30, 12))},
        {"20040229000000.000000+000", QDateTime(QDate(2004, 2, 29), QTime(0, 0))},
        // Fields that form no date or time.
        {"20031305083012.000000+060", {}},
        {"20030230083012.000000+060", {}},
        {"20031105253012.000000+060", {}},
        {"********083012.000000+060", {}},
        {"2003 105083012.000000+060", {}},
        {"2003+105083012.000000+060", {}},
        {"2003110508301", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> result = WMIDateToDate(QString::fromLatin1(c.text));
        // Whether there is a value is settled first, so the comparison below is reached only when
        // a valid date was expected. A mismatch ends the test and the rows after it are not run.
        ASSERT_EQ(result.has_value(), c.expected.isValid());
        if (result) {
            EXPECT_EQ(*result, c.expected);
        }
    }
    // The overload that takes a property: a Null date and a property built without any value both
    // give no date, like an empty text.
    EXPECT_FALSE(WMIDateToDate(Property::null(platform::wmi::CimType::DateTime)).has_value());
    EXPECT_FALSE(WMIDateToDate(Property()).has_value());
}

TEST(WMIDateToDateTest, ADateValueIsWrittenInTheGeneralFormWithoutAMidnightTime)
{
    // The locales are passed explicitly so that the expected texts can be literal and hold on a
    // machine with other regional settings.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime morning(QDate(2003, 11, 5), QTime(8, 30, 12));
    EXPECT_EQ(platform::regional::generalDate(morning, us), "11/5/03 8:30:12 AM");
    EXPECT_EQ(platform::regional::generalDate(morning, de), "05.11.03 08:30:12");
    EXPECT_EQ(platform::regional::generalDate(QDateTime(QDate(2003, 11, 5), QTime(0, 0)), us), "11/5/03");
    // No date becomes an empty text and not an error, so a caller can append the result to a label
    // as it is.
    EXPECT_EQ(DateValueText(std::nullopt), "");
}

// The local node answers from this machine.
class LocalNodeReportTest : public ::testing::Test {
protected:
    TempWorld world;
    // Members are initialised in the order of their declaration, so the temporary world already
    // exists when the computer's name is read here.
    const QString node = "\\\\" + platform::net::computerName();
    // The check succeeds without trying a connection, so these tests depend only on what the local
    // WMI service answers.
    const WmiAccess access{[](const QString&) { return true; },
                           [](const QString& bare) { return platform::wmi::Service::connect(bare); }};
};

// The expected system name comes from the PRETTY_NAME entry of the os-release file, without its
// quotes; the 12 characters skipped are the key and its equals sign.
TEST_F(LocalNodeReportTest, TheSystemSummaryShowsThisMachinesNameAndSystem)
{
    QString prettyName;
    QFile release("/etc/os-release");
    if (!release.open(QIODevice::ReadOnly))
        release.setFileName("/usr/lib/os-release");
    // The first part is true when the file under /etc was opened; otherwise the second name is
    // tried here. If neither can be opened, the name stays empty and the caption is not checked
    // below.
    if (release.isOpen() || release.open(QIODevice::ReadOnly))
        for (const QByteArray& line : release.readAll().split('\n'))
            if (line.startsWith("PRETTY_NAME="))
                prettyName = QString::fromUtf8(line.mid(12)).remove('"');

    // Splitting the report makes each search below match a whole line, so a value that merely
    // begins with the expected text is not accepted.
    const QStringList report = GetSystemSummary(node, access).split("\r\n");
    EXPECT_TRUE(report.contains("Name                       " + platform::net::computerName()));
    EXPECT_TRUE(report.contains("OS Type                    LINUX"));
    if (!prettyName.isEmpty()) {
        EXPECT_TRUE(report.contains("Caption                    " + prettyName));
    }
}

TEST_F(LocalNodeReportTest, TheAdapterReportsShowThisMachinesAdapters)
{
    // The interfaces with an IPv4 address, loopback left out.
    QMap<QString, QStringList> adapters;
    // getifaddrs allocates this list and the test has to free it. No check that could leave the
    // test early stands between the successful call and freeifaddrs.
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address, so the pointer is tested before the address family is
        // read. IPv6 entries are passed over as well.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        // The system lists an interface once per address, so its addresses are gathered under one
        // name; the first use of a name creates an empty list.
        adapters[QString::fromLocal8Bit(a->ifa_name)] << QString::fromLatin1(text);
    }
    freeifaddrs(list);

    const QStringList ip = GetIPConfiguration(node, access).split("\r\n");
    const QStringList config = GetAdapterConfiguration(node, access).split("\r\n");
    // On a machine with loopback alone there is no adapter to look for. The IP report must then
    // say that it found nothing, and the test ends here.
    if (adapters.isEmpty()) {
        EXPECT_TRUE(ip.first().startsWith("Can't get IP Configuration for node "));
        return;
    }
    for (auto it = adapters.cbegin(); it != adapters.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // The interface's name is expected as the adapter's description in both reports, each with
        // its own label width.
        EXPECT_TRUE(ip.contains("Description:               " + it.key()));
        EXPECT_TRUE(config.contains("\tDescription:                         " + it.key()));
        // Each address must have a line of its own in both reports. Their order is not checked,
        // nor which adapter's block they stand in.
        for (const QString& address : it.value()) {
            EXPECT_TRUE(ip.contains("IP address:                " + address));
            EXPECT_TRUE(config.contains("\tIP Address:                          " + address));
        }
    }
}

}  // namespace
