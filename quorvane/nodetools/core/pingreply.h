#pragma once

#include <QString>
#include <optional>

// The reply of a console "Ping -n 1 HOST" as the node commands read it.
namespace nodetools {

struct PingReply {
    QString address;  // the replying address, between "from " and ": bytes="
    QString excerpt;  // the reply line, from "Reply" to the end of that line
};

// The reply in a ping's output: the line that holds the first "Reply" (case
// counts), when it names the replying address, the byte count and "TTL"
// ("Reply from 10.0.0.7: bytes=32 time<1ms TTL=128"). No value for an
// output without "Reply", and for a reply that reports a failure instead
// ("Reply from 10.0.0.1: Destination host unreachable."): the node did not
// answer.
std::optional<PingReply> ParsePingReply(const QString& output);

}  // namespace nodetools
