/*
 * Checks the WMI layer against a simulated network in which each node is a folder and its node.ini
 * supplies the address, the state and the sections that become instances. The fixture sets up
 * nodes that answer fully, partly or not at all; tests connect by name or address, fetch or query
 * instances, and compare typed properties or error codes. Node state is looked at on later calls
 * as well as on connecting, so tests can change a file under an open service. Many tests run a
 * table of rows through one loop, with SCOPED_TRACE naming the row that failed. The error and
 * date-time tests need no network, and one test runs on the sample network.
 */
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "platform/core/net.h"
#include "platform/core/wmiclasses.h"
#include "platform/core/wmiquery.h"

namespace wmi = platform::wmi;
using State = wmi::Property::State;
using wmi::CimType;

namespace {

// CORPNET: ATLAS (full data, two adapters), BOREAS (partial data: Null and
// missing properties, values not of their type), CALLISTO (offline),
// REFUSER (connect_error=5), LOCKED (connect_error=1326), MUTE (answers, but
// its WMI service fails), EMPTY (no WMI data at all).
class WmiNodeTest : public ::testing::Test {
protected:
    // The tables in the tests below repeat these values and error codes, so a change here usually
    // needs a matching change there. Keys ahead of the first class section describe the node
    // itself.
    void SetUp() override
    {
        world_.addNode("CORPNET", "ATLAS",
                       "address=127.0.0.2\n"
                       "[Win32_ComputerSystem]\n"
                       "Name=ATLAS\n"
                       "Domain=\"  CORPNET  \"\n"
                       "Manufacturer=Tessavolt Systems\n"
                       "NumberOfProcessors=2\n"
                       "PartOfDomain=true\n"
                       "DomainRole=3\n"
                       "TotalPhysicalMemory=4294434816\n"
                       "[Win32_OperatingSystem]\n"
                       "Caption=Microsoft Windows 2000 Server\n"
                       "Version=5.0.2195\n"
                       "Primary=TRUE\n"
                       "ServicePackMajorVersion=4\n"
                       "InstallDate=20031105083012.000000+060\n"
                       "[Win32_NetworkAdapterConfiguration.1]\n"
                       "Index=1\n"
                       "Description=Intel(R) PRO/100 VE Network Connection\n"
                       "IPEnabled=True\n"
                       "DHCPEnabled=True\n"
                       "IPAddress=127.0.0.2; 10.0.0.7\n"
                       "IPSubnet=255.0.0.0;255.255.255.0\n"
                       "DefaultIPGateway=(null)\n"
                       "GatewayCostMetric=1;20\n"
                       "DNSDomainSuffixSearchOrder=\n"
                       "[Win32_NetworkAdapterConfiguration.2]\n"
                       "Index=2\n"
                       "Description=RAS Async Adapter\n"
                       "IPEnabled=false\n"
                       "DHCPEnabled=(null)\n");
        // Several lines are odd on purpose: a word where a number belongs, yes for a Boolean, a
        // repeated Status key, a key with a dot and a property the class does not have.
        world_.addNode("CORPNET", "BOREAS",
                       "address=127.0.0.3\n"
                       "[Win32_OperatingSystem]\n"
                       "Caption=Microsoft Windows XP Professional\n"
                       "CSDVersion=(null)\n"
                       "Primary=yes\n"
                       "NumberOfProcesses=many\n"
                       "Status=\n"
                       "Status=second\n"
                       "released.IPAddress=10.0.0.1\n"
                       "MadeUpProperty=42\n");
        // It has an address and data like a working node, so only online=false can be the reason
        // why connecting fails.
        world_.addNode("CORPNET", "CALLISTO", "address=192.0.2.10\nonline=false\n[Win32_ComputerSystem]\nName=CALLISTO\n");
        world_.addNode("CORPNET", "REFUSER", "address=127.0.0.6\nconnect_error=5\n[Win32_ComputerSystem]\nName=REFUSER\n");
        // Both faults are set at once so that their order shows: the result must be the connection
        // error, not the unavailable server of an offline node.
        world_.addNode("CORPNET", "LOCKED", "online=false\nconnect_error=1326\n");
        world_.addNode("CORPNET", "MUTE", "address=127.0.0.7\nwmi_error=0x80041003\n[Win32_ComputerSystem]\nName=MUTE\n");
        world_.addNode("CORPNET", "EMPTY", "address=127.0.0.8\n");
    }

