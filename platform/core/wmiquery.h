#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/core/network.h"

// The WMI service of a node ("winmgmts:\\" + target + "\root\cimv2"), as the
// scripting interface offers it: InstancesOf a class, ExecQuery of a simple
// WQL query, property reads by name and the two DHCP lease methods of
// Win32_NetworkAdapterConfiguration. Classes: Win32_ComputerSystem,
// Win32_OperatingSystem, Win32_NetworkAdapterConfiguration,
// Win32_NetworkLoginProfile.
//
// Where the answers come from:
//  - The local node (this machine's computer name, ".", "localhost",
//    127.0.0.1 or one of this machine's own IPv4 addresses): the real machine,
//    read when a query runs (see "The local node" below), whatever the network
//    folder holds for it.
//  - Any other node: its node.ini in the network folder. One section per
//    instance, named by the class ([Win32_OperatingSystem]; several instances
//    as [Win32_NetworkAdapterConfiguration.1], .2, ..., returned in the order
//    the sections stand in the file), one key per property. A missing key
//    cannot be read, "(null)" is Null, an array lists its elements separated
//    by ";", a value in double quotes keeps its leading and trailing blanks.
//    Values take the types of the class's properties: a Boolean reads
//    true/false (also yes/no, 1/0) in any case, an integer decimal digits; a
//    value that does not read as its type is kept as the text written.
//    A node is found by its computer name (with or without the two leading
//    backslashes, case ignored) or by its IPv4 address (node.ini address=).
//    node.ini is read anew for every call.
//
// Failures, with the result code and text a Windows client gets:
//  - a node that is not in the network folder, a target that is no node
//    name, an offline node (online=false): 0x800706BA "The RPC server is
//    unavailable.";
//  - a node with connect_error=N: the Windows error N as a result code
//    (0x80070000 + N), e.g. 5 gives 0x80070005 "Access is denied.";
//  - a node with wmi_error=CODE in its [node] section: the node can be
//    reached (connections to it succeed) but its WMI service fails with CODE
//    (hexadecimal with 0x, or decimal);
//  - a class the service does not know: 0x80041010 "Invalid class"; a query
//    of another form than "select * from CLASS [where PROP=VALUE [and ...]]",
//    or one naming a property the class does not have: 0x80041017 "Invalid
//    query"; a method the class does not have: 0x8004102E "Invalid method".
//  - A caller that treats reading an unreadable property as a failure (as the
//    scripting runtime does) reports Error::fromCode(hresult::NoSuchProperty).
//
// Waiting: every call is synchronous and quick (it reads node.ini or the
// machine). The one exception is a node whose [node] section sets
// wmi_delay_ms=N (a slow node, for tests of the request-pending dialog):
// connecting to it takes N ms. The wait runs in slices of at most 100 ms, and
// after each slice the caller's Yield is called with the time waited so far.
// A window passes a Yield that processes pending events (so it repaints and
// Abort is seen) and, once the time waited passes the request-pending
// dialog's time-out (its settings are the program's: Quorvane keeps them in
// its state, RequestPending), shows the dialog's text under its title without
// a modal loop (a non-modal box, hidden again when connect returns).
//
// The local node:
// Win32_ComputerSystem
//   real:   Name and Caption (the computer name), DNSHostName (the host name),
//           Domain and Workgroup (the network folder's domain that holds this
//           computer, else "WORKGROUP"), Manufacturer and Model (DMI
//           sys_vendor and product_name; Null on a machine without DMI),
//           SystemType ("x64-based PC", "X86-based PC", "ARM64-based PC", else
//           the machine type), NumberOfProcessors (physical packages; Null when
//           the topology is not shown), NumberOfLogicalProcessors,
//           TotalPhysicalMemory (bytes), UserName (COMPUTERNAME\user, the
//           account running the program), BootupState ("Normal boot", or
//           "Fail-safe boot" after a rescue or emergency boot),
//           CurrentTimeZone (minutes from UTC).
//   fixed:  PartOfDomain False, DomainRole 0 (a standalone workstation: this
//           machine is in no Windows domain), Status "OK"; the hardware states
//           that the firmware does not tell an ordinary user read "unknown":
//           AdminPasswordStatus 3, FrontPanelResetStatus 3, ChassisBootupState
//           2, PowerSupplyState 2, ThermalState 2, PowerState 0.
//   Null:   PrimaryOwnerName, Description, NetworkServerModeEnabled.
// Win32_OperatingSystem (one instance, Primary True)
//   real:   Caption (os-release PRETTY_NAME), Version (the kernel's version
//           numbers, "6.1.0"), BuildNumber (the kernel release,
//           "6.1.0-18-amd64"), BuildType (the kernel's build text),
//           Manufacturer (os-release VENDOR_NAME; Null without it), CSName,
//           BootDevice (the device mounted on /), LastBootUpTime (the kernel's
//           boot time), LocalDateTime, CurrentTimeZone, InstallDate (the
//           creation time of the root folder; Null where the file system does
//           not keep it), TotalVisibleMemorySize, FreePhysicalMemory (the
//           available memory), TotalVirtualMemorySize and FreeVirtualMemory
//           (memory and swap), all in kilobytes, NumberOfProcesses,
//           NumberOfUsers (login sessions in utmp), OSArchitecture.
//   fixed:  OSType 36 (LINUX), Primary True, Distributed False,
//           ServicePackMajorVersion and ServicePackMinorVersion 0, Status "OK",
//           WindowsDirectory Z:\usr, SystemDirectory Z:\usr\bin, SystemDrive
//           Z:, Name (Caption|WindowsDirectory|BootDevice).
//   Null:   CSDVersion (no service packs), RegisteredUser, Organization,
//           SerialNumber, NumberOfLicensedUsers.
// Every property named here can be read on the local node (a value or Null);
// any other property cannot be read.
namespace platform::wmi {

// Result codes (HRESULT) of the failures above.
namespace hresult {
inline constexpr quint32 AccessDenied = 0x80070005;
inline constexpr quint32 RpcServerUnavailable = 0x800706BA;
inline constexpr quint32 Failed = 0x80041001;
inline constexpr quint32 NotFound = 0x80041002;
inline constexpr quint32 NotSupported = 0x8004100C;
inline constexpr quint32 InvalidClass = 0x80041010;
inline constexpr quint32 InvalidQuery = 0x80041017;
inline constexpr quint32 InvalidMethod = 0x8004102E;
// Reading a property an object does not have (the scripting runtime's error 438).
inline constexpr quint32 NoSuchProperty = 0x800A01B6;
}  // namespace hresult

// The return values of the DHCP lease methods.
namespace methodresult {
inline constexpr quint32 Success = 0;
inline constexpr quint32 NotSupportedOnPlatform = 64;
inline constexpr quint32 UnableToRenew = 82;
inline constexpr quint32 UnableToRelease = 83;
inline constexpr quint32 IpNotEnabled = 84;
inline constexpr quint32 DhcpNotEnabled = 100;
}  // namespace methodresult

struct Error {
    quint32 code = 0;     // the result code, e.g. 0x800706BA
    QString description;  // its text, e.g. "The RPC server is unavailable."

