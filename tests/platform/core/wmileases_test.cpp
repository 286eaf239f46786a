#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "platform/core/beneath.h"
#include "platform/core/winerror.h"
#include "platform/core/wmiquery.h"

namespace wmi = platform::wmi;

namespace {

// ATLAS has four adapters: 1 leased by DHCP, 2 with a static address, 3
// without IP, 4 leased by DHCP but with only an address and a subnet. Its
// node.ini has CR LF line ends, comments and blank lines that must survive.
const QByteArray kAtlasIni =
    "[node]\r\n"
    "address=127.0.0.2\r\n"
    "\r\n"
    "[Win32_NetworkAdapterConfiguration.1]\r\n"
    "Index=1\r\n"
    "Caption=[00000001] Intel(R) PRO/100 VE Network Connection\r\n"
    "IPEnabled=True\r\n"
    "DHCPEnabled=True\r\n"
    "IPAddress=10.0.0.7;fe80::7\r\n"
    "IPSubnet=255.255.255.0;64\r\n"
    "DefaultIPGateway=10.0.0.1\r\n"
    "DHCPServer=10.0.0.2\r\n"
    "DHCPLeaseObtained=20040315081500.000000+060\r\n"
    "DHCPLeaseExpires=20040323081500.000000+060\r\n"
    "; the last key of the adapter\r\n"
    "\r\n"
    "[Win32_NetworkAdapterConfiguration.2]\r\n"
    "Index=2\r\n"
    "IPEnabled=True\r\n"
    "DHCPEnabled=False\r\n"
    "IPAddress=10.0.1.7\r\n"
    "\r\n"
    "[Win32_NetworkAdapterConfiguration.3]\r\n"
    "Index=3\r\n"
    "IPEnabled=False\r\n"
    "DHCPEnabled=True\r\n"
    "\r\n"
    "[Win32_NetworkAdapterConfiguration.4]\r\n"
    "Index=4\r\n"
    "IPEnabled=true\r\n"
    "DHCPEnabled=yes\r\n"
    "IPAddress=10.0.2.7\r\n"
    "IPSubnet=255.255.255.0\r\n";

// What a release of adapter 1 leaves: its lease emptied, the values kept
// after the adapter's last key, the rest of the file as it was.
QByteArray atlasReleased1()
{
    return QByteArray(kAtlasIni)
        .replace("IPAddress=10.0.0.7;fe80::7\r\n"
                 "IPSubnet=255.255.255.0;64\r\n"
                 "DefaultIPGateway=10.0.0.1\r\n"
                 "DHCPServer=10.0.0.2\r\n"
                 "DHCPLeaseObtained=20040315081500.000000+060\r\n"
                 "DHCPLeaseExpires=20040323081500.000000+060\r\n",
                 "IPAddress=0.0.0.0\r\n"
                 "IPSubnet=0.0.0.0\r\n"
                 "DefaultIPGateway=(null)\r\n"
                 "DHCPServer=(null)\r\n"
                 "DHCPLeaseObtained=(null)\r\n"
                 "DHCPLeaseExpires=(null)\r\n"
                 "released.IPAddress=10.0.0.7;fe80::7\r\n"
                 "released.IPSubnet=255.255.255.0;64\r\n"
                 "released.DefaultIPGateway=10.0.0.1\r\n"
                 "released.DHCPServer=10.0.0.2\r\n"
                 "released.DHCPLeaseObtained=20040315081500.000000+060\r\n"
                 "released.DHCPLeaseExpires=20040323081500.000000+060\r\n");
}

class WmiLeaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.addDomain("CORPNET");
        TempWorld::writeFile(atlasIni(), kAtlasIni);
    }

    QString atlasIni() const { return world_.network() + "/CORPNET/ATLAS/node.ini"; }

    // The adapter with the given Index, as the service returns it now.
    wmi::Instance adapter(const wmi::Service& service, int index) const
    {
        const wmi::QueryResult result =
            service.execQuery(QString("select * from Win32_NetworkAdapterConfiguration where Index=%1").arg(index));
        EXPECT_EQ(result.instances.size(), 1);
        return result.instances.value(0);
    }

    // Calls a method and expects it to return the value given, without failing.
    quint32 call(const wmi::Service& service, int index, const char* method) const
    {
        const wmi::MethodResult result = service.execMethod(adapter(service, index), method);
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
        return result.returnValue;
    }

    TempWorld world_;
};

}  // namespace

