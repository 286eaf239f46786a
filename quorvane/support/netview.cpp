/*
 * Turns text printed by NET VIEW into domain and node names, and tells which domain names can be
 * quoted in a command line. The functions keep no state, so they may be called in any order; the
 * two that extract names cut a line at its first blank through one helper.
 */
#include "quorvane/support/netview.h"

namespace modQuorvane::netview {

namespace {
QString firstWord(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return (blank < 0 ? line : line.left(blank)).trimmed();
}
}  // namespace

QStringList domainNames(const QString& output)
{
    QStringList names;
    bool inList = false;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.contains(QLatin1String("The command completed")))
            break;
        if (line.startsWith(QLatin1Char('-'))) {
            inList = true;
            continue;
        }
        if (!inList || line.isEmpty())
            continue;
        const QString word = firstWord(line);
        // A line that begins with a blank gives an empty word here, so indented text adds no name.
        if (!word.isEmpty())
            names.append(word);
    }
    return names;
}

std::optional<QString> nodeName(const QString& line)
{
    if (!line.startsWith(QLatin1String("\\\\")))
        return std::nullopt;
    // From "\\srv1  Main server" this takes "\\srv1", which is returned as "\\SRV1".
    const QString word = firstWord(line);
    if (word.isEmpty())
        return std::nullopt;
    return word.toUpper();
}

bool isBrowseFailure(const QString& line)
{
    // A node line is never a failure, whatever its remark says.
    return !line.startsWith(QLatin1String("\\\\")) && line.contains(QLatin1String("Error "));
}

bool isListableDomain(const QString& domain)
{
    for (const QChar c : domain)
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return false;
    return !domain.isEmpty();
}

}  // namespace modQuorvane::netview
