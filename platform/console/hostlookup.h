#pragma once

#include <QString>

// The target of PING and TRACERT: an IPv4 or IPv6 address (an IPv6 one
// with its zone, "fe80::1%eth0", and in brackets or not, "[::1]"), a node of
// the network folder (its address=, IPv4), or a name for the system's
// resolver (its IPv4 address).
namespace platform::console {

struct Target {
    QString shown;    // how the report names it
    QString address;  // the IPv4 or IPv6 address; empty: not found
    bool literal = false;  // given as an address
    bool ipv6 = false;     // the address is an IPv6 address
    bool offline = false;  // a node of the network folder that is switched off (online=false)
};

bool isIpv4Literal(const QString& text);
// An IPv6 address, with a zone (an interface's name or number) or without,
// not in brackets.
bool isIpv6Literal(const QString& text);

Target findTarget(const QString& name);

}  // namespace platform::console