TEST_F(WmiLeaseTest, ReleaseEmptiesTheLeaseAndRenewalRestoresIt)
{
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    ASSERT_TRUE(atlas.ok());

    EXPECT_EQ(call(atlas, 1, "ReleaseDHCPLease"), wmi::methodresult::Success);
    EXPECT_EQ(TempWorld::readFile(atlasIni()), atlasReleased1());
    const wmi::Instance released = adapter(atlas, 1);
    EXPECT_EQ(released.property("IPAddress").elements(), QStringList({"0.0.0.0"}));
    EXPECT_EQ(released.property("IPSubnet").elements(), QStringList({"0.0.0.0"}));
    EXPECT_TRUE(released.property("DefaultIPGateway").isNull());
    EXPECT_TRUE(released.property("DHCPServer").isNull());
    EXPECT_TRUE(released.property("DHCPLeaseExpires").isNull());
    EXPECT_FALSE(released.property("released.IPAddress").isReadable());
    // Still an IP- and DHCP-enabled adapter, which renewal finds.
    EXPECT_EQ(atlas.execQuery("select * from Win32_NetworkAdapterConfiguration where DHCPEnabled=True").instances.size(), 3);

    // A second release keeps what the first kept.
    EXPECT_EQ(call(atlas, 1, "ReleaseDHCPLease"), wmi::methodresult::Success);
    EXPECT_EQ(TempWorld::readFile(atlasIni()), atlasReleased1());

    EXPECT_EQ(call(atlas, 1, "renewdhcplease"), wmi::methodresult::Success);
    EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
    EXPECT_EQ(adapter(atlas, 1).property("IPAddress").elements(), QStringList({"10.0.0.7", "fe80::7"}));

    // Renewing an adapter that holds its lease changes nothing.
    EXPECT_EQ(call(atlas, 1, "RenewDHCPLease"), wmi::methodresult::Success);
    EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
}

// A node.ini that can't be written is kept whole, and the call fails with
// the system's reason.
TEST_F(WmiLeaseTest, AFullNodeFolderKeepsNodeIniAndTheCallFails)
{
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    const wmi::Instance first = adapter(atlas, 1);
    wmi::MethodResult result;
    {
        const FileSizeLimit fullDisk(100);
        result = atlas.execMethod(first, "ReleaseDHCPLease");
    }
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->description, platform::winerror::text(platform::winerror::FileTooLarge));
    EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
}

// A node.ini that is a link leading out of the node's folder is not
// rewritten: the call is refused (access denied) and nothing outside changes;
// a link inside the node's folder is rewritten through, and stays a link.
TEST_F(WmiLeaseTest, ANodeIniLeadingOutOfTheNodeIsNotRewritten)
{
    const QString outside = world_.root() + "/outside";
    TempWorld::writeFile(outside + "/node.ini", kAtlasIni);
    QFile::remove(atlasIni());
    ASSERT_TRUE(QFile::link(outside + "/node.ini", atlasIni()));
    wmi::Service atlas = wmi::Service::connect("ATLAS");
    const wmi::MethodResult refused = atlas.execMethod(adapter(atlas, 1), "ReleaseDHCPLease");
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->code, 0x80070005u);
    EXPECT_EQ(TempWorld::readFile(outside + "/node.ini"), kAtlasIni);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList({"node.ini"}));

    const QString inside = world_.network() + "/CORPNET/ATLAS/data/node.ini";
    TempWorld::writeFile(inside, kAtlasIni);
    QFile::remove(atlasIni());
    ASSERT_TRUE(QFile::link("data/node.ini", atlasIni()));
    atlas = wmi::Service::connect("ATLAS");
    EXPECT_EQ(call(atlas, 1, "ReleaseDHCPLease"), wmi::methodresult::Success);
    EXPECT_EQ(TempWorld::readFile(inside), atlasReleased1());
    EXPECT_TRUE(QFileInfo(atlasIni()).isSymLink());
}

