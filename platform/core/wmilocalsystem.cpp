// The local node's Win32_ComputerSystem and Win32_OperatingSystem, read from
// this machine (wmiquery.h lists what each property holds).

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <utmpx.h>

#include "platform/core/net.h"
#include "platform/core/network.h"
#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

// An empty optional becomes a null property without a value, so an unreadable source is told apart
// from an empty string.
Property stringOrNull(const std::optional<QString>& value)
{
    return value ? Property::string(*value) : Property::null();
}

// The fields of os-release (KEY=value, the value unquoted).
QMap<QString, QString> osRelease()
{
    QMap<QString, QString> fields;
    QFile file(QStringLiteral("/etc/os-release"));
    // The file under /usr/lib is tried only when the one in /etc cannot be opened; if neither
    // opens, the map is empty and callers fall back to their defaults.
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral("/usr/lib/os-release"));
        if (!file.open(QIODevice::ReadOnly))
            return fields;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // An index of -1 means no equals sign and 0 means an empty key; both are skipped, as are
        // comment lines.
        if (equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        QString value = line.mid(equals + 1).trimmed();
        // One matching pair of quotes is removed, so "Some Linux" in quotes gives the bare words.
        // The size test keeps a value that is a single quote character from counting as its own
        // closing quote. Backslash escapes inside stay as written.
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        // A repeated key overwrites the earlier one, so the last line wins.
        fields.insert(line.left(equals).trimmed(), value);
    }
    return fields;
}

// The fields of /proc/meminfo in kilobytes.
QMap<QString, qint64> memInfo()
{
    QMap<QString, qint64> fields;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return fields;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // A line such as "MemTotal:   16303428 kB" becomes the words "16303428" and "kB"; only the
        // number is kept. Lines whose first word is not a number are left out of the map.
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (ok)
            fields.insert(QString::fromLatin1(line.left(colon)), value);
    }
    return fields;
}

// Adds up the named fields and gives null as soon as one is absent, so a partial sum is never
// reported. With MemTotal 16000000 and SwapTotal 2000000 the result is 18000000.
Property kilobytes(const QMap<QString, qint64>& memory, std::initializer_list<const char*> names)
{
    qint64 total = 0;
    for (const char* name : names) {
        const auto found = memory.constFind(QLatin1String(name));
        if (found == memory.constEnd())
            return Property::null(CimType::Integer);
        total += *found;
    }
    return Property::integer(total);
}

std::optional<qint64> rootCreationTime()
{
    struct statx info {};
    // A successful call is not enough: a file system that keeps no creation time leaves the
    // STATX_BTIME bit clear in the returned mask, and the time field then means nothing. Zero and
    // negative seconds count as unknown too.
    if (::statx(AT_FDCWD, "/", 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME) ||
        info.stx_btime.tv_sec <= 0)
        return std::nullopt;
    return info.stx_btime.tv_sec;
}

std::optional<QString> rootDevice()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> device;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The fields are device, mount point, type and so on. The kernel writes blanks inside a
        // path as octal escapes, so splitting at single spaces keeps the columns in place.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2 && fields[1] == "/")
            device = QString::fromUtf8(fields[0]);  // the last mount on / is the one seen
    }
    return device;
}

int processCount()
{
    int count = 0;
    // Each process has a directory named by its number in /proc. Names such as "self" or "sys"
    // fail the conversion to int and add nothing.
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        name.toInt(&ok);
        count += ok ? 1 : 0;
    }
    return count;
}

// Counts distinct package ids, not CPUs: sixteen logical CPUs that share the ids 0 and 1 give 2.
// If no id can be read, the result is null rather than zero.
Property processorPackages()
{
    QSet<QString> packages;
    const QDir cpus(QStringLiteral("/sys/devices/system/cpu"));
    // The digit in the pattern keeps out sibling directories such as cpufreq and cpuidle. A CPU
    // without a readable id is passed over.
    for (const QString& cpu : cpus.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs))
        if (const std::optional<QString> id = readFirstLine(cpus.filePath(cpu + QStringLiteral("/topology/physical_package_id"))))
            packages.insert(*id);
    return packages.isEmpty() ? Property::null(CimType::Integer) : Property::integer(packages.size());
}

