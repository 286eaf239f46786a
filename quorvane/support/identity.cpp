// Who runs the program and where, the connection check of a node, and the
// table of network error texts that explains a failed connection.
#include "quorvane/support/identity.h"

#include <QCoreApplication>

#include "platform/core/net.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

namespace {

// Names the account and computer in use, and tries a connection to a node, turning the numeric
// result into a message. InitWNetErrors spreads the constant list below over state().WNET_ERRORS,
// where the code itself is the index, and CheckNetConnection looks up failures there, so the table
// has to be filled before the first check. The shared state also supplies LocalUserName, the
// account the check looks up on the node, and CommandLineMode, which decides how some failures are
// reported.
struct NetError {
    // Used directly as an index by InitWNetErrors, with no bounds check, so a new entry must stay
    // within 0 to 2500.
    int code;
    // Must not be empty: CheckNetConnection takes an empty name to mean that the code has no
    // entry.
    const char* name;
    const char* text;
};

// The 49 codes of the table; "\r\n" marks a line break inside a text.
constexpr NetError kNetErrors[] = {
    {0, "ERROR_SUCCESS", "The operation completed successfully."},
    {5, "ERROR_ACCESS_DENIED", "Access to share denied."},
    {53, "ERROR_BAD_NETPATH", "The specified network path is invalid."},
    {54, "ERROR_NETWORK_BUSY", "The network is busy."},
    {59, "ERROR_UNEXP_NET_ERR", "An unexpected network error occurred."},
    {64, "ERROR_NETNAME_DELETED", "The specified network name is no longer available."},
    {65, "ERROR_NETWORK_ACCESS_DENIED", "Network access is denied."},
    {67, "ERROR_BAD_NET_NAME", "The resource name is invalid, or the resource cannot be located."},
    {68, "ERROR_INVALID_NET_PASSWORD", "The supplied network password is invalid."},
    {86, "ERROR_INVALID_PASSWORD", "The supplied password is invalid."},
    {994, "ERROR_EA_ACCESS_DENIED", "Access to the extended attribute was denied."},
    {1057, "ERROR_INVALID_SERVICE_ACCOUNT", "The account name is invalid or does not exist."},
    {1203, "ERROR_NO_NET_OR_BAD_PATH", "The network path is down."},
    {1212, "ERROR_INVALID_DOMAINNAME", "The specified Domain Name is Invalid."},
    {1215, "ERROR_INVALID_SHARENAME", "The format of the specified share name is invalid."},
    {1219, "ERROR_SESSION_CREDENTIAL_CONFLICT",
     "The credentials supplied conflict with an existing set of credentials."},
    {1222, "ERROR_NO_NETWORK", "The network is unavailable."},
    {1223, "ERROR_CANCELLED", "User Cancelled Login."},
    {1225, "ERROR_CONNECTION_REFUSED", "The remote system refused the network connection."},
    {1229, "ERROR_CONNECTION_INVALID", "An operation was attempted on a nonexistent network connection."},
    {1231, "ERROR_NETWORK_UNREACHABLE", "The remote network is not reachable by the transport."},
    {1239, "ERROR_LOGIN_TIME_RESTRICTION",
     "Attempting to log in during an unauthorized time of day for this account."},
    {1240, "ERROR_LOGIN_WKSTA_RESTRICTION", "The account is not authorized to log in from this station."},
    {1311, "ERROR_NO_LOGON_SERVERS",
     "There are currently no logon servers available to service the logon request."},
    {1325, "ERROR_PASSWORD_RESTRICTION",
     "Unable to update the password because a password update rule has been violated."},
    {1326, "ERROR_LOGON_FAILURE", "Logon failure \u2014 unknown user name or bad password."},
    {1327, "ERROR_ACCOUNT_RESTRICTION", "Logon failure \u2014 user account restriction."},
    {1328, "ERROR_INVALID_LOGON_HOURS", "Logon failure \u2014 account logon time restriction violation."},
    {1330, "ERROR_PASSWORD_EXPIRED", "Logon failure \u2014 the specified account password has expired."},
    {1331, "ERROR_ACCOUNT_DISABLED", "Logon failure \u2014 account currently disabled."},
    {1347, "ERROR_CANT_OPEN_ANONYMOUS", "Cannot open an anonymous level security token."},
    {1351, "ERROR_CANT_ACCESS_DOMAIN_INFO",
     "Indicates that a Windows NT Server could not be contacted or that objects within\r\n"
     "the domain are protected such that necessary information could not be retrieved."},
    {1352, "ERROR_INVALID_SERVER_STATE",
     "The security account manager (SAM) or local security authority (LSA) server was\r\n"
     "in the wrong state to perform the security operation."},
    {1363, "ERROR_LOGON_SESSION_EXISTS",
     "Cannot start a new logon session with an identifier that is already in use."},
    {1365, "ERROR_BAD_LOGON_SESSION_STATE",
     "The logon session is not in a state that is consistent with the requested operation."},
    {1366, "ERROR_LOGON_SESSION_COLLISION", "The logon session identifier is already in use."},
    {1367, "ERROR_INVALID_LOGON_TYPE", "A logon request contained an invalid logon type value."},
    {1380, "ERROR_LOGON_NOT_GRANTED",
     "Logon failure \u2014 the user has not been granted the requested logon type at this computer."},
    {1384, "ERROR_TOO_MANY_CONTEXT_IDS",
     "During a logon attempt  the users security context accumulated too many security IDs."},
    {1385, "ERROR_LOGON_TYPE_NOT_GRANTED",
     "Logon failure \u2014 the user has not been granted the requested logon type at this computer."},
    {1388, "ERROR_INVALID_MEMBER",
     "A new member could not be added to a local group because the member has the wrong account type."},
    {1389, "ERROR_TOO_MANY_SIDS", "Too many security IDs have been specified."},
    {1792, "ERROR_NETLOGON_NOT_STARTED", "An attempt was made to logon  but the network logon service was not started."},
    {1793, "ERROR_ACCOUNT_EXPIRED", "The users account has expired."},
    {1808, "ERROR_NOLOGON_WORKSTATION_TRUST_ACCOUNT",
     "The account used is a computer account. Use your global user account or\r\n"
     "local user account to access this server."},
    {1907, "ERROR_PASSWORD_MUST_CHANGE", "The user must change his password before he logs on the first time."},
    {1908, "ERROR_DOMAIN_CONTROLLER_NOT_FOUND", "Could not find the domain controller for this domain."},
    {1909, "ERROR_ACCOUNT_LOCKED_OUT", "The referenced account is currently locked out and may not be logged on to."},
    {2202, "ERROR_BAD_USERNAME", "The specified user name is invalid."},
};

// Longest accepted name, counted in QString's UTF-16 units: 255 passes, 256 is handled like a
// failed lookup.
constexpr int kUserNameCapacity = 255;

}  // namespace