// node.ini is changed as bytes: text that is not UTF-8, binary data and each
// line's own end stay as they were, in the adapter's section and around it;
// the lease's values, whatever their bytes, are kept and given back as they were.
TEST(WmiLeaseBytes, OnlyTheLeaseKeysChange)
{
    QByteArray binary;
    for (int byte = 0; byte < 256; ++byte)
        binary += char(byte);
    binary += binary;

    const struct {
        const char* what;
        QByteArray ini;
        QByteArray leaseLines;     // the adapter's lease keys as the file has them
        QByteArray releasedLines;  // what a release puts in their place
    } cases[] = {
        {"Latin-1 text and a binary block, CR LF and LF line ends",
         "[node]\r\naddress=127.0.0.2\r\nremark=B\xfcro im 2. Stock\r\n\r\n"
         "[Win32_NetworkAdapterConfiguration.1]\r\n"
         "Caption=Netzwerkkarte f\xfcr das B\xfcro\r\n"
         "IPEnabled=True\r\nDHCPEnabled=True\r\n"
         "IPAddress=10.0.0.7\r\n"
         "DHCPServer=dhcp-b\xfcro\n"
         "; Bemerkung: \xe4\xf6\xfc\xdf\r\n\r\n"
         "[Win32_OperatingSystem]\n"
         "Data=" + binary + "\r\n"
         "Caption=Windows \xA9\r\n",
         "IPAddress=10.0.0.7\r\nDHCPServer=dhcp-b\xfcro\n",
         "IPAddress=0.0.0.0\r\nDHCPServer=(null)\n"
         "released.IPAddress=10.0.0.7\r\nreleased.DHCPServer=dhcp-b\xfcro\r\n"},
        {"a byte order mark, blanks around the values, no line end at the end",
         "\xEF\xBB\xBF[Win32_NetworkAdapterConfiguration.1]\n"
         "IPEnabled = true\nDHCPEnabled = yes\n"
         "Remark=\xff\xfe\x01\x02\n"
         "IPSubnet =  255.255.255.0\n"
         "IPAddress = 10.0.0.7",
         "IPSubnet =  255.255.255.0\nIPAddress = 10.0.0.7",
         "IPSubnet =  0.0.0.0\nIPAddress = 0.0.0.0\n"
         "released.IPAddress=10.0.0.7\nreleased.IPSubnet=255.255.255.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorld world;
        world.addDomain("CORPNET");
        const QString ini = world.network() + "/CORPNET/ATLAS/node.ini";
        TempWorld::writeFile(ini, c.ini);
        ASSERT_TRUE(c.ini.contains(c.leaseLines));

        const wmi::Service atlas = wmi::Service::connect("ATLAS");
        const wmi::QueryResult adapters = atlas.instancesOf("Win32_NetworkAdapterConfiguration");
        ASSERT_EQ(adapters.instances.size(), 1);
        const wmi::MethodResult released = atlas.execMethod(adapters.instances[0], "ReleaseDHCPLease");
        ASSERT_TRUE(released.ok());
        EXPECT_EQ(released.returnValue, wmi::methodresult::Success);
        EXPECT_EQ(TempWorld::readFile(ini), QByteArray(c.ini).replace(c.leaseLines, c.releasedLines));

        const wmi::MethodResult renewed = atlas.execMethod(adapters.instances[0], "RenewDHCPLease");
        ASSERT_TRUE(renewed.ok());
        EXPECT_EQ(renewed.returnValue, wmi::methodresult::Success);
        EXPECT_EQ(TempWorld::readFile(ini), c.ini);
    }
}

// node.ini a link that leads inside the node's folder one moment and out of
// it the next, swapped over and over while leases are released and renewed:
// the file outside is never written, nor anything put beside it.
TEST_F(WmiLeaseTest, ALinkSwappedInALoopNeverTakesTheChangeOut)
{
    const QString outside = world_.root() + "/outside";
    const QString node = world_.network() + "/CORPNET/ATLAS";
    TempWorld::writeFile(outside + "/node.ini", kAtlasIni);
    TempWorld::writeFile(node + "/data/node.ini", kAtlasIni);
    QFile::remove(atlasIni());
    ASSERT_TRUE(QFile::link("data/node.ini", atlasIni()));
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    const wmi::Instance first = adapter(atlas, 1);

    const QByteArray ini = QFile::encodeName(atlasIni());
    const QByteArray swap = QFile::encodeName(node + "/swap.link");
    const QByteArray out = QFile::encodeName(outside + "/node.ini");
    // A release and a renewal written outside would leave its bytes as they
    // were: the file itself must be the same one.
    struct stat before {};
    ASSERT_EQ(::stat(out.constData(), &before), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        for (bool in = false; !stop; in = !in) {
            ::unlink(swap.constData());
            if (::symlink(in ? "data/node.ini" : out.constData(), swap.constData()) == 0 &&
                ::rename(swap.constData(), ini.constData()) == 0)
                ++swaps;
        }
    });
    // The calls begin once the links come and go.
    while (swaps == 0)
        std::this_thread::yield();
    int changed = 0;
    for (int i = 0; i < 400; ++i) {
        const wmi::MethodResult result = atlas.execMethod(first, i % 2 ? "RenewDHCPLease" : "ReleaseDHCPLease");
        if (result.ok())
            ++changed;
        else
            EXPECT_EQ(result.error->code, 0x80070005u);
    }
    stop = true;
    swapper.join();

    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(changed, 0);
    struct stat after {};
    ASSERT_EQ(::stat(out.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(TempWorld::readFile(outside + "/node.ini"), kAtlasIni);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList({"node.ini"}));
}

// The same swap made at each step of a release in turn, through the seam
// before each step of a resolution, on the kernel's road and on the walk:
// the release is refused, or changes the node's own node.ini, never the file
// outside.
TEST_F(WmiLeaseTest, ALinkSwappedInAtAnyStepIsNotRewritten)
{
    namespace beneath = platform::beneath;
    const QString outside = world_.root() + "/outside";
    TempWorld::writeFile(outside + "/node.ini", kAtlasIni);
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    const wmi::Instance first = adapter(atlas, 1);

    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "kernel");
        beneath::testing::forceWalk(walk);
        QFile::remove(atlasIni());
        TempWorld::writeFile(atlasIni(), kAtlasIni);
        int steps = 0;
        beneath::testing::setBeforeStep([&](const QString&) { ++steps; });
        EXPECT_EQ(call(atlas, 1, "ReleaseDHCPLease"), wmi::methodresult::Success);
        ASSERT_GE(steps, 2);
        int refused = 0;
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(at);
            QFile::remove(atlasIni());
            TempWorld::writeFile(atlasIni(), kAtlasIni);
            int step = 0;
            beneath::testing::setBeforeStep([&](const QString&) {
                if (++step != at)
                    return;
                QFile::remove(atlasIni());
                ASSERT_TRUE(QFile::link(outside + "/node.ini", atlasIni()));
            });
            const wmi::MethodResult result = atlas.execMethod(first, "ReleaseDHCPLease");
            beneath::testing::setBeforeStep({});
            if (result.ok()) {
                EXPECT_EQ(TempWorld::readFile(atlasIni()), atlasReleased1());
            } else {
                ++refused;
                EXPECT_EQ(result.error->code, 0x80070005u);
            }
            EXPECT_EQ(TempWorld::readFile(outside + "/node.ini"), kAtlasIni);
            EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList({"node.ini"}));
        }
        EXPECT_GE(refused, 1);
        beneath::testing::forceWalk(false);
    }
}

