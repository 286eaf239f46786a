// The port monitor on this machine's real sockets: a helper process opens
// and closes TCP and UDP listeners and connections on loopback (IPv4 and
// IPv6), and the monitor reads them through the real "wincmd netstat".
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "monitorfixture.h"
#include "quorvane/support/images.h"
#include "quorvane/support/state.h"
#include "sockethelperprocess.h"

namespace images = modQuorvane::images;

using namespace monitors::netstat;
using platform::ui::TreeView;

namespace {

class MonitorSocketsTest : public MonitorTest {
protected:
    // The row of the port table for one socket, or nullptr. Named by its
    // protocol and both endpoints: other tests' sockets share port numbers
    // (TCP and UDP number apart, an ephemeral port is reused towards another
    // peer and a TIME_WAIT keeps it).
    const PortRow* rowOf(const QString& protocol, const QString& local, const QString& foreign)
    {
        for (const PortRow& row : form->portMonitor().table())
            if (row[Protocol] == protocol && row[LocalAddress] == local && row[ForeignAddress] == foreign)
                return &row;
        return nullptr;
    }

    // The local endpoint item under a parent key, or nullptr.
    QTreeWidgetItem* endpoint(const QString& parentKey, const QString& local) const
    {
        QTreeWidgetItem* parent = form->NetView->node(parentKey);
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == local && form->NetView->image(parent->child(i)) == images::LocalEndpoint)
                return parent->child(i);
        return nullptr;
    }

    static QString v4(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }
    static QString v6(quint16 port) { return QStringLiteral("[::1]:%1").arg(port); }

    void sample()
    {
        form->IPMonitor_Timer();
        ASSERT_TRUE(form->portMonitor().running());
    }
};

TEST_F(MonitorSocketsTest, BoundPortsShowNewChangedAndClosedSockets)
{
    SocketHelperProcess helper({QStringLiteral("tcp4-listen"), QStringLiteral("tcp6-listen"), QStringLiteral("udp4"),
                                QStringLiteral("udp6"), QStringLiteral("tcp4-pair"), QStringLiteral("tcp6-pair")});
    ASSERT_TRUE(helper.ready());
    const quint16 listen4 = helper.ports(0)[0];
    const quint16 listen6 = helper.ports(1)[0];
    const quint16 udp4 = helper.ports(2)[0];
    const quint16 udp6 = helper.ports(3)[0];
    const QList<quint16> pair4 = helper.ports(4);  // listener, client, accepted end
    const QList<quint16> pair6 = helper.ports(5);

    form->mnuNetStatA->trigger();

    // The port table.
    const QString tcp = QStringLiteral("TCP");
    const PortRow* listener4 = rowOf(tcp, v4(listen4), QStringLiteral("0.0.0.0:0"));
    ASSERT_NE(listener4, nullptr);
    EXPECT_EQ(*listener4, (PortRow{tcp, v4(listen4), QStringLiteral("0.0.0.0:0"), QStringLiteral("LISTENING"), {}, {}}));
    const PortRow* listener6 = rowOf(tcp, v6(listen6), QStringLiteral("[::]:0"));
    ASSERT_NE(listener6, nullptr);
    EXPECT_EQ((*listener6)[monitors::netstat::State], QStringLiteral("LISTENING"));
    const PortRow* client4 = rowOf(tcp, v4(pair4[1]), v4(pair4[0]));
    ASSERT_NE(client4, nullptr);
    EXPECT_EQ((*client4)[monitors::netstat::State], QStringLiteral("ESTABLISHED"));
    EXPECT_NE(rowOf(QStringLiteral("UDP"), v4(udp4), QStringLiteral("*:*")), nullptr);

    // The tree, with IPv4 and IPv6 side by side.
    const QString udpBound = QStringLiteral("UDPBOUND*:*");
    EXPECT_NE(endpoint(QStringLiteral("TCPLISTENING0.0.0.0:0"), v4(listen4)), nullptr);
    EXPECT_NE(endpoint(QStringLiteral("TCPLISTENING[::]:0"), v6(listen6)), nullptr);
    EXPECT_NE(endpoint(udpBound, v4(udp4)), nullptr);
    EXPECT_NE(endpoint(udpBound, v6(udp6)), nullptr);
    EXPECT_NE(endpoint(QStringLiteral("TCPESTABLISHED") + v4(pair4[0]), v4(pair4[1])), nullptr);
    EXPECT_NE(endpoint(QStringLiteral("TCPESTABLISHED") + v6(pair6[1]), v6(pair6[0])), nullptr);
    const QString kept = TreeView::key(endpoint(udpBound, v6(udp6)));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Found ")));

    // Closed: a listener and a connection. The client closed first, so its end
    // waits in TIME_WAIT: the same endpoint in a new state.
    ASSERT_TRUE(helper.close(0));
    ASSERT_TRUE(helper.close(4));
    // New: sockets of a second helper.
    SocketHelperProcess more({QStringLiteral("tcp4-listen"), QStringLiteral("udp6")});
    ASSERT_TRUE(more.ready());
    sample();

    EXPECT_EQ(rowOf(tcp, v4(listen4), QStringLiteral("0.0.0.0:0")), nullptr);
    EXPECT_EQ(endpoint(QStringLiteral("TCPLISTENING0.0.0.0:0"), v4(listen4)), nullptr);
    EXPECT_EQ(endpoint(QStringLiteral("TCPESTABLISHED") + v4(pair4[0]), v4(pair4[1])), nullptr);
    EXPECT_EQ(form->NetView->node(QStringLiteral("TCPESTABLISHED") + v4(pair4[0])), nullptr);  // pruned
    QTreeWidgetItem* waiting = endpoint(QStringLiteral("TCPTIME_WAIT") + v4(pair4[0]), v4(pair4[1]));
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(TreeView::key(waiting).contains(QStringLiteral("|TIME_WAIT since: ")));
    EXPECT_NE(endpoint(QStringLiteral("TCPLISTENING0.0.0.0:0"), v4(more.ports(0)[0])), nullptr);
    EXPECT_NE(endpoint(udpBound, v6(more.ports(1)[0])), nullptr);
    // What stayed open keeps its item and first-seen time.
    ASSERT_NE(endpoint(udpBound, v6(udp6)), nullptr);
    EXPECT_EQ(TreeView::key(endpoint(udpBound, v6(udp6))), kept);
}