// Gives the account name in upper case. An empty or overlong name is reported first and then
// replaced by a fixed word, so the caller gets a non-empty string either way.
QString GetWindowsUserName()
{
    const QString name = platform::net::userName();
    if (!name.isEmpty() && name.size() <= kUserNameCapacity)
        return name.toUpper();
    const QString text = QStringLiteral("mpr.dll can't determine Windows username");
    if (state().CommandLineMode) {
        // In command-line mode the failure goes to the event log alone; otherwise it goes to both
        // a message box and the history log.
        platform::eventlog::report(platform::eventlog::EventType::Error, QStringLiteral("\r\n\r\n") + text);
    } else {
        Box(text, platform::ui::msg::Exclamation, FormCaption());
        WriteHistory(text, true, ErrorColor);
    }
    return QStringLiteral("UNKNOWN");
}

QString GetLocalComputerName()
{
    return platform::net::computerName();
}

// Rebuilds the whole table on each call, so a repeated call leaves the same contents. There is no
// failure path; the result is true whenever it returns.
bool InitWNetErrors()
{
    auto& table = state().WNET_ERRORS;
    // 2501 elements make 0 to 2500 valid indexes, the range CheckNetConnection tests for. Slots
    // without an entry keep empty strings: 53 gets its name and text, while 52 stays blank.
    table.assign(2501, {});
    for (const NetError& e : kNetErrors)
        table[e.code] = {QString::fromUtf8(e.name), QString::fromUtf8(e.text)};
    return true;
}

