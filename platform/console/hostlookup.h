#pragma once

#include <QString>

// The target of PING and TRACERT: an IPv4 address, a node of the network
// folder (its address=), or a name for the system's resolver.
namespace platform::console {

struct Target {
    QString shown;    // how the report names it
    QString address;  // the IPv4 address; empty: not found
    bool literal = false;  // given as an address
    bool offline = false;  // a node of the network folder that is switched off (online=false)
};

bool isIpv4Literal(const QString& text);

Target findTarget(const QString& name);

}  // namespace platform::console
