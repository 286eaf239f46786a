/*
 * Describes four WMI classes in constant tables and uses them to type, normalise and complete
 * property values. Lookups go from class name to table to column, without regard to case. A text
 * from node.ini takes its column's type, is brought to that type's canonical form and becomes a
 * Property; instances of this machine come from one source function per class and are then filled
 * up with Null. A new class needs its table, an entry in findClass and a branch in localInstances:
 * with the entry alone it would be known but have no local instances.
 */
#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

// One property of a class. The name is the spelling that properties() gives out, and array tells
// whether a node.ini text is split into elements.
struct Column {
    const char* name;
    CimType type;
    bool array;
};

constexpr CimType S = CimType::String;
constexpr CimType B = CimType::Boolean;
constexpr CimType I = CimType::Integer;
constexpr CimType D = CimType::DateTime;

// The properties of each class that the programs read, with their types.
constexpr Column kComputerSystem[] = {
    {"AdminPasswordStatus", I, false},
    {"BootupState", S, false},
    {"Caption", S, false},
    {"ChassisBootupState", I, false},
    {"CurrentTimeZone", I, false},
    {"Description", S, false},
    {"DNSHostName", S, false},
    {"Domain", S, false},
    {"DomainRole", I, false},
    {"FrontPanelResetStatus", I, false},
    {"Manufacturer", S, false},
    {"Model", S, false},
    {"Name", S, false},
    {"NetworkServerModeEnabled", B, false},
    {"NumberOfLogicalProcessors", I, false},
    {"NumberOfProcessors", I, false},
    {"PartOfDomain", B, false},
    {"PowerState", I, false},
    {"PowerSupplyState", I, false},
    {"PrimaryOwnerName", S, false},
    {"Status", S, false},
    {"SystemType", S, false},
    {"ThermalState", I, false},
    {"TotalPhysicalMemory", I, false},
    {"UserName", S, false},
    {"Workgroup", S, false},
};

// BuildNumber and SerialNumber are strings although they may be all digits: "0019" stays as
// written, where an integer column would make it "19".
constexpr Column kOperatingSystem[] = {
    {"BootDevice", S, false},
    {"BuildNumber", S, false},
    {"BuildType", S, false},
    {"Caption", S, false},
    {"CSDVersion", S, false},
    {"CSName", S, false},
    {"CurrentTimeZone", I, false},
    {"Distributed", B, false},
    {"FreePhysicalMemory", I, false},
    {"FreeVirtualMemory", I, false},
    {"InstallDate", D, false},
    {"LastBootUpTime", D, false},
    {"LocalDateTime", D, false},
    {"Manufacturer", S, false},
    {"Name", S, false},
    {"NumberOfLicensedUsers", I, false},
    {"NumberOfProcesses", I, false},
    {"NumberOfUsers", I, false},
    {"Organization", S, false},
    {"OSArchitecture", S, false},
    {"OSType", I, false},
    {"Primary", B, false},
    {"RegisteredUser", S, false},
    {"SerialNumber", S, false},
    {"ServicePackMajorVersion", I, false},
    {"ServicePackMinorVersion", I, false},
    {"Status", S, false},
    {"SystemDirectory", S, false},
    {"SystemDrive", S, false},
    {"TotalVirtualMemorySize", I, false},
    {"TotalVisibleMemorySize", I, false},
    {"Version", S, false},
    {"WindowsDirectory", S, false},
};

// GatewayCostMetric and IPXFrameType are integer arrays, so a single element that is no number
// makes fromIniText keep the whole list as strings.
constexpr Column kNetworkAdapterConfiguration[] = {
    {"ArpAlwaysSourceRoute", B, false},
    {"ArpUseEtherSNAP", B, false},
    {"Caption", S, false},
    {"DatabasePath", S, false},
    {"DeadGWDetectEnabled", B, false},
    {"DefaultIPGateway", S, true},
    {"DefaultTOS", I, false},
    {"DefaultTTL", I, false},
    {"Description", S, false},
    {"DHCPEnabled", B, false},
    {"DHCPLeaseExpires", D, false},
    {"DHCPLeaseObtained", D, false},
    {"DHCPServer", S, false},
    {"DNSDomain", S, false},
    {"DNSDomainSuffixSearchOrder", S, true},
    {"DNSEnabledForWINSResolution", B, false},
    {"DNSHostName", S, false},
    {"DNSServerSearchOrder", S, true},
    {"DomainDNSRegistrationEnabled", B, false},
    {"ForwardBufferMemory", I, false},
    {"FullDNSRegistrationEnabled", B, false},
    {"GatewayCostMetric", I, true},
    {"IGMPLevel", I, false},
    {"Index", I, false},
    {"InterfaceIndex", I, false},
    {"IPAddress", S, true},
    {"IPConnectionMetric", I, false},
    {"IPEnabled", B, false},
    {"IPFilterSecurityEnabled", B, false},
    {"IPPortSecurityEnabled", B, false},
    {"IPSecPermitIPProtocols", S, true},
    {"IPSecPermitTCPPorts", S, true},
    {"IPSecPermitUDPPorts", S, true},
    {"IPSubnet", S, true},
    {"IPUseZeroBroadcast", B, false},
    {"IPXAddress", S, false},
    {"IPXEnabled", B, false},
    {"IPXFrameType", I, true},
    {"IPXMediaType", I, false},
    {"IPXNetworkNumber", S, true},
    {"IPXVirtualNetNumber", S, false},
    {"KeepAliveInterval", I, false},
    {"KeepAliveTime", I, false},
    {"MACAddress", S, false},
    {"MTU", I, false},
    {"NumForwardPackets", I, false},
    {"PMTUBHDetectEnabled", B, false},
    {"PMTUDiscoveryEnabled", B, false},
    {"ServiceName", S, false},
    {"SettingID", S, false},
    {"TcpipNetbiosOptions", I, false},
    {"TcpMaxConnectRetransmissions", I, false},
    {"TcpMaxDataRetransmissions", I, false},
    {"TcpNumConnections", I, false},
    {"TcpUseRFC1122UrgentPointer", B, false},
    {"TcpWindowSize", I, false},
    {"WINSEnableLMHostsLookup", B, false},
    {"WINSHostLookupFile", S, false},
    {"WINSPrimaryServer", S, false},
    {"WINSScopeID", S, false},
    {"WINSSecondaryServer", S, false},
};

