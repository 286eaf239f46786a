/*
 * Turns WMI query results into four plain-text node reports. Each report function checks the
 * connection, binds a service by the node's bare name, runs its query and hands every instance to
 * a block builder, which walks a constant table of rows or a fixed sequence of labels and appends
 * text. A binding or query that fails is reduced to an empty list, so the report functions judge
 * success by whether any text came out. Dates pass through WMIDateToDate and then DateValueText,
 * which gives an empty text for a value that is no date. Nothing is kept between calls: the tables
 * are constant and the text is built in local variables.
 */
#include "quorvane/nodetools/core/wmireports.h"

#include <QLocale>
#include <array>
#include <span>

#include "platform/core/regional.h"

namespace nodetools {

namespace {

using modQuorvane::WMIDateToDate;

using platform::wmi::Instance;
using platform::wmi::Property;
using platform::wmi::QueryResult;
using platform::wmi::Service;

// The builders differ in where they put the break: summary lines end with it, while IP, adapter
// and profile lines start with it. A new line has to follow the habit of its block, or two lines
// run together or an empty one appears.
const QString CrLf = QStringLiteral("\r\n");
// One wording serves both an empty answer and a failure, because the query helpers below return
// the same empty list for either.
const QString NoItemsLine = QStringLiteral("WMI returns no items or WMI service is not accessible on remote node.");

// Label fields: the label padded with blanks to the field's width.
constexpr int SummaryField = 27;
// Equal to the summary's width but a separate constant, so one report's columns can be moved
// without shifting the other's.
constexpr int IPConfigField = 27;
// The longest label in AdapterRows has 36 characters, so 37 leaves one blank before its value. A
// longer label needs a larger width here.
constexpr int AdapterField = 37;

// Pads but does not cut: "Domain" gets 21 blanks in a field of 27, while a label longer than the
// width stays whole and its value follows directly, out of column.
QString field(const QString& label, int width)
{
    return label.leftJustified(width, QLatin1Char(' '));
}

// ---- Coded values of the system summary ---------------------------------------

// The texts of a coded property, from its first code on.
struct CodeTable {
    // The code that belongs to texts[0]; decode subtracts it to get the index.
    qint64 first;
    // Only a view of the array, which must outlive the table; the arrays below are static for this
    // reason.
    std::span<const char* const> texts;
};

// The position in the array is the code, here and in the tables that follow, so an entry inserted
// or moved changes the meaning of all codes after it.
constexpr const char* DomainRoleTexts[] = {"Standalone Workstation", "Member Workstation",      "Standalone Server",
                                           "Member Server",          "Backup Domain Controller", "Primary Domain Controller"};
// Serves two properties, AdminPasswordStatus and FrontPanelResetStatus; a changed text shows in
// both lines.
constexpr const char* PasswordStatusTexts[] = {"Disabled", "Enabled", "Not Implemented", "Unknown"};
constexpr const char* PowerStateTexts[] = {"Unknown",
                                           "Full Power",
                                           "Power Save - Low Power Mode",
                                           "Power Save - Standby",
                                           "Power Save - Unknown",
                                           "Power Cycle",
                                           "Power Off",
                                           "Power Save - Warning"};
constexpr const char* HardwareStateTexts[] = {"Other", "Unknown", "Safe", "Warning", "Critical", "Non-recoverable"};
// The power supply's table has "Save" where the others have "Safe".
constexpr const char* PowerSupplyStateTexts[] = {"Other", "Unknown", "Save", "Warning", "Critical", "Non-recoverable"};
constexpr const char* OSTypeTexts[] = {
    "Unknown",      "Other",         "MACROS",        "ATTUNIX",        "DGUX",        "DECNT",      "Digital Unix",
    "OpenVMS",      "HPUX",          "AIX",           "MVS",            "OS400",       "OS / 2",     "JavaVM",
    "MSDOS",        "WIN3x",         "WIN95",         "WIN98",          "WINNT",       "WINCE",      "NCR3000",
    "NetWare",      "OSF",           "DC / OS",       "Reliant UNIX",   "SCO UnixWare", "SCO OpenServer", "Sequent",
    "IRIX",         "Solaris",       "SunOS",         "U6000",          "ASERIES",     "TandemNSK",  "TandemNT",
    "BS2000",       "LINUX",         "Lynx",          "XENIX",          "VM / ESA",    "Interactive UNIX", "BSDUNIX",
    "FreeBSD",      "NetBSD",        "GNU Hurd",      "OS9",            "MACH Kernel", "Inferno",    "QNX",
    "EPOC",         "IxWorks",       "VxWorks",       "MiNT",           "BeOS",        "HP MPE",     "NextStep",
    "PalmPilot",    "Rhapsody"};
// Catches an entry lost or added while editing, which would shift the later codes; two entries
// swapped would still pass.
static_assert(std::size(OSTypeTexts) == 58);

const CodeTable DomainRoles{0, DomainRoleTexts};
const CodeTable PasswordStatuses{0, PasswordStatusTexts};
const CodeTable PowerStates{0, PowerStateTexts};
// Codes start at 1 here: code 3 is read from index 2 and gives "Safe", while code 0 lies below the
// table and gives an empty text.
const CodeTable HardwareStates{1, HardwareStateTexts};
const CodeTable PowerSupplyStates{1, PowerSupplyStateTexts};
const CodeTable OSTypes{0, OSTypeTexts};

// The text of a coded value; empty for Null and for a code the table does not hold.
QString decode(const Property& value, const CodeTable& table)
{
    const std::optional<qint64> code = value.toInteger();
    // The lower bound is tested first, so the difference is not negative when it is compared with
    // the size and later cast to an unsigned index. With OSTypes, code 18 gives "WINNT" and code
    // 58, one past the last entry, gives nothing.
    if (!code || *code < table.first || *code - table.first >= qint64(table.texts.size()))
        return {};
    return QString::fromLatin1(table.texts[std::size_t(*code - table.first)]);
}

// How summaryBlock turns a property into the text after its label. A new shape needs its own case
// in the switch there.
enum class Shape {
    Plain,    // the value text
    Trimmed,  // the value text without leading and trailing blanks
    Decoded,  // the text of the value's code
    Memory,   // a whole number with digit grouping; no line for Null or a non-number
};

struct SummaryRow {
    // The WMI property to read, and also the printed label when label is nullptr.
    const char* property;
    const char* label;  // nullptr: the property's name
    Shape shape = Shape::Plain;
    // Must be set for a Decoded row, since summaryBlock dereferences it without a test; the other
    // shapes ignore it.
    const CodeTable* codes = nullptr;
};

// The order of the rows is the order of the lines in the report. All labels are the property names
// themselves, the longest being 24 characters and so within the field of 27.
const SummaryRow ComputerSystemRows[] = {
    {"PrimaryOwnerName", nullptr},
    {"Manufacturer", nullptr, Shape::Trimmed},
    {"Model", nullptr, Shape::Trimmed},
    {"NumberOfProcessors", nullptr},
    {"Description", nullptr},
    {"SystemType", nullptr},
    {"Domain", nullptr, Shape::Trimmed},
    {"PartOfDomain", nullptr, Shape::Trimmed},
    {"Name", nullptr},
    {"Caption", nullptr},
    {"DomainRole", nullptr, Shape::Decoded, &DomainRoles},
    {"NetworkServerModeEnabled", nullptr},
    {"AdminPasswordStatus", nullptr, Shape::Decoded, &PasswordStatuses},
    {"BootupState", nullptr},
    {"ChassisBootupState", nullptr, Shape::Decoded, &HardwareStates},
    {"FrontPanelResetStatus", nullptr, Shape::Decoded, &PasswordStatuses},
    {"PowerState", nullptr, Shape::Decoded, &PowerStates},
    {"PowerSupplyState", nullptr, Shape::Decoded, &PowerSupplyStates},
    {"ThermalState", nullptr, Shape::Decoded, &HardwareStates},
};

// OSType is the one row with a label of its own. InstallDate and LastBootUpTime are Plain, so they
// appear as the value text and do not go through the date conversion used by the other reports.
const SummaryRow OperatingSystemRows[] = {
    {"BootDevice", nullptr},
    {"Distributed", nullptr},
    {"TotalVisibleMemorySize", nullptr, Shape::Memory},
    {"FreePhysicalMemory", nullptr, Shape::Memory},
    {"SystemDirectory", nullptr},
    {"WindowsDirectory", nullptr},
    {"OSType", "OS Type", Shape::Decoded, &OSTypes},
    {"Manufacturer", nullptr},
    {"Version", nullptr},
    {"BuildNumber", nullptr},
    {"BuildType", nullptr},
    {"Caption", nullptr},
    {"ServicePackMajorVersion", nullptr},
    {"ServicePackMinorVersion", nullptr},
    {"InstallDate", nullptr},
    {"RegisteredUser", nullptr},
    {"Organization", nullptr},
    {"NumberOfLicensedUsers", nullptr},
    {"NumberOfProcesses", nullptr},
    {"NumberOfUsers", nullptr},
    {"LastBootUpTime", nullptr},
    {"Status", nullptr},
};

// The block of one instance: a line per readable property.
QString summaryBlock(const Instance& instance, std::span<const SummaryRow> rows)
{
    QString block;
    for (const SummaryRow& row : rows) {
        const QString name = QString::fromLatin1(row.property);
        const Property value = instance.property(name);
        // An unreadable property leaves no line at all, unlike one whose text is empty, which
        // still gets its label.
        if (!value.isReadable())
            continue;
        QString text;
        switch (row.shape) {
        case Shape::Plain:
            text = value.text();
            break;
        case Shape::Trimmed:
            text = value.text().trimmed();
            break;
        case Shape::Decoded:
            // A code outside the table leaves the label with nothing after it; the line itself
            // stays.
            text = decode(value, *row.codes);
            break;
        case Shape::Memory: {
            const std::optional<qint64> kilobytes = value.toInteger();
            // This continue belongs to the for loop, not to the switch, so the whole line is
            // dropped instead of showing a label without a number.
            if (!kilobytes)
                continue;
            // Grouping follows the regional settings of the computer running the program, not
            // those of the node: 4193304 becomes 4,193,304 under US English settings.
            text = QLocale::system().toString(*kilobytes);
            break;
        }
        }
        block += field(row.label ? QString::fromLatin1(row.label) : name, SummaryField) + text + CrLf;
    }
    return block;
}

// The instances a bound service gives for a query; none when it cannot be
// bound or the query fails.
QList<Instance> instancesOf(const Service& service, const QString& className)
{
    // A failed binding is caught before the service is used, and the caller's loop then simply
    // runs zero times.
    if (!service.ok())
        return {};
    const QueryResult result = service.instancesOf(className);
    return result.ok() ? result.instances : QList<Instance>();
}

// The counterpart of instancesOf for a WQL statement, needed where a condition limits the
// instances; failures are flattened in the same way.
QList<Instance> query(const Service& service, const QString& wql)
{
    if (!service.ok())
        return {};
    const QueryResult result = service.execQuery(wql);
    return result.ok() ? result.instances : QList<Instance>();
}

// The lead must end with a blank, as the node name is attached directly. The result is two
// finished lines; callers add any empty lines around them.
QString noItemsText(const QString& lead, const QString& node)
{
    return lead + node + CrLf + NoItemsLine + CrLf;
}

// ---- IP configuration -----------------------------------------------------------

// Appends a labelled line (a line break first) for a single value: nothing when
// it cannot be read, the label alone for Null.
void labelled(QString& text, const QString& label, const Property& value, int width)
{
    // Because the break comes before the label, a skipped value leaves no gap, and the text ends
    // without a break until the next piece adds one.
    if (value.isReadable())
        text += CrLf + field(label, width) + value.text();
}

// Appends a labelled line per element of a list (nothing for Null or an
// unreadable list).
void eachElement(QString& text, const QString& label, const Property& value, int width)
{
    // The label is repeated for each element, so an adapter with two addresses shows two "IP
    // address:" lines.
    for (const QString& element : value.elements())
        text += CrLf + field(label, width) + element;
}

// A lease date of the IP configuration: the label and the date value.
void dateLine(QString& text, const QString& label, const Property& value)
{
    // A readable value that is Null or not a valid date still gives a line, with the label alone,
    // because the conversion then ends in an empty text.
    if (value.isReadable())
        text += CrLf + field(label, IPConfigField) + DateValueText(WMIDateToDate(value));
}

// Builds four sections (adapter, DNS, DHCP, WINS) whose headings appear even when no property
// below them has a value. The text is therefore not empty for any adapter, which
// GetIPConfiguration relies on.
QString ipConfigBlock(const Instance& adapter, int number)
{
    // Shortens the property lookups; it holds the adapter by reference and is used only inside
    // this call.
    auto p = [&adapter](const char* name) { return adapter.property(QString::fromLatin1(name)); };
    // Closes a section. The first break ends the last line and the next heading brings its own, so
    // two empty lines stand between sections, and likewise between two adapters.
    const QString two = CrLf + CrLf;
    QString block;
    block += CrLf + QStringLiteral("Network Adapter ") + QString::number(number);
    block += CrLf + QStringLiteral("=================");
    labelled(block, QStringLiteral("Description:"), p("Description"), IPConfigField);
    labelled(block, QStringLiteral("Physical (MAC) address:"), p("MACAddress"), IPConfigField);
    labelled(block, QStringLiteral("Host name:"), p("DNSHostName"), IPConfigField);
    eachElement(block, QStringLiteral("IP address:"), p("IPAddress"), IPConfigField);
    // Addresses and subnets are separate lists printed one after the other: all addresses first,
    // then all masks in their own order, so the first mask line goes with the first address line.
    eachElement(block, QStringLiteral("Subnet:"), p("IPSubnet"), IPConfigField);
    eachElement(block, QStringLiteral("Default gateway:"), p("DefaultIPGateway"), IPConfigField);
    block += two;
    block += CrLf + QStringLiteral("DNS");
    block += CrLf + QStringLiteral("===");
    block += CrLf + QStringLiteral("DNS servers in search order:");
    // Servers stand alone under their heading, without a label. Each is padded like one, so a name
    // of 11 characters is followed by 16 blanks.
    for (const QString& server : p("DNSServerSearchOrder").elements())
        block += CrLf + field(server, IPConfigField);
    labelled(block, QStringLiteral("DNS domain:"), p("DNSDomain"), IPConfigField);
    eachElement(block, QStringLiteral("DNS suffix search list:"), p("DNSDomainSuffixSearchOrder"), IPConfigField);
    block += two;
    block += CrLf + QStringLiteral(" DHCP");
    block += CrLf + QStringLiteral(" ====");
    labelled(block, QStringLiteral("DHCP enabled:"), p("DHCPEnabled"), IPConfigField);
    labelled(block, QStringLiteral("DHCP server:"), p("DHCPServer"), IPConfigField);
    dateLine(block, QStringLiteral("DHCP lease obtained:"), p("DHCPLeaseObtained"));
    dateLine(block, QStringLiteral("DHCP lease expires:"), p("DHCPLeaseExpires"));
    block += two;
    block += CrLf + QStringLiteral("WINS");
    block += CrLf + QStringLiteral("====");
    labelled(block, QStringLiteral("Primary WINS server:"), p("WINSPrimaryServer"), IPConfigField);
    labelled(block, QStringLiteral("Secondary WINS server:"), p("WINSSecondaryServer"), IPConfigField);
    block += two;
    return block;
}

// ---- Adapter configuration --------------------------------------------------------

struct AdapterRow {
    const char* label;
    const char* property;
};

// The left column is only printed and the right one only looked up, so a label may be reworded
// freely but a property name must match WMI's. The rows are printed in this order.
const AdapterRow AdapterRows[] = {
    {"DNS Host Name:", "DNSHostName"},
    {"ARP Always Source Route:", "ArpAlwaysSourceRoute"},
    {"ARP Use EtherSNAP:", "ArpUseEtherSNAP"},
    {"Database Path:", "DatabasePath"},
    {"Dead GW Detection Enabled:", "DeadGWDetectEnabled"},
    {"Default IP Gateway:", "DefaultIPGateway"},
    {"Default TOS:", "DefaultTOS"},
    {"Default TTL:", "DefaultTTL"},
    {"Description:", "Description"},
    {"DHCP Enabled:", "DHCPEnabled"},
    {"DHCP Lease Expires:", "DHCPLeaseExpires"},
    {"DHCP Lease Obtained:", "DHCPLeaseObtained"},
    {"DHCP Server:", "DHCPServer"},
    {"DNS Domain:", "DNSDomain"},
    {"DNS Domain Suffix Search Order:", "DNSDomainSuffixSearchOrder"},
    {"DNS Enabled For WINS Resolution:", "DNSEnabledForWINSResolution"},
    {"DNS Server Search Order:", "DNSServerSearchOrder"},
    {"Domain DNS Registration Enabled:", "DomainDNSRegistrationEnabled"},
    {"Forward Buffer Memory:", "ForwardBufferMemory"},
    {"Full DNS Registration Enabled:", "FullDNSRegistrationEnabled"},
    {"Gateway Cost Metric:", "GatewayCostMetric"},
    {"IGMP Level:", "IGMPLevel"},
    {"Index:", "Index"},
    {"IP Address:", "IPAddress"},
    {"IP Connection Metric:", "IPConnectionMetric"},
    {"IP Enabled:", "IPEnabled"},
    {"IP Filter Security Enabled:", "IPFilterSecurityEnabled"},
    {"IP Port Security Enabled:", "IPPortSecurityEnabled"},
    {"IPSec Permit IP Protocols:", "IPSecPermitIPProtocols"},
    {"IPSec Permit TCP Ports:", "IPSecPermitTCPPorts"},
    {"IPSec Permit UDP Ports:", "IPSecPermitUDPPorts"},
    {"IP Subnet:", "IPSubnet"},
    {"IP Use Zero Broadcast:", "IPUseZeroBroadcast"},
    {"IPX Address:", "IPXAddress"},
    {"IPX Enabled:", "IPXEnabled"},
    {"IPX Frame Type:", "IPXFrameType"},
    {"IPX Media Type:", "IPXMediaType"},
    {"IPX Network Number:", "IPXNetworkNumber"},
    {"IPX Virtual Net Number:", "IPXVirtualNetNumber"},
    {"Keep Alive Interval:", "KeepAliveInterval"},
    {"Keep Alive Time:", "KeepAliveTime"},
    {"MAC Address:", "MACAddress"},
    {"MTU:", "MTU"},
    {"Number of Forward Packets:", "NumForwardPackets"},
    {"PMTUBH Detect Enabled:", "PMTUBHDetectEnabled"},
    {"PMTU Discovery Enabled:", "PMTUDiscoveryEnabled"},
    {"Service Name:", "ServiceName"},
    {"Setting ID:", "SettingID"},
    {"TCPIP Netbios Options:", "TcpipNetbiosOptions"},
    {"TCP Maximum Connect Retransmissions:", "TcpMaxConnectRetransmissions"},
    {"TCP Maximum Data Retransmissions:", "TcpMaxDataRetransmissions"},
    {"TCP Num Connections:", "TcpNumConnections"},
    {"TCP Use RFC1122 Urgent Pointer:", "TcpUseRFC1122UrgentPointer"},
    {"TCP Window Size:", "TcpWindowSize"},
    {"WINS Enable LMHosts Lookup:", "WINSEnableLMHostsLookup"},
    {"WINS Host Lookup File:", "WINSHostLookupFile"},
    {"WINS Primary Server:", "WINSPrimaryServer"},
    {"WINS Scope ID:", "WINSScopeID"},
    {"WINS Secondary Server:", "WINSSecondaryServer"},
};
// Guards the number of settings against a row dropped by accident; a deliberate addition has to
// change the number too.
static_assert(std::size(AdapterRows) == 59);

// The block of one adapter: its caption, then a line per setting (one per
// element of a list, the label alone for Null); no line break at its end.
QString adapterBlock(const Instance& adapter)
{
    // The caption ends its own line and each setting starts with a break, which leaves one empty
    // line between the caption and the first setting.
    QString block = adapter.property(QStringLiteral("Caption")).text() + CrLf;
    for (const AdapterRow& row : AdapterRows) {
        // Made once per row and reused for each element, so the values of a list line up under the
        // same indented label.
        const QString label = CrLf + QLatin1Char('\t') + field(QString::fromLatin1(row.label), AdapterField);
        const Property value = adapter.property(QString::fromLatin1(row.property));
        // Has to come before the loop: Null yields no elements, so without this branch the setting
        // would vanish from the report instead of showing its label.
        if (value.isNull()) {
            block += label;
            continue;
        }
        for (const QString& element : value.elements())
            block += label + element;
    }
    return block;
}

// ---- Logged-on users --------------------------------------------------------------

struct ProfileRow {
    // Carries its own closing blank, as profile labels are not padded to a column.
    const char* label;
    const char* property;
    // Set for values to be shown as a date and time; the others are printed as WMI's text.
    bool date = false;
};

const ProfileRow ProfileRows[] = {
    {"Name: ", "Name"},
    {"Full Name: ", "FullName"},
    {"Home Directory: ", "HomeDirectory"},
    {"Home Directory Drive: ", "HomeDirectoryDrive"},
    {"Account Expires: ", "AccountExpires", true},
    {"Authorization Flags: ", "AuthorizationFlags"},
    {"Bad Password Count: ", "BadPasswordCount"},
    {"Caption: ", "Caption"},
    {"CodePage: ", "CodePage"},
    {"Comment: ", "Comment"},
    {"Country Code: ", "CountryCode"},
    {"Description: ", "Description"},
    {"Flags: ", "flags"},
    {"Last Logoff: ", "LastLogoff", true},
    {"Last Logon: ", "LastLogon", true},
    {"Logon Hours: ", "LogonHours"},
    {"Logon Server: ", "LogonServer"},
    {"Maximum Storage: ", "MaximumStorage"},
    {"Number Of Logons: ", "NumberOfLogons"},
    {"Password Age: ", "PasswordAge"},
    {"Password Expires: ", "PasswordExpires", true},
    {"Primary Group ID: ", "PrimaryGroupId"},
    {"Privileges: ", "privileges"},
    {"Profile: ", "Profile"},
    {"Script Path: ", "ScriptPath"},
    {"Setting ID: ", "SettingID"},
    {"Units Per Week: ", "UnitsPerWeek"},
    {"User Comment: ", "UserComment"},
    {"User Id: ", "UserId"},
    {"User Type: ", "UserType"},
    {"Workstations: ", "Workstations"},
};
static_assert(std::size(ProfileRows) == 31);

QString profileBlock(const Instance& profile)
{
    // The rule opens the block, so the text is not empty even when no property can be read, and
    // the rows can all start with a break.
    QString block = QString(46, QLatin1Char('='));
    for (const ProfileRow& row : ProfileRows) {
        const Property value = profile.property(QString::fromLatin1(row.property));
        if (!value.isReadable())
            continue;
        // For a date row, text that does not parse as a date leaves only the label.
        const QString text = row.date ? DateValueText(WMIDateToDate(value)) : value.text();
        block += CrLf + QString::fromLatin1(row.label) + text;
    }
    // The first break ends the last line, the second makes the empty line before the next
    // profile's rule.
    return block + CrLf + CrLf;
}

}  // namespace

QString BareName(const QString& node)
{
    // Both backslashes are needed for the cut: "\\SRV1" becomes "SRV1", while "\SRV1" and "SRV1"
    // come back as they are, so calling it on a bare name does no harm.
    return node.startsWith(QLatin1String("\\\\")) ? node.mid(2) : node;
}

QString DateValueText(const std::optional<QDateTime>& value)
{
    return value ? platform::regional::generalDate(*value) : QString();
}

QString WmiBusyText(const QString& node)
{
    return QStringLiteral("The WMI Service on node ") + node + QStringLiteral(" is not responding.");
}

}  // namespace nodetools

