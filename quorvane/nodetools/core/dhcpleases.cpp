/*
 * Finds the DHCP-enabled adapters of a node through WMI, judges the result of a lease call on one
 * of them, and words what is shown and written about it. Apart from the query, the functions only
 * turn their arguments into values and keep no state. The caller makes the lease call itself,
 * between DhcpAdapters and AdapterLeaseOutcome. Release and renewal run through the same
 * functions, where the LeaseAction picks the method name, the report kind and the wording.
 */
#include "quorvane/nodetools/core/dhcpleases.h"

namespace nodetools {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// "Released"/"Renewed" in the outcomes, "Releasing"/"Renewing" while working.
QString done(LeaseAction action)
{
    return action == LeaseAction::Release ? QStringLiteral("Released") : QStringLiteral("Renewed");
}

QString doing(LeaseAction action)
{
    return action == LeaseAction::Release ? QStringLiteral("Releasing") : QStringLiteral("Renewing");
}

QString success(LeaseAction action, const QString& bareName)
{
    return QStringLiteral("Successfully ") + done(action) + QStringLiteral(" DCHP leases on node ") + bareName;
}

// The text has no end mark because its callers finish it differently: LeaseNodeOutcome adds an
// exclamation mark, AdapterLeaseOutcome a line break and the error.
QString failure(LeaseAction action, const QString& bareName)
{
    return QStringLiteral("DHCP leases COULD NOT be ") + done(action) + QStringLiteral(" on node ") + bareName;
}

}  // namespace

// An empty list is a valid answer, a node without DHCP-enabled adapters, so callers must tell it
// apart from no value.
std::optional<QList<platform::wmi::Instance>> DhcpAdapters(const platform::wmi::Service& service)
{
    if (!service.ok())
        return std::nullopt;
    platform::wmi::QueryResult result = service.execQuery(QString::fromLatin1(DhcpAdaptersQuery));
    if (!result.ok())
        return std::nullopt;
    return std::move(result.instances);
}

QString LeaseMethod(LeaseAction action)
{
    return action == LeaseAction::Release ? QStringLiteral("ReleaseDHCPLease") : QStringLiteral("RenewDHCPLease");
}

bool LeaseSucceeded(const platform::wmi::MethodResult& result)
{
    // Both tests are needed: a call can go through without an error and still return a failure
    // code.
    return result.ok() && result.returnValue == platform::wmi::methodresult::Success;
}

NodeReportKind LeaseReportKind(LeaseAction action)
{
    return action == LeaseAction::Release ? NodeReportKind::Release : NodeReportKind::Renew;
}

QString LeaseStartText(LeaseAction action, const QString& node)
{
    return doing(action) + QStringLiteral(" DHCP leases on node ") + node + QStringLiteral("...");
}

QString LeaseNodeOutcome(LeaseAction action, const QString& bareName, bool succeeded)
{
    // The plus binds tighter than the conditional, so the exclamation mark ends the failure text
    // only.
    return succeeded ? success(action, bareName) : failure(action, bareName) + QLatin1Char('!');
}

QString WmiNotRespondingText(const QString& bareName)
{
    return QStringLiteral("WMI service on node ") + bareName + QStringLiteral(" is not responding.");
}

QString LeaseConfirmation(LeaseAction action, const QString& domain)
{
    const QString question = QStringLiteral("Are you sure you want to continue?");
    if (action == LeaseAction::Release)
        return QStringLiteral("This  action  will  DISCONNECT  all  WMI  nodes") + CrLf + QStringLiteral("from  ") +
               domain + QStringLiteral("  IP  domain.") + CrLf + CrLf + question;
    return QStringLiteral("This action might change the IP addresses") + CrLf +
           QStringLiteral("OF  ALL  WMI  NODES in domain ") + domain + CrLf + CrLf + question;
}

QStringList LeaseSectionLines(LeaseAction action, const QString& bareName)
{
    // The empty last entry becomes a blank line once a writer such as AppendLines ends each entry
    // with a line break.
    return {RuleLine(), doing(action) + QStringLiteral(" DHCP leases for node ") + bareName, QString()};
}

QString LeaseStepText(LeaseAction action, const QString& bareName)
{
    return doing(action) + QStringLiteral(" DHCP leases on ") + bareName + QStringLiteral("...");
}

AdapterLeaseTexts AdapterLeaseOutcome(LeaseAction action, const QString& bareName, const QString& caption,
                                      const platform::wmi::MethodResult& result)
{
    AdapterLeaseTexts texts;
    texts.succeeded = LeaseSucceeded(result);
    if (texts.succeeded) {
        texts.history = success(action, bareName) + QStringLiteral(" Adapter: ") + CrLf + caption;
        texts.file = texts.history + CrLf + CrLf;
        return texts;
    }
    // There is no error to quote when the method ran but returned a non-zero value; the history
    // text then ends in "Err 0: ".
    const QString number = result.error ? QString::number(result.error->number()) : QStringLiteral("0");
    const QString description = result.error ? result.error->description : QString();
    texts.history = failure(action, bareName) + CrLf + QStringLiteral("Err ") + number + QStringLiteral(": ") + description;
    texts.file = texts.history + CrLf;
    return texts;
}

}  // namespace nodetools