TEST_F(MonitorSocketsTest, ExecutablesShowTheHelperWithItsProcess)
{
    SocketHelperProcess helper({QStringLiteral("tcp4-pair"), QStringLiteral("tcp6-pair")});
    ASSERT_TRUE(helper.ready());
    const QList<quint16> pair4 = helper.ports(0);
    const QString pid = QString::number(helper.pid());

    form->mnuNetstatB->trigger();
    const PortRow* row = rowOf(QStringLiteral("TCP"), v4(pair4[1]), v4(pair4[0]));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row, (PortRow{QStringLiteral("TCP"), v4(pair4[1]), v4(pair4[0]), QStringLiteral("ESTABLISHED"), pid,
                             QStringLiteral("[sockethelper]")}));

    const QString executable = QStringLiteral("TCPESTABLISHED") + v4(pair4[0]) + QStringLiteral("[sockethelper]");
    QTreeWidgetItem* process = form->NetView->node(executable + pid);
    ASSERT_NE(process, nullptr);
    EXPECT_NE(endpoint(executable + pid, v4(pair4[1])), nullptr);
    bool modules = false;
    for (int i = 0; i < process->childCount(); ++i)
        modules |= form->NetView->image(process->child(i)) == images::Modules;
    EXPECT_TRUE(modules);

    // A click on the process: a console program of this system, without a version.
    dialogs.message(QStringLiteral("Process ID:        \t\t") + pid, platform::ui::msg::OK,
                    QStringLiteral("sockethelper properties"));
    clickItem(process);
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(dialogs.asked().isEmpty());
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("File Type:         \t\tApp\t\r\n")));
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("Target OS:         \t\tNT\t\r\n")));

    // The connection closed: its branch goes.
    ASSERT_TRUE(helper.close(0));
    sample();
    EXPECT_TRUE(status().endsWith(QStringLiteral(" Active IP Executables.")));
    EXPECT_EQ(form->NetView->node(executable + pid), nullptr);
    EXPECT_EQ(form->NetView->node(executable), nullptr);
}