// Returns true if the node accepted the connection or already has one under other credentials; any
// other result is reported and gives false.
bool CheckNetConnection(const QString& node)
{
    using platform::eventlog::EventType;
    State& s = state();
    const QString nodeText = node;

    // An account the node does not know connects with the prompt and no user
    // name; a known one with the user's name, validated by its domain.
    QString user;
    QString domainText;
    int flags = 0;
    // Only the presence of a value decides the branch: a domain that is present but empty still
    // counts as a known account.
    if (const std::optional<QString> domain = platform::net::lookupAccount(nodeText, s.LocalUserName)) {
        user = s.LocalUserName;
        flags = platform::net::ConnectInteractive;
        domainText = *domain;
    } else {
        flags = platform::net::ConnectInteractive | platform::net::ConnectPrompt;
        domainText = nodeText;
    }

    const int result = platform::net::addConnection(nodeText, user, flags);
    MainForm* form = mainForm();
    // 1219 means that Windows already holds a connection to this server under a different user
    // name. The node is therefore reachable, and the code is treated as success.
    if (result == 0 || result == 1219) {
        const QString text = QStringLiteral("User ") + user + QStringLiteral(" validated by ") + domainText;
        // The main form may be absent; the history entry is written regardless.
        if (form)
            form->setStatusText(text);
        WriteHistory(text, false, OutputColor);
        return true;
    }

    const QString lead = QStringLiteral("Can't access Security Descriptor on node ") + nodeText;
    // The range test must come before the lookup, because it keeps negative codes and codes above
    // 2500 from indexing outside the table. It also relies on InitWNetErrors having sized the
    // table. For example, 53 is found, 1208 is in range but blank, and 2501 is never looked up;
    // the last two take the else branch.
    const bool inTable = result >= 1 && result <= 2500 && !s.WNET_ERRORS[result][0].isEmpty();
    if (inTable) {
        // Both are references into the shared table, which must not be reassigned until the
        // history entry below has been built.
        const QString& name = s.WNET_ERRORS[result][0];
        const QString& message = s.WNET_ERRORS[result][1];
        if (form)
            form->setStatusText(lead);
        // Box is called here whatever CommandLineMode says, with the event type passed along; the
        // else branch tests the mode itself.
        Box(lead + QStringLiteral("\r\n\r\n") + name + QStringLiteral("\r\n") + message, platform::ui::msg::Critical,
            QString(), EventType::Warning);
        WriteHistory(QStringLiteral("\r\n") + lead + QStringLiteral("\r\n") + name + QStringLiteral("\r\n") + message,
                     true, ErrorColor);
    } else {
        // Without a text for the code, the number is the only detail the user gets.
        const QString code = QStringLiteral("WNETAddConnection3 returns error code: ") + QString::number(result);
        const QString text = lead + QStringLiteral("\r\n\r\n") + code;
        if (s.CommandLineMode) {
            // Here "known" means only that the code lies within the table's range, not that it has
            // a text: 1208 is logged as a warning, 2501 or a negative code as an error.
            const bool known = result >= 1 && result <= 2500;
            platform::eventlog::report(known ? EventType::Warning : EventType::Error, text);
        } else {
            Box(text + QStringLiteral("\r\n"), platform::ui::msg::Critical, QString());
        }
        // Written in both modes, after the event log or the box, with a single line break where
        // the other message has a blank line.
        WriteHistory(QStringLiteral("\r\n") + lead + QStringLiteral("\r\n") + code, true, ErrorColor);
    }
    return false;
}

}  // namespace modQuorvane