    // The error number as the scripting runtime's Err.Number shows it: the
    // code as a signed 32-bit number (0x800706BA is -2147023174), and a
    // runtime error (0x800A....) as its own number (438).
    qint32 number() const;

    // The error of a result code, with the system's text for it.
    static Error fromCode(quint32 code);
    // The error of a Windows system error number N (code 0x80070000 + N).
    static Error fromWin32(int win32Error);
};

// The type of a property's value (of each element, for an array).
enum class CimType { String, Boolean, Integer, DateTime };

// One property of an instance: a value, Null, or not readable.
class Property {
public:
    enum class State { Value, Null, NotReadable };

    Property() = default;  // not readable
    static Property null(CimType type = CimType::String, bool array = false);
    static Property string(const QString& value);
    static Property boolean(bool value);
    static Property integer(qint64 value);
    static Property dateTime(const QString& value);  // a WMI date-time text
    static Property strings(const QStringList& values);
    static Property integers(const QList<qint64>& values);
    // A value of the given type from its texts (each already canonical).
    static Property fromTexts(CimType type, bool array, const QStringList& texts);

    State state() const { return state_; }
    bool hasValue() const { return state_ == State::Value; }
    bool isNull() const { return state_ == State::Null; }
    bool isReadable() const { return state_ != State::NotReadable; }
    CimType type() const { return type_; }
    bool isArray() const { return array_; }