    // A wrong count is recorded without ending the test, and value(0) returns a
    // default-constructed Instance when the list is empty.
    static wmi::Instance only(const wmi::QueryResult& result)
    {
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
        EXPECT_EQ(result.instances.size(), 1);
        return result.instances.value(0);
    }

    // GoogleTest makes a new fixture object for each test, so nodes added or files rewritten in
    // one test do not reach the next.
    TempWorld world_;
};

}  // namespace

TEST_F(WmiNodeTest, NodeIniValuesBecomeTypedProperties)
{
    const wmi::Service atlas = wmi::Service::connect("\\\\ATLAS");
    ASSERT_TRUE(atlas.ok());
    // The node's address lies in the loopback range, yet it must not be taken for this machine.
    EXPECT_FALSE(atlas.isLocal());
    const wmi::Instance system = only(atlas.instancesOf("Win32_ComputerSystem"));
    const wmi::Instance os = only(atlas.instancesOf("Win32_OperatingSystem"));
    const wmi::QueryResult adapters = atlas.instancesOf("Win32_NetworkAdapterConfiguration");
    // Fatal, because the rows below refer to elements 0 and 1 of this list.
    ASSERT_EQ(adapters.instances.size(), 2);
    // The class name is in lower case here to show that its case does not matter.
    const wmi::Instance boreas = only(wmi::Service::connect("BOREAS").instancesOf("win32_operatingsystem"));

    struct Row {
        const char* why;
        // A reference, not a copy: the instances and the adapters result above must stay alive as
        // long as the rows do.
        const wmi::Instance& instance;
        const char* property;
        State state;
        // For rows that are NotReadable, this field and array are only fillers and are not
        // compared.
        CimType type;
        bool array;
        const char* text;  // text() of the property
        QStringList elements;
    };
    const Row rows[] = {
        // Texts in double quotes keep their blanks; names are found whatever their case.
        {"text", system, "Domain", State::Value, CimType::String, false, "  CORPNET  ", {"  CORPNET  "}},
        {"case of the name", system, "MANUFACTURER", State::Value, CimType::String, false, "Tessavolt Systems", {"Tessavolt Systems"}},
        // Integers and Booleans take the class's types; Booleans read in any case and as yes/no.
        {"integer", system, "NumberOfProcessors", State::Value, CimType::Integer, false, "2", {"2"}},
        {"uint64", system, "TotalPhysicalMemory", State::Value, CimType::Integer, false, "4294434816", {"4294434816"}},
        {"boolean", system, "PartOfDomain", State::Value, CimType::Boolean, false, "True", {"True"}},
        {"boolean in capitals", os, "Primary", State::Value, CimType::Boolean, false, "True", {"True"}},
        {"boolean as yes", boreas, "Primary", State::Value, CimType::Boolean, false, "True", {"True"}},
        {"boolean false", adapters.instances[1], "IPEnabled", State::Value, CimType::Boolean, false, "False", {"False"}},
        {"date-time stays raw", os, "InstallDate", State::Value, CimType::DateTime, false, "20031105083012.000000+060",
         {"20031105083012.000000+060"}},
        // Arrays: elements split at ';' and trimmed; an empty value is an empty array.
        {"array", adapters.instances[0], "IPAddress", State::Value, CimType::String, true, "127.0.0.2;10.0.0.7",
         {"127.0.0.2", "10.0.0.7"}},
        {"integer array", adapters.instances[0], "GatewayCostMetric", State::Value, CimType::Integer, true, "1;20", {"1", "20"}},
        {"empty array", adapters.instances[0], "DNSDomainSuffixSearchOrder", State::Value, CimType::String, true, "", {}},
        // (null) is Null, of the property's type.
        {"null array", adapters.instances[0], "DefaultIPGateway", State::Null, CimType::String, true, "", {}},
        {"null boolean", adapters.instances[1], "DHCPEnabled", State::Null, CimType::Boolean, false, "", {}},
        {"null text", boreas, "CSDVersion", State::Null, CimType::String, false, "", {}},
        // A missing key cannot be read, even when the class has the property.
        {"missing key", system, "Model", State::NotReadable, CimType::String, false, "", {}},
        {"missing key, no such property", system, "Colour", State::NotReadable, CimType::String, false, "", {}},
        // A value that does not read as its type is kept as written.
        {"not a number", boreas, "NumberOfProcesses", State::Value, CimType::String, false, "many", {"many"}},
        // An empty value is an empty text; the first of two equal keys counts.
        {"empty text, first key", boreas, "Status", State::Value, CimType::String, false, "", {""}},
        // Keys with a dot are the service's own; keys the class lacks are texts.
        {"service's own key", boreas, "released.IPAddress", State::NotReadable, CimType::String, false, "", {}},
        {"key the class lacks", boreas, "MadeUpProperty", State::Value, CimType::String, false, "42", {"42"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const wmi::Property property = row.instance.property(row.property);
        EXPECT_EQ(property.state(), row.state);
        EXPECT_EQ(property.isReadable(), row.state != State::NotReadable);
        // Type and array form are compared only where the property can be read.
        if (row.state != State::NotReadable) {
            EXPECT_EQ(property.type(), row.type);
            EXPECT_EQ(property.isArray(), row.array);
        }
        EXPECT_EQ(property.text(), row.text);
        // text() is empty for Null, for an empty array and for an empty text. The elements
        // separate the last two: an empty array has none, an empty text has one that is empty.
        // Null also has none and is told apart by its state.
        EXPECT_EQ(property.elements(), row.elements);
    }

    EXPECT_EQ(system.property("NumberOfProcessors").toInteger(), 2);
    EXPECT_EQ(system.property("PartOfDomain").toBoolean(), true);
    // Asking for the wrong type gives no value instead of a converted one. The same holds for
    // "many" in an integer property and for a Null Boolean, which must not read as false.
    EXPECT_EQ(system.property("Domain").toInteger(), std::nullopt);
    EXPECT_EQ(boreas.property("NumberOfProcesses").toInteger(), std::nullopt);
    EXPECT_EQ(adapters.instances[1].property("DHCPEnabled").toBoolean(), std::nullopt);
}

TEST_F(WmiNodeTest, InstancesComeInTheOrderOfTheirSections)
{
    // The numbers run 2, 1, 10 so that every kind of sorting would show. By number the order would
    // be bob, ann, carol, and by text bob, carol, ann; only file order gives ann, bob, carol. The
    // section of another class in between must not disturb this, and the suffix x is not a number,
    // so that section is skipped.
    world_.addNode("WORKGROUP", "DELPHI",
                   "[Win32_NetworkLoginProfile.2]\nName=DELPHI\\ann\n"
                   "[Win32_NetworkAdapterConfiguration]\nIndex=5\n"
                   "[Win32_NetworkLoginProfile.1]\nName=DELPHI\\bob\n"
                   "[Win32_NetworkLoginProfile.x]\nName=not an instance\n"
                   "[Win32_NetworkLoginProfile.10]\nName=DELPHI\\carol\n");
    const wmi::Service delphi = wmi::Service::connect("DELPHI");
    const wmi::QueryResult profiles = delphi.instancesOf("Win32_NetworkLoginProfile");
    ASSERT_TRUE(profiles.ok());
    QStringList names;
    for (const wmi::Instance& profile : profiles.instances) {
        EXPECT_EQ(profile.className(), "Win32_NetworkLoginProfile");
        names.append(profile.property("Name").text());
    }
    EXPECT_EQ(names, QStringList({"DELPHI\\ann", "DELPHI\\bob", "DELPHI\\carol"}));
    // section() keeps the number that className() leaves out, so it can tell apart instances of
    // one class.
    EXPECT_EQ(profiles.instances[0].section(), "Win32_NetworkLoginProfile.2");

    // A section without a number is an instance too; a class without sections has none.
    EXPECT_EQ(only(delphi.instancesOf("Win32_NetworkAdapterConfiguration")).property("Index").toInteger(), 5);
    const wmi::QueryResult none = delphi.instancesOf("Win32_ComputerSystem");
    // A known class without instances is a success with an empty list, unlike an unknown class,
    // which is an error.
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.instances.isEmpty());
}

TEST_F(WmiNodeTest, QueriesSelectByTheirConditions)
{
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    struct Row {
        const char* query;
        int count;          // instances selected
        // 0 means that the query succeeds and count is compared. With a code here, count is not
        // looked at.
        quint32 error = 0;  // or the failure
    };
    // Two distinctions matter most. The second adapter's DHCPEnabled is Null, so it is selected
    // neither by True nor by false. Model belongs to the class but is missing from the node, so
    // its condition is valid and matches nothing, whereas NoSuchProperty is not in the class and
    // makes the whole query invalid. Texts compare without regard to case, as 'ras async adapter'
    // shows.
    const Row rows[] = {
        // The forms the programs use, in their spellings.
        {"select * from Win32_OperatingSystem where Primary=true", 1},
        {"SELECT * FROM Win32_NetworkAdapterConfiguration WHERE IPEnabled = True", 1},
        {"Select * from Win32_NetworkAdapterConfiguration where DHCPEnabled = True", 1},
        {"Select * from Win32_NetworkAdapterConfiguration", 2},
        {"Select * from Win32_NetworkLoginProfile", 0},
        {"  select   *   from   win32_operatingsystem  ", 1},
        // Booleans, integers and texts; Null and missing values match nothing.
        {"select * from Win32_OperatingSystem where Primary=false", 0},
        {"select * from Win32_NetworkAdapterConfiguration where IPEnabled=False", 1},
        {"select * from Win32_NetworkAdapterConfiguration where DHCPEnabled=false", 0},
        {"select * from Win32_NetworkAdapterConfiguration where Index=2", 1},
        {"select * from Win32_NetworkAdapterConfiguration where Index=-2", 0},
        {"select * from Win32_NetworkAdapterConfiguration where Description='ras async adapter'", 1},
        {"select * from Win32_NetworkAdapterConfiguration where Description=\"RAS Async Adapter\"", 1},
        {"select * from Win32_ComputerSystem where Model='x'", 0},
        {"select * from Win32_NetworkAdapterConfiguration where IPEnabled=true and Index=1", 1},
        {"select * from Win32_NetworkAdapterConfiguration where IPEnabled=true AND Index=2", 0},
        // A condition on an array or of another type matches nothing.
        {"select * from Win32_NetworkAdapterConfiguration where IPAddress='127.0.0.2'", 0},
        {"select * from Win32_NetworkAdapterConfiguration where IPEnabled=1", 0},
        // An unknown class, and every other form of query, fail.
        {"select * from Win32_Process", 0, wmi::hresult::InvalidClass},
        {"select * from Win32_Colour where Primary=true", 0, wmi::hresult::InvalidClass},
        {"select Name from Win32_ComputerSystem", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where NoSuchProperty=true", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where Primary", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where Primary=maybe", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where Primary=true or Primary=false", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where Primary<>true", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where Caption='unended", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem where", 0, wmi::hresult::InvalidQuery},
        {"select * from Win32_OperatingSystem;", 0, wmi::hresult::InvalidQuery},
        {"delete from Win32_OperatingSystem", 0, wmi::hresult::InvalidQuery},
        {"", 0, wmi::hresult::InvalidQuery},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        const wmi::QueryResult result = atlas.execQuery(row.query);
        if (row.error) {
            // Fatal, since the next line reads the error, which is present only after a failure.
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error->code, row.error);
            EXPECT_TRUE(result.instances.isEmpty());
        } else {
            EXPECT_TRUE(result.ok());
            EXPECT_EQ(result.instances.size(), row.count);
        }
    }
    // Fetching by class name must report an unknown class with the same code as a query does.
    EXPECT_EQ(atlas.instancesOf("Win32_Process").error->code, wmi::hresult::InvalidClass);
}

TEST_F(WmiNodeTest, TargetsAreFoundByNameOrAddressAndFailAsWindowsFails)
{
    struct Row {
        const char* target;
        quint32 error;         // 0: the service opens
        // Used only when the service opens, so rows that fail leave it empty.
        const char* node = ""; // the node's Name that answers
    };
    // Exactly two leading backslashes are taken off, so one or three make an unknown name. Names
    // containing path parts must not lead to a folder of the network. Windows errors are placed in
    // the low half of 0x80070000: 1326 is 0x52E, which gives 0x8007052E, while the wmi_error of a
    // node is passed on unchanged. Nodes tried by both name and address must give the same result
    // either way.
    const Row rows[] = {
        // A name with or without its two backslashes, in any case; an address.
        {"ATLAS", 0, "ATLAS"},
        {"\\\\ATLAS", 0, "ATLAS"},
        {"atlas", 0, "ATLAS"},
        {"127.0.0.2", 0, "ATLAS"},
        {"127.0.0.7", 0x80041003},
        // Unknown, offline, or not a node name: the RPC server is unavailable.
        {"NOWHERE", wmi::hresult::RpcServerUnavailable},
        {"10.9.9.9", wmi::hresult::RpcServerUnavailable},
        {"CALLISTO", wmi::hresult::RpcServerUnavailable},
        {"192.0.2.10", wmi::hresult::RpcServerUnavailable},
        {"\\ATLAS", wmi::hresult::RpcServerUnavailable},
        {"\\\\\\ATLAS", wmi::hresult::RpcServerUnavailable},
        {"CORPNET\\ATLAS", wmi::hresult::RpcServerUnavailable},
        {"../CORPNET", wmi::hresult::RpcServerUnavailable},
        {"", wmi::hresult::RpcServerUnavailable},
        // A connection error is the Windows error as a result code, before the node's state.
        {"REFUSER", wmi::hresult::AccessDenied},
        {"127.0.0.6", wmi::hresult::AccessDenied},
        {"LOCKED", 0x8007052E},
        // A node that answers but whose WMI service fails.
        {"MUTE", 0x80041003},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        const wmi::Service service = wmi::Service::connect(row.target);
        if (row.error) {
            // A failed service can still be called: it holds its error and gives it again, so
            // callers get one code whichever call they check.
            ASSERT_FALSE(service.ok());
            EXPECT_EQ(service.error()->code, row.error);
            EXPECT_FALSE(service.error()->description.isEmpty());
            // Every call on a service that did not open fails the same way.
            const wmi::QueryResult result = service.instancesOf("Win32_ComputerSystem");
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error->code, row.error);
            EXPECT_EQ(service.execQuery("select * from Win32_ComputerSystem").error->code, row.error);
        } else {
            ASSERT_TRUE(service.ok());
            EXPECT_EQ(only(service.instancesOf("Win32_ComputerSystem")).property("Name").text(), row.node);
        }
    }

    // A node with no WMI data answers with no instances.
    const wmi::QueryResult empty = wmi::Service::connect("EMPTY").instancesOf("Win32_OperatingSystem");
    // Having no data is not a failure. The node opens and the known class simply has no instances.
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.instances.isEmpty());
}