QString machineType()
{
    utsname system{};
    // The empty string stands for a failed uname; systemType then hands it on unchanged.
    return ::uname(&system) == 0 ? QString::fromUtf8(system.machine) : QString();
}

QString systemType(const QString& machine)
{
    if (machine == u"x86_64")
        return QStringLiteral("x64-based PC");
    // Covers i386 to i686 by their shape: four characters, an "i" first and "86" last. Machine
    // names that match no case are returned as the kernel gives them.
    if (machine.size() == 4 && machine.startsWith(u'i') && machine.endsWith(u"86"))
        return QStringLiteral("X86-based PC");
    if (machine == u"aarch64")
        return QStringLiteral("ARM64-based PC");
    return machine;
}

QString bootupState()
{
    // An unreadable command line turns into an empty string, which matches none of the words below
    // and so counts as a normal boot.
    const QStringList words = readFirstLine(QStringLiteral("/proc/cmdline")).value_or(QString()).split(QLatin1Char(' '));
    for (const char* rescue : {"single", "rescue", "emergency", "systemd.unit=rescue.target",
                               "systemd.unit=emergency.target", "S", "1"})
        if (words.contains(QLatin1String(rescue)))
            return QStringLiteral("Fail-safe boot");
    return QStringLiteral("Normal boot");
}

int timeZoneMinutes()
{
    // The offset is the one in force now, daylight saving included, and is negative west of
    // Greenwich: two hours ahead of UTC is 7200 seconds, hence 120.
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

// The domain the network folder puts this computer in.
QString localDomain()
{
    // Without a node that bears this computer's name, the fixed workgroup name below is used.
    if (const std::optional<network::Node> node = network::findNode(net::computerName()))
        return node->domain;
    return QStringLiteral("WORKGROUP");
}

QString windowsDirectory()
{
    // A fixed path; localOperatingSystem derives SystemDirectory from it and sets SystemDrive to
    // "Z:" separately, so the drive letter has to be changed in both places.
    return QStringLiteral("Z:\\usr");
}

}  // namespace

// Reads at most 4096 bytes and trims both ends, which removes the newline that ends a one-line
// file. The text is not cut at a line break, so use it on files with a single line. A file that
// cannot be opened and one with only blanks both give nullopt.
std::optional<QString> readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(4096)).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Takes the "btime" line of /proc/stat, which holds the boot time in seconds since the epoch. The
// six characters skipped are the key and its blank. A line that does not parse is passed over, and
// nullopt is returned if none does.
std::optional<qint64> bootTime()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return seconds;
        }
    return std::nullopt;
}

Property dateTimeFromEpoch(qint64 seconds)
{
    // The QDateTime is in local time, so the text carries this machine's UTC offset for that
    // moment.
    return Property::dateTime(toDateTimeText(QDateTime::fromSecsSinceEpoch(seconds)));
}

QList<Session> userSessions()
{
    // The utmp functions keep the file open between calls; close it after reading.
    struct Reader {
        Reader() { ::setutxent(); }
        ~Reader() { ::endutxent(); }
    } reader;
    QList<Session> sessions;
    while (const utmpx* entry = ::getutxent()) {
        // The utmp data also holds entries for boots, logins in waiting and ended processes; only
        // a user process with a name is a session.
        if (entry->ut_type != USER_PROCESS || entry->ut_user[0] == '\0')
            continue;
        // These fields have a fixed size and need not end in a null byte when full, so the length
        // is bounded by the field size. The strings are copied because the next getutxent call may
        // overwrite the entry.
        sessions.append({QString::fromUtf8(entry->ut_user, qstrnlen(entry->ut_user, sizeof entry->ut_user)),
                         QString::fromUtf8(entry->ut_line, qstrnlen(entry->ut_line, sizeof entry->ut_line)),
                         static_cast<qint64>(entry->ut_tv.tv_sec)});
    }
    return sessions;
}

