/*
 * Checks what the WMI layer reports about the machine running the tests by asking the system the
 * same questions a second way, through /etc, /proc, /sys, uname, getifaddrs and the passwd
 * database. Expected values are therefore worked out at run time, and checks that depend on what
 * the machine has are conditional. The fixture first plants a network node under this computer's
 * own name with contradicting data, so a service that read the node instead of the machine would
 * be noticed. Each test then opens a local service, fetches instances and compares their
 * properties with what the helpers found.
 */
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "platform/core/net.h"
#include "platform/core/paths.h"
#include "platform/core/wmiquery.h"
#include "procfield.h"

namespace wmi = platform::wmi;

namespace {

// The first file that opens decides: if it has no PRETTY_NAME line the result is empty and the
// second path is not tried. An empty result makes the caller skip its Caption check.
QString prettyName()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The prefix is 12 characters long, so mid(12) leaves the value, and remove drops its
        // quotes: PRETTY_NAME="Some Linux" gives Some Linux.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("PRETTY_NAME="))
                return QString::fromUtf8(line.mid(12)).remove('"');
        return {};
    }
    return {};
}

QString hostName()
{
    // Zero-filled and offered one byte short, so the text is terminated even if gethostname cuts a
    // long name without ending it.
    char buffer[256] = {};
    return ::gethostname(buffer, sizeof buffer - 1) == 0 ? QString::fromLocal8Bit(buffer) : QString();
}

// The figure is in kB, as the kernel prints it. TotalVisibleMemorySize is compared with it
// directly, TotalPhysicalMemory only after multiplying by 1024, because that property is in bytes.
qint64 memTotalKb()
{
    return procField("/proc/meminfo", "MemTotal:");
}

// Uses EXPECT, so a wrong count marks the test failed but lets it go on. value(0) then gives a
// default-constructed Instance for an empty list, where indexing would run past its end.
wmi::Instance only(const wmi::QueryResult& result)
{
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
    EXPECT_EQ(result.instances.size(), 1);
    return result.instances.value(0);
}

// The local node is this machine, whatever the network folder says of it.
class WmiLocalTest : public ::testing::Test {
protected:
    // The node is offline and has another Name. A lookup that treated this computer as an ordinary
    // node would fail to connect or return FROM_NODE_INI.
    void SetUp() override
    {
        world_.addNode("CORPNET", platform::net::computerName(),
                       "address=127.0.0.1\nonline=false\n[Win32_ComputerSystem]\nName=FROM_NODE_INI\n");
    }
    TempWorld world_;
};

}  // namespace

TEST_F(WmiLocalTest, TheLocalNodeIsReachedByItsNamesAndAddresses)
{
    const QString name = platform::net::computerName();
    // Covers the plain name, another case, the leading double backslash and the usual aliases. The
    // loopback address is also the one given to the planted node, so it must still lead to the
    // machine itself.
    for (const QString& target : {name, name.toLower(), "\\\\" + name, QString("."), QString("localhost"),
                                  QString("LOCALHOST"), QString("127.0.0.1")}) {
        SCOPED_TRACE(target.toStdString());
        const wmi::Service service = wmi::Service::connect(target);
        ASSERT_TRUE(service.ok());
        EXPECT_TRUE(service.isLocal());
        EXPECT_EQ(only(service.instancesOf("Win32_ComputerSystem")).property("Name").text(), name);
    }
}

