// Clicks on the monitor tree of the main window.
#include <QCoreApplication>
#include <QFileInfo>

#include "monitorfixture.h"
#include "quorvane/support/images.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

using namespace monitors;
using namespace monitors::netstat;
using platform::ui::TreeView;

namespace {

// Handed to UpdateTree as the time of the update. It is a fixed text, so the "since" caption of a
// local endpoint can be compared whole without depending on the clock.
const QString Noon = QStringLiteral("1/2/25 12:00:00 PM");

class PortTreeClickTest : public MonitorTest {
protected:
    // The monitor running in tree view over a table.
    void showTree(PortTable table, Mode mode)
    {
        monitors::PortMonitor& monitor = form->portMonitor();
        monitor.setRunning(true);
        monitor.setTreeView(true);
        // Both menu marks come from the mode that UpdateTree gets below, so the form and the tree
        // agree on which kind of rows is shown.
        form->mnuNetStatA->setChecked(mode == Mode::BoundPorts);
        form->mnuNetstatB->setChecked(mode == Mode::Executables);
        form->txtLog->hide();
        form->StatusBar1_PanelClick(1);
        UpdateTree(*form->NetView, table, mode, Qt::white, Noon);
        // The group test relies on this: it asserts that an item is open before its first click.
        form->NetView->expandAll();
    }

    QTreeWidgetItem* node(const QString& key) const { return form->NetView->node(key); }
    // The test's own process certainly exists while the test runs, and its executable's path is
    // known.
    QString self() const { return QString::number(QCoreApplication::applicationPid()); }

    // The order is protocol, local endpoint, remote endpoint, state, process identifier,
    // executable. The last two stay empty for rows of the BoundPorts mode.
    PortRow row(const char* p, const char* l, const char* f, const char* s, const QString& pid = {},
                const char* e = "")
    {
        return PortRow{QString::fromLatin1(p), QString::fromLatin1(l), QString::fromLatin1(f), QString::fromLatin1(s),
                       pid, QString::fromLatin1(e)};
    }
};

TEST_F(PortTreeClickTest, GroupItemsOpenAndClose)
{
    showTree({row("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING")}, Mode::BoundPorts);
    // The protocol item and the state item below it. Two clicks leave each one open again, so the
    // second pass starts from the same tree as the first.
    for (const QString& key : {QStringLiteral("TCP"), QStringLiteral("TCPLISTENING")}) {
        SCOPED_TRACE(key.toStdString());
        QTreeWidgetItem* item = node(key);
        ASSERT_TRUE(item->isExpanded());
        clickItem(item);
        EXPECT_FALSE(item->isExpanded());
        clickItem(item);
        EXPECT_TRUE(item->isExpanded());
    }
}

TEST_F(PortTreeClickTest, ARemoteEndpointOffersThePopupForItsAddress)
{
    showTree({row("TCP", "0.0.0.0:135", "0.0.0.0:0", "LISTENING"), row("TCP", "0.0.0.0:139", "0.0.0.0:0", "LISTENING"),
              row("TCP", "[::1]:40000", "[::1]:22", "ESTABLISHED"), row("UDP", "0.0.0.0:500", "*:*", "")},
             Mode::BoundPorts);
    struct Case {
        QString key;
        QString host;
    };
    // The count after an endpoint and the brackets of IPv6 are not the address.
    for (const Case& c : {Case{QStringLiteral("TCPLISTENING0.0.0.0:0"), QStringLiteral("0.0.0.0")},
                          Case{QStringLiteral("TCPESTABLISHED[::1]:22"), QStringLiteral("::1")}}) {
        SCOPED_TRACE(c.key.toStdString());
        QStringList captions;
        // Must be set up before the click, which opens the popup. It collects the captions and
        // chooses the lookup entry, whose console request is checked below.
        answerPopup(&captions, form->mnuNSLookup);
        clickItem(node(c.key));
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Trace Route to ") + c.host, QStringLiteral("-"),
                                         QStringLiteral("Whois ") + c.host, QStringLiteral("-"),
                                         QStringLiteral("Lookup ") + c.host}));
        EXPECT_EQ(form->portMonitor().selectedAddress(), c.host);
        EXPECT_FALSE(node(c.key)->isSelected());
        // The first four arguments are skipped; what follows them is the lookup command with the
        // bare host, without port or brackets.
        EXPECT_EQ(processes.requests(platform::process::Kind::Console).last().arguments.mid(4),
                  (QStringList{QStringLiteral("nslookup"), QStringLiteral("-debug"), c.host}));
    }

    // A port without a remote partner offers nothing.
    clickItem(node(QStringLiteral("UDPBOUND*:*")));
    // Still the address from the last pass of the loop, and still one console request for each of
    // its two cases: the click on the UDP item changed neither.
    EXPECT_EQ(form->portMonitor().selectedAddress(), QStringLiteral("::1"));
    EXPECT_EQ(processes.requests(platform::process::Kind::Console).size(), 2);
}

TEST_F(PortTreeClickTest, ALocalEndpointShowsSinceWhen)
{
    showTree({row("TCP", "127.0.0.1:5354", "127.0.0.1:49669", "ESTABLISHED")}, Mode::BoundPorts);
    QStringList captions;
    answerPopup(&captions);
    // A marker that is no address: if the click stored the local endpoint's address, the last
    // check would see it.
    form->portMonitor().setSelectedAddress(QStringLiteral("kept"));
    // The local endpoint is the child of the remote endpoint it is connected to.
    clickItem(node(QStringLiteral("TCPESTABLISHED127.0.0.1:49669"))->child(0));
    EXPECT_EQ(captions, QStringList{QStringLiteral("127.0.0.1:5354  ESTABLISHED since: ") + Noon});
    EXPECT_EQ(form->portMonitor().selectedAddress(), QStringLiteral("kept"));
}

