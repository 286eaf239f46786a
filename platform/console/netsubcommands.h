#pragma once

#include <QString>
#include <QStringList>

#include "platform/console/commands.h"

// NET SEND and NET STATISTICS (NET VIEW is in netcommand.cpp).
namespace platform::console {

// NET SEND {name | /DOMAIN:name} message: the text after the name, as it
// was written, is the message. It is appended, with the sender and the time,
// to messages.log in the node's folder of the network folder.
int netSend(Context& context, const QString& afterSend);

// NET STATISTICS WORKSTATION, from this machine's counters.
int netStatistics(Context& context, const QStringList& options);

// The message a node shows: the first line of its entry in messages.log.
QString messageHeading(const QString& sender, const QString& node, const QString& time);

}  // namespace platform::console
