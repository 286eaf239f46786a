#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Reading the output of NET VIEW.
namespace modQuorvane::netview {

// The domain names of a NET VIEW /DOMAIN listing: of each line between the
// dashed separator and "The command completed", the word before its first
// blank. Empty lines and dashed lines are skipped; the text holds the
// command's output only, without the pipe's marker line.
QStringList domainNames(const QString& output);

// The node name of a listing line that begins with "\\": the word before its
// first blank, in capitals. No value for any other line.
std::optional<QString> nodeName(const QString& line);

// True for a line that reports a browsing failure: a line that is not a node
// line and holds "Error ".
bool isBrowseFailure(const QString& line);

// True when a domain name can stand as one quoted argument of a command line:
// no double quote and no control character.
bool isListableDomain(const QString& domain);

}  // namespace modQuorvane::netview