constexpr Column kNetworkLoginProfile[] = {
    {"AccountExpires", D, false},
    {"AuthorizationFlags", I, false},
    {"BadPasswordCount", I, false},
    {"Caption", S, false},
    {"CodePage", I, false},
    {"Comment", S, false},
    {"CountryCode", I, false},
    {"Description", S, false},
    {"Flags", I, false},
    {"FullName", S, false},
    {"HomeDirectory", S, false},
    {"HomeDirectoryDrive", S, false},
    {"LastLogoff", D, false},
    {"LastLogon", D, false},
    {"LogonHours", S, false},
    {"LogonServer", S, false},
    {"MaximumStorage", I, false},
    {"Name", S, false},
    {"NumberOfLogons", I, false},
    // An interval ("ddddddddHHMMSS.mmmmmm:000"), delivered as text.
    {"PasswordAge", D, false},
    {"PasswordExpires", D, false},
    {"PrimaryGroupId", I, false},
    {"Privileges", I, false},
    {"Profile", S, false},
    {"ScriptPath", S, false},
    {"SettingID", S, false},
    {"UnitsPerWeek", I, false},
    {"UserComment", S, false},
    {"UserId", I, false},
    {"UserType", S, false},
    {"Workstations", S, false},
};

// A class's name and its table as a half-open range, end being one past the last column. It owns
// nothing: all three pointers must refer to objects that outlive it.
struct ClassColumns {
    const QString* name;
    const Column* begin;
    const Column* end;
};

// Takes the table by reference to an array so that its length N is deduced and can't disagree with
// the table. The address of name is kept, so a temporary string must not be passed.
template <std::size_t N>
ClassColumns columnsOf(const QString& name, const Column (&columns)[N])
{
    return {&name, columns, columns + N};
}