TEST_F(WmiNodeTest, ANodeThatGoesOfflineFailsTheNextCall)
{
    const wmi::Service atlas = wmi::Service::connect("ATLAS");
    ASSERT_TRUE(atlas.ok());
    // Replaces the whole file, so the data sections go too. The service was opened while the node
    // was online, which means that the failure below can only come from looking at the node again
    // during the call.
    TempWorld::writeFile(world_.network() + "/CORPNET/ATLAS/node.ini", "[node]\nonline=false\n");
    const wmi::QueryResult result = atlas.execQuery("select * from Win32_OperatingSystem where Primary=true");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->code, wmi::hresult::RpcServerUnavailable);

    // Without an online key the node counts as online, so the error changes from unavailable to
    // access denied. The same open service follows each change.
    TempWorld::writeFile(world_.network() + "/CORPNET/ATLAS/node.ini", "[node]\nconnect_error=5\n");
    EXPECT_EQ(atlas.instancesOf("Win32_OperatingSystem").error->code, wmi::hresult::AccessDenied);
    // With its file gone the node is no longer known, and the open service gives the same code as
    // for a name that never existed.
    QFile::remove(world_.network() + "/CORPNET/ATLAS/node.ini");
    EXPECT_EQ(atlas.instancesOf("Win32_OperatingSystem").error->code, wmi::hresult::RpcServerUnavailable);
}