TEST_F(WmiLocalTest, ComputerSystemIsThisMachine)
{
    const wmi::Instance system = only(wmi::Service::connect(".").instancesOf("Win32_ComputerSystem"));
    const QString name = platform::net::computerName();
    EXPECT_EQ(system.className(), "Win32_ComputerSystem");
    EXPECT_EQ(system.property("Name").text(), name);
    EXPECT_EQ(system.property("Caption").text(), name);
    EXPECT_EQ(system.property("DNSHostName").text(), hostName());
    // The network folder puts this computer in CORPNET.
    EXPECT_EQ(system.property("Domain").text(), "CORPNET");
    // Being listed under CORPNET does not make the machine a domain member. The accessors return
    // optionals, so a property without a value would fail here and not pass as false or 0.
    EXPECT_EQ(system.property("PartOfDomain").toBoolean(), false);
    EXPECT_EQ(system.property("DomainRole").toInteger(), 0);
    EXPECT_EQ(system.property("UserName").text(), name + "\\" + platform::net::userName());
    EXPECT_EQ(system.property("TotalPhysicalMemory").toInteger(), memTotalKb() * 1024);
    // value_or(0) turns an absent number into one that fails the check.
    EXPECT_GE(system.property("NumberOfLogicalProcessors").toInteger().value_or(0), 1);
    utsname machine{};
    ASSERT_EQ(::uname(&machine), 0);
    // An exact text is expected only for x86_64; on other architectures it merely has to be
    // non-empty.
    if (QByteArray(machine.machine) == "x86_64") {
        EXPECT_EQ(system.property("SystemType").text(), "x64-based PC");
    }
    EXPECT_FALSE(system.property("SystemType").text().isEmpty());
    EXPECT_TRUE(system.property("PrimaryOwnerName").isNull());
    // Machines without DMI data, such as many containers and boards, have no vendor file, and the
    // property must then be Null.
    EXPECT_EQ(system.property("Manufacturer").isNull(), !QFile::exists("/sys/class/dmi/id/sys_vendor"));

    // Every property of the class can be read; others cannot.
    for (const char* property : {"AdminPasswordStatus", "BootupState", "ChassisBootupState", "Description",
                                 "FrontPanelResetStatus", "Model", "NetworkServerModeEnabled", "NumberOfProcessors",
                                 "PowerState", "PowerSupplyState", "SystemType", "ThermalState", "Workgroup"}) {
        SCOPED_TRACE(property);
        // Null counts as readable, so this accepts properties for which the machine has no value.
        // Only names outside the class, like Colour below, are unreadable.
        EXPECT_TRUE(system.property(property).isReadable());
    }
    EXPECT_FALSE(system.property("Colour").isReadable());
}

TEST_F(WmiLocalTest, OperatingSystemIsThisMachinesSystem)
{
    const wmi::Service local = wmi::Service::connect(".");
    const wmi::Instance os = only(local.execQuery("select * from Win32_OperatingSystem where Primary=true"));
    // The opposite condition must select nothing, which shows that the where clause is applied to
    // local data too.
    EXPECT_TRUE(local.execQuery("select * from Win32_OperatingSystem where Primary=false").instances.isEmpty());

    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    const QString release = QString::fromUtf8(system.release);
    if (!prettyName().isEmpty()) {
        EXPECT_EQ(os.property("Caption").text(), prettyName());
    }
    EXPECT_EQ(os.property("BuildNumber").text(), release);
    // Needed beside the next check, because startsWith is true for an empty text. A release
    // 6.1.0-13-amd64 would accept the version 6.1.0, for example.
    EXPECT_FALSE(os.property("Version").text().isEmpty());
    EXPECT_TRUE(release.startsWith(os.property("Version").text()));
    EXPECT_EQ(os.property("OSType").toInteger(), 36);
    EXPECT_EQ(os.property("ServicePackMajorVersion").toInteger(), 0);
    EXPECT_TRUE(os.property("CSDVersion").isNull());
    EXPECT_EQ(os.property("CSName").text(), platform::net::computerName());
    EXPECT_EQ(os.property("TotalVisibleMemorySize").toInteger(), memTotalKb());
    // The fallback of -1 makes a missing value fail the lower bound.
    const qint64 free = os.property("FreePhysicalMemory").toInteger().value_or(-1);
    EXPECT_GT(free, 0);
    EXPECT_LE(free, memTotalKb());
    EXPECT_GT(os.property("NumberOfProcesses").toInteger().value_or(0), 0);
    EXPECT_TRUE(os.property("RegisteredUser").isNull());
    EXPECT_TRUE(os.property("Organization").isNull());
    EXPECT_TRUE(os.property("SerialNumber").isNull());
    EXPECT_FALSE(os.property("WindowsDirectory").text().isEmpty());

    // The boot time is in the past and agrees with the uptime; the local time is now.
    const wmi::Property boot = os.property("LastBootUpTime");
    ASSERT_TRUE(boot.hasValue());
    EXPECT_EQ(boot.type(), wmi::CimType::DateTime);
    // The first 14 characters are the date and time to the second. They are read as local time,
    // matching currentDateTime below; the fraction and the offset are dropped.
    const QDateTime booted = QDateTime::fromString(boot.text().left(14), "yyyyMMddHHmmss");
    QFile uptime("/proc/uptime");
    ASSERT_TRUE(uptime.open(QIODevice::ReadOnly));
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    // The tolerance covers rounding to whole seconds and the time that passes between the two
    // readings.
    EXPECT_NEAR(booted.secsTo(QDateTime::currentDateTime()), up, 5.0);
    const QString now = os.property("LocalDateTime").text();
    // 14 digits, a dot, 6 digits of fraction, a sign and 3 digits of offset make 25.
    EXPECT_EQ(now.size(), 25);
    EXPECT_NEAR(QDateTime::fromString(now.left(14), "yyyyMMddHHmmss").secsTo(QDateTime::currentDateTime()), 0, 5);
    // Position 21 is where the offset starts (14 + 1 + 6). Only that part is compared exactly,
    // since the clock moves on between the two calls.
    EXPECT_EQ(now.mid(21), wmi::toDateTimeText(QDateTime::currentDateTime()).mid(21));
}