// Collects the values once and sets them one by one. Sources that fail give null or a fallback, so
// an instance always comes back.
Instance localComputerSystem()
{
    const QString name = net::computerName();
    const QString domain = localDomain();
    const QMap<QString, qint64> memory = memInfo();
    const QString dmi = QStringLiteral("/sys/class/dmi/id/");

    Instance instance(ComputerSystem);
    instance.set(QStringLiteral("Name"), Property::string(name));
    instance.set(QStringLiteral("Caption"), Property::string(name));
    instance.set(QStringLiteral("DNSHostName"), stringOrNull(readFirstLine(QStringLiteral("/proc/sys/kernel/hostname"))));
    instance.set(QStringLiteral("Domain"), Property::string(domain));
    // Domain and Workgroup carry the same name, in line with PartOfDomain being false.
    instance.set(QStringLiteral("Workgroup"), Property::string(domain));
    instance.set(QStringLiteral("PartOfDomain"), Property::boolean(false));
    instance.set(QStringLiteral("DomainRole"), Property::integer(0));
    instance.set(QStringLiteral("Manufacturer"), stringOrNull(readFirstLine(dmi + QStringLiteral("sys_vendor"))));
    instance.set(QStringLiteral("Model"), stringOrNull(readFirstLine(dmi + QStringLiteral("product_name"))));
    instance.set(QStringLiteral("SystemType"), Property::string(systemType(machineType())));
    instance.set(QStringLiteral("NumberOfProcessors"), processorPackages());
    instance.set(QStringLiteral("NumberOfLogicalProcessors"), Property::integer(QThread::idealThreadCount()));
    const auto total = memory.constFind(QStringLiteral("MemTotal"));
    // The map holds kilobytes while this property is in bytes: 16384000 becomes 16777216000. The
    // operating system's memory properties below stay in kilobytes.
    instance.set(QStringLiteral("TotalPhysicalMemory"),
                 total == memory.constEnd() ? Property::null(CimType::Integer) : Property::integer(*total * 1024));
    instance.set(QStringLiteral("UserName"), Property::string(name + QLatin1Char('\\') + net::userName()));
    instance.set(QStringLiteral("BootupState"), Property::string(bootupState()));
    instance.set(QStringLiteral("CurrentTimeZone"), Property::integer(timeZoneMinutes()));
    instance.set(QStringLiteral("Status"), Property::string(QStringLiteral("OK")));
    instance.set(QStringLiteral("AdminPasswordStatus"), Property::integer(3));
    instance.set(QStringLiteral("FrontPanelResetStatus"), Property::integer(3));
    instance.set(QStringLiteral("ChassisBootupState"), Property::integer(2));
    instance.set(QStringLiteral("PowerSupplyState"), Property::integer(2));
    instance.set(QStringLiteral("ThermalState"), Property::integer(2));
    instance.set(QStringLiteral("PowerState"), Property::integer(0));
    return instance;
}

