// The incremental monitor tree: samples brought into the tree one after the
// other, on a tree of its own.
#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "platform/core/process.h"
#include "platform/ui/treeview.h"
#include "quorvane/monitors/porttree.h"
#include "quorvane/support/images.h"

namespace images = modQuorvane::images;

using namespace monitors;
using namespace monitors::netstat;
using platform::ui::TreeView;

namespace {

// An arbitrary colour that is unlikely to be a default, so that finding it on an item shows that
// UpdateTree put it there.
const QColor Back(0xEE, 0xDD, 0xCC);
// The time goes into the tree as text, as part of an endpoint's key. Two different texts are
// enough to tell an item kept from the first sample from one made by a later sample.
const QString Noon = QStringLiteral("1/2/25 12:00:00 PM");
const QString Later = QStringLiteral("1/2/25 12:00:04 PM");

// A row as the bound ports report gives it, with process and executable empty. Without a state it
// stands for a UDP socket, which the tree files under BOUND.
PortRow bound(const char* p, const char* l, const char* f, const char* s = "")
{
    return PortRow{QString::fromLatin1(p), QString::fromLatin1(l), QString::fromLatin1(f), QString::fromLatin1(s), {}, {}};
}

// The identifier is a QString and not a literal because some tests pass the one of the running
// process.
PortRow owned(const char* p, const char* l, const char* f, const char* s, const QString& pid, const char* e)
{
    return PortRow{QString::fromLatin1(p), QString::fromLatin1(l), QString::fromLatin1(f), QString::fromLatin1(s),
                   pid, QString::fromLatin1(e)};
}

class PortTreeTest : public ::testing::Test {
protected:
    // The table is taken by value: UpdateTree changes the rows it is given, and a sample that a
    // test uses twice must stay as it was.
    TreeUpdate update(PortTable table, Mode mode = Mode::BoundPorts, const QString& now = Noon)
    {
        return UpdateTree(tree, table, mode, Back, now);
    }

    // The tree as indented lines "text (image)", children in their order;
    // modules items and their modules left out unless asked for.
    QString dump(bool modules = false) const
    {
        QString out;
        // A std::function and not auto, because the lambda calls itself by name and needs a type
        // that is known before its body.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            // Returning here drops the item together with everything below it. The modules depend
            // on the machine, so an expected text could not list them.
            if (!modules && tree.image(item) == images::Modules)
                return;
            out += QString(depth * 2, QLatin1Char(' ')) + item->text(0) +
                   QStringLiteral(" (%1)\n").arg(tree.image(item));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return out;
    }

    QTreeWidgetItem* node(const QString& key) const { return tree.node(key); }

    // Kept between the calls of update() within a test, so that each sample meets what the one
    // before it left behind.
    TreeView tree;
};

TEST_F(PortTreeTest, AFirstSampleOfBoundPortsBuildsEveryBranch)
{
    const TreeUpdate result = update({
        bound("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING"),
        bound("TCP", "0.0.0.0:445", "0.0.0.0:0", "LISTENING"),
        bound("TCP", "127.0.0.1:5354", "127.0.0.1:49669", "ESTABLISHED"),
        bound("UDP", "0.0.0.0:500", "*:*"),
        bound("TCP", "0.0.0.0:139", "0.0.0.0:0", "LISTENING"),
    });
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries, 5);  // every row with a foreign address
    EXPECT_EQ(dump(), QStringLiteral("TCP (12)\n"
                                     "  ESTABLISHED (13)\n"
                                     "    127.0.0.1:49669 (14)\n"
                                     "      127.0.0.1:5354 (17)\n"
                                     "  LISTENING (13)\n"
                                     "    0.0.0.0:0  ( 3 ) (14)\n"
                                     "      0.0.0.0:135 (17)\n"
                                     "      0.0.0.0:139 (17)\n"
                                     "      0.0.0.0:445 (17)\n"
                                     "UDP (12)\n"
                                     "  BOUND (13)\n"
                                     "    *:* (14)\n"
                                     "      0.0.0.0:500 (17)\n"));

    QTreeWidgetItem* protocol = node(QStringLiteral("TCP"));
    QTreeWidgetItem* state = node(QStringLiteral("TCPLISTENING"));
    QTreeWidgetItem* remote = node(QStringLiteral("TCPLISTENING0.0.0.0:0"));
    ASSERT_TRUE(protocol && state && remote);
    // Protocol and state are opened when they are added, so that the foreign addresses are visible
    // at once.
    for (QTreeWidgetItem* group : {protocol, state}) {
        EXPECT_TRUE(group->isExpanded());
        EXPECT_TRUE(TreeView::bold(group));
    }
    // In this mode a foreign address starts closed and its count tells how many ports it hides.
    // The executables mode opens it instead.
    EXPECT_FALSE(remote->isExpanded());
    EXPECT_FALSE(TreeView::bold(remote));
    EXPECT_EQ(TreeView::foreColor(remote), QColor(0, 0, 0xFF));

