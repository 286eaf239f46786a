#pragma once

#include <QIODevice>
#include <QList>

#include "platform/core/netinfo.h"

// The reports of NETSTAT -r, -e and -s in the Windows layouts, from this
// machine's data or from the data given (tests).
namespace platform::console {

// NETSTAT -r: the interface list, the IPv4 and the IPv6 route table.
int writeRouteTable(QIODevice& out);
void writeRouteTable(QIODevice& out, const QList<netinfo::Interface>& interfaces,
                     const QList<netinfo::Route4>& routes4, const QList<netinfo::Route6>& routes6);

// NETSTAT -e: the interface counters, summed over all interfaces.
void writeInterfaceStatistics(QIODevice& out);
void writeInterfaceStatistics(QIODevice& out, const QList<netinfo::InterfaceCounters>& counters);

// NETSTAT -s: the per-protocol counters. A counter this system does not keep
// is left out; a section without any counter is left out whole.
void writeProtocolStatistics(QIODevice& out);
void writeProtocolStatistics(QIODevice& out, const netinfo::Counters& counters);

// The Windows description of an interface: its name, and its driver in
// parentheses when it has one.
QString interfaceDescription(const netinfo::Interface& interface);

}  // namespace platform::console