namespace {

// An interface with only IPv6 addresses has an empty ipv4 list and hasAddress true, so the list
// alone cannot tell whether IP is in use.
struct LocalInterface {
    QStringList ipv4;
    bool hasAddress = false;
};

// The interfaces other than loopback, with their IPv4 addresses, as getifaddrs gives them.
QMap<QString, LocalInterface> localInterfaces()
{
    QMap<QString, LocalInterface> interfaces;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return interfaces;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_flags & IFF_LOOPBACK)
            continue;
        // getifaddrs gives one entry per address, so the same name comes up several times and is
        // merged here. The map entry is made before the check for a null address, which keeps
        // interfaces without addresses in the result.
        LocalInterface& found = interfaces[QString::fromUtf8(entry->ifa_name)];
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
            found.ipv4.append(text);
        }
        // Set once and kept by the or: link-level entries of the same interface do not clear it.
        found.hasAddress |= entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6;
    }
    ::freeifaddrs(list);
    return interfaces;
}

QStringList nameServers()
{
    QStringList servers;
    QFile file("/etc/resolv.conf");
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n')) {
            // simplified turns tabs and runs of blanks into single blanks, so split gives clean
            // words. Comment lines drop out because their first word is not nameserver.
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words[0] == "nameserver")
                servers.append(words[1]);
        }
    return servers;
}

// The interfaces that have a default IPv4 route.
QStringList interfacesWithDefaultRoute()
{
    QStringList names;
    QFile file("/proc/net/route");
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Fields 1, 2 and 7 are destination, gateway and mask. A default route has a zero
            // destination and mask; one without a gateway address is left out, as it gives no
            // gateway to report. The size check protects the indexing on short lines, and the
            // heading line fails the comparisons.
            if (fields.size() > 7 && fields[1] == "00000000" && fields[7] == "00000000" && fields[2] != "00000000")
                names.append(fields[0]);
        }
    return names;
}

}  // namespace

