#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/wmiquery.h"

namespace platform::beneath {
class Folder;
}

// The WMI classes the service knows, their properties' types, and where each
// class's local instances come from. Used by the WMI service (wmiquery.h).
namespace platform::wmi::classes {

inline const QString ComputerSystem = QStringLiteral("Win32_ComputerSystem");
inline const QString OperatingSystem = QStringLiteral("Win32_OperatingSystem");
inline const QString NetworkAdapterConfiguration = QStringLiteral("Win32_NetworkAdapterConfiguration");
inline const QString NetworkLoginProfile = QStringLiteral("Win32_NetworkLoginProfile");

struct PropertyType {
    CimType type = CimType::String;
    bool array = false;
};

// The class's name as WMI spells it, when the service knows the class
// (the name is compared without regard to case).
std::optional<QString> known(const QString& className);

// The type of a property of a known class (name compared without regard to
// case); no value when the class has no such property.
std::optional<PropertyType> propertyType(const QString& className, const QString& property);

// The properties of a known class, as WMI spells them.
QStringList properties(const QString& className);

// The value of a node.ini text for a property: "(null)" is Null, an array's
// elements are separated by ";", a value in double quotes is what stands
// between them (blanks kept), and a text that does not read as the
// property's type is kept as a text. A key the class does not have is a text.
Property fromIniText(const QString& className, const QString& property, const QString& text);

// Gives every property of the instance's class that it does not hold the
// value Null (the local node knows every property, if only as Null).
void completeWithNull(Instance& instance);

// The local node's instances of a known class, read from this machine.
QList<Instance> localInstances(const QString& className);

// The local sources, one per class (wmilocalsystem.cpp, wmilocaladapters.cpp,
// wmilocalprofiles.cpp).
Instance localComputerSystem();
Instance localOperatingSystem();
QList<Instance> localNetworkAdapters();
QList<Instance> localLoginProfiles();

// Releases or renews the DHCP lease of the adapter whose section of a node's
// node.ini is named section (Service::execMethod tells how). node.ini is
// read and replaced beneath the node's folder held open, under a lock on the
// folder that every change takes (yield is called while another change
// holds it); nodeFolder is the folder's path, to name the file in a failure.
MethodResult changeLease(const beneath::Folder& node, const QString& nodeFolder, const QString& section, bool release,
                         const Yield& yield);

// Helpers of the local sources.

// This machine's IPv4 addresses, in the order of its interfaces.
QStringList localAddresses();

// A small text file's contents, trimmed; no value when it cannot be read or is empty.
std::optional<QString> readFirstLine(const QString& path);

// When the kernel started, in seconds since 1970 (/proc/stat).
std::optional<qint64> bootTime();

// A date and time given in seconds since 1970 as a WMI date-time (local time).
Property dateTimeFromEpoch(qint64 seconds);

// The user sessions of this machine (the login records of utmp): user name,
// line and login time in seconds since 1970.
struct Session {
    QString user;
    QString line;
    qint64 loginTime = 0;
};
QList<Session> userSessions();

}  // namespace platform::wmi::classes