TEST_F(PortTreeClickTest, AProcessShowsItsExecutableAndAModuleItsFile)
{
    showTree({row("TCP", "127.0.0.1:8080", "127.0.0.1:51000", "ESTABLISHED", self(), "[test_monitors]")},
             Mode::Executables);
    // The executable's name in the key comes from the row, while the dialog's title below is
    // expected to carry the file name of the program that really runs under this identifier.
    QTreeWidgetItem* process = node(QStringLiteral("TCPESTABLISHED127.0.0.1:51000[test_monitors]") + self());
    ASSERT_NE(process, nullptr);

    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The expected dialog and its answer are registered before the click that raises it.
    dialogs.message(QStringLiteral("File Version:"), platform::ui::msg::OK, exe + QStringLiteral(" properties"),
                    platform::ui::msg::Question);
    clickItem(process);
    EXPECT_TRUE(dialogs.asked().last().text.startsWith(QStringLiteral("Process ID:        \t\t") + self()));
    EXPECT_FALSE(process->isSelected());

    // A module: its own file, the process's identifier; a library of this
    // system is a DLL without a version, shown at once.
    QTreeWidgetItem* modules = nullptr;
    // The modules item is recognised by its image, so its place among the children does not
    // matter.
    for (int i = 0; i < process->childCount(); ++i)
        if (form->NetView->image(process->child(i)) == images::Modules)
            modules = process->child(i);
    ASSERT_NE(modules, nullptr);
    QTreeWidgetItem* module = nullptr;
    // Stops at the first module with ".so" in its text; which library that is depends on the
    // system, so the checks below take name and path from the item.
    for (int i = 0; i < modules->childCount() && !module; ++i)
        if (modules->child(i)->text(0).contains(QStringLiteral(".so")))
            module = modules->child(i);
    ASSERT_NE(module, nullptr);
    dialogs.message(QStringLiteral("Process ID:        \t\t") + self(), platform::ui::msg::OK,
                    module->text(0) + QStringLiteral(" properties"));
    clickItem(module);
    // Both registered dialogs have been shown by now, the one of the process and the one of the
    // module.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("File Version:      \t\t0.0.0.0\t\r\n")));
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("File Type:         \t\tDLL\t\r\n")));
    EXPECT_FALSE(history().contains(QStringLiteral("Can't get Executable Type")));
    // The file's path follows the first bar in the key. Without a bar, indexOf gives -1 and mid(0)
    // would take the whole key.
    const QString key = TreeView::key(module);
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("File Path:         \t\t") +
                                                     key.mid(key.indexOf(QLatin1Char('|')) + 1)));

    // The modules item opens and closes.
    const bool open = modules->isExpanded();
    // The state was read just before, so the check holds whether the item was open or closed.
    clickItem(modules);
    EXPECT_NE(modules->isExpanded(), open);
}

TEST_F(PortTreeClickTest, AProcessOfTheSystemShowsTheLocalComputer)
{
    // Process identifier 0 with the name [System]: the click is answered with the properties of
    // the computer instead of those of an executable.
    showTree({row("TCP", "127.0.0.1:1025", "127.0.0.1:0", "TIME_WAIT", QStringLiteral("0"), "[System]")},
             Mode::Executables);
    dialogs.message(QStringLiteral("Local SYSTEM Process:"), platform::ui::msg::OK, QStringLiteral("System properties"),
                    platform::ui::msg::Question);
    clickItem(node(QStringLiteral("TCPTIME_WAIT127.0.0.1:0[System]0")));
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("OPERATING SYSTEM:")));
}

TEST_F(PortTreeClickTest, AProcessThatHasGoneOrIsNoNumber)
{
    // The first identifier is a number above the largest that Linux gives out (4,194,304), so no
    // process can have it. The second is not a number at all.
    showTree({row("TCP", "127.0.0.1:1", "127.0.0.1:80", "ESTABLISHED", QStringLiteral("999999999"), "[curl]"),
              row("TCP", "127.0.0.1:2", "127.0.0.1:80", "ESTABLISHED", QStringLiteral("unknown"), "[unknown]")},
             Mode::Executables);
    // The name appears without its brackets, in the text and in the title: [curl] becomes "curl".
    dialogs.message(QStringLiteral("Can't access PID 999999999\r\ncurl may have exited.\r\n"), platform::ui::msg::OK,
                    QStringLiteral("curl properties"), platform::ui::msg::Question);
    clickItem(node(QStringLiteral("TCPESTABLISHED127.0.0.1:80[curl]999999999")));

    QTreeWidgetItem* unknown = node(QStringLiteral("TCPESTABLISHED127.0.0.1:80[unknown]unknown"));
    clickItem(unknown);
    // No dialog is registered for this click; the failure is read from the history.
    EXPECT_TRUE(history().contains(QStringLiteral("NetView_NodeClick: Not a process identifier: unknown")));
    EXPECT_TRUE(unknown->isSelected());  // a failed click keeps the selection
}

}  // namespace