    QTreeWidgetItem* local = remote->child(0);
    EXPECT_EQ(TreeView::key(local), QStringLiteral("TCPLISTENING0.0.0.0:00.0.0.0:135|LISTENING since: ") + Noon);
    EXPECT_EQ(TreeView::foreColor(local), QColor(0, 0, 0xFF));
    for (QTreeWidgetItem* item : tree.nodesInIndexOrder()) {
        // NEW marks an item that the latest sample has confirmed or added. After a first sample
        // that is the whole tree.
        EXPECT_EQ(TreeView::tag(item).toString(), QStringLiteral("NEW"));
        EXPECT_EQ(TreeView::backColor(item), Back);
        EXPECT_TRUE(tree.childrenSorted(item));
    }
}

TEST_F(PortTreeTest, TheSameSampleAgainTouchesNothing)
{
    const PortTable sample = {
        bound("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING"),
        bound("TCP", "0.0.0.0:445", "0.0.0.0:0", "LISTENING"),
        bound("UDP", "0.0.0.0:500", "*:*"),
    };
    update(sample);
    QTreeWidgetItem* remote = node(QStringLiteral("TCPLISTENING0.0.0.0:0"));
    // Changes as a user would make them: one branch opened, another closed, and a port selected.
    // The next sample must leave all three alone.
    remote->setExpanded(true);
    node(QStringLiteral("UDP"))->setExpanded(false);
    tree.setCurrentItem(remote->child(1));
    const QString before = dump();
    // The keys are taken in index order and include the first-seen times, which the dump does not
    // show.
    const QStringList keys = [&] {
        QStringList all;
        for (QTreeWidgetItem* item : tree.nodesInIndexOrder())
            all << TreeView::key(item);
        return all;
    }();

    // The spies start after the first sample and the changes above, so what they count comes from
    // the second sample alone.
    QAbstractItemModel* model = tree.model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // The same rows with another time: an item that was removed and added again would show in its
    // key.
    const TreeUpdate again = update(sample, Mode::BoundPorts, Later);
    EXPECT_TRUE(again.completed);
    EXPECT_EQ(again.entries, 3);
    // Marking items as old and confirming them again is part of an update, and must not reach the
    // view as a data change either.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);

    EXPECT_EQ(dump(), before);
    QStringList after;
    for (QTreeWidgetItem* item : tree.nodesInIndexOrder())
        after << TreeView::key(item);
    EXPECT_EQ(after, keys);  // the first-seen times stay
    EXPECT_TRUE(remote->isExpanded());
    EXPECT_FALSE(node(QStringLiteral("UDP"))->isExpanded());
    // A selected item that had been replaced would have lost the selection, even if the new one
    // had the same text.
    EXPECT_EQ(tree.currentItem(), remote->child(1));
}

