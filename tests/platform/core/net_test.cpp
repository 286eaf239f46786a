/*
 * Asks the net functions who the user and this computer are, and how a node answers an account or
 * connection request. The fixture writes a few nodes into a fresh temporary network folder, and
 * the calls find them without being given its path, so the world must be alive while they run.
 * This computer has no node folder at first; two tests add one to see its settings take over.
 */
#include <QFileInfo>
#include <QSysInfo>
#include <gtest/gtest.h>

#include "common/tempworld.h"
#include "platform/core/net.h"

namespace net = platform::net;

TEST(Net, UserNameIsTheAccountThatOwnsOurFiles)
{
    TempWorld world;
    const QString file = world.root() + "/mine.txt";
    TempWorld::writeFile(file, "x");
    EXPECT_FALSE(net::userName().isEmpty());
    // This process wrote the file, so the file system gives an independent answer to compare with.
    EXPECT_EQ(net::userName(), QFileInfo(file).owner());
}

TEST(Net, ComputerNameIsTheShortHostNameInCapitals)
{
    const QString name = net::computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('.'));
    // Only the part before the first dot counts: a host called "pc7.lan" is expected as "PC7".
    EXPECT_EQ(name, QSysInfo::machineHostName().section('.', 0, 0).toUpper());
}

namespace {

// CORPNET: ATLAS (knows administrator and ann), CALLISTO (offline),
// REFUSER (connect_error=5), LOCKED (offline, connect_error=1326).
class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blank before Ann and her capital matter: the lookup of "ANN" below passes only if
        // names are trimmed and compared without case.
        world_.addNode("CORPNET", "ATLAS", "address=127.0.0.2\naccounts=administrator, Ann\n");
        world_.addNode("CORPNET", "CALLISTO", "online=false\naccounts=administrator\n");
        world_.addNode("CORPNET", "REFUSER", "connect_error=5\n");
        world_.addNode("CORPNET", "LOCKED", "online=false\nconnect_error=1326\n");
    }
    // Each test gets a new fixture object and so a new world; a local node added by one test is
    // not seen by the next.
    TempWorld world_;
};

}  // namespace

TEST_F(NetTest, LookupAccountAsksTheNodesAccounts)
{
    const QString local = net::computerName();
    const struct {
        QString node;
        QString account;
        // No value means the account is unknown or the node can't be asked. Otherwise it is the
        // node's domain, or this computer's own name when it has no node folder.
        std::optional<QString> domain;
    } cases[] = {
        {"\\\\ATLAS", "administrator", "CORPNET"},
        {"atlas", "ANN", "CORPNET"},
        {"ATLAS", "bob", std::nullopt},
        {"ATLAS", "", std::nullopt},
        {"\\\\CALLISTO", "administrator", std::nullopt},  // offline: it cannot be asked
        {"NOWHERE", "administrator", std::nullopt},
        // This computer, which has no node folder here, knows the current user.
        {"\\\\" + local, net::userName(), local},
        {local.toLower(), net::userName().toUpper(), local},
        {"", net::userName(), local},
        {local, "someone-else", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.node + " / " + c.account).toStdString());
        EXPECT_EQ(net::lookupAccount(c.node, c.account), c.domain);
    }
}

TEST_F(NetTest, TheLocalNodeFolderDecidesWhenThereIsOne)
{
    const QString local = net::computerName();
    // With a folder, the answer is its domain, WORKGROUP, and no longer the computer's name.
    world_.addNode("WORKGROUP", local, "accounts=operator\n");
    EXPECT_EQ(net::lookupAccount(local, "Operator"), QString("WORKGROUP"));
    EXPECT_EQ(net::lookupAccount(local, "someone-else"), std::nullopt);
}

TEST_F(NetTest, AddConnectionGivesTheWindowsResultCodes)
{
    const QString local = net::computerName();
    // LOCKED is offline too, yet gives 1326 and not the 1231 of CALLISTO: a connect_error goes
    // before being offline. A path with a share gets the same code as an unknown node.
    const struct {
        QString remote;
        int code;
    } cases[] = {
        {"\\\\ATLAS", 0},
        {"atlas", 0},
        {"\\\\CALLISTO", 1231},
        {"\\\\REFUSER", 5},
        {"\\\\LOCKED", 1326},
        {"\\\\NOWHERE", 53},
        {"\\\\ATLAS\\C$", 53},
        {"", 53},
        {"\\\\", 53},
        {"\\\\" + local, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote.toStdString());
        EXPECT_EQ(net::addConnection(c.remote, "administrator", net::ConnectInteractive | net::ConnectPrompt), c.code);
        // The same code without a user or flags: in these cases the remote name alone decides.
        EXPECT_EQ(net::addConnection(c.remote, "", 0), c.code);
    }
}

TEST_F(NetTest, AnOfflineLocalNodeFolderIsOffline)
{
    const QString local = net::computerName();
    world_.addNode("WORKGROUP", local, "online=false\n");
    EXPECT_EQ(net::addConnection("\\\\" + local, "", 0), 1231);
}