TEST_F(WmiLeaseTest, OnlyDhcpAdaptersWithIpAreChanged)
{
    const wmi::Service atlas = wmi::Service::connect("\\\\ATLAS");
    struct Row {
        int index;
        const char* method;
        quint32 returnValue;
    };
    const Row rows[] = {
        {2, "ReleaseDHCPLease", wmi::methodresult::DhcpNotEnabled},
        {2, "RenewDHCPLease", wmi::methodresult::DhcpNotEnabled},
        {3, "ReleaseDHCPLease", wmi::methodresult::IpNotEnabled},
        {3, "RenewDHCPLease", wmi::methodresult::IpNotEnabled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString("%1 %2").arg(row.index).arg(row.method).toStdString());
        EXPECT_EQ(call(atlas, row.index, row.method), row.returnValue);
        EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
    }

    // An adapter keeps only what it has; the rest of the file stays as it was.
    EXPECT_EQ(call(atlas, 4, "ReleaseDHCPLease"), wmi::methodresult::Success);
    QByteArray expected = kAtlasIni;
    expected.replace("IPAddress=10.0.2.7\r\nIPSubnet=255.255.255.0\r\n",
                     "IPAddress=0.0.0.0\r\nIPSubnet=0.0.0.0\r\n"
                     "released.IPAddress=10.0.2.7\r\nreleased.IPSubnet=255.255.255.0\r\n");
    EXPECT_EQ(TempWorld::readFile(atlasIni()), expected);
    EXPECT_FALSE(adapter(atlas, 4).property("DefaultIPGateway").isReadable());
    EXPECT_EQ(call(atlas, 4, "RenewDHCPLease"), wmi::methodresult::Success);
    EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
}