TEST_F(PortTreeTest, ClosedConnectionsGoAndCountsFollow)
{
    const PortRow a = bound("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING");
    const PortRow b = bound("TCP", "0.0.0.0:139", "0.0.0.0:0", "LISTENING");
    const PortRow c = bound("TCP", "0.0.0.0:445", "0.0.0.0:0", "LISTENING");
    const PortRow udp = bound("UDP", "0.0.0.0:500", "*:*");
    const PortRow other = bound("TCP", "127.0.0.1:5354", "127.0.0.1:49669", "ESTABLISHED");
    update({a, b, c, udp, other});
    // The pointer is used across several updates. That works because an item that still has ports
    // is changed in place and not rebuilt.
    QTreeWidgetItem* remote = node(QStringLiteral("TCPLISTENING0.0.0.0:0"));
    EXPECT_EQ(remote->text(0), QStringLiteral("0.0.0.0:0  ( 3 )"));

    // The port 139 is missing from this sample, so two children remain and the count goes from 3
    // to 2.
    update({a, c, udp, other});
    EXPECT_EQ(remote->text(0), QStringLiteral("0.0.0.0:0  ( 2 )"));
    update({c, other});
    // With one child left the count disappears and the text is the bare address again.
    EXPECT_EQ(remote->text(0), QStringLiteral("0.0.0.0:0"));
    // The UDP branch went as far as it was left empty: the protocol too.
    EXPECT_EQ(node(QStringLiteral("UDP")), nullptr);
    EXPECT_EQ(node(QStringLiteral("UDPBOUND")), nullptr);

    // The last listening port closes, and the foreign address and the LISTENING item go with it.
    // The pointer remote must not be used after this line.
    update({other});
    EXPECT_EQ(dump(), QStringLiteral("TCP (12)\n"
                                     "  ESTABLISHED (13)\n"
                                     "    127.0.0.1:49669 (14)\n"
                                     "      127.0.0.1:5354 (17)\n"));

    // A sample without rows empties the tree.
    const TreeUpdate empty = update({});
    // An empty sample is a valid one: it completes and confirms nothing, so each item still marked
    // old is removed.
    EXPECT_TRUE(empty.completed);
    EXPECT_EQ(empty.entries, 0);
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST_F(PortTreeTest, AChangedStateIsANewEndpointWithANewTime)
{
    update({bound("TCP", "127.0.0.1:40000", "127.0.0.1:80", "SYN_SENT")});
    // The state is part of the path and of the key, so the endpoint is not moved. The item under
    // SYN_SENT goes with its emptied branch, and a new one with the later time appears under
    // ESTABLISHED.
    update({bound("TCP", "127.0.0.1:40000", "127.0.0.1:80", "ESTABLISHED")}, Mode::BoundPorts, Later);
    EXPECT_EQ(dump(), QStringLiteral("TCP (12)\n"
                                     "  ESTABLISHED (13)\n"
                                     "    127.0.0.1:80 (14)\n"
                                     "      127.0.0.1:40000 (17)\n"));
    EXPECT_TRUE(TreeView::key(node(QStringLiteral("TCPESTABLISHED127.0.0.1:80"))->child(0))
                    .endsWith(QStringLiteral("|ESTABLISHED since: ") + Later));
}

TEST_F(PortTreeTest, RowsAreTrimmedInPlaceAndAnEmptyStateIsBound)
{
    PortTable table = {PortRow{QStringLiteral(" UDP "), QStringLiteral(" 0.0.0.0:500"), QStringLiteral("*:* "),
                               QStringLiteral("  "), {}, {}}};
    // Called directly and not through update(), whose copy of the table would hide the changes
    // made to the rows.
    UpdateTree(tree, table, Mode::BoundPorts, Back, Noon);
    // The state of two blanks is empty once trimmed and is then set to BOUND. The caller's table
    // holds the result, so code that reads it afterwards sees the same texts as the tree.
    EXPECT_EQ(table[0], (PortRow{QStringLiteral("UDP"), QStringLiteral("0.0.0.0:500"), QStringLiteral("*:*"),
                                 QStringLiteral("BOUND"), {}, {}}));
    // The key is built from the trimmed cells; with the blanks left in, the next sample could not
    // find the item reliably.
    EXPECT_NE(node(QStringLiteral("UDPBOUND*:*")), nullptr);
}

TEST_F(PortTreeTest, AProtocolOutsideTheEightEndsTheUpdate)
{
    update({bound("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING"), bound("UDP", "0.0.0.0:500", "*:*")});
    const int before = tree.nodeCount();
    // The order of the rows matters: the UDP row comes before the unknown protocol and is
    // confirmed, the TCP row comes after it and is not reached.
    const TreeUpdate result = update({bound("UDP", "0.0.0.0:500", "*:*"), bound("ARP", "x", "y", "z"),
                                      bound("TCP", "0.0.0.0:22", "0.0.0.0:0", "LISTENING")});
    EXPECT_FALSE(result.completed);
    // Nothing was removed or added after the row; what the sample did not
    // confirm keeps its mark until the next one.
    EXPECT_EQ(tree.nodeCount(), before);
    // The key that the row after the unknown protocol would have had, made up as for any endpoint.
    EXPECT_EQ(node(QStringLiteral("TCPLISTENING0.0.0.0:00.0.0.0:22|LISTENING since: ") + Noon), nullptr);
    // All items are marked old at the start of an update and confirmed row by row. The update
    // ended before a TCP row was read, so TCP keeps the old mark but is not removed.
    EXPECT_EQ(TreeView::tag(node(QStringLiteral("TCP"))).toString(), QStringLiteral("OLD"));
    EXPECT_EQ(TreeView::tag(node(QStringLiteral("UDP"))).toString(), QStringLiteral("NEW"));

    // The next sample without it corrects the tree.
    update({bound("UDP", "0.0.0.0:500", "*:*")});
    // This sample runs to its end, so the removal takes place and TCP goes, as no row confirms it.
    EXPECT_EQ(node(QStringLiteral("TCP")), nullptr);
    EXPECT_EQ(TreeView::tag(node(QStringLiteral("UDP"))).toString(), QStringLiteral("NEW"));
}

TEST_F(PortTreeTest, ProtocolsInAnyCaseAndIpv6Names)
{
    // The protocol is recognised in lower case too, but its text is shown as it was given: the
    // item reads udp, not UDP.
    update({bound("TCPv6", "[::1]:22", "[::]:0", "LISTENING"), bound("udp", "0.0.0.0:500", "*:*")});
    EXPECT_EQ(dump(), QStringLiteral("TCPv6 (12)\n"
                                     "  LISTENING (13)\n"
                                     "    [::]:0 (14)\n"
                                     "      [::1]:22 (17)\n"
                                     "udp (12)\n"
                                     "  BOUND (13)\n"
                                     "    *:* (14)\n"
                                     "      0.0.0.0:500 (17)\n"));
}

TEST_F(PortTreeTest, ExecutablesHangTheirProcessesAndModules)
{
    // The modules of a process can be read only while it runs, so the test puts itself into the
    // sample.
    const QString self = QString::number(QCoreApplication::applicationPid());
    const TreeUpdate result = update(
        {
            owned("TCP", "127.0.0.1:8080", "127.0.0.1:51000", "ESTABLISHED", self, "[test]"),
            owned("TCP", "127.0.0.1:8081", "127.0.0.1:51000", "ESTABLISHED", self, "[test]"),
            owned("TCP", "127.0.0.1:1025", "127.0.0.1:0", "TIME_WAIT", QStringLiteral("0"), "[System]"),
        },
        Mode::Executables);
    EXPECT_EQ(result.entries, 3);  // every row
    // Two levels are added between foreign and local address: the executable and its process. Both
    // ports of the first process hang under one process item, and since each parent has one child
    // at these levels no count appears.
    EXPECT_EQ(dump(), QStringLiteral("TCP (12)\n"
                                     "  ESTABLISHED (13)\n"
                                     "    127.0.0.1:51000 (14)\n"
                                     "      [test] (15)\n"
                                     "        %1 (16)\n"
                                     "          127.0.0.1:8080 (17)\n"
                                     "          127.0.0.1:8081 (17)\n"
                                     "  TIME_WAIT (13)\n"
                                     "    127.0.0.1:0 (14)\n"
                                     "      [System] (15)\n"
                                     "        0 (16)\n"
                                     "          127.0.0.1:1025 (17)\n")
                          .arg(self));
    QTreeWidgetItem* remote = node(QStringLiteral("TCPESTABLISHED127.0.0.1:51000"));
    EXPECT_TRUE(remote->isExpanded());  // expanded in this mode, without a count
    // The key of a process goes on from its executable: protocol, state, foreign address, name
    // with brackets, then the identifier.
    QTreeWidgetItem* process = node(QStringLiteral("TCPESTABLISHED127.0.0.1:51000[test]") + self);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(TreeView::foreColor(process), QColor(0, 0, 0xFF));

    // This process's modules hang under it; process 0 has none to read.
    QTreeWidgetItem* modules = nullptr;
    // Found by its image, because its text holds a number that depends on the machine and its
    // place among the ports is not fixed.
    for (int i = 0; i < process->childCount(); ++i)
        if (tree.image(process->child(i)) == images::Modules)
            modules = process->child(i);
    ASSERT_NE(modules, nullptr);
    // Counted again here, after the update. The comparison holds as long as the process loads no
    // further library in between.
    const qsizetype loaded = platform::process::modules(QCoreApplication::applicationPid())->size();
    EXPECT_EQ(modules->text(0), QLocale::system().toString(loaded) + QStringLiteral(" Modules"));
    EXPECT_EQ(TreeView::tag(modules).toString(), QStringLiteral("NEW"));
    // Its module items come when it is first opened: every module but the executable.
    EXPECT_EQ(modules->childCount(), 0);
    // An item without children normally shows nothing to open it with. The indicator is forced so
    // that the user can open it and have the modules filled in.
    EXPECT_EQ(modules->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    modules->setExpanded(true);
    // One less than the number in the text, because the executable is left out of the list but
    // counted: with 40 modules loaded, 39 items appear.
    ASSERT_EQ(modules->childCount(), loaded - 1);
    // The key starts with the index of the modules item, so the same library under two processes
    // gets two different keys.
    EXPECT_TRUE(TreeView::key(modules->child(0)).startsWith(QString::number(tree.index(modules)) + QLatin1Char('|')));
    EXPECT_EQ(TreeView::foreColor(modules->child(0)), QColor(0, 0, 0xFF));
    modules->setExpanded(false);
    modules->setExpanded(true);
    EXPECT_EQ(modules->childCount(), loaded - 1);  // once only

    // A later sample leaves the modules alone; they go with their process.
    const int moduleCount = modules->childCount();
    // The port 8081 and the TIME_WAIT row are gone. The process still has one port, so its item
    // stays, and the pointer modules stays valid with it.
    update({owned("TCP", "127.0.0.1:8080", "127.0.0.1:51000", "ESTABLISHED", self, "[test]")}, Mode::Executables);
    EXPECT_EQ(modules->childCount(), moduleCount);
    EXPECT_EQ(node(QStringLiteral("TCPTIME_WAIT")), nullptr);
    update({}, Mode::Executables);
    // The filled module items count as nodes too, so zero shows that they were removed together
    // with their process.
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST_F(PortTreeTest, AProcessInTwoBranchesHasAnItemInEach)
{
    // One process with UDP and UDPv6 sockets, then a connection of it that
    // changes its state: each row shows under its own protocol and state.
    const QString pid = QStringLiteral("999999999");  // no such process: no modules
    // After this sample the process has an item in each of three branches. Keys hold the whole
    // path, so the same identifier does not collide between them.
    update(
        {
            owned("UDP", "0.0.0.0:5353", "*:*", "", pid, "[avahi]"),
            owned("UDPv6", "[::]:5353", "*:*", "", pid, "[avahi]"),
            owned("TCP", "127.0.0.1:40000", "127.0.0.1:80", "SYN_SENT", pid, "[avahi]"),
        },
        Mode::Executables);
    // The UDP rows are unchanged and are confirmed where they are. The TCP row has a new state, so
    // its branch is built anew down to the process, and the SYN_SENT branch disappears.
    update(
        {
            owned("UDP", "0.0.0.0:5353", "*:*", "", pid, "[avahi]"),
            owned("UDPv6", "[::]:5353", "*:*", "", pid, "[avahi]"),
            owned("TCP", "127.0.0.1:40000", "127.0.0.1:80", "ESTABLISHED", pid, "[avahi]"),
        },
        Mode::Executables, Later);
    // The top level keeps the order the protocols were added in.
    EXPECT_EQ(dump(), QStringLiteral("UDP (12)\n"
                                     "  BOUND (13)\n"
                                     "    *:* (14)\n"
                                     "      [avahi] (15)\n"
                                     "        999999999 (16)\n"
                                     "          0.0.0.0:5353 (17)\n"
                                     "UDPv6 (12)\n"
                                     "  BOUND (13)\n"
                                     "    *:* (14)\n"
                                     "      [avahi] (15)\n"
                                     "        999999999 (16)\n"
                                     "          [::]:5353 (17)\n"
                                     "TCP (12)\n"
                                     "  ESTABLISHED (13)\n"
                                     "    127.0.0.1:80 (14)\n"
                                     "      [avahi] (15)\n"
                                     "        999999999 (16)\n"
                                     "          127.0.0.1:40000 (17)\n"));
}

TEST_F(PortTreeTest, AnExecutableCountsItsProcesses)
{
    // Two processes with the same executable name and foreign address share one executable item,
    // which gets the count. The identifiers belong to no process, so no modules appear beside the
    // ports.
    update(
        {
            owned("TCP", "127.0.0.1:1", "127.0.0.1:80", "ESTABLISHED", QStringLiteral("999999991"), "[curl]"),
            owned("TCP", "127.0.0.1:2", "127.0.0.1:80", "ESTABLISHED", QStringLiteral("999999992"), "[curl]"),
        },
        Mode::Executables);
    QTreeWidgetItem* executable = node(QStringLiteral("TCPESTABLISHED127.0.0.1:80[curl]"));
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->text(0), QStringLiteral("[curl]  ( 2 )"));
    update({owned("TCP", "127.0.0.1:1", "127.0.0.1:80", "ESTABLISHED", QStringLiteral("999999991"), "[curl]")},
           Mode::Executables);
    // The same item is read again: it was kept for the process that remains, and its count went
    // with the other one.
    EXPECT_EQ(executable->text(0), QStringLiteral("[curl]"));
}

}  // namespace
