// DHCP lease release and renewal on one node and on all selected nodes: the
// history, the report files and the nodes' data afterwards.
#include <QListWidget>
#include <QTimer>

#include "common/fulldisk.h"
#include "nodetools/nodetoolsfixture.h"
#include "platform/ui/doevents.h"
#include "quorvane/monitors/portmonitor.h"

namespace {

using platform::ui::MousePointer;
using platform::wmi::Service;

const QString AdapterA = "[00000001] Lease adapter A";
const QString AdapterB = "[00000003] Lease adapter B";

class DhcpLeaseCommandTest : public NodeToolsTest {
protected:
    // The address and DHCP server of a node's adapter (by its section number,
    // [Win32_NetworkAdapterConfiguration.N]) as its WMI service now answers.
    QString lease(const QString& node, int adapter) const
    {
        for (const platform::wmi::Instance& instance :
             Service::connect(node).instancesOf("Win32_NetworkAdapterConfiguration").instances)
            if (instance.section().endsWith(QString(".%1").arg(adapter)))
                return instance.property("IPAddress").text() + " " + instance.property("DHCPServer").text();
        return "(none)";
    }

    // This computer's node and the number of its DHCP-enabled adapters.
    QString localNode() const { return "\\\\" + platform::net::computerName().toUpper(); }
    qsizetype localDhcpAdapters() const
    {
        return Service::connect(platform::net::computerName())
            .execQuery("select * from Win32_NetworkAdapterConfiguration where DHCPEnabled=True")
            .instances.size();
    }

