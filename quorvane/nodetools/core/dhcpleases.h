#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/wmiquery.h"
#include "quorvane/nodetools/core/reportfiles.h"

// DHCP lease release and renewal: the adapters a command acts on, the lease
// method, and every text the commands show and write, on one node and in the
// runs over all selected nodes (whose files are node report files of the kinds
// Release and Renew).
namespace nodetools {

enum class LeaseAction { Release, Renew };

// The query of the adapters both commands act on.
inline constexpr const char* DhcpAdaptersQuery =
    "Select * from Win32_NetworkAdapterConfiguration where DHCPEnabled = True";

// The DHCP-enabled adapters of a node's WMI service, in the order WMI returns
// them; no value when the service could not be reached or the query failed.
std::optional<QList<platform::wmi::Instance>> DhcpAdapters(const platform::wmi::Service& service);

// "ReleaseDHCPLease" or "RenewDHCPLease".
QString LeaseMethod(LeaseAction action);
// A lease call succeeded: it raised no error and returned 0. (Any other
// return value is a failure; the values are not decoded.)
bool LeaseSucceeded(const platform::wmi::MethodResult& result);
// The node report file of the run over all selected nodes.
NodeReportKind LeaseReportKind(LeaseAction action);

// ---- On one node --------------------------------------------------------------------
// The status text and heading while the command starts: "Releasing DHCP
// leases on node " + node + "..." (the release names the node as CurrentNode
// holds it, the renewal by its bare name).
QString LeaseStartText(LeaseAction action, const QString& node);
// The outcome of one adapter: "Successfully Released DCHP leases on node " +
// bare name, or "DHCP leases COULD NOT be Released on node " + bare name + "!".
QString LeaseNodeOutcome(LeaseAction action, const QString& bareName, bool succeeded);
// "WMI service on node " + bare name + " is not responding."
QString WmiNotRespondingText(const QString& bareName);

// ---- On all selected nodes ----------------------------------------------------------
// The question asked before a run (in a Yes/No box).
QString LeaseConfirmation(LeaseAction action, const QString& domain);
// The lines that open a node's section: a rule, "Releasing DHCP leases for
// node " + bare name, an empty line.
QStringList LeaseSectionLines(LeaseAction action, const QString& bareName);
// The status text (and heading) while a node is worked on: "Releasing DHCP
// leases on " + bare name + "...".
QString LeaseStepText(LeaseAction action, const QString& bareName);

// What a run writes for one adapter's lease call.
struct AdapterLeaseTexts {
    bool succeeded = false;
    QString file;     // the text the file receives (the writer ends it with a line break)
    QString history;  // the history entry: bold, dark grey on success, dark red on failure
};
// Success: "Successfully Released DCHP leases on node " + bare name +
// " Adapter: ", a line break, the adapter's caption (two line breaks more in
// the file). Failure (a non-zero result, or a call that failed): "DHCP leases
// COULD NOT be Released on node " + bare name, a line break, "Err " + the
// error's number + ": " + its description (0 and nothing when the method
// returned a failure without an error), and one more line break in the file.
AdapterLeaseTexts AdapterLeaseOutcome(LeaseAction action, const QString& bareName, const QString& caption,
                                      const platform::wmi::MethodResult& result);

}  // namespace nodetools
