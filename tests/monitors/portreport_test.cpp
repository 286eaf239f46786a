// The port report in the history log, and clicks on its links and on the
// sample's view link; the IP popup's commands.
#include <QCoreApplication>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include "common/tempworld.h"
#include "monitorfixture.h"
#include "platform/core/settings.h"
#include "platform/ui/doevents.h"
#include "quorvane/monitors/netstat/porttable.h"
#include "quorvane/support/history.h"
#include "quorvane/support/state.h"

using namespace monitors::netstat;

namespace {

// The status text expected after a click that hits no link, and after the properties box of a
// running process has been closed.
const QString Hint = QStringLiteral("Click the Flashing Light Bulb to Stop Monitoring Local IP Ports ...");

// The mode has to match the fixture: in these tests netstat-a.txt goes with BoundPorts and
// netstat-b.txt with Executables. The file is decoded as UTF-8 before parsing.
PortTable fixtureTable(const char* name, Mode mode)
{
    return ParsePortTable(
        QString::fromUtf8(TempWorld::readFile(TempWorld::fixtures() + QStringLiteral("/netstat/") + QLatin1String(name))),
        mode);
}

// Adds readers of the log to the monitor fixture. They find a text by its index in history() and
// use that index as a position in the document of txtLog, so the two must agree character for
// character.
class PortReportTest : public MonitorTest {
protected:
    // Splitting at the line feed keeps empty parts, so a log that ends in a line feed gives an
    // empty last element, which counts in size().
    QStringList lines() const { return history().split(QLatin1Char('\n')); }

