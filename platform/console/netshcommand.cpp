// NETSH SHOW HELPER: the kernel's protocol modules (/proc/net/protocols)
// stand for the IP helper modules Windows lists.
#include <QFile>
#include <QUuid>

#include "platform/console/batchline.h"
#include "platform/console/commands.h"

namespace platform::console {

namespace {

struct Helper {
    QString module;    // the kernel module that provides it ("kernel" when built in)
    QString protocol;  // the protocol's name, in small letters
};

QList<Helper> helpers()
{
    QFile file(QStringLiteral("/proc/net/protocols"));
    QList<Helper> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    qsizetype moduleColumn = -1;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (moduleColumn < 0) {
            moduleColumn = words.indexOf("module");
            continue;
        }
        if (words.size() > moduleColumn && !words[0].isEmpty())
            result.append({QString::fromLatin1(words[moduleColumn]), QString::fromLatin1(words[0]).toLower()});
    }
    return result;
}

int showHelper(QIODevice& out)
{
    // A name-based identifier per protocol: the same on every run.
    const QUuid space = QUuid::fromString(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"));
    writeLine(out);
    writeLine(out, QStringLiteral("Helper GUID                             DLL Filename  Command"));
    writeLine(out, QStringLiteral("--------------------------------------  ------------  -------"));
    for (const Helper& helper : helpers()) {
        const QString guid = QUuid::createUuidV5(space, helper.protocol).toString().toUpper();
        writeLine(out, guid + QStringLiteral("  ") + helper.module.toUpper().leftJustified(12) + QStringLiteral("  ") +
                           helper.protocol);
    }
    writeLine(out);
    return 0;
}

}  // namespace

int netshCommand(Context& context)
{
    const QStringList arguments = splitArguments(context.args);
    if (arguments.size() == 2 && arguments[0].compare(QLatin1String("show"), Qt::CaseInsensitive) == 0 &&
        arguments[1].compare(QLatin1String("helper"), Qt::CaseInsensitive) == 0)
        return showHelper(context.io.out);
    writeLine(context.io.out, QStringLiteral("The following command was not found: %1.").arg(arguments.join(u' ')));
    return 1;
}

}  // namespace platform::console
