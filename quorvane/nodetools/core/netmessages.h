#pragma once

#include <QString>

// Network messages: the message as it is sent, the net send command line that
// carries it through the shell pipe, and what the command's output tells.
namespace nodetools {

// The message as it is sent and shown: a double quote, the typed text with
// each double quote in it made an apostrophe, a blank and a double quote. The
// quotes keep every character of the text data on the batch line (& | < > ^
// stand for themselves there). A line break or other control character
// (which the one-line input box shows as a blank, and which would end the
// batch line) is sent as a blank.
QString EnclosedMessage(const QString& typed);

// "net send /domain:" + host + " " + the sender + " sends: " + the enclosed
// message, with every percent sign doubled so that the batch line passes it
// on as one.
QString NetSendCommandLine(const QString& host, const QString& sender, const QString& enclosedMessage);

// What a send to a host shows: net send's output without its last five
// characters (". " and the line ends after the sentence). An output shorter
// than that means the message did not go: the failure names the host.
struct SendOutcome {
    QString text;
    bool failed = false;
};
SendOutcome NetSendOutcome(const QString& output, const QString& host);

}  // namespace nodetools
