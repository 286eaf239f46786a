#pragma once

#include <QString>

// Network browsing: the domains and the nodes of the node tree.
namespace modQuorvane {

void GetNetDomains();
// Lists the nodes of a domain under its item of the node tree (nothing for an
// empty name). The name is taken as it is when the listing starts.
void GetNetNeighborhood(QString domain);
// The batch line that lists the nodes of a domain: the name as one literal argument.
QString NodeListingCommand(const QString& domain);
// True when the text is a node name: "\\" then letters, digits, "-", "." and
// "_", not beginning with "-" (a command would take it as an option).
bool IsValidNodeName(const QString& name);

}  // namespace modQuorvane
