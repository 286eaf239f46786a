#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "quorvane/nodetools/core/netmessages.h"

using namespace nodetools;

TEST(NetMessagesTest, TheMessageTravelsInQuotesAsData)
{
    const struct {
        const char* why;
        QString typed;
        QString enclosed;
        QString commandTail;  // the command line after "net send /domain:ATLAS ANN sends: "
    } cases[] = {
        {"a plain message ends with a blank inside the closing quote", "Lunch at noon", "\"Lunch at noon \"",
         "\"Lunch at noon \""},
        {"a double quote becomes an apostrophe, so the quoting holds", "say \"hi\"", "\"say 'hi' \"",
         "\"say 'hi' \""},
        // The batch line reads "%%" as one "%".
        {"percent signs are doubled on the command line only", "50% off %PATH%", "\"50% off %PATH% \"",
         "\"50%% off %%PATH%% \""},
        {"operators stand inside the quotes", "a & b | c < d > e ^ f", "\"a & b | c < d > e ^ f \"",
         "\"a & b | c < d > e ^ f \""},
        // A line break would end the batch line: it goes as the blank the
        // input box shows for it.
        {"line breaks and control characters become blanks", "one\r\ntwo\nthree\x1a", "\"one  two three  \"",
         "\"one  two three  \""},
        {"a tab stays", "a\tb", "\"a\tb \"", "\"a\tb \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString enclosed = EnclosedMessage(c.typed);
        EXPECT_EQ(enclosed, c.enclosed);
        EXPECT_EQ(NetSendCommandLine("ATLAS", "ANN", enclosed), "net send /domain:ATLAS ANN sends: " + c.commandTail);
    }
}

TEST(NetMessagesTest, TheOutputSaysWhetherTheMessageWent)
{
    const struct {
        QString output;
        SendOutcome outcome;
    } cases[] = {
        {"The message was successfully sent to ATLAS.\r\n\r\n", {"The message was successfully sent to ATLAS", false}},
        // Nothing on standard output: the send failed (or timed out).
        {"", {"An error occurred while sending a message to ATLAS.", true}},
        {"\r\n\r\n", {"An error occurred while sending a message to ATLAS.", true}},
        {"12345", {"", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const SendOutcome outcome = NetSendOutcome(c.output, "ATLAS");
        EXPECT_EQ(outcome.text, c.outcome.text);
        EXPECT_EQ(outcome.failed, c.outcome.failed);
    }
}
