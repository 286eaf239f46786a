#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include "common/tempworld.h"
#include "platform/core/net.h"
#include "platform/core/wmiquery.h"

namespace wmi = platform::wmi;

namespace {

QString prettyName()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("PRETTY_NAME="))
                return QString::fromUtf8(line.mid(12)).remove('"');
        return {};
    }
    return {};
}

QString hostName()
{
    char buffer[256] = {};
    return ::gethostname(buffer, sizeof buffer - 1) == 0 ? QString::fromLocal8Bit(buffer) : QString();
}

qint64 memTotalKb()
{
    QFile file("/proc/meminfo");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("MemTotal:"))
            return line.mid(9).simplified().split(' ').value(0).toLongLong();
    return -1;
}

wmi::Instance only(const wmi::QueryResult& result)
{
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
    EXPECT_EQ(result.instances.size(), 1);
    return result.instances.value(0);
}

// The local node is this machine, whatever the network folder says of it.
class WmiLocalTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(system.property("PartOfDomain").toBoolean(), false);
    EXPECT_EQ(system.property("DomainRole").toInteger(), 0);
    EXPECT_EQ(system.property("UserName").text(), name + "\\" + platform::net::userName());
    EXPECT_EQ(system.property("TotalPhysicalMemory").toInteger(), memTotalKb() * 1024);
    EXPECT_GE(system.property("NumberOfLogicalProcessors").toInteger().value_or(0), 1);
    utsname machine{};
    ASSERT_EQ(::uname(&machine), 0);
    if (QByteArray(machine.machine) == "x86_64") {
        EXPECT_EQ(system.property("SystemType").text(), "x64-based PC");
    }
    EXPECT_FALSE(system.property("SystemType").text().isEmpty());
    EXPECT_TRUE(system.property("PrimaryOwnerName").isNull());
    EXPECT_EQ(system.property("Manufacturer").isNull(), !QFile::exists("/sys/class/dmi/id/sys_vendor"));

    // Every property of the class can be read; others cannot.
    for (const char* property : {"AdminPasswordStatus", "BootupState", "ChassisBootupState", "Description",
                                 "FrontPanelResetStatus", "Model", "NetworkServerModeEnabled", "NumberOfProcessors",
                                 "PowerState", "PowerSupplyState", "SystemType", "ThermalState", "Workgroup"}) {
        SCOPED_TRACE(property);
        EXPECT_TRUE(system.property(property).isReadable());
    }
    EXPECT_FALSE(system.property("Colour").isReadable());
}

TEST_F(WmiLocalTest, OperatingSystemIsThisMachinesSystem)
{
    const wmi::Service local = wmi::Service::connect(".");
    const wmi::Instance os = only(local.execQuery("select * from Win32_OperatingSystem where Primary=true"));
    EXPECT_TRUE(local.execQuery("select * from Win32_OperatingSystem where Primary=false").instances.isEmpty());

    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    const QString release = QString::fromUtf8(system.release);
    if (!prettyName().isEmpty()) {
        EXPECT_EQ(os.property("Caption").text(), prettyName());
    }
    EXPECT_EQ(os.property("BuildNumber").text(), release);
    EXPECT_FALSE(os.property("Version").text().isEmpty());
    EXPECT_TRUE(release.startsWith(os.property("Version").text()));
    EXPECT_EQ(os.property("OSType").toInteger(), 36);
    EXPECT_EQ(os.property("ServicePackMajorVersion").toInteger(), 0);
    EXPECT_TRUE(os.property("CSDVersion").isNull());
    EXPECT_EQ(os.property("CSName").text(), platform::net::computerName());
    EXPECT_EQ(os.property("TotalVisibleMemorySize").toInteger(), memTotalKb());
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
    const QDateTime booted = QDateTime::fromString(boot.text().left(14), "yyyyMMddHHmmss");
    QFile uptime("/proc/uptime");
    ASSERT_TRUE(uptime.open(QIODevice::ReadOnly));
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    EXPECT_NEAR(booted.secsTo(QDateTime::currentDateTime()), up, 5.0);
    const QString now = os.property("LocalDateTime").text();
    EXPECT_EQ(now.size(), 25);
    EXPECT_NEAR(QDateTime::fromString(now.left(14), "yyyyMMddHHmmss").secsTo(QDateTime::currentDateTime()), 0, 5);
    EXPECT_EQ(now.mid(21), wmi::toDateTimeText(QDateTime::currentDateTime()).mid(21));
}