TEST(WmiError, CodesHaveTheirTextsAndNumbers)
{
    struct Row {
        quint32 code;
        const char* description;
        // Usually the code read as a signed 32-bit number: 0x80070005 is 2147942405, and less
        // 4294967296 that is -2147024891. Codes of the form 0x800Axxxx give only their low 16
        // bits, so 0x800A01B6 becomes 0x1B6, which is 438.
        qint32 number;  // as the scripting runtime's Err.Number
    };
    // The last row has a code without a text of its own and shows the fallback, which puts the
    // code itself into the description in hexadecimal.
    const Row rows[] = {
        {0x800706BA, "The RPC server is unavailable.", -2147023174},
        {0x80070005, "Access is denied.", -2147024891},
        {0x8007052E, "The user name or password is incorrect.", -2147023570},
        {0x80041010, "Invalid class", -2147217392},
        {0x80041017, "Invalid query", -2147217385},
        {0x8004102E, "Invalid method", -2147217362},
        {0x800A01B6, "Object doesn't support this property or method", 438},
        {0x80049999, "Error 0x80049999", -2147182183},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        const wmi::Error error = wmi::Error::fromCode(row.code);
        EXPECT_EQ(error.code, row.code);
        EXPECT_EQ(error.description, row.description);
        EXPECT_EQ(error.number(), row.number);
    }
    // A plain Windows error number is combined with 0x80070000 and then gets the same description
    // as the full code.
    const wmi::Error denied = wmi::Error::fromWin32(5);
    EXPECT_EQ(denied.code, 0x80070005u);
    EXPECT_EQ(denied.description, "Access is denied.");
}

