/*
 * Checks how ParsePingReply reads the output of a ping. Each case gives a whole output and either
 * the address and excerpt expected from its first reply line, or null pointers where no reply may
 * be found. The output is only text here; nothing is sent over the network.
 */
#include <gtest/gtest.h>

#include "quorvane/nodetools/core/pingreply.h"

using namespace nodetools;

namespace {

// Sets the line between the heading and the statistics, so the parser has to find both its start
// and its end. Cases that need other line ends or a reply at the very edge of the text write their
// output in full.
QString output(const QString& replyLine)
{
    return "\r\nPinging ATLAS [10.0.0.7] with 32 bytes of data:\r\n" + replyLine +
           "\r\n\r\nPing statistics for 10.0.0.7:\r\n";
}

TEST(PingReplyTest, TheReplyLineGivesTheAddressAndTheExcerpt)
{
    struct Case {
        const char* why;
        QString output;
        // A null address also means that the excerpt is not looked at.
        const char* address;  // nullptr: no reply
        const char* excerpt;
    };
    // The excerpt runs from "Reply from" to the last digit of the TTL: with TTL=64 it ends after
    // the 4, and the line break is not part of it. An accepted line needs an address, a byte count
    // and a TTL; the cases further down each lack one or more of these, or use other words or
    // lower case.
    const Case cases[] = {
        {"three-digit TTL", output("Reply from 10.0.0.7: bytes=32 time<1ms TTL=128"), "10.0.0.7",
         "Reply from 10.0.0.7: bytes=32 time<1ms TTL=128"},
        // The excerpt ends at the end of the reply line, whatever the TTL's length.
        {"two-digit TTL", output("Reply from 10.0.0.7: bytes=32 time=12ms TTL=64"), "10.0.0.7",
         "Reply from 10.0.0.7: bytes=32 time=12ms TTL=64"},
        {"one-digit TTL, LF only", "Pinging X:\nReply from 127.0.0.2: bytes=32 time<1ms TTL=1\nmore", "127.0.0.2",
         "Reply from 127.0.0.2: bytes=32 time<1ms TTL=1"},
        {"reply at the very end", "Reply from 127.0.0.2: bytes=32 time<1ms TTL=255", "127.0.0.2",
         "Reply from 127.0.0.2: bytes=32 time<1ms TTL=255"},
        // A node whose name holds "TTL" does not disturb the reading.
        {"TTL in the node name", "Pinging BATTLE [10.0.0.9] with 32 bytes of data:\r\n"
                                 "Reply from 10.0.0.9: bytes=32 time<1ms TTL=128\r\n",
         "10.0.0.9", "Reply from 10.0.0.9: bytes=32 time<1ms TTL=128"},
        // No reply: nothing, a time-out, a host that cannot be found, another
        // language, and replies that report a failure.
        {"empty output", "", nullptr, nullptr},
        {"timed out", output("Request timed out."), nullptr, nullptr},
        {"unknown host", "Ping request could not find host NOWHERE. Please check the name and try again.\r\n",
         nullptr, nullptr},
        {"another language", output("Antwort von 10.0.0.7: Bytes=32 Zeit<1ms TTL=128"), nullptr, nullptr},
        {"lower case", output("reply from 10.0.0.7: bytes=32 time<1ms TTL=128"), nullptr, nullptr},
        {"host unreachable", output("Reply from 10.0.0.1: Destination host unreachable."), nullptr, nullptr},
        {"no TTL", output("Reply from 10.0.0.7: bytes=32 time<1ms"), nullptr, nullptr},
        {"no byte count", output("Reply from 10.0.0.7: time<1ms TTL=128"), nullptr, nullptr},
        {"no address", output("Reply from : bytes=32 time<1ms TTL=128"), nullptr, nullptr},
        // Only the first reply line counts.
        {"TTL only on a later line", output("Reply from 10.0.0.1: Destination host unreachable.\r\nTTL=128"),
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<PingReply> reply = ParsePingReply(c.output);
        // Stops at a mismatch, so the null pointers of a case without a reply never reach the
        // comparisons below.
        ASSERT_EQ(reply.has_value(), c.address != nullptr);
        if (reply) {
            EXPECT_EQ(reply->address, c.address);
            EXPECT_EQ(reply->excerpt, c.excerpt);
        }
    }
}

}  // namespace