    // The format of the character at a position of the log.
    QTextCharFormat formatAt(int position) const
    {
        // A cursor without a selection reports the format of the character before it, so it is set
        // one past the wanted position.
        QTextCursor cursor(form->txtLog->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    // Samples the second character of the needle, away from the edge where one format meets the
    // next. The needle must be in the log: for a missing one, -1 + 1 gives position 0 and the
    // format of the log's first character comes back.
    QTextCharFormat formatOf(const QString& needle) const { return formatAt(int(history().indexOf(needle)) + 1); }

    // The test's own process is one that surely runs during the test, so its identifier can stand
    // in a table where a live process is needed.
    QString self() const { return QString::number(QCoreApplication::applicationPid()); }

    // Where the first occurrence of a text in the log starts, across its line
    // as the view lays it out.
    qreal xOf(const QString& needle) const
    {
        // The first occurrence counts, so a needle must be long enough not to match an earlier
        // cell; several callers add a blank or a tab for that.
        const qsizetype at = history().indexOf(needle);
        EXPECT_GE(at, 0) << "not in the log: " << needle.toStdString();
        QTextDocument* document = form->txtLog->document();
        const QTextBlock block = document->findBlock(int(at));
        // The result is dropped on purpose. Asking for the rectangle makes the layout work up to
        // this block; without it the block may have no lines yet and lineForTextPosition would
        // find none.
        document->documentLayout()->blockBoundingRect(block);
        const int offset = int(at) - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(offset);
        // Positions are comparable only on the first visual line. After a wrap the x starts again
        // at the left edge, and a column check would compare unrelated places.
        EXPECT_EQ(line.lineNumber(), 0) << "the line wraps before " << needle.toStdString();
        // The offset counts from the start of the block, as the text layout does, and not from the
        // start of the document.
        return line.cursorToX(offset);
    }
};

TEST_F(PortReportTest, BoundPortsAreTwoLinesAPortWithAddressLinks)
{
    PortTable table = fixtureTable("netstat-a.txt", Mode::BoundPorts);
    // A row the monitor does not know, and an empty row between used ones.
    table.insert(table.begin() + 1, PortRow{QStringLiteral("ARP"), QStringLiteral("a"), QStringLiteral("b"),
                                            QStringLiteral("c"), QString(), QString()});
    table.insert(table.begin() + 2, PortRow{});
    // After the two insertions row 0 is the first of the fixture, row 1 is ARP and row 2 is the
    // blank one. With a local address as its one filled cell it must still give no line, so the
    // ESTABLISHED port follows ARP directly in l[7].
    table[2][LocalAddress] = QStringLiteral("ignored");
    showReport(table, false);

    const QStringList l = lines();
    // An assertion that ends the test, because the checks below read up to l[7].
    ASSERT_GE(l.size(), 8);
    EXPECT_EQ(l[0], QString());
    EXPECT_EQ(l[1], QStringLiteral("_") + QString(9, QLatin1Char('\t')));
    EXPECT_EQ(l[2], QStringLiteral("Protocol\t\tState"));
    EXPECT_EQ(l[3], QStringLiteral("Local Address\t\tForeign Address\t\t\t\t"));
    EXPECT_EQ(l[4], QStringLiteral("TCP\t\t\tLISTENING\t\t"));
    EXPECT_EQ(l[5], QStringLiteral("0.0.0.0:135         \t0.0.0.0:0 "));
    // The six cells stand on one line with a tab between them. Process and executable are empty
    // here, which leaves two tabs after the c and then the closing blank.
    EXPECT_EQ(l[6], QStringLiteral("ARP\ta\tb\tc\t\t "));  // plain, not counted
    EXPECT_EQ(l[7], QStringLiteral("TCP\t\t\tESTABLISHED\t\t"));
    EXPECT_TRUE(history().contains(QStringLiteral("UDPv6\t\t\tBOUND\t\t\n[fe80::1%4]:5353    \t*:* \n")));
    EXPECT_FALSE(history().contains(QStringLiteral("ignored")));
    EXPECT_EQ(status(), QStringLiteral("Found 9 Bound IP Ports."));
    EXPECT_EQ(form->txtLog->toolTip(), QStringLiteral("Click on an Address to show it's properties"));

    const QTextCharFormat heading = formatOf(QStringLiteral("Protocol"));
    EXPECT_EQ(heading.foreground().color(), QColor(0, 0, 0x40));
    EXPECT_TRUE(heading.fontItalic());
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    // The underline tells the two heading lines apart: the address line has it, the protocol line
    // does not.
    EXPECT_TRUE(formatOf(QStringLiteral("Local Address")).fontUnderline());
    EXPECT_FALSE(heading.fontUnderline());

    // This foreign address is a link, shown in blue and underlined. It stays upright, while an
    // executable link is italic.
    const QTextCharFormat address = formatOf(QStringLiteral("127.0.0.1:49669"));
    EXPECT_EQ(address.foreground().color(), QColor(0, 0, 0xFF));
    EXPECT_TRUE(address.fontUnderline());
    EXPECT_FALSE(address.fontItalic());
    EXPECT_NE(address.fontWeight(), QFont::Bold);
    // A local address is no link, so it keeps the plain black text of the report.
    const QTextCharFormat local = formatOf(QStringLiteral("127.0.0.1:5354"));
    EXPECT_FALSE(local.fontUnderline());
    EXPECT_EQ(local.foreground().color(), QColor(Qt::black));
    EXPECT_EQ(local.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
}

TEST_F(PortReportTest, ExecutablesCarryTheProcessAndAnExecutableLink)
{
    showReport(fixtureTable("netstat-b.txt", Mode::Executables), true);
    const QString log = history();
    // The executables report keeps the protocol and state headings and adds two columns to the
    // same line. The address line below it is the second line in both reports.
    EXPECT_EQ(lines()[2], QStringLiteral("Protocol\t\tState\t\t\tPID\tExecutable"));
    // The process identifier is padded to five characters, so 884 gets two blanks and 1136 one.
    // Three blanks follow the executable's name.
    EXPECT_TRUE(log.contains(QStringLiteral("TCP\t\t\tLISTENING\t\t884  \t[svchost.exe]   \n0.0.0.0:135         \t0.0.0.0:0 \n")));
    EXPECT_TRUE(log.contains(QStringLiteral("UDP\t\t\t\t\t1136 \t[My Service Host.exe]   \n")));
    // No executable: an empty link, the blanks stay.
    EXPECT_TRUE(log.contains(QStringLiteral("UDP\t\t\t\t\t2210 \t   \n")));
    EXPECT_EQ(status(), QStringLiteral("Found 7 Active IP Executables."));
    EXPECT_EQ(form->txtLog->toolTip(), QStringLiteral("Click on an Address or Executable Name to show it's properties"));

    const QTextCharFormat executable = formatOf(QStringLiteral("[My Service Host.exe]"));
    EXPECT_EQ(executable.foreground().color(), QColor(0, 0, 0xFF));
    EXPECT_TRUE(executable.fontItalic());
    EXPECT_TRUE(executable.fontUnderline());
    // The identifier next to the name is plain text; the link covers the name and not the whole
    // cell.
    EXPECT_FALSE(formatOf(QStringLiteral("1136")).fontUnderline());
}

TEST_F(PortReportTest, HeadingsStandOverTheirColumns)
{
    // Wide enough for the longest line to fit without wrapping, which xOf insists on. Form_Resize
    // is called directly so that the layout of the form follows the new size before the first
    // report is shown.
    form->resize(1600, form->height());
    form->Form_Resize();
    // The flag, the fixture and the mode of a case belong together: a table parsed for one report
    // does not fill the columns of the other.
    const struct {
        bool executables;
        const char* fixture;
        Mode mode;
    } cases[] = {{false, "netstat-a.txt", Mode::BoundPorts}, {true, "netstat-b.txt", Mode::Executables}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        showReport(fixtureTable(c.fixture, c.mode), c.executables);
        // The first line of a port: protocol, state and, for executables, process and executable.
        EXPECT_EQ(xOf(QStringLiteral("Protocol")), xOf(QStringLiteral("TCP\t")));
        const qreal state = xOf(QStringLiteral("State"));
        EXPECT_GT(state, xOf(QStringLiteral("Protocol")));
        // Half a pixel is allowed because heading and cell reach the column through tabs after
        // texts of different width and font. The first column starts the line and is compared
        // exactly.
        EXPECT_NEAR(xOf(QStringLiteral("LISTENING")), state, 0.5);
        EXPECT_NEAR(xOf(QStringLiteral("ESTABLISHED")), state, 0.5);
        if (c.executables) {
            const qreal pid = xOf(QStringLiteral("PID"));
            EXPECT_GT(pid, state);
            // The trailing blanks are the padding of the cell. They keep the needle from matching
            // the same digits inside a longer number.
            EXPECT_NEAR(xOf(QStringLiteral("884  ")), pid, 0.5);
            EXPECT_NEAR(xOf(QStringLiteral("1512 ")), pid, 0.5);
            const qreal executable = xOf(QStringLiteral("Executable"));
            EXPECT_GT(executable, pid);
            EXPECT_NEAR(xOf(QStringLiteral("[svchost.exe]")), executable, 0.5);
            EXPECT_NEAR(xOf(QStringLiteral("[sshd]")), executable, 0.5);
        }
        // The second line: local address, then the foreign address.
        EXPECT_EQ(xOf(QStringLiteral("Local Address")), xOf(QStringLiteral("0.0.0.0:135 ")));
        const qreal foreign = xOf(QStringLiteral("Foreign Address"));
        EXPECT_GT(foreign, xOf(QStringLiteral("Local Address")));
        // The foreign column is checked behind a short IPv4 address and in the IPv6 row, since
        // local addresses of different length must end before the same tab stop.
        EXPECT_NEAR(xOf(QStringLiteral("0.0.0.0:0 ")), foreign, 0.5);
        EXPECT_NEAR(xOf(QStringLiteral("[::1]:50122")), foreign, 0.5);
    }
}

TEST_F(PortReportTest, AnEmptyTableGivesTheHeadingsAndACountOfNone)
{
    showReport({}, true);
    // Four line feeds make five parts: the empty first line, the rule, the two heading lines and
    // what is left after the last line feed.
    EXPECT_EQ(lines().size(), 5);
    EXPECT_EQ(status(), QStringLiteral("Found 0 Active IP Executables."));
    // Although executables were asked for, the tool tip speaks of addresses alone: with no row
    // there is no executable name to click.
    EXPECT_EQ(form->txtLog->toolTip(), QStringLiteral("Click on an Address to show it's properties"));
}

TEST_F(PortReportTest, AReportForAStoppedMonitorStopsIt)
{
    showReport({}, false);
    // Stopped after the report has been set up, so that ShowPortReport meets a monitor that is
    // off, as it would with a sample that arrives late.
    form->portMonitor().stop();
    // Emptied first, so that any text found in rtfDouble afterwards must come from the call below.
    form->rtfDouble->setText(QString());
    form->ShowPortReport();
    EXPECT_TRUE(form->rtfDouble->text().isEmpty());
    EXPECT_FALSE(form->mnuNetStatA->isChecked());
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    // Trimmed because the log may end in white space; the message has to be the last entry, not
    // just one of them.
    EXPECT_TRUE(history().trimmed().endsWith(QStringLiteral("Local IP Port Monitoring is OFF.")));
}

TEST_F(PortReportTest, AnAddressLinkOffersTheIpPopupForItsHost)
{
    showReport(fixtureTable("netstat-a.txt", Mode::BoundPorts), false);
    // The same address is clicked at two places: offset 3 is the 1 of the host, offset 8 is a
    // digit of the port. Both must select the host alone, ::1, without brackets and port.
    for (const auto& [needle, offset] : {std::pair{QStringLiteral("[::1]:50122"), 3},
                                         std::pair{QStringLiteral("[::1]:50122"), 8}}) {
        SCOPED_TRACE(offset);
        QStringList captions;
        // Prepared before the click, because the popup opens while the click is handled and has to
        // be answered there.
        answerPopup(&captions, form->mnuIPTrace);
        // Requests add up over both rounds of the loop, so the check below is relative to this
        // count.
        const int before = int(processes.requests(platform::process::Kind::Console).size());
        clickLog(needle, offset);
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Trace Route to ::1"), QStringLiteral("-"),
                                         QStringLiteral("Whois ::1"), QStringLiteral("-"),
                                         QStringLiteral("Lookup ::1")}));
        // The commands of the popup take their host from this address, which the click has to set
        // before the popup opens.
        EXPECT_EQ(form->portMonitor().selectedAddress(), QStringLiteral("::1"));
        const QList<platform::process::Request> consoles = processes.requests(platform::process::Kind::Console);
        ASSERT_EQ(consoles.size(), before + 1);
        // A terminal running wincmd on the console's command line.
        EXPECT_EQ(consoles.last().arguments,
                  (QStringList{QStringLiteral("-e"), platform::settings::wincmdPath(), QStringLiteral("/T:71"),
                               QStringLiteral("/K"), QStringLiteral("tracert"), QStringLiteral("::1")}));
    }
}

TEST_F(PortReportTest, ClicksOnNoLinkSetTheHint)
{
    showReport(fixtureTable("netstat-a.txt", Mode::BoundPorts), false);
    // A marker that no fixture contains. If it is still there at the end, none of the clicks has
    // selected an address.
    form->portMonitor().setSelectedAddress(QStringLiteral("kept"));
    // Three kinds of plain text: a foreign address that names no host, a local address and a
    // state.
    for (const QString& needle : {QStringLiteral("*:*"), QStringLiteral("0.0.0.0:135"), QStringLiteral("LISTENING")}) {
        SCOPED_TRACE(needle.toStdString());
        // Cleared in every round, so that the hint found below comes from this click and not from
        // the one before.
        form->setStatusText(QString());
        clickLog(needle);
        EXPECT_EQ(status(), Hint);
    }
    EXPECT_EQ(form->portMonitor().selectedAddress(), QStringLiteral("kept"));
    EXPECT_TRUE(processes.requests(platform::process::Kind::Console).isEmpty());
}

TEST_F(PortReportTest, ClicksDoNothingWhileTheMonitorIsOff)
{
    showReport(fixtureTable("netstat-a.txt", Mode::BoundPorts), false);
    form->portMonitor().stop();
    // Set after the stop, so that whatever the stop writes to the status is overwritten and a
    // change can only come from the click.
    form->setStatusText(QStringLiteral("as it was"));
    // This address is formatted as a link and stays in the log after the stop; the click must be
    // ignored because of the monitor's state and not for want of a link.
    clickLog(QStringLiteral("127.0.0.1:49669"));
    EXPECT_EQ(status(), QStringLiteral("as it was"));
}

TEST_F(PortReportTest, AnExecutableLinkShowsItsProcessFile)
{
    PortTable table = fixtureTable("netstat-b.txt", Mode::Executables);
    // The cells are changed before the report is made. Row 0 gets a process that exists, and row
    // 2, the one of sshd, an identifier that belongs to no process.
    table[0][ProcessId] = self();
    table[0][Executable] = QStringLiteral("[test_monitors]");
    table[2][ProcessId] = QStringLiteral("999999999");
    showReport(table, true);

    const QString path = QCoreApplication::applicationFilePath();
    // The expected text is the first line of the box; the remaining lines are read from asked()
    // after the click. The caption takes the file name from the path of the process, not the name
    // in the link.
    dialogs.message(QStringLiteral("Process ID:        \t\t") + self() + QStringLiteral("\t\r\n"),
                    platform::ui::msg::OK, QFileInfo(path).fileName() + QStringLiteral(" properties"),
                    platform::ui::msg::Question);
    clickLog(QStringLiteral("[test_monitors]"), 4);
    ASSERT_EQ(dialogs.asked().size(), 1);
    const QString box = dialogs.asked().last().text;
    const QStringList boxLines = box.split(QStringLiteral("\r\n"));
    // Thirteen line ends give 14 parts, with the last part standing after the final line end.
    ASSERT_EQ(boxLines.size(), 14);
    // The path is shown in Windows form with the root as drive Z:, so /tmp/test becomes
    // Z:\tmp\test.
    EXPECT_EQ(boxLines[1], QStringLiteral("File Path:         \t\tZ:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                               QStringLiteral("\t"));
    EXPECT_EQ(boxLines[2], QStringLiteral("File Size:         \t\t") + QLocale::system().toString(QFileInfo(path).size()) +
                               QStringLiteral("\t"));
    // The check stops before the last part of the version, which is left open.
    EXPECT_TRUE(boxLines[6].startsWith(QStringLiteral("File Version:      \t\t1.0.0.")));
    EXPECT_TRUE(boxLines[11].startsWith(QStringLiteral("Target OS:")));
    EXPECT_EQ(boxLines[12], QString());
    EXPECT_EQ(status(), Hint);

    // A process that has gone.
    dialogs.message(QStringLiteral("Can't access PID 999999999\r\nsshd may have exited.\r\n"), platform::ui::msg::OK,
                    QStringLiteral("sshd properties"));
    // The link carries the brackets, the box names sshd without them.
    clickLog(QStringLiteral("[sshd]"), 2);
    // The prepared answer has been used up, which shows that the box for the missing process did
    // appear.
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(PortReportTest, TheSystemLinkShowsTheLocalComputer)
{
    showReport(fixtureTable("netstat-b.txt", Mode::Executables), true);
    form->setStatusText(QStringLiteral("as it was"));
    dialogs.message(QStringLiteral("Local SYSTEM Process:\r\n") + QString(60, QLatin1Char('_')) +
                        QStringLiteral("\r\nDOMAIN:\r\n\t"),
                    platform::ui::msg::OK, QStringLiteral("System properties"), platform::ui::msg::Question);
    clickLog(QStringLiteral("[System]"), 3);
    ASSERT_EQ(dialogs.asked().size(), 1);
    const QString box = dialogs.asked().last().text;
    // Seven values of the computer system, four of the operating system.
    for (const char* heading : {"NODE NAME:\t\r\n\t", "PRIMARY OWNER:\t\r\n\t", "MANUFACTURER:\t\r\n\t",
                                "MODEL:\t\r\n\t", "DESCRIPTION:\t\r\n\t", "SYSTEM TYPE:\t\r\n\t",
                                "OPERATING SYSTEM:\t\r\n\t", "\tVersion ", "\tService Pack "})
        EXPECT_TRUE(box.contains(QLatin1String(heading))) << heading;
    // The name in the box must agree with the one the program keeps in its own state; the value is
    // followed by a tab before the line ends.
    EXPECT_TRUE(box.contains(QStringLiteral("NODE NAME:\t\r\n\t") + state().LocalNodeName + QStringLiteral("\t\r\n")))
        << box.toStdString();
    EXPECT_EQ(status(), QStringLiteral("as it was"));  // the click ends with the box
}

TEST_F(PortReportTest, AnExecutableLinkWithoutAProcessIdentifierDoesNothing)
{
    // Both rows have a complete link text but no usable process: the first has an empty
    // identifier, the second one that is not a number. An empty one is passed over silently, a
    // wrong one is an error.
    PortTable table = {PortRow{QStringLiteral("TCP"), QStringLiteral("1.1.1.1:1"), QStringLiteral("2.2.2.2:2"),
                               QStringLiteral("ESTABLISHED"), QString(), QStringLiteral("[orphan]")},
                       PortRow{QStringLiteral("TCP"), QStringLiteral("1.1.1.1:3"), QStringLiteral("2.2.2.2:4"),
                               QStringLiteral("ESTABLISHED"), QStringLiteral("unknown"), QStringLiteral("[unknown]")}};
    showReport(table, true);
    form->setStatusText(QStringLiteral("as it was"));
    clickLog(QStringLiteral("[orphan]"), 2);
    EXPECT_EQ(status(), QStringLiteral("as it was"));
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // An identifier that is no number is a failure the history shows.
    clickLog(QStringLiteral("[unknown]"), 2);
    // The failure ends in the click handler, which writes it to the history under its own name; no
    // box is shown for it.
    EXPECT_TRUE(history().contains(QStringLiteral("txtLog_Click: Not a process identifier: unknown")));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(PortReportTest, TheViewLinkSwitchesToTheTreeAndBack)
{
    form->mnuNetStatA->trigger();
    ASSERT_TRUE(form->portMonitor().treeView());
    // A line that does not belong to the monitor. It must survive both switches, which shows that
    // only the monitor's own part of the log is replaced.
    modQuorvane::WriteHistory(QStringLiteral("a note"), false, 0);
    // Remembered because starting the monitor may already have taken samples; each switch below
    // must add exactly one.
    const int runs = batchRuns();

    clickLog(QStringLiteral("Show_Report_View"), 5);
    EXPECT_FALSE(form->portMonitor().treeView());
    EXPECT_TRUE(form->NetView->isHidden());
    EXPECT_EQ(batchRuns(), runs + 1);  // a sample at once
    EXPECT_TRUE(history().contains(QStringLiteral("Show_Tree_View")));
    EXPECT_TRUE(history().contains(QStringLiteral("Local Address\t\tForeign Address")));
    // The line that opens the monitor's part must be there once: the switch replaces it and does
    // not append a second one.
    EXPECT_EQ(history().count(QStringLiteral(" Bound IP Ports on ")), 1);
    EXPECT_TRUE(history().contains(QStringLiteral("a note")));

    clickLog(QStringLiteral("Show_Tree_View"), 5);
    EXPECT_TRUE(form->portMonitor().treeView());
    EXPECT_FALSE(form->NetView->isHidden());
    EXPECT_EQ(batchRuns(), runs + 2);
    // On the way back the report leaves the log again, as the tree shows the ports from here on.
    EXPECT_FALSE(history().contains(QStringLiteral("Local Address\t\tForeign Address")));
    EXPECT_TRUE(history().contains(QStringLiteral("a note")));
}

TEST_F(PortReportTest, ThePopupStartsNothingForAHostThatIsNotPlain)
{
    // Each of these would alter the command line: the first reads as an option, the blank splits
    // the second into two arguments, and the & ends the command in the third.
    for (const QString& host : {QStringLiteral("-debug"), QStringLiteral("a b"), QStringLiteral("a&calc")}) {
        SCOPED_TRACE(host.toStdString());
        form->portMonitor().setSelectedAddress(host);
        form->mnuNSLookup->trigger();
        EXPECT_TRUE(history().contains(QStringLiteral("mnuNSLookup_Click: Not a host name or address: ") + host));
    }
    EXPECT_TRUE(processes.requests(platform::process::Kind::Console).isEmpty());

    form->portMonitor().setSelectedAddress(QStringLiteral("10.0.0.5"));
    form->mnuWhois->trigger();
    form->mnuNSLookup->trigger();
    const QList<platform::process::Request> consoles = processes.requests(platform::process::Kind::Console);
    ASSERT_EQ(consoles.size(), 2);
    // The first four arguments are the same for each console: -e, the path of wincmd, /T:71 and
    // /K. What follows them is the command itself.
    EXPECT_EQ(consoles[0].arguments.mid(4), (QStringList{QStringLiteral("whois.exe"), QStringLiteral("10.0.0.5")}));
    // Here -debug is the program's own option, placed before the host; as a host the same word was
    // refused above.
    EXPECT_EQ(consoles[1].arguments.mid(4),
              (QStringList{QStringLiteral("nslookup"), QStringLiteral("-debug"), QStringLiteral("10.0.0.5")}));

    // A console that cannot be started is reported.
    processes.answerWith([](const platform::process::Request&) {
        // The answer says that nothing was started and carries the reason, which must reach the
        // history unchanged.
        return platform::process::Started{false, -1, QStringLiteral("no terminal.")};
    });
    form->mnuIPTrace->trigger();
    EXPECT_TRUE(history().contains(QStringLiteral("mnuIPTrace_Click: The console window cannot be opened: no terminal.")));
}

}  // namespace