TEST_F(WmiLocalTest, AdaptersAreThisMachinesInterfaces)
{
    const wmi::Service local = wmi::Service::connect(".");
    const wmi::QueryResult result = local.instancesOf("Win32_NetworkAdapterConfiguration");
    ASSERT_TRUE(result.ok());
    const QMap<QString, LocalInterface> interfaces = localInterfaces();
    const QStringList servers = nameServers();
    const QStringList routed = interfacesWithDefaultRoute();

    QStringList names;
    // Interface indexes start at 1, and if_nametoindex returns 0 on failure, so the first adapter
    // must already exceed this.
    qint64 previousIndex = 0;
    for (const wmi::Instance& adapter : result.instances) {
        const QString name = adapter.property("Description").text();
        SCOPED_TRACE(name.toStdString());
        names.append(name);
        // Stops before the lookup below, which would otherwise hand back an empty LocalInterface
        // for an unknown name.
        ASSERT_TRUE(interfaces.contains(name));
        const LocalInterface& real = interfaces[name];
        // In the order of their interface indexes.
        const qint64 index = adapter.property("Index").toInteger().value_or(-1);
        EXPECT_EQ(index, ::if_nametoindex(name.toUtf8().constData()));
        EXPECT_GT(index, previousIndex);
        previousIndex = index;
        EXPECT_TRUE(adapter.property("Caption").text().endsWith("] " + name));

        EXPECT_EQ(adapter.property("IPEnabled").toBoolean(), real.hasAddress);
        const QStringList addresses = adapter.property("IPAddress").elements();
        // IPv4 addresses come first, in the order of getifaddrs. What follows them, such as IPv6
        // addresses, is not compared.
        EXPECT_EQ(addresses.mid(0, real.ipv4.size()), real.ipv4);
        // Masks and addresses are parallel lists, so their lengths must agree.
        EXPECT_EQ(adapter.property("IPSubnet").elements().size(), addresses.size());
        QFile mac("/sys/class/net/" + name + "/address");
        // An interface with no address file or an all-zero hardware address is not compared. This
        // read leaves the file at its end, hence the seek before the second read.
        if (mac.open(QIODevice::ReadOnly) && !mac.readAll().trimmed().startsWith("00:00:00:00:00:00")) {
            mac.seek(0);
            EXPECT_EQ(adapter.property("MACAddress").text(), QString::fromLatin1(mac.readAll().trimmed()).toUpper());
        }
        EXPECT_TRUE(adapter.property("DHCPEnabled").isReadable());
        if (real.hasAddress) {
            EXPECT_EQ(adapter.property("DNSHostName").text(), hostName());
            // Without name servers the property is Null, not an empty array.
            if (servers.isEmpty())
                EXPECT_TRUE(adapter.property("DNSServerSearchOrder").isNull());
            else
                EXPECT_EQ(adapter.property("DNSServerSearchOrder").elements(), servers);
            EXPECT_EQ(adapter.property("DefaultIPGateway").hasValue(), routed.contains(name));
        } else {
            // An adapter without IP has no host name, so the adapter report skips it.
            EXPECT_TRUE(adapter.property("DNSHostName").isNull());
            EXPECT_TRUE(adapter.property("IPAddress").isNull());
            EXPECT_TRUE(adapter.property("DefaultIPGateway").isNull());
        }
        // Every property of the class can be read.
        for (const char* property : {"ArpAlwaysSourceRoute", "DatabasePath", "DHCPLeaseExpires", "DHCPServer",
                                     "DNSDomain", "IPXFrameType", "TcpWindowSize", "WINSSecondaryServer", "MTU"})
            EXPECT_TRUE(adapter.property(property).isReadable()) << property;
    }
    // Comparing whole sorted lists finds missing adapters, extra ones and duplicates alike.
    names.sort();
    QStringList expected = interfaces.keys();
    expected.sort();
    EXPECT_EQ(names, expected);

    int withAddress = 0;
    for (const LocalInterface& real : interfaces)
        withAddress += real.hasAddress ? 1 : 0;
    // The query has to agree with the IPEnabled values checked one by one above.
    EXPECT_EQ(local.execQuery("SELECT * FROM Win32_NetworkAdapterConfiguration WHERE IPEnabled = True").instances.size(),
              withAddress);
}

