#pragma once

#include <QString>
#include <optional>

// The Windows network functions, answered from the network folder.
namespace platform::net {

// Connection flags, as the Windows network function takes them.
inline constexpr int ConnectInteractive = 8;
inline constexpr int ConnectPrompt = 16;

// The name of the Linux account that runs the program.
QString userName();

// This host's short name (up to the first dot), in capitals, whatever its length.
QString computerName();

// Looks an account up on a node ("\\NAME" or "NAME"). When the node knows the
// account (its accounts= list, case ignored), the domain that holds it: the
// node's domain. No value when the node or the account is unknown.
std::optional<QString> lookupAccount(const QString& node, const QString& account);

// Connects the current user to a node ("\\NAME"), with the user name given
// (may be empty) and the flags. No password is asked, kept or logged.
// Returns a Windows result code: 0 success; the node's connect_error= when it
// has one; 1231 for an offline node; 53 for a node that is not in the folder
// or a remote name that is not a node name.
int addConnection(const QString& remoteName, const QString& userName, int flags);

}  // namespace platform::net
