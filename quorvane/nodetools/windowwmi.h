#pragma once

#include <QString>

#include "quorvane/nodetools/core/wmireports.h"

// The node reports as the window's commands call them: the connection check
// of the support services first, and a node whose WMI service does not answer
// within the request-pending time-out shows the WMI busy text while the
// window goes on working.
namespace nodetools {

WmiAccess WindowWmiAccess();

// A method of a node's WMI object called as the window calls it: a call that
// waits (for another change of the node's data) lets the window work and
// shows the WMI busy text once the request-pending time-out has passed.
platform::wmi::MethodResult WindowWmiMethod(const platform::wmi::Service& service,
                                            const platform::wmi::Instance& instance, const QString& method);

}  // namespace nodetools

namespace modQuorvane {

QString GetSystemSummary(const QString& node);
QString GetIPConfiguration(const QString& node);
QString GetAdapterConfiguration(const QString& node);
QString GetCurrentUsers(const QString& node);

// Starts the System Information tool for a node ("\\\\NAME"); its failure is
// reported ("System Information Is Unavailable.").
void StartNodeSysInfo(const QString& node);

}  // namespace modQuorvane
