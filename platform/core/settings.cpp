#include "platform/core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/core/network.h"

namespace platform::settings {

namespace {

// The value of an environment variable; a variable that is set but empty
// gives an empty text, the same as one that is not set.
QString variable(const char* name)
{
    return qEnvironmentVariable(name);
}

// The per-user data folder of the programs: $XDG_DATA_HOME/quorvane, or
// ~/.local/share/quorvane.
QString userDataFolder()
{
    QString base = variable("XDG_DATA_HOME");
    if (base.isEmpty()) {
        QString home = variable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        base = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base) + QStringLiteral("/quorvane");
}

// Creates a folder with mode 0700 when it is missing (its parents with the
// usual mode).
void ensurePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

}  // namespace

void makePathsAbsolute()
{
    for (const char* name : {"QUORVANE_DRIVE_C", "QUORVANE_NETWORK", "QUORVANE_EVENTLOG", "QUORVANE_APPDATA",
                             "QUORVANE_HELPFILE", "QUORVANE_RESOLV_CONF", "QUORVANE_REGISTRY"}) {
        const QString value = variable(name);
        if (!value.isEmpty() && QFileInfo(value).isRelative())
            qputenv(name, QFile::encodeName(QFileInfo(value).absoluteFilePath()));
    }
}

QString driveC()
{
    const QString configured = variable("QUORVANE_DRIVE_C");
    if (configured.isEmpty())
        ensurePrivateFolder(userDataFolder());  // the data folder too, when this makes it
    const QString folder = configured.isEmpty() ? userDataFolder() + QStringLiteral("/drive_c") : configured;
    ensurePrivateFolder(folder);
    return folder;
}

QString networkFolder()
{
    const QString configured = variable("QUORVANE_NETWORK");
    if (!configured.isEmpty())
        return configured;
    ensurePrivateFolder(userDataFolder());
    const QString folder = userDataFolder() + QStringLiteral("/network");
    const QString problem = network::ensureDefaultNetwork(folder);
    // Said once a run: the network then shows no local node until a later
    // run can write it.
    static bool told = false;
    if (!problem.isEmpty() && !told) {
        told = true;
        std::fprintf(stderr, "Can't create the local node of the network folder: %s\n",
                     problem.toLocal8Bit().constData());
    }
    return folder;
}

QString eventLogFile()
{
    return variable("QUORVANE_EVENTLOG");
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString dataFolder()
{
    const QString configured = variable("QUORVANE_APPDATA");
    // The program's own folder is not the user's to write once installed.
    const QString folder = configured.isEmpty() ? userDataFolder() : configured;
    ensurePrivateFolder(folder);
    return folder;
}

QString markerFolder()
{
    const QString configured = variable("QUORVANE_APPDATA");
    return configured.isEmpty() ? userDataFolder() : configured;
}

QString wincmdPath()
{
    return programFolder() + QStringLiteral("/wincmd");
}

QString makerWebSite()
{
    QString site = variable("QUORVANE_MAKER_URL");
    if (site.isEmpty())
        return QStringLiteral("https://www.tessavolt.example");
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

QString contactAddress()
{
    const QString configured = variable("QUORVANE_CONTACT");
    return configured.isEmpty() ? QStringLiteral("support@tessavolt.example") : configured;
}

QString helpFile()
{
    const QString configured = variable("QUORVANE_HELPFILE");
    return configured.isEmpty() ? programFolder() + QStringLiteral("/Quorvane.chm") : configured;
}

QString opener()
{
    const QString configured = variable("QUORVANE_OPENER");
    return configured.isEmpty() ? QStringLiteral("xdg-open") : configured;
}

QString textEditor()
{
    const QString configured = variable("QUORVANE_EDITOR");
    return configured.isEmpty() ? opener() : configured;
}

QString terminal()
{
    const QString configured = variable("QUORVANE_TERMINAL");
    return configured.isEmpty() ? QStringLiteral("x-terminal-emulator") : configured;
}

QString resolverConfiguration()
{
    const QString configured = variable("QUORVANE_RESOLV_CONF");
    return configured.isEmpty() ? QStringLiteral("/etc/resolv.conf") : configured;
}

quint16 dnsPort()
{
    bool ok = false;
    const uint port = variable("QUORVANE_DNS_PORT").toUInt(&ok);
    return ok && port > 0 && port <= 0xFFFF ? static_cast<quint16>(port) : 53;
}

QString registryFile()
{
    return variable("QUORVANE_REGISTRY");
}

}  // namespace platform::settings
