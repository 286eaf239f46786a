#pragma once

#include <QString>

// The endpoints of a port-monitor sample and the hosts taken from them.
namespace monitors::netstat {

// The host of an endpoint as netstat prints it: "10.0.0.5:445" gives
// "10.0.0.5", "[::1]:22" gives "::1", "[fe80::1%4]:5353" gives "fe80::1%4",
// "host:http" gives "host", "*:*" gives "*". Blanks around it are dropped.
QString EndpointHost(const QString& endpoint);

// True when a host taken from a sample may be handed to a command as its
// argument: not empty, not starting with "-" (it would read as an option),
// and only letters, digits, ".", "-", "_", ":", "%", "[" and "]".
bool IsSafeHost(const QString& host);

}  // namespace monitors::netstat
