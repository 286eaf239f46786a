/*
 * Takes a batch line apart in stages: doubled percent signs are halved, redirections are cut out,
 * the name is parted from the rest, and the rest is split into arguments. Quotes pass through the
 * earlier stages untouched, so that splitArguments can still group by them; parseRedirections
 * strips them only from targets. The functions share no state, and only absoluteWindowsPath looks
 * beyond its argument, at the process's current folder.
 */
#include "platform/console/batchline.h"

#include <QDir>

#include "platform/core/paths.h"

namespace platform::console {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Characters that end an unquoted redirection target.
bool endsTarget(QChar c)
{
    return isBlank(c) || c == u'>' || c == u'<' || c == u'|' || c == u'&';
}

}  // namespace

QString collapsePercents(QString line)
{
    if (!line.contains(QLatin1String("%%")))
        return line;
    QString result;
    result.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        result += line[i];
        // The second sign is skipped so it cannot pair with a third: "%%%" gives "%%", and so does
        // "%%%%".
        if (line[i] == u'%' && i + 1 < line.size() && line[i + 1] == u'%')
            ++i;
    }
    return result;
}

ParsedLine parseRedirections(QString line)
{
    // The command is gathered in place at the front of the line (w), each
    // redirection left out as it is met: one pass, whatever their number.
    ParsedLine parsed;
    bool quoted = false;
    const qsizetype n = line.size();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c == u'"')
            quoted = !quoted;
        // Ordinary and quoted characters move to the front. w never passes i, so no unread
        // character is overwritten.
        if (quoted || c != u'>') {
            line[w++] = c;
            ++i;
            continue;
        }
        Redirection redirection;
        // A handle digit directly before the operator, starting a word.
        if (w > 0 && (line[w - 1] == u'1' || line[w - 1] == u'2') && (w == 1 || isBlank(line[w - 2]))) {
            redirection.handle = line[w - 1] == u'2' ? 2 : 1;
            // The digit was already copied as command text, so it is taken back: "echo a 2>f"
            // leaves "echo a", with handle 2.
            --w;
        }
        ++i;
        if (i < n && line[i] == u'>') {
            redirection.append = true;
            ++i;
        }
        // Only 1 and 2 can be shared. In ">&3" the target loop stops at once on "&", the target
        // stays empty and the line is a syntax error.
        if (i + 1 < n && line[i] == u'&' && (line[i + 1] == u'1' || line[i + 1] == u'2')) {
            redirection.duplicateOf = line[i + 1] == u'2' ? 2 : 1;
            i += 2;
            parsed.redirections.append(redirection);
        } else {
            while (i < n && isBlank(line[i]))
                ++i;
            bool targetQuoted = false;
            while (i < n && (targetQuoted || !endsTarget(line[i]))) {
                if (line[i] == u'"')
                    targetQuoted = !targetQuoted;
                else
                    redirection.target += line[i];
                ++i;
            }
            // A quoted empty target (>"") counts as missing too. Parsing goes on after the error,
            // so the rest of the command is still gathered.
            if (redirection.target.isEmpty())
                parsed.syntaxError = true;
            else
                parsed.redirections.append(redirection);
        }
    }
    line.truncate(w);
    parsed.command = std::move(line).trimmed();
    return parsed;
}

CommandText splitCommandName(QString command)
{
    command = std::move(command).trimmed();
    qsizetype end = 0;
    while (end < command.size() && !isBlank(command[end]))
        ++end;
    // "ECHO.a b" would otherwise have the name "ECHO.a"; cut at 4 it is "ECHO" with the rest ".a
    // b".
    if (command.startsWith(QLatin1String("ECHO"), Qt::CaseInsensitive) && command.size() > 4
        && (command[4] == u'.' || command[4] == u':'))
        end = 4;
    QString name = command.left(end);
    command.remove(0, end);
    return {std::move(name), std::move(command)};
}

QStringList splitArguments(const QString& text)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            // A quote alone starts an argument, which is how "" yields an empty one.
            inArgument = true;
        } else if (!quoted && isBlank(c)) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it. An unclosed quote also ends here: a "b c gives a
    // and b c.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

QString absoluteWindowsPath(const QString& path)
{
    QString p = path;
    p.replace(u'/', u'\\');
    if (p.startsWith(QLatin1String("\\\\")))
        return p;
    // "C:x" becomes "C:\x", counted from the drive's root. The size is tested before p[2] is read.
    if (p.size() >= 2 && p[0].isLetter() && p[1] == u':') {
        if (p.size() == 2 || p[2] != u'\\')
            p.insert(2, u'\\');
        return p;
    }
    const paths::Mapped current = paths::toWindows(QDir::currentPath());
    // When the current folder has no Windows form, the root of C: stands in for it.
    QString base = current.ok() ? current.path : QStringLiteral("C:\\");
    if (p.startsWith(u'\\')) {
        if (base.startsWith(QLatin1String("\\\\"))) {
            // The root of a network current folder: \\NODE\SHARE.
            const qsizetype share = base.indexOf(u'\\', 2);
            // The search starts after the two leading backslashes. With the current folder
            // \\NODE\SHARE\a, "\x" becomes \\NODE\SHARE\x.
            const qsizetype end = share < 0 ? -1 : base.indexOf(u'\\', share + 1);
            return (end < 0 ? base : base.left(end)) + p;
        }
        return base.left(2) + p;
    }
    // A drive root such as "C:\" already ends in a backslash and gets no second one.
    if (!base.endsWith(u'\\'))
        base += u'\\';
    return base + p;
}

bool isNullDevice(const QString& target)
{
    return target.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0;
}

}  // namespace platform::console