namespace modQuorvane {

// The reports are built from the node tools' blocks and texts.
using namespace nodetools;

std::optional<QDateTime> WMIDateToDate(const QString& value)
{
    constexpr int Digits = 14;
    // Must precede the loop, which reads 14 characters by index; an empty text also ends here.
    if (value.size() < Digits)
        return std::nullopt;
    // Compares with '0' to '9' because QChar's own digit test accepts digits of other scripts too.
    // Signs, blanks and the asterisks WMI uses for unknown fields are refused, so the conversions
    // below work on digits only.
    for (int i = 0; i < Digits; ++i)
        if (value.at(i) < QLatin1Char('0') || value.at(i) > QLatin1Char('9'))
            return std::nullopt;
    const auto number = [&value](int from, int length) { return value.mid(from, length).toInt(); };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    // Digits alone do not make a date: a month of 13, a thirtieth of February or an hour of 24 is
    // refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Takes the fields as local time, so the node's own clock reading is shown whatever its zone.
    return QDateTime(date, time);
}

std::optional<QDateTime> WMIDateToDate(const Property& value)
{
    // Stops a property without a value before its text is asked for; any other goes to the
    // overload for text, where the form is checked.
    if (!value.hasValue())
        return std::nullopt;
    return WMIDateToDate(value.text());
}

QString GetSystemSummary(const QString& node, const WmiAccess& access)
{
    // Names the node as it was passed in, with its backslashes, whereas the other three reports
    // use the bare name, and ends with an extra empty line.
    const QString noItems = QStringLiteral("Can't get System Summary for node ") + node + CrLf + NoItemsLine + CrLf + CrLf;
    if (!access.checkConnection(node))
        return noItems;
    const QString bare = BareName(node);

    QString text = CrLf + QStringLiteral("\tOperating Environment:") + CrLf + CrLf;
    {
        // The inner braces release this service before the next one is bound. Each class is read
        // through its own binding, so a failure of the first does not keep the operating system
        // block from being tried.
        const Service service = access.bind(bare);
        for (const Instance& system : instancesOf(service, QStringLiteral("Win32_ComputerSystem")))
            text += summaryBlock(system, ComputerSystemRows);
    }
    const Service service = access.bind(bare);
    // Written whether or not the first block has lines; a failed query leaves the heading with
    // nothing under it, and the no-items text is not used at this point.
    text += CrLf + QStringLiteral("\tOperating System:") + CrLf + CrLf;
    for (const Instance& system : query(service, QStringLiteral("select * from Win32_OperatingSystem where Primary=true")))
        text += summaryBlock(system, OperatingSystemRows);
    return text;
}

QString GetIPConfiguration(const QString& node, const WmiAccess& access)
{
    // The empty result lets a caller tell a failed check, which the check itself has already
    // reported, from a node that answered with nothing.
    if (!access.checkConnection(node))
        return {};
    const QString bare = BareName(node);
    const QString noItems = noItemsText(QStringLiteral("Can't get IP Configuration for node "), bare);

    const Service service = access.bind(bare);
    QString text;
    // Counts the adapters in this report from 1. The query returns only IP-enabled ones, so the
    // number is not the adapter's Index property.
    int number = 1;
    for (const Instance& adapter :
         query(service, QStringLiteral("SELECT * FROM Win32_NetworkAdapterConfiguration WHERE IPEnabled = True")))
        text += ipConfigBlock(adapter, number++);
    // Empty here means that the loop met no adapter, since each block has at least its headings.
    return text.isEmpty() ? noItems : text;
}

QString GetAdapterConfiguration(const QString& node, const WmiAccess& access)
{
    if (!access.checkConnection(node))
        return {};
    const QString bare = BareName(node);
    const QString noItems = noItemsText(QStringLiteral("Can't get Adapter Configuration for node "), bare);

    const Service service = access.bind(bare);
    // Every adapter with a DNS host name is listed; two empty lines stand
    // between one block and the caption of the next.
    QStringList blocks;
    // The query has no condition; the host name is tested here instead, and a Null name and an
    // empty one both drop the adapter.
    for (const Instance& adapter : query(service, QStringLiteral("Select * from Win32_NetworkAdapterConfiguration")))
        if (!adapter.property(QStringLiteral("DNSHostName")).text().isEmpty())
            blocks.append(adapterBlock(adapter));
    // Blocks are collected in a list so that the separator stands only between them: one adapter
    // gives just its block, and the report ends without a line break.
    return blocks.isEmpty() ? noItems : blocks.join(CrLf + CrLf + CrLf);
}

QString GetCurrentUsers(const QString& node, const WmiAccess& access)
{
    if (!access.checkConnection(node))
        return {};
    const QString bare = BareName(node);
    // The extra breaks set an empty line before and after the two lines of the message.
    const QString noItems = CrLf + noItemsText(QStringLiteral("Can't show current users on node "), bare) + CrLf;

    const Service service = access.bind(bare);
    QString text;
    // Only a Null full name drops a profile. One that is present but empty is kept, unlike the
    // host name test of the adapter report, which compares the text.
    for (const Instance& profile : query(service, QStringLiteral("Select * from Win32_NetworkLoginProfile")))
        if (!profile.property(QStringLiteral("FullName")).isNull())
            text += profileBlock(profile);
    return text.isEmpty() ? noItems : text;
}

}  // namespace modQuorvane
