#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "platform/console/commands.h"

// PING: echoes sent through the system's ping (which holds the right to send
// ICMP), one run per echo, reported in the Windows layout.
namespace platform::console {

struct EchoResult {
    // Unreachable: a router or the host itself answered that the echo
    // cannot be delivered (reported as a reply, as Windows does).
    enum class Outcome { Reply, TimedOut, Failed, Unreachable };
    Outcome outcome = Outcome::Failed;
    QString from;       // the replying address
    double timeMs = 0;  // round trip
    int ttl = 0;
    QString unreachable;  // what cannot be reached: "host", "net", "port" or "protocol"
};

// Sends one echo of 32 data bytes to an IPv4 or IPv6 address and waits up
// to timeoutMs for the reply.
using EchoFunction = std::function<EchoResult(const QString& address, int timeoutMs)>;

// The system's ping, run without a shell: "ping -n -c 1 -s 32 -W <seconds> address".
EchoResult systemEcho(const QString& address, int timeoutMs);

// The reply line of the system ping's output
// ("40 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=0.045 ms", "40 bytes from
// ::1: ..."), or its report that the destination cannot be reached
// ("From 10.0.0.1 icmp_seq=1 Destination Host Unreachable", "From fd00::1
// icmp_seq=1 Destination unreachable: Address unreachable"), if any.
std::optional<EchoResult> parseSystemPingReply(const QByteArray& output);

struct PingSettings {
    EchoFunction echo = systemEcho;
    int intervalMs = 1000;  // the least time from one echo to the next
};

// PING [-n count] [-w timeout_ms] target, with the echoes and pacing given.
// A node of the network folder that is switched off answers no echo: none is
// sent, and each one times out at once.
int runPing(Context& context, const PingSettings& settings);

}  // namespace platform::console
