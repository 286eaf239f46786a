/*
 * Quotes a typed message for a batch line, builds the net send command around it and turns that
 * command's output into the text to show.
 */
#include "quorvane/nodetools/core/netmessages.h"

namespace nodetools {

QString EnclosedMessage(const QString& typed)
{
    QString text = typed;
    for (QChar& c : text) {
        if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return QLatin1Char('"') + text + QStringLiteral(" \"");
}

QString NetSendCommandLine(const QString& host, const QString& sender, const QString& enclosedMessage)
{
    QString tail = sender + QStringLiteral(" sends: ") + enclosedMessage;
    // The doubling covers the sender and the message but not the host: "50% off" goes out as "50%%
    // off".
    tail.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QStringLiteral("net send /domain:") + host + QLatin1Char(' ') + tail;
}

SendOutcome NetSendOutcome(const QString& output, const QString& host)
{
    constexpr qsizetype Tail = 5;
    if (output.size() < Tail)
        return {QStringLiteral("An error occurred while sending a message to ") + host + QLatin1Char('.'), true};
    // An output of exactly five characters counts as sent and leaves an empty text.
    return {output.chopped(Tail), false};
}

}  // namespace nodetools