TEST_F(WmiLeaseTest, CallsThatCannotReachTheAdapterFail)
{
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    const wmi::Instance first = adapter(atlas, 1);

    struct Row {
        const char* why;
        wmi::Instance instance;
        const char* method;
        quint32 error;
    };
    const Row rows[] = {
        {"a method the class lacks", first, "EnableDHCP", wmi::hresult::InvalidMethod},
        {"another class", atlas.instancesOf("Win32_ComputerSystem").instances.value(0, wmi::Instance("Win32_ComputerSystem")),
         "ReleaseDHCPLease", wmi::hresult::InvalidMethod},
        {"an instance the service did not return", wmi::Instance("Win32_NetworkAdapterConfiguration"), "ReleaseDHCPLease",
         wmi::hresult::NotFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const wmi::MethodResult result = atlas.execMethod(row.instance, row.method);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->code, row.error);
        EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
    }

    // The adapter's section is gone since the query.
    QByteArray without = kAtlasIni;
    without.replace("[Win32_NetworkAdapterConfiguration.1]", "[Win32_NetworkAdapterConfiguration.9]");
    TempWorld::writeFile(atlasIni(), without);
    EXPECT_EQ(atlas.execMethod(first, "ReleaseDHCPLease").error->code, wmi::hresult::NotFound);

    // The node went offline, or refuses access, since the query: nothing changes.
    for (const QByteArray& state : {QByteArray("online=false\r\n"), QByteArray("connect_error=5\r\n")}) {
        SCOPED_TRACE(state.toStdString());
        const QByteArray ini = QByteArray(kAtlasIni).replace("address=127.0.0.2\r\n", "address=127.0.0.2\r\n" + state);
        TempWorld::writeFile(atlasIni(), ini);
        const wmi::MethodResult result = atlas.execMethod(first, "ReleaseDHCPLease");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->code, state.startsWith("online") ? wmi::hresult::RpcServerUnavailable
                                                                 : wmi::hresult::AccessDenied);
        EXPECT_EQ(TempWorld::readFile(atlasIni()), ini);
    }

    // A service that did not open fails every call.
    const wmi::Service nowhere = wmi::Service::connect("NOWHERE");
    EXPECT_EQ(nowhere.execMethod(first, "ReleaseDHCPLease").error->code, wmi::hresult::RpcServerUnavailable);
}

TEST_F(WmiLeaseTest, TheSingleNodeReleaseFormFindsStaticAdaptersToo)
{
    // The IP-enabled query returns the static adapter as well; its release is refused.
    const wmi::Service atlas = wmi::Service::connect("127.0.0.2");
    const wmi::QueryResult ipEnabled =
        atlas.execQuery("Select * From Win32_NetworkAdapterConfiguration Where IPEnabled = True");
    ASSERT_EQ(ipEnabled.instances.size(), 3);
    QList<quint32> results;
    for (const wmi::Instance& instance : ipEnabled.instances)
        results.append(atlas.execMethod(instance, "ReleaseDHCPLease").returnValue);
    EXPECT_EQ(results, QList<quint32>({wmi::methodresult::Success, wmi::methodresult::DhcpNotEnabled,
                                        wmi::methodresult::Success}));
}