TEST(WmiDateTime, TextsCarryTheOffsetFromUtcInMinutes)
{
    struct Row {
        // Seconds, as QTimeZone takes them, while the text carries minutes: 5 * 3600 + 1800 =
        // 19800 seconds is 330 minutes. The offset has a sign and three digits, with a plus for
        // zero.
        int offsetSeconds;
        const char* expected;
    };
    const Row rows[] = {
        {0, "20031105083012.123000+000"},
        {3600, "20031105083012.123000+060"},
        {-5 * 3600, "20031105083012.123000-300"},
        {5 * 3600 + 1800, "20031105083012.123000+330"},
        {-12 * 3600, "20031105083012.123000-720"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        // The wall-clock time is written as it stands and not moved to UTC, so each row has the
        // same 083012 and only the ending differs. The 123 milliseconds fill a six-digit fraction
        // as 123000.
        const QDateTime when(QDate(2003, 11, 5), QTime(8, 30, 12, 123), QTimeZone(row.offsetSeconds));
        EXPECT_EQ(wmi::toDateTimeText(when), row.expected);
    }
    const QDateTime local = QDateTime::currentDateTime();
    // The offset depends on the time zone of the machine, so only the length can be fixed here.
    EXPECT_EQ(wmi::toDateTimeText(local).size(), 25);
}

TEST_F(WmiNodeTest, ASlowNodeAnswersAfterItsDelayAndLetsTheCallerYield)
{
    // Added in the test and not in SetUp, so that the other tests do not have the delay.
    world_.addNode("CORPNET", "SLOW", "wmi_delay_ms=350\n[Win32_ComputerSystem]\nName=SLOW\n");
    QList<qint64> yields;
    QElapsedTimer timer;
    timer.start();
    // The callback gets the total time waited so far, not the length of the last slice. With 350
    // ms and slices of 100 ms, an undisturbed run would report about 100, 200, 300 and 350.
    const wmi::Service slow = wmi::Service::connect("SLOW", [&](qint64 waited) { yields.append(waited); });
    // Taken directly after connecting, so that the time of the checks does not count.
    const qint64 took = timer.elapsed();
    ASSERT_TRUE(slow.ok());
    EXPECT_GE(took, 350);
    // Slices of at most 100 ms, each followed by a yield (with room for a busy machine).
    ASSERT_GE(yields.size(), 2);
    EXPECT_LE(yields.first(), 250);
    for (qsizetype i = 1; i < yields.size(); ++i)
        EXPECT_LE(yields[i] - yields[i - 1], 250) << i;
    // The last yield comes after the full delay, so a caller that shows progress sees the wait
    // completed.
    EXPECT_GE(yields.last(), 350);
    EXPECT_EQ(only(slow.instancesOf("Win32_ComputerSystem")).property("Name").text(), "SLOW");

    // Without a delay, no yield.
    yields.clear();
    wmi::Service::connect("ATLAS", [&](qint64 waited) { yields.append(waited); });
    EXPECT_TRUE(yields.isEmpty());
}

TEST(WmiExamples, TheSampleNetworkAnswersWithFullAndPartialData)
{
    // The lease methods below work on this world's own node.ini, which is later compared with the
    // file in the examples folder.
    TempWorld world(TempWorld::examples() + "/network");
    const wmi::Service atlas = wmi::Service::connect("\\\\ATLAS");
    const wmi::QueryResult systems = atlas.instancesOf("Win32_ComputerSystem");
    ASSERT_EQ(systems.instances.size(), 1);
    const wmi::Instance system = systems.instances[0];
    // Every property of the system summary is there, with its type.
    for (const char* property : {"PrimaryOwnerName", "Manufacturer", "Model", "NumberOfProcessors", "Description",
                                 "SystemType", "Domain", "PartOfDomain", "Name", "Caption", "DomainRole",
                                 "NetworkServerModeEnabled", "AdminPasswordStatus", "BootupState",
                                 "ChassisBootupState", "FrontPanelResetStatus", "PowerState", "PowerSupplyState",
                                 "ThermalState"}) {
        SCOPED_TRACE(property);
        // Stricter than isReadable: a Null would fail here, so the sample must give a real value
        // for each name in the list.
        EXPECT_TRUE(system.property(property).hasValue());
    }
    // The two blanks at the end belong to the expected value: the text must arrive untrimmed.
    EXPECT_EQ(system.property("Manufacturer").text(), "Dell Computer Corporation  ");
    EXPECT_EQ(system.property("DomainRole").toInteger(), 3);
    const wmi::QueryResult operatingSystems = atlas.execQuery("select * from Win32_OperatingSystem where Primary=true");
    ASSERT_EQ(operatingSystems.instances.size(), 1);
    const wmi::Instance os = operatingSystems.instances[0];
    for (const char* property : {"BootDevice", "Distributed", "TotalVisibleMemorySize", "FreePhysicalMemory",
                                 "SystemDirectory", "WindowsDirectory", "OSType", "Manufacturer", "Version",
                                 "BuildNumber", "BuildType", "Caption", "ServicePackMajorVersion",
                                 "ServicePackMinorVersion", "InstallDate", "RegisteredUser", "Organization",
                                 "NumberOfLicensedUsers", "NumberOfProcesses", "NumberOfUsers", "LastBootUpTime",
                                 "Status"}) {
        SCOPED_TRACE(property);
        EXPECT_TRUE(os.property(property).hasValue());
    }
    EXPECT_EQ(os.property("SystemDirectory").text(), "C:\\WINNT\\system32");

    const wmi::QueryResult boreas = wmi::Service::connect("BOREAS").instancesOf("Win32_ComputerSystem");
    ASSERT_EQ(boreas.instances.size(), 1);
    // The sample shows both kinds of gap: Manufacturer is there but Null, Description has no key
    // at all. A report has to deal with each of them.
    EXPECT_TRUE(boreas.instances[0].property("Manufacturer").isNull());
    EXPECT_FALSE(boreas.instances[0].property("Description").isReadable());

    // ATLAS's first adapter and first profile give every property of their classes.
    const wmi::QueryResult adapters = atlas.execQuery("Select * from Win32_NetworkAdapterConfiguration");
    ASSERT_EQ(adapters.instances.size(), 2);
    const QStringList adapterProperties = wmi::classes::properties(wmi::classes::NetworkAdapterConfiguration);
    // Guards the loop below, which would pass without checking anything if the list were empty. A
    // lower bound lets the class gain properties without breaking the test.
    EXPECT_GE(adapterProperties.size(), 59);
    for (const QString& property : adapterProperties)
        EXPECT_TRUE(adapters.instances[0].property(property).isReadable()) << property.toStdString();
    EXPECT_TRUE(adapters.instances[1].property("DNSHostName").isNull());
    const wmi::QueryResult profiles = atlas.execQuery("Select * from Win32_NetworkLoginProfile");
    ASSERT_EQ(profiles.instances.size(), 3);
    // isReadable is enough here, because a property may be Null as long as its key exists.
    for (const QString& property : wmi::classes::properties(wmi::classes::NetworkLoginProfile))
        EXPECT_TRUE(profiles.instances[0].property(property).isReadable()) << property.toStdString();
    EXPECT_TRUE(profiles.instances[1].property("FullName").isNull());

    // The sample's DHCP adapter can be released and renewed.
    EXPECT_EQ(atlas.execMethod(adapters.instances[0], "ReleaseDHCPLease").returnValue, wmi::methodresult::Success);
    // The adapter is fetched again so that the check sees what the release left in the node, not
    // the values read before it.
    EXPECT_EQ(atlas.instancesOf("Win32_NetworkAdapterConfiguration").instances[0].property("IPAddress").text(), "0.0.0.0");
    EXPECT_EQ(atlas.execMethod(adapters.instances[0], "RenewDHCPLease").returnValue, wmi::methodresult::Success);
    // Renewing must undo the release completely: the file has to match the sample in its whole
    // text, not only in the address, so nothing of the released state may remain.
    EXPECT_EQ(TempWorld::readFile(world.network() + "/CORPNET/ATLAS/node.ini"),
              TempWorld::readFile(TempWorld::examples() + "/network/CORPNET/ATLAS/node.ini"));

    const wmi::Service callisto = wmi::Service::connect("CALLISTO");
    // Fatal, because the error read next exists only when connecting failed.
    ASSERT_FALSE(callisto.ok());
    EXPECT_EQ(callisto.error()->description, "The RPC server is unavailable.");
}

TEST_F(WmiNodeTest, ANodeFoundByAddressKeepsAnsweringFromItsOwnFolder)
{
    // A second ATLAS in another domain, reached by its address.
    world_.addNode("WORKGROUP", "ATLAS", "address=127.0.0.9\n[Win32_ComputerSystem]\nName=ATLAS\nDomain=WORKGROUP\n");
    // Both nodes are named ATLAS, so Name could not show which one answered. Domain can: a service
    // that kept only the name after the lookup by address might read the CORPNET node here.
    const wmi::Service second = wmi::Service::connect("127.0.0.9");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(only(second.instancesOf("Win32_ComputerSystem")).property("Domain").text(), "WORKGROUP");
    // The reverse check: adding the second ATLAS must not change which node the first one's
    // address leads to.
    EXPECT_EQ(only(wmi::Service::connect("127.0.0.2").instancesOf("Win32_ComputerSystem")).property("Domain").text(),
              "  CORPNET  ");
}