TEST_F(MonitorSocketsTest, AnExecutableNamedLikeARowAddsNoRow)
{
    // A copy of the helper whose file name carries a forged connection line.
    const QString forged = QStringLiteral("  TCP    6.6.6.6:1    7.7.7.7:2    ESTABLISHED     0");
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.path() + QStringLiteral("/x\n") + forged;
    ASSERT_TRUE(QFile::copy(SocketHelperProcess::HelperPath(), program));
    SocketHelperProcess helper({QStringLiteral("tcp4-pair")}, program);
    ASSERT_TRUE(helper.ready());
    const QList<quint16> pair = helper.ports(0);  // listener, client, accepted end

    form->mnuNetstatB->trigger();
    // Both ends of the connection are there, named as netstat shows the name: on one line.
    const QString shown = QStringLiteral("[x\\n") + forged + QStringLiteral("]");
    for (const auto& [local, foreign] : {std::pair{pair[1], pair[0]}, std::pair{pair[0], pair[1]}}) {
        const PortRow* row = rowOf(QStringLiteral("TCP"), v4(local), v4(foreign));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ((*row)[ProcessId], QString::number(helper.pid()));
        EXPECT_EQ((*row)[Executable], shown);
    }
    EXPECT_TRUE(form->portMonitor().output().contains(QStringLiteral("  ") + shown + QStringLiteral("\r\n")));
    for (const PortRow& row : form->portMonitor().table())
        EXPECT_NE(row[LocalAddress], QStringLiteral("6.6.6.6:1"));
    EXPECT_TRUE(form->NetView->findItems(QStringLiteral("6.6.6.6:1"), Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
    EXPECT_FALSE(form->NetView->findItems(shown, Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    // The sample's header counts the TCP rows the table holds: the name's
    // "TCP" followed by blanks counts for nothing.
    qint64 tcpRows = 0;
    const PortTable& table = form->portMonitor().table();
    for (qsizetype n = 0; n < UsedRows(table); ++n)
        tcpRows += table[n][Protocol] == QStringLiteral("TCP") ? 1 : 0;
    const QRegularExpressionMatch header =
        QRegularExpression(QStringLiteral(" TCP:([0-9][^ \\r\\n\\t]*)")).match(form->txtLog->text());
    ASSERT_TRUE(header.hasMatch()) << form->txtLog->text().left(400).toStdString();
    EXPECT_EQ(header.captured(1), QLocale::system().toString(tcpRows));
}

TEST_F(MonitorSocketsTest, TheReportViewListsTheSocketsWithLinks)
{
    SocketHelperProcess helper({QStringLiteral("tcp6-pair")});
    ASSERT_TRUE(helper.ready());
    const QList<quint16> pair = helper.ports(0);

    form->mnuNetstatB->trigger();
    clickLog(QStringLiteral("Show_Report_View"), 4);
    ASSERT_FALSE(form->portMonitor().treeView());
    const QString line = v6(pair[1]).leftJustified(20) + QStringLiteral("\t") + v6(pair[0]) + QStringLiteral(" ");
    EXPECT_TRUE(history().contains(line)) << history().toStdString();
    EXPECT_TRUE(history().contains(QStringLiteral("\t") + QString::number(helper.pid()).leftJustified(5) +
                                   QStringLiteral("\t[sockethelper]   \n") + line));

    QStringList captions;
    answerPopup(&captions, form->mnuIPTrace);
    clickLog(QStringLiteral("\t") + v6(pair[0]) + QStringLiteral(" "), 4);
    EXPECT_EQ(captions.value(0), QStringLiteral("Trace Route to ::1"));
    const QList<platform::process::Request> consoles = processes.requests(platform::process::Kind::Console);
    ASSERT_EQ(consoles.size(), 1);
    EXPECT_EQ(consoles[0].arguments.mid(4), (QStringList{QStringLiteral("tracert"), QStringLiteral("::1")}));

    // The link on this helper's row (other tests may run helpers of their own):
    // its properties at once, no warning first.
    dialogs.message(QStringLiteral("Process ID:        \t\t") + QString::number(helper.pid()), platform::ui::msg::OK,
                    QStringLiteral("sockethelper properties"));
    const QString field = QString::number(helper.pid()).leftJustified(5) + QStringLiteral("\t");
    clickLog(field + QStringLiteral("[sockethelper]"), int(field.size()) + 3);
    EXPECT_EQ(dialogs.pending(), 0);
}

}  // namespace