// A change that would make node.ini larger than its readers take is
// refused with that reason, and the file stays as it was; one that leaves it
// at the bound is made.
TEST_F(WmiLeaseTest, AChangeThatWouldMakeNodeIniTooLargeIsRefused)
{
    const qsizetype growth = atlasReleased1().size() - kAtlasIni.size();
    const qsizetype bound = qsizetype(platform::network::kMaxFileSize);
    for (const qsizetype over : {0, 1}) {
        SCOPED_TRACE(over);
        // A comment after the last adapter fills the file.
        const qsizetype filler = bound - growth + over - kAtlasIni.size() - 3;
        const QByteArray ini = kAtlasIni + ";" + QByteArray(filler, 'x') + "\r\n";
        ASSERT_LE(ini.size(), bound);
        TempWorld::writeFile(atlasIni(), ini);
        const wmi::Service atlas = wmi::Service::connect("ATLAS");
        const wmi::MethodResult result = atlas.execMethod(adapter(atlas, 1), "ReleaseDHCPLease");
        if (over == 0) {
            ASSERT_TRUE(result.ok()) << result.error->description.toStdString();
            EXPECT_EQ(TempWorld::readFile(atlasIni()).size(), bound);
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->code, 0x80070000u + platform::winerror::FileTooLarge);
        EXPECT_TRUE(result.error->description.contains("would be larger than 1048576 bytes"))
            << result.error->description.toStdString();
        EXPECT_EQ(TempWorld::readFile(atlasIni()), ini);
        // The node still reads as it did.
        EXPECT_TRUE(wmi::Service::connect("ATLAS").ok());
    }
}

// Changes of two adapters of one node made at the same time, by two callers
// that each hold their own service: both are made, whatever their order.
TEST_F(WmiLeaseTest, ChangesMadeAtTheSameTimeAreAllKept)
{
    QByteArray bothReleased = atlasReleased1();
    bothReleased.replace("IPAddress=10.0.2.7\r\nIPSubnet=255.255.255.0\r\n",
                         "IPAddress=0.0.0.0\r\nIPSubnet=0.0.0.0\r\n"
                         "released.IPAddress=10.0.2.7\r\nreleased.IPSubnet=255.255.255.0\r\n");
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    const wmi::Instance first = adapter(atlas, 1);
    const wmi::Instance fourth = adapter(atlas, 4);
    int lost = 0;
    for (int round = 0; round < 40; ++round) {
        for (const bool release : {true, false}) {
            const char* method = release ? "ReleaseDHCPLease" : "RenewDHCPLease";
            std::atomic<int> ready{0};
            wmi::MethodResult results[2];
            const auto change = [&](int n, const wmi::Instance& instance) {
                const wmi::Service own = wmi::Service::connect("ATLAS");
                ++ready;
                while (ready < 2)
                    std::this_thread::yield();
                results[n] = own.execMethod(instance, method);
            };
            std::thread one(change, 0, first);
            std::thread other(change, 1, fourth);
            one.join();
            other.join();
            ASSERT_TRUE(results[0].ok()) << results[0].error->description.toStdString();
            ASSERT_TRUE(results[1].ok()) << results[1].error->description.toStdString();
            lost += TempWorld::readFile(atlasIni()) != (release ? bothReleased : kAtlasIni);
            TempWorld::writeFile(atlasIni(), release ? bothReleased : kAtlasIni);
        }
    }
    EXPECT_EQ(lost, 0);
}

