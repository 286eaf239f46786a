/*
 * Turns typed text into the forms of a node's name that a search needs, and cuts the answer out of
 * ping's output. Both functions work on text alone and keep no state but their compiled patterns.
 */
#include "quorvane/copyplan/core/findnode.h"

#include <QRegularExpression>

namespace copyplan {

FindNodeEntry findNodeEntry(const QString& typed)
{
    FindNodeEntry result;
    result.entry = typed.toUpper().trimmed();
    // Typing \\srv01 gives the target SRV01 and the node name \\SRV01; typing srv01 gives the same
    // two.
    result.target = result.entry.startsWith(QLatin1String("\\\\")) ? result.entry.mid(2) : result.entry;
    const bool named = result.entry.startsWith(QLatin1Char('\\')) || result.entry.mid(1, 1) == QLatin1String("\\");
    result.nodeName = named ? result.entry : QStringLiteral("\\\\") + result.entry;
    // A target that begins with "-" would be taken by ping as an option.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]*$"));
    result.valid = hostName.match(result.target).hasMatch();
    return result;
}

QString pingReplyExcerpt(const QString& pingOutput)
{
    const qsizetype reply = pingOutput.indexOf(QLatin1String("Reply"));
    if (reply < 0)
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
    const qsizetype end = pingOutput.indexOf(lineEnd, reply);
    const QString line = end < 0 ? pingOutput.mid(reply) : pingOutput.mid(reply, end - reply);
    const qsizetype ttl = line.indexOf(QLatin1String("TTL"));
    // Seven characters hold "TTL=" and up to three digits; left() stops at the line's end when
    // fewer remain.
    return ttl < 0 ? QString() : line.left(ttl + 7);
}

}  // namespace copyplan
