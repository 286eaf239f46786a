// What Find Node makes of the entry and of the ping's output.
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "quorvane/copyplan/core/findnode.h"

namespace {

// Table-driven checks of the two text functions behind Find Node, with no window and no process
// involved. findNodeEntry turns what was typed into the forms used later, and pingReplyExcerpt
// picks the reply line out of the ping's output. An empty excerpt stands for "no answer", so both
// tables give as much room to refused or unanswered input as to good input.
TEST(FindNodeTest, TheEntryTheTargetAndTheNodeAdded)
{
    struct Case {
        const char* typed;
        const char* entry;
        // The entry without a leading pair of backslashes: \\NODE1 gives NODE1, while the single
        // backslash of \NODE stays.
        const char* target;
        // Two backslashes go in front only when the entry holds none, so NODE1 becomes \\NODE1 but
        // X\Y stays as it is.
        const char* nodeName;
        // A refused entry still has its other fields filled in, and they are compared too.
        bool valid;
    };
    const Case cases[] = {
        {" node1 ", "NODE1", "NODE1", "\\\\NODE1", true},
        {"\\\\node1", "\\\\NODE1", "NODE1", "\\\\NODE1", true},
        {"10.1.2.3", "10.1.2.3", "10.1.2.3", "\\\\10.1.2.3", true},
        {"web-01.corp_x", "WEB-01.CORP_X", "WEB-01.CORP_X", "\\\\WEB-01.CORP_X", true},
        // Nothing a ping or a node name could take.
        {"", "", "", "\\\\", false},
        {"a b", "A B", "A B", "\\\\A B", false},
        {"\\node", "\\NODE", "\\NODE", "\\NODE", false},
        {"x\\y", "X\\Y", "X\\Y", "X\\Y", false},
        {"a&calc", "A&CALC", "A&CALC", "\\\\A&CALC", false},
        // Ping would take these as an option.
        {"-t", "-T", "-T", "\\\\-T", false},
        {"\\\\-n", "\\\\-N", "-N", "\\\\-N", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const copyplan::FindNodeEntry found = copyplan::findNodeEntry(QString::fromUtf8(c.typed));
        EXPECT_EQ(found.entry, QString::fromUtf8(c.entry));
        EXPECT_EQ(found.target, QString::fromUtf8(c.target));
        EXPECT_EQ(found.nodeName, QString::fromUtf8(c.nodeName));
        EXPECT_EQ(found.valid, c.valid);
    }
}

TEST(FindNodeTest, TheReplyOfAPing)
{
    struct Case {
        const char* why;
        const char* output;
        // Runs from "Reply from" through the last digit of the TTL, without the line break. Both
        // must stand on one line: the unreachable case has a "Reply from" and, lines later, a
        // "TTL", and still gives nothing.
        const char* excerpt;
    };
    const Case cases[] = {
        {"a reply", "\r\nPinging ATLAS [127.0.0.2] with 32 bytes of data:\r\nReply from 127.0.0.2: bytes=32 time<1ms "
                    "TTL=64\r\n\r\nPing statistics for 127.0.0.2:\r\n",
         "Reply from 127.0.0.2: bytes=32 time<1ms TTL=64"},
        {"a three-digit TTL", "Reply from 10.0.0.1: bytes=32 time=3ms TTL=128\r\n",
         "Reply from 10.0.0.1: bytes=32 time=3ms TTL=128"},
        {"the output's last line", "Reply from 10.0.0.1: bytes=32 time=3ms TTL=128",
         "Reply from 10.0.0.1: bytes=32 time=3ms TTL=128"},
        {"no answer", "\r\nPinging 10.9.9.9 with 32 bytes of data:\r\nRequest timed out.\r\n", ""},
        {"an unknown name", "Ping request could not find host NOWHERE. Please check the name and try again.\r\n", ""},
        {"a reply that reports the destination unreachable",
         "Reply from 10.0.0.254: Destination host unreachable.\r\n\r\nPing statistics for 10.0.0.9:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss), TTL\r\n",
         ""},
        {"an empty output after a time-out", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(copyplan::pingReplyExcerpt(QString::fromUtf8(c.output)), QString::fromUtf8(c.excerpt));
    }
}

}  // namespace
