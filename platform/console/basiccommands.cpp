// ECHO, EXIT and VER.
#include <QFile>

#include <sys/utsname.h>

#include "platform/console/batchline.h"
#include "platform/console/commands.h"

namespace platform::console {

namespace {

// PRETTY_NAME of an os-release file, unquoted; empty when absent.
QString prettyName(const QString& file)
{
    QFile release(file);
    if (!release.open(QIODevice::ReadOnly))
        return {};
    while (!release.atEnd()) {
        const QString line = QString::fromUtf8(release.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("PRETTY_NAME=")))
            continue;
        // 12 is the length of "PRETTY_NAME=".
        QString value = line.mid(12);
        // Only a matching pair of quotes is removed; the size test keeps a lone quote from being
        // taken as both ends.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace

// The trimmed text only decides what to do: " off " switches echo off, while " offer" is printed.
// What is printed comes from the untrimmed arguments, so further leading blanks survive.
int echoCommand(Context& context)
{
    // Looked at in place: the text may be long, and is written as it stands.
    const QStringView text = QStringView(context.args).trimmed();
    // Past this test args holds at least one character, which sliced(1) below relies on. "ECHO."
    // arrives as "." and so prints an empty line.
    if (text.isEmpty()) {
        writeLine(context.io.out, context.state.echoOn ? QStringLiteral("ECHO is on.") : QStringLiteral("ECHO is off."));
        return 0;
    }
    if (text.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) {
        context.state.echoOn = false;
        return 0;
    }
    if (text.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0) {
        context.state.echoOn = true;
        return 0;
    }
    // The one delimiter after the name is not part of the text.
    writeLine(context.io.out, QStringView(context.args).sliced(1));
    return 0;
}

// EXIT and EXIT /B act alike here: both end the run. Without a number the last command's code is
// returned; "EXIT /B 3" gives 3, and "EXIT abc" or a number too large for an int gives 0.
int exitCommand(Context& context)
{
    QStringList arguments = splitArguments(context.args);
    if (!arguments.isEmpty() && arguments.front().compare(QLatin1String("/B"), Qt::CaseInsensitive) == 0)
        arguments.removeFirst();
    context.state.exitRequested = true;
    if (arguments.isEmpty())
        return context.state.exitCode;
    bool ok = false;
    const int code = arguments.front().toInt(&ok);
    return ok ? code : 0;
}

QString versionText()
{
    // /etc/os-release comes first, as the local file overrides the one under /usr/lib.
    QString name = prettyName(QStringLiteral("/etc/os-release"));
    if (name.isEmpty())
        name = prettyName(QStringLiteral("/usr/lib/os-release"));
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    utsname system{};
    // If uname fails the release is empty and the text reads "[Version ]".
    const QString release = ::uname(&system) == 0 ? QString::fromUtf8(system.release) : QString();
    return QStringLiteral("\r\n%1 [Version %2]\r\n").arg(name, release);
}

int verCommand(Context& context)
{
    write(context.io.out, versionText());
    return 0;
}

}  // namespace platform::console