TEST_F(WmiLocalTest, LeaseMethodsAreNotSupportedOnThisMachine)
{
    const wmi::Service local = wmi::Service::connect("localhost");
    const wmi::QueryResult before = local.instancesOf("Win32_NetworkAdapterConfiguration");
    ASSERT_TRUE(before.ok());
    // An adapter of this machine, or one as the class names it if it has none.
    QList<wmi::Instance> adapters = before.instances;
    if (adapters.isEmpty())
        adapters.append(wmi::Instance("Win32_NetworkAdapterConfiguration"));
    for (const wmi::Instance& adapter : adapters)
        for (const char* method : {"ReleaseDHCPLease", "RenewDHCPLease"}) {
            SCOPED_TRACE(method);
            // The call itself succeeds and the refusal comes in returnValue. A method the class
            // does not have, like EnableDHCP below, fails the call with an error instead.
            const wmi::MethodResult result = local.execMethod(adapter, method);
            EXPECT_TRUE(result.ok());
            EXPECT_EQ(result.returnValue, wmi::methodresult::NotSupportedOnPlatform);
        }
    const wmi::QueryResult after = local.instancesOf("Win32_NetworkAdapterConfiguration");
    // Fatal, because the loop below indexes both lists with one counter.
    ASSERT_EQ(after.instances.size(), before.instances.size());
    for (qsizetype i = 0; i < after.instances.size(); ++i)
        EXPECT_EQ(after.instances[i].property("IPAddress"), before.instances[i].property("IPAddress"));
    EXPECT_EQ(local.execMethod(adapters.first(), "EnableDHCP").error->code, wmi::hresult::InvalidMethod);
}

TEST_F(WmiLocalTest, LoginProfilesIncludeTheUserRunningTheProgram)
{
    const wmi::QueryResult result = wmi::Service::connect(".").execQuery("Select * from Win32_NetworkLoginProfile");
    ASSERT_TRUE(result.ok());
    const QString name = platform::net::computerName() + "\\" + platform::net::userName();
    const passwd* account = ::getpwuid(::geteuid());
    // A user id without a passwd entry, as can occur in containers, ends the test here before the
    // pointer is used.
    ASSERT_NE(account, nullptr);
    // Without this count the test would pass when no profile matched, since the checks sit behind
    // the name filter. It also catches a user listed twice.
    int found = 0;
    for (const wmi::Instance& profile : result.instances) {
        if (profile.property("Name").text() != name)
            continue;
        ++found;
        EXPECT_EQ(profile.property("Caption").text(), platform::net::userName());
        // A known account has a full name (perhaps empty), so the users report lists it.
        EXPECT_TRUE(profile.property("FullName").hasValue());
        // The full name is the part of the gecos field before the first comma: "Full Name,Room 4"
        // gives "Full Name".
        EXPECT_EQ(profile.property("FullName").text(), QString::fromLocal8Bit(account->pw_gecos).section(',', 0, 0));
        EXPECT_EQ(profile.property("UserId").toInteger(), ::geteuid());
        EXPECT_EQ(profile.property("PrimaryGroupId").toInteger(), account->pw_gid);
        EXPECT_EQ(profile.property("HomeDirectory").text(),
                  platform::paths::toWindows(QString::fromLocal8Bit(account->pw_dir)).path);
        // The level is compared only when running as root; for other users it is left open.
        if (::geteuid() == 0) {
            EXPECT_EQ(profile.property("Privileges").toInteger(), 2);
        }
        EXPECT_EQ(profile.property("LogonServer").text(), "\\\\" + platform::net::computerName());
        EXPECT_TRUE(profile.property("PasswordAge").isNull());
        for (const char* property : {"AccountExpires", "AuthorizationFlags", "BadPasswordCount", "CodePage", "Comment",
                                     "CountryCode", "Description", "Flags", "HomeDirectoryDrive", "LastLogoff",
                                     "LastLogon", "LogonHours", "MaximumStorage", "NumberOfLogons",
                                     "PasswordExpires", "Profile", "ScriptPath", "SettingID", "UnitsPerWeek",
                                     "UserComment", "UserType", "Workstations"})
            EXPECT_TRUE(profile.property(property).isReadable()) << property;
    }
    EXPECT_EQ(found, 1);
}
