#pragma once

#include <QString>

// What Find Node makes of the text the user types and of the ping's output.
namespace copyplan {

struct FindNodeEntry {
    QString entry;     // the text typed, in capitals, without blanks around it
    QString target;    // what ping and WMI are given: the entry without a leading "\\"
    QString nodeName;  // the node added: "\\" and the entry, unless it begins with a backslash
    // The target is a host name or an address: letters, digits, "-", "." and
    // "_", not beginning with "-".
    bool valid = false;
};
FindNodeEntry findNodeEntry(const QString& typed);

// The reply of a ping's output from "Reply" to the end of its TTL value; empty
// when no reply line carries a TTL (no answer, or a reply that reports the
// destination unreachable).
QString pingReplyExcerpt(const QString& pingOutput);

}  // namespace copyplan