    MousePointer pointer() const { return platform::ui::mousePointer(form.get()); }
    QString confirmation(const char* action) const
    {
        return QString(action) == "release"
                   ? "This  action  will  DISCONNECT  all  WMI  nodes\r\nfrom  CORP  IP  domain.\r\n\r\n"
                     "Are you sure you want to continue?"
                   : "This action might change the IP addresses\r\nOF  ALL  WMI  NODES in domain CORP\r\n\r\n"
                     "Are you sure you want to continue?";
    }
    void confirm(const char* action, int answer = platform::ui::msg::Yes)
    {
        dialogs.message(confirmation(action), answer, form->formCaption(),
                        platform::ui::msg::YesNo | platform::ui::msg::Critical);
    }
};

// ---- One node ---------------------------------------------------------------------

TEST_F(DhcpLeaseCommandTest, ReleaseAndRenewalOnANodeTreatEveryDhcpAdapter)
{
    form->portMonitor().setRunning(true);
    const QString before = history();
    onNode("\\\\LEASES", form->mnuReleaseDHCP);
    QString added = history().mid(before.size());

    // The release names the node with its backslashes at first.
    EXPECT_TRUE(added.contains("Releasing DHCP leases on node \\\\LEASES...\n")) << added.toStdString();
    EXPECT_EQ(styleOf("Releasing DHCP leases on node"), (Style{true, DarkBlue}));
    // A result for each DHCP-enabled adapter; the one without IP fails.
    EXPECT_EQ(added.count("Successfully Released DCHP leases on node LEASES\n"), 2);
    EXPECT_TRUE(added.endsWith("DHCP leases COULD NOT be Released on node LEASES!"));
    EXPECT_EQ(styleOf("Successfully Released"), (Style{false, DarkGrey}));
    EXPECT_EQ(styleOf("DHCP leases COULD NOT"), (Style{true, DarkRed}));
    EXPECT_EQ(status(), "DHCP leases COULD NOT be Released on node LEASES!");
    EXPECT_EQ(lease("LEASES", 1), "0.0.0.0 ");
    EXPECT_EQ(lease("LEASES", 2), "10.4.0.9 ");  // static: untouched
    EXPECT_EQ(lease("LEASES", 3), "0.0.0.0 ");
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_EQ(state().RequestPending.text, form->formCaption());
    EXPECT_EQ(pointer(), MousePointer::Default);

    const QString mid = history();
    onNode("\\\\LEASES", form->mnuRenewDNS);
    added = history().mid(mid.size());
    EXPECT_TRUE(added.contains("Renewing DHCP leases on node LEASES...\n")) << added.toStdString();
    EXPECT_EQ(added.count("Successfully Renewed DCHP leases on node LEASES\n"), 2);
    EXPECT_TRUE(added.endsWith("DHCP leases COULD NOT be Renewed on node LEASES!"));
    EXPECT_EQ(lease("LEASES", 1), "10.3.0.5 10.3.0.1");
    EXPECT_EQ(lease("LEASES", 3), "10.5.0.7 10.5.0.1");
    // Neither command ends with "Ready.", and neither touches the buttons.
    EXPECT_EQ(status(), "DHCP leases COULD NOT be Renewed on node LEASES!");
    EXPECT_FALSE(form->cmdAbort->isVisible());
}

// A node whose folder is full keeps its node.ini whole (address, accounts
// and WMI data), and the release says it failed.
TEST_F(DhcpLeaseCommandTest, ANodeWhoseFolderIsFullKeepsItsDataAndTheReleaseFails)
{
    const QString ini = world.network() + "/CORP/LEASES/node.ini";
    const QByteArray before = TempWorld::readFile(ini);
    ASSERT_GT(before.size(), 300);
    const QString log = history();
    {
        const FileSizeLimit fullDisk(300);
        onNode("\\\\LEASES", form->mnuReleaseDHCP);
    }
    const QString added = history().mid(log.size());
    EXPECT_EQ(TempWorld::readFile(ini), before);
    EXPECT_FALSE(added.contains("Successfully Released")) << added.toStdString();
    EXPECT_TRUE(added.contains("DHCP leases COULD NOT be Released on node LEASES!"));
    EXPECT_EQ(lease("LEASES", 1), "10.3.0.5 10.3.0.1");
}

TEST_F(DhcpLeaseCommandTest, ANodeThatGivesNoLeaseToWorkOnSaysWhy)
{
    const struct {
        const char* node;
        QAction* command;
        QString status;      // afterwards
        QString lastEntry;   // the history's last entry
    } cases[] = {
        // No DHCP-enabled adapter: no result; the status is the last one
        // shown, the connection check's for the release (it checks after its
        // heading), the heading for the renewal.
        {"\\\\EMPTY", form->mnuReleaseDHCP, "User  validated by \\\\EMPTY", "User  validated by \\\\EMPTY"},
        {"\\\\EMPTY", form->mnuRenewDNS, "Renewing DHCP leases on node EMPTY...", "Renewing DHCP leases on node EMPTY..."},
        {"\\\\NOWMI", form->mnuReleaseDHCP, "WMI service on node NOWMI is not responding.",
         "WMI service on node NOWMI is not responding."},
        {"\\\\NOWMI", form->mnuRenewDNS, "WMI service on node NOWMI is not responding.",
         "WMI service on node NOWMI is not responding."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node + (" " + c.command->objectName()).toStdString());
        onNode(c.node, c.command);
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(history().endsWith(c.lastEntry)) << history().right(200).toStdString();
        EXPECT_EQ(state().RequestPending.text, form->formCaption());
        EXPECT_EQ(pointer(), MousePointer::Default);
    }
    EXPECT_EQ(styleOf("WMI service on node NOWMI"), (Style{true, DarkRed}));
}

TEST_F(DhcpLeaseCommandTest, ANodeThatCannotBeReachedStopsAtTheConnectionCheck)
{
    // The release has written its heading; the renewal writes nothing of its own.
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    onNode("\\\\OFFLINE", form->mnuReleaseDHCP);
    EXPECT_TRUE(history().contains("Releasing DHCP leases on node \\\\OFFLINE...\n"));
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    const QString before = history();
    onNode("\\\\OFFLINE", form->mnuRenewDNS);
    EXPECT_FALSE(history().mid(before.size()).contains("Renewing"));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(pointer(), MousePointer::Default);
}

// This machine's network is never changed: its WMI service answers that the
// lease methods are not supported, a failure for each DHCP-enabled adapter.
TEST_F(DhcpLeaseCommandTest, OnThisComputerTheLeasesAreNotChanged)
{
    ASSERT_NE(nodeItem(localNode()), nullptr);
    // Whatever the network folder says of this computer, its own adapters
    // answer, and its node.ini is not a lease to release.
    const QString ini = world.network() + "/CORP/" + platform::net::computerName() + "/node.ini";
    TempWorld::writeFile(ini, QByteArray(nodenetwork::LeasesIni).replace("address=127.0.0.19", "address=127.0.0.1"));
    const QByteArray iniBefore = TempWorld::readFile(ini);
    const QString bare = localNode().mid(2);
    const struct {
        QAction* command;
        QString failure;
    } cases[] = {
        {form->mnuReleaseDHCP, "DHCP leases COULD NOT be Released on node " + bare + "!"},
        {form->mnuRenewDNS, "DHCP leases COULD NOT be Renewed on node " + bare + "!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command->objectName().toStdString());
        const QString before = history();
        onNode(localNode(), c.command);
        const QString added = history().mid(before.size());
        // One "not supported" failure for each of this computer's DHCP-enabled adapters.
        EXPECT_EQ(added.count(c.failure), localDhcpAdapters());
        EXPECT_FALSE(added.contains("Successfully")) << added.toStdString();
    }
    EXPECT_EQ(TempWorld::readFile(ini), iniBefore);
}

// ---- All selected nodes -----------------------------------------------------------------

TEST_F(DhcpLeaseCommandTest, ReleaseOnAllSelectedNodesWritesItsReport)
{
    confirm("release");
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    form->portMonitor().setRunning(true);
    const QString before = history();
    onAllSelected({"\\\\LEASES", "\\\\OFFLINE", "\\\\NOWMI", "\\\\EMPTY", localNode()}, form->mnuReleaseDHCP);

    const QString local = localNode().mid(2);
    QStringList localResults;
    for (qsizetype i = 0; i < localDhcpAdapters(); ++i)
        localResults << "DHCP leases COULD NOT be Released on node " + local << "Err 0: " << "";
    const QStringList expected =
        QStringList{R50, version, "# Releases DHCP leases for all nodes in Domain CORP", started, "#", R50, "",
                    R50, "Releasing DHCP leases for node LEASES", "",
                    "Successfully Released DCHP leases on node LEASES Adapter: ", AdapterA, "", "",
                    "Successfully Released DCHP leases on node LEASES Adapter: ", AdapterB, "", "",
                    "DHCP leases COULD NOT be Released on node LEASES", "Err 0: ", "",
                    // The node that cannot be reached keeps its opening lines.
                    R50, "Releasing DHCP leases for node OFFLINE", "",
                    R50, "Releasing DHCP leases for node NOWMI", "", "WMI service on node NOWMI is not responding.", "",
                    R50, "Releasing DHCP leases for node EMPTY", "",
                    R50, "Releasing DHCP leases for node " + local, ""} +
        localResults;
    EXPECT_EQ(fileLines("Quorvane_RELEASE.log"), expected);

    const QString added = history().mid(before.size());
    const QStringList order = {"Release DHCP Leases on All Selected Nodes:\n",
                               "Releasing DHCP leases on LEASES...\n",
                               "Successfully Released DCHP leases on node LEASES Adapter: \n" + AdapterA + "\n",
                               "Successfully Released DCHP leases on node LEASES Adapter: \n" + AdapterB + "\n",
                               "DHCP leases COULD NOT be Released on node LEASES\nErr 0: \n",
                               "Releasing DHCP leases on NOWMI...\n",
                               "Releasing DHCP leases on EMPTY...\n"};
    qsizetype at = -1;
    for (const QString& entry : order) {
        SCOPED_TRACE(entry.toStdString());
        const qsizetype next = added.indexOf(entry, at + 1);
        EXPECT_GT(next, at) << added.toStdString();
        at = next;
    }
    // The not-responding line goes to the file only.
    EXPECT_FALSE(added.contains("WMI service on node NOWMI"));
    EXPECT_EQ(styleOf("Successfully Released DCHP leases on node LEASES"), (Style{true, DarkGrey}));
    EXPECT_EQ(styleOf("DHCP leases COULD NOT be Released on node LEASES"), (Style{true, DarkRed}));

    EXPECT_EQ(lease("LEASES", 1), "0.0.0.0 ");
    EXPECT_EQ(lease("LEASES", 3), "0.0.0.0 ");
    EXPECT_EQ(status(), "Ready.");
    EXPECT_FALSE(form->cmdAbort->isVisible());
    EXPECT_TRUE(form->cmdGO->isVisible());
    EXPECT_TRUE(form->txtLog->isVisible());
    EXPECT_EQ(form->lstSelected->currentRow(), 4);
    EXPECT_EQ(state().RequestPending.text, form->formCaption());
    EXPECT_FALSE(form->portMonitor().running());
    EXPECT_EQ(pointer(), MousePointer::Default);
}

TEST_F(DhcpLeaseCommandTest, RenewalOnAllSelectedNodesWritesItsReport)
{
    // Released first, node by node, so that the renewal has leases to renew.
    onNode("\\\\LEASES", form->mnuReleaseDHCP);
    confirm("renew");
    dialogs.message("Can't access Security Descriptor on node \\\\OFFLINE");
    const QString before = history();
    onAllSelected({"\\\\OFFLINE", "\\\\LEASES"}, form->mnuRenewDNS);

    // The node that cannot be reached has no section.
    EXPECT_EQ(fileLines("Quorvane_RENEW.log"),
              (QStringList{R50, version, "# Renewing DHCP leases for all nodes in Domain CORP", started, "#", R50, "",
                           R50, "Renewing DHCP leases for node LEASES", "",
                           "Successfully Renewed DCHP leases on node LEASES Adapter: ", AdapterA, "", "",
                           "Successfully Renewed DCHP leases on node LEASES Adapter: ", AdapterB, "", "",
                           "DHCP leases COULD NOT be Renewed on node LEASES", "Err 0: ", ""}));
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Renewing DHCP Leases on All Selected Nodes:\n"));
    EXPECT_TRUE(added.contains("Renewing DHCP leases on LEASES...\n"));
    EXPECT_EQ(lease("LEASES", 1), "10.3.0.5 10.3.0.1");
    EXPECT_EQ(lease("LEASES", 3), "10.5.0.7 10.5.0.1");
    EXPECT_EQ(status(), "Ready.");
}

TEST_F(DhcpLeaseCommandTest, AnsweringNoWritesNothing)
{
    for (const char* action : {"release", "renew"}) {
        SCOPED_TRACE(action);
        confirm(action, platform::ui::msg::No);
        const QString before = history();
        onAllSelected({"\\\\LEASES"}, QString(action) == "release" ? form->mnuReleaseDHCP : form->mnuRenewDNS);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(history(), before);
        // What the list's menu showed when it opened.
        EXPECT_EQ(status(), "1 Selected Node");
        EXPECT_FALSE(form->cmdAbort->isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(logFile("Quorvane_RELEASE.log")));
    EXPECT_FALSE(QFileInfo::exists(logFile("Quorvane_RENEW.log")));
    EXPECT_EQ(lease("LEASES", 1), "10.3.0.5 10.3.0.1");
}

TEST_F(DhcpLeaseCommandTest, AbortEndsTheRunBeforeTheNextAdapter)
{
    // A slow node with a lease: Abort comes while its service is asked; its
    // adapter is not released and no further node is worked on.
    world.addNode("CORP", "SLOWLEASE",
                  "address=127.0.0.20\nwmi_delay_ms=300\n[Win32_NetworkAdapterConfiguration.1]\n"
                  "Caption=[00000001] Slow lease\nIPEnabled=True\nDHCPEnabled=True\nIPAddress=10.6.0.2\n");
    form->mnuRefresh_Click();
    QTimer abort;
    abort.setInterval(10);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (status() == "Releasing DHCP leases on SLOWLEASE..." && form->cmdAbort->isVisible()) {
            abort.stop();
            QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        }
    });
    abort.start();
    confirm("release");
    onAllSelected({"\\\\SLOWLEASE", "\\\\LEASES"}, form->mnuReleaseDHCP);

    const QStringList lines = fileLines("Quorvane_RELEASE.log");
    EXPECT_EQ(lines.mid(7), (QStringList{R50, "Releasing DHCP leases for node SLOWLEASE", ""}));
    EXPECT_EQ(lease("SLOWLEASE", 1), "10.6.0.2 ");
    EXPECT_EQ(lease("LEASES", 1), "10.3.0.5 10.3.0.1");
    EXPECT_EQ(form->lstSelected->currentRow(), 0);
    EXPECT_EQ(status(), "Ready.");
    EXPECT_FALSE(state().AbortRequested);
    EXPECT_FALSE(form->cmdAbort->isVisible());
}

}  // namespace
