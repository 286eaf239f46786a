// NET SEND: a message to a node, delivered into the node's messages.log.
#include <QDateTime>

#include "platform/console/netsubcommands.h"
#include "platform/core/beneath.h"
#include "platform/core/filewrite.h"
#include "platform/core/net.h"
#include "platform/core/network.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace {

// Windows' code when no node answers to the name a message is sent to.
constexpr int kAliasNotFound = 2273;

int syntax(QIODevice& err)
{
    writeLine(err, QStringLiteral("The syntax of this command is:"));
    writeLine(err);
    writeLine(err, QStringLiteral("NET SEND {name | /DOMAIN:name} message"));
    return 1;
}

int sendFailed(QIODevice& err, const QString& name, const QString& reason, int helpCode)
{
    writeLine(err, QStringLiteral("An error occurred while sending a message to %1.").arg(name));
    writeLine(err);
    writeLine(err, reason);
    writeLine(err);
    if (helpCode) {
        writeLine(err, QStringLiteral("More help is available by typing NET HELPMSG %1.").arg(helpCode));
        writeLine(err);
    }
    return 2;
}

// The first word of a text, and the text after the one blank that ends it.
std::pair<QString, QString> firstWord(const QString& text)
{
    qsizetype begin = 0;
    while (begin < text.size() && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\t')
        ++end;
    return {text.mid(begin, end - begin), text.mid(end + 1)};
}

}  // namespace

QString messageHeading(const QString& sender, const QString& node, const QString& time)
{
    return QStringLiteral("Message from %1 to %2 on %3").arg(sender, node, time);
}

int netSend(Context& context, const QString& afterSend)
{
    const auto [name, message] = firstWord(afterSend);
    if (name.isEmpty() || message.trimmed().isEmpty())
        return syntax(context.io.err);

    QString nodeName = name;
    const QLatin1String domainOption("/DOMAIN:");
    if (name.startsWith(domainOption, Qt::CaseInsensitive))
        nodeName = name.mid(domainOption.size());
    else if (name.startsWith(u'/') || name == u"*")
        return sendFailed(context.io.err, name, winerror::text(winerror::NotSupported), 0);

    const std::optional<network::Node> node = nodeName.isEmpty() ? std::nullopt : network::findNode(nodeName);
    if (node && !node->problem.isEmpty())
        return sendFailed(context.io.err, nodeName, printableName(node->problem), 0);
    if (!node || !node->online)
        return sendFailed(context.io.err, nodeName, QStringLiteral("The message alias could not be found on the network."),
                          kAliasNotFound);

    const QString entry = messageHeading(net::computerName(), node->name,
                                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) +
                          QStringLiteral("\r\n\r\n") + message + QStringLiteral("\r\n\r\n");
    // The record goes in whole or not at all (a full node folder leaves no
    // half record), and messages sent at once never interleave. The log is
    // opened beneath the node's folder held open, and what was opened is
    // checked before anything is written: a regular file of one name, inside
    // the node's folder whatever links are made or removed meanwhile.
    beneath::Folder folder;
    if (const int error = network::openNodeFolder(*node, &folder))
        return sendFailed(context.io.err, nodeName, winerror::text(error), 0);
    const files::WriteResult written =
        files::appendToFile(folder, QStringLiteral("messages.log"), entry.toUtf8(), files::Links::One);
    if (!written.ok())
        return sendFailed(context.io.err, nodeName, written.reason(), 0);

    writeLine(context.io.out, QStringLiteral("The message was successfully sent to %1.").arg(nodeName));
    writeLine(context.io.out);
    return 0;
}

}  // namespace platform::console