// Reads its sources up front, then fills the instance. Unlike the other properties, LastBootUpTime
// and InstallDate are not set at all when their time is unknown.
Instance localOperatingSystem()
{
    const QMap<QString, QString> release = osRelease();
    const QMap<QString, qint64> memory = memInfo();
    utsname system{};
    const bool haveUname = ::uname(&system) == 0;
    const QString kernelRelease = haveUname ? QString::fromUtf8(system.release) : QString();
    qsizetype versionEnd = 0;
    // Keeps the leading digits and dots only: "6.8.0-45-generic" stops at the hyphen and gives the
    // version "6.8.0", while BuildNumber keeps the whole text. After a failed uname both are
    // empty.
    while (versionEnd < kernelRelease.size() && (kernelRelease[versionEnd].isDigit() || kernelRelease[versionEnd] == u'.'))
        ++versionEnd;
    // Prefers the full display name, then the plain name, then "Linux".
    const QString caption = release.value(QStringLiteral("PRETTY_NAME"),
                                          release.value(QStringLiteral("NAME"), QStringLiteral("Linux")));
    const std::optional<QString> device = rootDevice();
    const QString machine = machineType();

    Instance instance(OperatingSystem);
    instance.set(QStringLiteral("Caption"), Property::string(caption));
    instance.set(QStringLiteral("Version"), Property::string(kernelRelease.left(versionEnd)));
    instance.set(QStringLiteral("BuildNumber"), Property::string(kernelRelease));
    instance.set(QStringLiteral("BuildType"),
                 haveUname ? Property::string(QString::fromUtf8(system.version)) : Property::null());
    const auto vendor = release.constFind(QStringLiteral("VENDOR_NAME"));
    instance.set(QStringLiteral("Manufacturer"),
                 vendor == release.constEnd() ? Property::null() : Property::string(*vendor));
    instance.set(QStringLiteral("CSName"), Property::string(net::computerName()));
    instance.set(QStringLiteral("BootDevice"), stringOrNull(device));
    instance.set(QStringLiteral("OSType"), Property::integer(36));
    instance.set(QStringLiteral("OSArchitecture"),
                 Property::string(machine.contains(u"64") ? QStringLiteral("64-bit") : QStringLiteral("32-bit")));
    instance.set(QStringLiteral("Primary"), Property::boolean(true));
    instance.set(QStringLiteral("Distributed"), Property::boolean(false));
    instance.set(QStringLiteral("ServicePackMajorVersion"), Property::integer(0));
    instance.set(QStringLiteral("ServicePackMinorVersion"), Property::integer(0));
    instance.set(QStringLiteral("Status"), Property::string(QStringLiteral("OK")));
    instance.set(QStringLiteral("WindowsDirectory"), Property::string(windowsDirectory()));
    instance.set(QStringLiteral("SystemDirectory"), Property::string(windowsDirectory() + QStringLiteral("\\bin")));
    instance.set(QStringLiteral("SystemDrive"), Property::string(QStringLiteral("Z:")));
    // Three parts joined by bars: caption, Windows directory and root device. An unknown device
    // leaves the last part empty but keeps the second bar.
    instance.set(QStringLiteral("Name"), Property::string(caption + QLatin1Char('|') + windowsDirectory() +
                                                          QLatin1Char('|') + device.value_or(QString())));
    if (const std::optional<qint64> boot = bootTime())
        instance.set(QStringLiteral("LastBootUpTime"), dateTimeFromEpoch(*boot));
    if (const std::optional<qint64> created = rootCreationTime())
        instance.set(QStringLiteral("InstallDate"), dateTimeFromEpoch(*created));
    instance.set(QStringLiteral("LocalDateTime"), Property::dateTime(toDateTimeText(QDateTime::currentDateTime())));
    instance.set(QStringLiteral("CurrentTimeZone"), Property::integer(timeZoneMinutes()));
    instance.set(QStringLiteral("TotalVisibleMemorySize"), kilobytes(memory, {"MemTotal"}));
    // A kernel that does not report MemAvailable gets the plain MemFree figure instead.
    instance.set(QStringLiteral("FreePhysicalMemory"),
                 memory.contains(QStringLiteral("MemAvailable")) ? kilobytes(memory, {"MemAvailable"})
                                                                 : kilobytes(memory, {"MemFree"}));
    // Virtual memory is taken as RAM plus swap; a missing field makes the sum null.
    instance.set(QStringLiteral("TotalVirtualMemorySize"), kilobytes(memory, {"MemTotal", "SwapTotal"}));
    instance.set(QStringLiteral("FreeVirtualMemory"), kilobytes(memory, {"MemAvailable", "SwapFree"}));
    instance.set(QStringLiteral("NumberOfProcesses"), Property::integer(processCount()));
    // Counts sessions, so a user logged in on two terminals adds two.
    instance.set(QStringLiteral("NumberOfUsers"), Property::integer(userSessions().size()));
    return instance;
}

}  // namespace platform::wmi::classes