const ClassColumns* findClass(const QString& className)
{
    // Built on the first call and kept, so the entry pointers handed out stay valid until the
    // program ends.
    static const ClassColumns kClasses[] = {
        columnsOf(ComputerSystem, kComputerSystem),
        columnsOf(OperatingSystem, kOperatingSystem),
        columnsOf(NetworkAdapterConfiguration, kNetworkAdapterConfiguration),
        columnsOf(NetworkLoginProfile, kNetworkLoginProfile),
    };
    for (const ClassColumns& entry : kClasses)
        if (QString::compare(*entry.name, className, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// Null means either an unknown class or a known class without that property; callers can't tell
// the two apart.
const Column* findColumn(const QString& className, const QString& property)
{
    const ClassColumns* entry = findClass(className);
    if (!entry)
        return nullptr;
    for (const Column* column = entry->begin; column != entry->end; ++column)
        if (QString::compare(QLatin1String(column->name), property, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

// "YES" and "1" both become "True". Blanks are not trimmed here, so a quoted " yes" gives no value
// and stays a text.
std::optional<QString> canonicalBoolean(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == u"true" || lower == u"yes" || lower == u"1")
        return QStringLiteral("True");
    if (lower == u"false" || lower == u"no" || lower == u"0")
        return QStringLiteral("False");
    return std::nullopt;
}

std::optional<QString> canonicalInteger(const QString& text)
{
    bool ok = false;
    // The signed reading comes first because it takes negative numbers, which the unsigned one
    // refuses. Leading zeros go: "007" becomes "7". The base is 10, so "0x10" is not a number
    // here.
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return QString::number(number);
    // For example, 18446744073709551615 fails the signed reading and passes this one; a larger
    // number fails both and gives no value.
    const quint64 large = text.toULongLong(&ok);  // uint64 values above the signed range
    return ok ? std::optional<QString>(QString::number(large)) : std::nullopt;
}

// An element in its type's canonical text; no value when it does not read as the type.
std::optional<QString> canonical(CimType type, const QString& text)
{
    switch (type) {
    case CimType::Boolean:
        return canonicalBoolean(text);
    case CimType::Integer:
        return canonicalInteger(text);
    // Strings and date-times pass through unchanged, so they always have a value; a date-time's
    // form is not checked here.
    case CimType::String:
    case CimType::DateTime:
        break;
    }
    return text;
}

}  // namespace

// Gives the table's spelling, not the caller's: "win32_computersystem" comes back as
// "Win32_ComputerSystem".
std::optional<QString> known(const QString& className)
{
    if (const ClassColumns* entry = findClass(className))
        return *entry->name;
    return std::nullopt;
}

std::optional<PropertyType> propertyType(const QString& className, const QString& property)
{
    if (const Column* column = findColumn(className, property))
        return PropertyType{column->type, column->array};
    return std::nullopt;
}

// The names come in the order of the class's table; an unknown class gives an empty list.
QStringList properties(const QString& className)
{
    QStringList names;
    if (const ClassColumns* entry = findClass(className))
        for (const Column* column = entry->begin; column != entry->end; ++column)
            names.append(QLatin1String(column->name));
    return names;
}

// Works in a fixed order: quotes off, Null check, split into elements, each element to canonical
// text. A text is never refused: when its type doesn't fit, it falls back to strings.
Property fromIniText(const QString& className, const QString& property, const QString& written)
{
    // An unknown class or key gets the default type, a single string, so its text passes through
    // as it is.
    const PropertyType type = propertyType(className, property).value_or(PropertyType{});
    // A value in double quotes keeps its blanks (the file's values are trimmed).
    const bool quoted = written.size() >= 2 && written.startsWith(u'"') && written.endsWith(u'"');
    // The size test above keeps a lone double quote from counting as both the opening and the
    // closing one.
    const QString text = quoted ? written.mid(1, written.size() - 2) : written;
    // Compared after the quotes are off, so "(null)" in double quotes is Null as well. The Null
    // still carries the property's type and array flag.
    if (QString::compare(text, u"(null)", Qt::CaseInsensitive) == 0)
        return Property::null(type.type, type.array);

    QStringList elements;
    if (type.array) {
        if (!text.isEmpty())
            for (const QString& element : text.split(QLatin1Char(';')))
                elements.append(element.trimmed());
    } else {
        elements.append(text);
    }

    QStringList canonicalTexts;
    for (const QString& element : elements) {
        // One element that doesn't fit decides for the whole value: "1;x" in an integer array
        // becomes the strings "1" and "x", since a Property is built with one type for all its
        // elements. An empty text for an integer property likewise stays an empty string.
        const std::optional<QString> value = canonical(type.type, element);
        if (!value)  // written otherwise than its type reads: keep the text as written
            return type.array ? Property::strings(elements) : Property::string(text);
        canonicalTexts.append(*value);
    }
    return Property::fromTexts(type.type, type.array, canonicalTexts);
}

// Values already held are left alone, and an instance of an unknown class is not changed, as
// properties() is empty for it.
void completeWithNull(Instance& instance)
{
    // Taken once before the loop; the names set below are distinct within a table, so the list
    // needs no refreshing.
    const QStringList held = instance.propertyNames();
    for (const QString& name : properties(instance.className())) {
        if (held.contains(name, Qt::CaseInsensitive))
            continue;
        // The name comes from the same table, so the type is found and the default is not used.
        const PropertyType type = propertyType(instance.className(), name).value_or(PropertyType{});
        instance.set(name, Property::null(type.type, type.array));
    }
}

// Calls the class's source anew each time; nothing is kept between calls. An unknown class gives
// an empty list.
QList<Instance> localInstances(const QString& className)
{
    QList<Instance> instances;
    if (QString::compare(className, ComputerSystem, Qt::CaseInsensitive) == 0)
        instances.append(localComputerSystem());
    else if (QString::compare(className, OperatingSystem, Qt::CaseInsensitive) == 0)
        instances.append(localOperatingSystem());
    else if (QString::compare(className, NetworkAdapterConfiguration, Qt::CaseInsensitive) == 0)
        instances = localNetworkAdapters();
    else if (QString::compare(className, NetworkLoginProfile, Qt::CaseInsensitive) == 0)
        instances = localLoginProfiles();
    // Done here for every source, so a source sets only what it could read. The loop needs a
    // non-const reference: with a copy, the added Nulls would be lost.
    for (Instance& instance : instances)
        completeWithNull(instance);
    return instances;
}

}  // namespace platform::wmi::classes
