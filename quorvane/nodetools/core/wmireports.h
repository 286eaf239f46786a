#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "platform/core/wmiquery.h"

// The WMI node reports: the system summary, the IP configuration, the adapter
// configuration and the logged-on users of a node, each returned as one text
// with CR LF line ends. They check the connection to the node first, read the
// node's root\cimv2 namespace and show nothing themselves.
namespace nodetools {

// How a report reaches a node: the connection check (it reports its own
// failures) and the binding of the node's WMI namespace by its bare name.
struct WmiAccess {
    std::function<bool(const QString& node)> checkConnection;
    std::function<platform::wmi::Service(const QString& bareName)> bind;
};

// The node name without its first two characters when both are backslashes;
// any other name unchanged.
QString BareName(const QString& node);

// A date value as the reports write it: the regional general date form;
// nothing for no value.
QString DateValueText(const std::optional<QDateTime>& value);

// The text the request-pending dialog shows while a command's WMI work on a
// node runs: "The WMI Service on node " + node + " is not responding."
QString WmiBusyText(const QString& node);

}  // namespace nodetools

namespace modQuorvane {

// A WMI date-time ("yyyymmddHHMMSS.ffffff+UUU") as a date and time: the first
// fourteen characters give year, month, day, hours, minutes and seconds, the
// rest is ignored and no time-zone shift is made. No value for Null, an empty
// text, or fields that do not form a valid date and time.
std::optional<QDateTime> WMIDateToDate(const platform::wmi::Property& value);
std::optional<QDateTime> WMIDateToDate(const QString& value);

// The reports. Each takes the node in UNC form ("\\NAME").
// GetSystemSummary: the computer-system and operating-system blocks; its
// no-items text when the connection check fails; the two block headings
// alone when WMI answers nothing.
QString GetSystemSummary(const QString& node, const nodetools::WmiAccess& access);
// GetIPConfiguration, GetAdapterConfiguration, GetCurrentUsers: the report;
// their no-items text when nothing could be reported; an empty text when the
// connection check fails.
QString GetIPConfiguration(const QString& node, const nodetools::WmiAccess& access);
QString GetAdapterConfiguration(const QString& node, const nodetools::WmiAccess& access);
QString GetCurrentUsers(const QString& node, const nodetools::WmiAccess& access);

}  // namespace modQuorvane