// A change that finds another holding the node (its lock on the node's
// folder, as another Quorvane's change holds it) waits for it, calling the
// caller's yield meanwhile, and is made once the other lets go.
TEST_F(WmiLeaseTest, AChangeWaitsForTheOneUnderWayWithItsYield)
{
    const int folder = ::open(QFile::encodeName(world_.network() + "/CORPNET/ATLAS").constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    int yields = 0;
    const wmi::MethodResult result = atlas.execMethod(adapter(atlas, 1), "ReleaseDHCPLease", [&](qint64) {
        // The other change is still under way: the file is as it was.
        EXPECT_EQ(TempWorld::readFile(atlasIni()), kAtlasIni);
        if (++yields == 2)
            ::close(folder);  // and its lock with it
    });
    EXPECT_EQ(yields, 2);
    ASSERT_TRUE(result.ok()) << result.error->description.toStdString();
    EXPECT_EQ(TempWorld::readFile(atlasIni()), atlasReleased1());
}

// Whatever follows a lease's value on its line (blanks, a tab, a vertical
// tab, a stray carriage return) stays there through a release and a
// renewal; the value kept while the lease is released is the value alone.
TEST(WmiLeaseBytes, WhatFollowsALeaseValueStays)
{
    for (const QByteArray& ending : {QByteArray(" "), QByteArray("   "), QByteArray("\t"), QByteArray("\v"),
                                    QByteArray("\r"), QByteArray(" \t\v\r"), QByteArray("\f ")}) {
        SCOPED_TRACE(ending.toPercentEncoding().toStdString());
        const QByteArray ini = "[Win32_NetworkAdapterConfiguration.1]\r\nIPEnabled=True\r\nDHCPEnabled=True\r\n"
                               "IPAddress=10.0.0.7" + ending + "\r\n"
                               "IPSubnet= 255.255.255.0" + ending + "\r\n"
                               "DefaultIPGateway=10.0.0.1" + ending + "\n"
                               "Caption=first\r\n";
        const QByteArray released = "[Win32_NetworkAdapterConfiguration.1]\r\nIPEnabled=True\r\nDHCPEnabled=True\r\n"
                                    "IPAddress=0.0.0.0" + ending + "\r\n"
                                    "IPSubnet= 0.0.0.0" + ending + "\r\n"
                                    "DefaultIPGateway=(null)" + ending + "\n"
                                    "Caption=first\r\n"
                                    "released.IPAddress=10.0.0.7\r\n"
                                    "released.IPSubnet=255.255.255.0\r\n"
                                    "released.DefaultIPGateway=10.0.0.1\r\n";
        TempWorld world;
        world.addDomain("CORPNET");
        const QString path = world.network() + "/CORPNET/ATLAS/node.ini";
        TempWorld::writeFile(path, ini);
        const wmi::Service atlas = wmi::Service::connect("ATLAS");
        const wmi::Instance instance = atlas.instancesOf("Win32_NetworkAdapterConfiguration").instances.value(0);
        EXPECT_EQ(atlas.execMethod(instance, "ReleaseDHCPLease").returnValue, wmi::methodresult::Success);
        EXPECT_EQ(TempWorld::readFile(path), released);
        EXPECT_EQ(atlas.execMethod(instance, "RenewDHCPLease").returnValue, wmi::methodresult::Success);
        EXPECT_EQ(TempWorld::readFile(path), ini);
    }
}

// Two sections of one name (whatever the letter case and the blanks around
// it): the adapter a call is meant for can't be told, so every call on one
// of them is refused with that reason and the file stays as it was.
TEST_F(WmiLeaseTest, TwoSectionsOfOneNameAreRefusedWithTheReason)
{
    for (const QByteArray& second :
         {QByteArray("[Win32_NetworkAdapterConfiguration.1]"), QByteArray("  [ win32_networkadapterconfiguration.1 ]\t")}) {
        SCOPED_TRACE(second.toStdString());
        const QByteArray ini = QByteArray(kAtlasIni).replace("[Win32_NetworkAdapterConfiguration.4]", second);
        TempWorld::writeFile(atlasIni(), ini);
        const wmi::Service atlas = wmi::Service::connect("ATLAS");
        const wmi::QueryResult adapters =
            atlas.execQuery("select * from Win32_NetworkAdapterConfiguration where DHCPEnabled=True");
        ASSERT_EQ(adapters.instances.size(), 3);
        for (const wmi::Instance& instance : adapters.instances) {
            if (instance.section().compare("Win32_NetworkAdapterConfiguration.1", Qt::CaseInsensitive) != 0)
                continue;
            for (const char* method : {"ReleaseDHCPLease", "RenewDHCPLease"}) {
                const wmi::MethodResult result = atlas.execMethod(instance, method);
                ASSERT_FALSE(result.ok());
                EXPECT_EQ(result.error->code, wmi::hresult::Failed);
                EXPECT_TRUE(result.error->description.contains("more than one section [Win32_NetworkAdapterConfiguration.1]",
                                                               Qt::CaseInsensitive))
                    << result.error->description.toStdString();
                EXPECT_EQ(TempWorld::readFile(atlasIni()), ini);
            }
        }
    }
}
