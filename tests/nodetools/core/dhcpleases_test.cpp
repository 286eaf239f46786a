/*
 * Checks the DHCP lease functions from choosing the adapters to wording the outcome. DhcpAdapters
 * picks the adapters of a connected node, LeaseSucceeded judges the result of a call, and
 * AdapterLeaseOutcome turns that result into the texts for the history and the file. The texts are
 * tested with results made by hand, so no call is needed there; the last test makes real calls
 * through the local service and feeds their results to the same function.
 */
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "nodetools/nodenetwork.h"
#include "platform/core/net.h"
#include "quorvane/nodetools/core/dhcpleases.h"

using namespace nodetools;
using platform::wmi::Error;
using platform::wmi::Instance;
using platform::wmi::MethodResult;
using platform::wmi::Service;

namespace {

// Keeps the order of the adapters, so comparing the lists checks their order too.
QStringList captions(const QList<Instance>& adapters)
{
    QStringList list;
    for (const Instance& adapter : adapters)
        list << adapter.property("Caption").text();
    return list;
}

class DhcpLeasesTest : public ::testing::Test {
protected:
    // The world is a member and therefore ready when this body runs. GoogleTest makes a new
    // fixture for each test, so the nodes are added afresh every time.
    DhcpLeasesTest() { nodenetwork::addNodes(world); }
    TempWorld world;
};

}  // namespace

TEST_F(DhcpLeasesTest, TheCommandsActOnTheDhcpEnabledAdaptersOfAServiceThatAnswers)
{
    // An empty list and no value are different answers: EMPTY responds but has no adapter to act
    // on, while OFFLINE gives no list at all.
    const struct {
        const char* node;
        std::optional<QStringList> adapters;  // no value: not responding
    } cases[] = {
        // The static adapter between them is left out; one without IP is not.
        {"LEASES",
         QStringList{"[00000001] Lease adapter A", "[00000003] Lease adapter B", "[00000004] Unplugged lease adapter"}},
        {"FULL", QStringList{"[00000001] Intel(R) PRO/1000 MT Network Connection"}},
        {"EMPTY", QStringList{}},
        {"OFFLINE", std::nullopt},
        {"NOWHERE", std::nullopt},
        {"NOWMI", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const std::optional<QList<Instance>> adapters = DhcpAdapters(Service::connect(c.node));
        // Ends the test on a mismatch, so the expected list is not read below when it has no
        // value.
        ASSERT_EQ(adapters.has_value(), c.adapters.has_value());
        if (adapters) {
            EXPECT_EQ(captions(*adapters), *c.adapters);
        }
    }
}

TEST_F(DhcpLeasesTest, EachLeaseCallGivesItsResultLines)
{
    // Left at its defaults, a result counts as a success.
    MethodResult success;
    MethodResult refused;
    // The call went through but the method reported a failure: only the return value tells, the
    // error stays unset.
    refused.returnValue = 2;
    MethodResult raised;
    // The opposite case: the return value keeps its default, so success cannot be judged from it
    // alone. The code 0x800706BA is written as a signed 32-bit number, 2147944122 - 4294967296 =
    // -2147023174.
    raised.error = Error::fromCode(platform::wmi::hresult::RpcServerUnavailable);
    const struct {
        const char* why;
        LeaseAction action;
        MethodResult result;
        bool succeeded;
        QString history;
    } cases[] = {
        {"released", LeaseAction::Release, success, true,
         "Successfully Released DCHP leases on node ATLAS Adapter: \r\n[00000001] NIC"},
        {"renewed", LeaseAction::Renew, success, true,
         "Successfully Renewed DCHP leases on node ATLAS Adapter: \r\n[00000001] NIC"},
        // A failure the method returns has no error: number 0, no description.
        {"a non-zero result", LeaseAction::Release, refused, false,
         "DHCP leases COULD NOT be Released on node ATLAS\r\nErr 0: "},
        {"a call that failed", LeaseAction::Renew, raised, false,
         "DHCP leases COULD NOT be Renewed on node ATLAS\r\nErr -2147023174: The RPC server is unavailable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const AdapterLeaseTexts texts = AdapterLeaseOutcome(c.action, "ATLAS", "[00000001] NIC", c.result);
        EXPECT_EQ(texts.succeeded, c.succeeded);
        EXPECT_EQ(LeaseSucceeded(c.result), c.succeeded);
        EXPECT_EQ(texts.history, c.history);
        // The file's text: the history's, then two more line breaks after a
        // success and one after a failure.
        EXPECT_EQ(texts.file, c.history + (c.succeeded ? "\r\n\r\n" : "\r\n"));
    }
}

// This machine's adapters are never changed: the service answers "not
// supported" (64), which is a failure without an error.
TEST_F(DhcpLeasesTest, OnThisComputerTheLeaseCallsAreNotSupported)
{
    const Service local = Service::connect(platform::net::computerName());
    ASSERT_TRUE(local.ok());
    const platform::wmi::QueryResult adapters = local.instancesOf("Win32_NetworkAdapterConfiguration");
    ASSERT_TRUE(adapters.ok());
    for (const Instance& adapter : adapters.instances) {
        for (const LeaseAction action : {LeaseAction::Release, LeaseAction::Renew}) {
            const MethodResult result = local.execMethod(adapter, LeaseMethod(action));
            EXPECT_EQ(result.returnValue, platform::wmi::methodresult::NotSupportedOnPlatform);
            // The failure text for an adapter is the one for the node without its last character,
            // followed by the error line. The adapter's name "x" does not appear in it.
            EXPECT_EQ(AdapterLeaseOutcome(action, "HERE", "x", result).history,
                      LeaseNodeOutcome(action, "HERE", false).chopped(1) + "\r\nErr 0: ");
        }
    }
}
