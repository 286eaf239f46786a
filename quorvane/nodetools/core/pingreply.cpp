/*
 * Cuts the first reply line out of a ping's output and takes the answering address from it with a
 * regular expression.
 */
#include "quorvane/nodetools/core/pingreply.h"

#include <QRegularExpression>

namespace nodetools {

std::optional<PingReply> ParsePingReply(const QString& output)
{
    const qsizetype start = output.indexOf(QLatin1String("Reply"));
    if (start < 0)
        return std::nullopt;
    qsizetype end = start;
    while (end < output.size() && output.at(end) != QLatin1Char('\r') && output.at(end) != QLatin1Char('\n'))
        ++end;
    const QString line = output.mid(start, end - start);
    static const QRegularExpression reply(QStringLiteral(R"(^Reply from (\S+): bytes=\d+ .*TTL=\d+)"));
    const QRegularExpressionMatch match = reply.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return PingReply{match.captured(1), line};
}

}  // namespace nodetools