    // The value as text, the way a value is written: a text as it is, a
    // Boolean as "True" or "False", an integer in decimal digits, a
    // date-time as its WMI text; an array's elements joined by ";".
    // Empty for Null and for a property that cannot be read.
    QString text() const;
    // The elements of an array (one for a single value), each as text();
    // none for Null and for a property that cannot be read.
    QStringList elements() const { return state_ == State::Value ? texts_ : QStringList(); }
    // The value of a single integer or Boolean; no value otherwise.
    std::optional<qint64> toInteger() const;
    std::optional<bool> toBoolean() const;

    bool operator==(const Property& other) const = default;

private:
    State state_ = State::NotReadable;
    CimType type_ = CimType::String;
    bool array_ = false;
    QStringList texts_;
};

// One instance of a class: its properties by name (compared without regard
// to case).
class Instance {
public:
    Instance() = default;
    explicit Instance(const QString& className, const QString& section = {});

    QString className() const { return className_; }
    // The node.ini section the instance comes from (empty on the local node).
    QString section() const { return section_; }

    Property property(const QString& name) const;
    QStringList propertyNames() const;
    void set(const QString& name, const Property& value);

private:
    QString className_;
    QString section_;
    QList<QPair<QString, Property>> properties_;
};

struct QueryResult {
    QList<Instance> instances;
    std::optional<Error> error;
    bool ok() const { return !error; }
};

struct MethodResult {
    quint32 returnValue = 0;    // the method's own result (methodresult)
    std::optional<Error> error; // the call itself failed
    bool ok() const { return !error; }
};

// Called after each slice of a wait on a slow node, with the time waited so far.
using Yield = std::function<void(qint64 elapsedMs)>;

class Service {
public:
    // Opens the root\cimv2 namespace of a target: a node name with or without
    // its two leading backslashes, an IPv4 address, or the local node.
    static Service connect(const QString& target, const Yield& yield = {});

    bool ok() const { return !error_; }
    const std::optional<Error>& error() const { return error_; }
    bool isLocal() const { return local_; }

    // Every instance of a class.
    QueryResult instancesOf(const QString& className) const;
    // The instances a query "select * from CLASS [where PROP=VALUE [and ...]]"
    // selects; keywords and names without regard to case, VALUE is True,
    // False, a decimal integer or a text in single or double quotes (compared
    // without regard to case). Null and unreadable values match nothing.
    QueryResult execQuery(const QString& query) const;
    // Calls a method of an instance that this service returned:
    // ReleaseDHCPLease or RenewDHCPLease of Win32_NetworkAdapterConfiguration
    // (names without regard to case; others fail with InvalidMethod).
    // On the local node they return NotSupportedOnPlatform and change nothing
    // on this machine. On a node they act on the adapter's section in node.ini:
    // release keeps the adapter's IPAddress, IPSubnet, DefaultIPGateway,
    // DHCPServer, DHCPLeaseObtained and DHCPLeaseExpires (those it has) in keys
    // "released.<property>" of the section and empties them (IPAddress and
    // IPSubnet "0.0.0.0", the others Null); renewal puts the kept values back
    // and removes the keys. Releasing a released adapter, or renewing one that
    // holds its lease, changes nothing and succeeds. An adapter whose IPEnabled
    // is not True returns IpNotEnabled, one whose DHCPEnabled is not True
    // DhcpNotEnabled. The node is checked again first (it fails as a query
    // would); an adapter whose section is gone fails with 0x80041002 "Not
    // found", one whose section's name stands more than once in node.ini with
    // 0x80041001 and a text that says so; a node.ini that cannot be written,
    // or that its readers would refuse once written (larger than
    // network::kMaxFileSize), fails with the reason and is left as it was.
    // Each change of a node's node.ini (read, edit, replace) is one step:
    // changes made at the same time, by this process or another, take turns,
    // and the yield is called after each slice of 100 ms that one waits for
    // its turn.
    MethodResult execMethod(const Instance& instance, const QString& method, const Yield& yield = {}) const;

private:
    // The node's current data, read anew (it may have changed since connect).
    std::optional<platform::network::Node> currentNode() const;

    std::optional<Error> error_;
    bool local_ = false;
    QString nodeName_;    // the node's computer name (not local)
    QString nodeDomain_;  // and its domain
};

// A date and time as a WMI date-time text "yyyymmddHHMMSS.mmmmmm+UUU"
// (UUU: the offset from UTC in minutes, with its sign).
QString toDateTimeText(const QDateTime& when);

}  // namespace platform::wmi
