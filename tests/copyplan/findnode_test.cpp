// Find Node: the prompt, the ping, the question and the node added.
#include <QAction>
#include <QListWidget>

#include "copyplanfixture.h"
#include "platform/core/wmiquery.h"

namespace {

// Drives the Find Node menu command through the real window, with the dialogs answered from a
// script and the nodes described by ini text in a temporary world. Each test queues the answers,
// triggers the menu action and then reads the outcome from the selected list, the status text, the
// history or the recorded process requests. The cases follow the command's course: prompt, check
// of the entry, ping, WMI data, question, and the node added or merely shown.
const QString atlas = QStringLiteral("\\\\ATLAS");

class FindNodeTest : public CopyPlanWindowTest {
protected:
    // ATLAS (127.0.0.2) answers pings and has WMI data.
    FindNodeTest()
    {
        // The values are untidy on purpose: the padded domain and manufacturer must appear
        // trimmed, and an owner of (null) must appear as an empty line. Both sections have a
        // Manufacturer, so the message also shows that each is read from its own class.
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"),
                      QStringLiteral("address=127.0.0.2\n\n"
                                     "[Win32_ComputerSystem]\nName=ATLAS\nDomain=\"  CORP  \"\n"
                                     "PrimaryOwnerName=(null)\nManufacturer=\"Acme  \"\nModel=Box 9\n"
                                     "Description=AT/AT COMPATIBLE\nSystemType=X86-based PC\n\n"
                                     "[Win32_OperatingSystem]\nPrimary=True\nManufacturer=Microsoft Corporation\n"
                                     "Caption=Microsoft Windows 2000 Server\nVersion=5.0.2195\n"
                                     "ServicePackMajorVersion=4\nServicePackMinorVersion=0\n"));
    }
    void find(const QString& typed) { find(typed, [] {}); }
    // The prompt's answer is queued first, then whatever `then` adds, and only then is the action
    // triggered, because the dialogs need their answers ready when the command asks. Without
    // `then`, no answer to the question is scripted, which suits entries that should never get
    // that far.
    void find(const QString& typed, const std::function<void()>& then)
    {
        dialogs.input(QStringLiteral("Enter a Node Name or IP Address: "), typed);
        then();
        form->mnuFindNode->trigger();
    }
};

TEST_F(FindNodeTest, AnEmptyOrCancelledPromptDoesNothing)
{
    const QString before = status();
    dialogs.input(QStringLiteral("Enter a Node Name or IP Address: "), std::nullopt);
    form->mnuFindDomain->trigger();
    // Blanks alone trim to an empty entry, which ends as quietly as a cancel; the status must not
    // turn into the "Not a node name" text that other bad entries get.
    find(QStringLiteral("   "));
    EXPECT_EQ(status(), before);
    EXPECT_TRUE(selected().isEmpty());
    const platform::ui::DialogRequest& prompt = dialogs.asked().first();
    EXPECT_EQ(prompt.title, QStringLiteral("Find Node"));
    EXPECT_TRUE(prompt.defaultText.isEmpty());
}

TEST_F(FindNodeTest, ANodeThatAnswersIsDescribedAndAdded)
{
    openDomain();
    // The whole question, tabs and line ends included. The service pack's major 4 and minor 0 are
    // joined as "4.0", and the 60 underscores divide the ping's reply from the WMI data.
    const QString expected =
        "PING RESULTS:\r\nReply from 127.0.0.2: bytes=32 time<1ms TTL=64\t\r\n\r\n" + QString(60, '_') +
        "\r\nDOMAIN:\r\n\tCORP\t\r\nNODE NAME:\t\r\n\tATLAS\t\r\nPRIMARY OWNER:\t\r\n\t\t\r\nMANUFACTURER:\t\r\n\tAcme\t\r\n"
        "MODEL:\t\r\n\tBox 9\t\r\nDESCRIPTION:\t\r\n\tAT/AT COMPATIBLE\t\r\nSYSTEM TYPE:\t\r\n\tX86-based PC\t\r\n"
        "OPERATING SYSTEM:\t\r\n\tMicrosoft Corporation\t\r\n\tMicrosoft Windows 2000 Server\t\r\n"
        "\tVersion 5.0.2195\tService Pack 4.0\r\n\r\n\r\n\tAdd ATLAS to the Selected Nodes list?";
    find(QStringLiteral(" atlas"), [&] {
        dialogs.message(expected, platform::ui::msg::Yes, QStringLiteral("Find Node ATLAS"),
                        platform::ui::msg::YesNo | platform::ui::msg::Question);
    });
    // Nothing pending means the scripted question was really asked; otherwise the failure prints
    // the text that was shown last.
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.asked().last().text.toStdString();
    EXPECT_EQ(selected(), QStringList{atlas});
    EXPECT_EQ(plan(), QStringList{atlas});
    EXPECT_EQ(nodes()->image(nodeItem(atlas)), 5);
    EXPECT_EQ(status(), QStringLiteral("1 Node Selected"));
    EXPECT_FALSE(state().TreeBusy);
    expectConsistent();
}

TEST_F(FindNodeTest, ANodeThatDoesNotAnswerCanBeAddedAllTheSame)
{
    // The text queued here is only part of the question; its ending is checked separately below.
    find(QStringLiteral("nowhere"), [&] {
        dialogs.message(QStringLiteral("PING RESULTS:\r\n\r\nPing request could not find host NOWHERE."),
                        platform::ui::msg::No, QStringLiteral("Find Node NOWHERE"));
    });
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Finding Node NOWHERE ..."));
    EXPECT_TRUE(dialogs.asked().last().text.endsWith(QStringLiteral("\r\n\r\n\tAdd NOWHERE to the Selected Nodes list?")));

    // Typed with its backslashes, and an address: added as typed, or with backslashes in front.
    find(QStringLiteral("\\\\nowhere"), [&] { dialogs.message(QStringLiteral("PING RESULTS:"), platform::ui::msg::Yes); });
    find(QStringLiteral("192.0.2.250"), [&] { dialogs.message(QStringLiteral("PING RESULTS:"), platform::ui::msg::Yes); });
    find(QStringLiteral("ghost"), [&] { dialogs.message(QStringLiteral("PING RESULTS:"), platform::ui::msg::Yes); });
    // In the order of adding, not sorted. NOWHERE is there only from its second round, since the
    // first was answered No, and its typed backslashes are not doubled.
    EXPECT_EQ(selected(), (QStringList{"\\\\NOWHERE", "\\\\192.0.2.250", "\\\\GHOST"}));
    EXPECT_EQ(status(), QStringLiteral("3 Nodes Seleted"));
    expectConsistent();
}

TEST_F(FindNodeTest, ANodeAlreadySelectedIsOnlyShown)
{
    openDomain();
    // BOREAS is selected before ATLAS, which puts ATLAS in row 1, counted from 0, where the list
    // must point afterwards.
    click(nodeItem(QStringLiteral("\\\\BOREAS")));
    click(nodeItem(atlas));
    form->lstSelected->clearSelection();
    // Typed in lower case, yet recognised as the node already listed.
    find(QStringLiteral("\\\\atlas"), [&] { dialogs.message(QStringLiteral("PING RESULTS:"), platform::ui::msg::Yes); });
    // Selecting the entry asked nothing.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(status(), QStringLiteral("Node \\\\ATLAS has already been added."));
    EXPECT_EQ(form->lstSelected->currentRow(), 1);
    EXPECT_EQ(selected().size(), 2);
    EXPECT_FALSE(state().TreeBusy);
}

TEST_F(FindNodeTest, ANodeWhoseWmiServiceFailsCantBeAdded)
{
    // Two ways for WMI to fail: CYGNUS reports an error code for the service itself, while DORADO
    // answers but its class holds nothing except Name, so reading another property fails.
    struct Case {
        const char* node;
        const char* nodeIni;
        QString error;
    };
    const Case cases[] = {
        {"CYGNUS", "address=127.0.0.4\nwmi_error=0x80070005\n", QStringLiteral("Access is denied.")},
        // A property that can't be read is a failure too.
        {"DORADO", "address=127.0.0.5\n\n[Win32_ComputerSystem]\nName=DORADO\n",
         platform::wmi::Error::fromCode(platform::wmi::hresult::NoSuchProperty).description},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        world.addNode(QStringLiteral("CORP"), QString::fromUtf8(c.node), QString::fromUtf8(c.nodeIni));
        // No answer to the question is queued, as the failure has to end the command before it
        // asks.
        find(QString::fromUtf8(c.node).toLower());
        EXPECT_TRUE(history().endsWith(QStringLiteral("mnuFindNode_Click: ") + c.error)) << history().toStdString();
        // The status keeps the last text set before the failure.
        EXPECT_EQ(status(), QStringLiteral("Finding Domain ..."));
        EXPECT_TRUE(selected().isEmpty());
    }
}

TEST_F(FindNodeTest, AnEntryThatIsNoNodeNameRunsNothing)
{
    // Counted beforehand so that only a batch started by this entry would show. In a batch command
    // line, & would begin a second command, so the entry must be refused before anything runs.
    const qsizetype batches = processes.requests(platform::process::Kind::Batch).size();
    find(QStringLiteral("a&calc"));
    EXPECT_EQ(status(), QStringLiteral("Not a node name or an IP address: A&CALC"));
    EXPECT_EQ(processes.requests(platform::process::Kind::Batch).size(), batches);
}

}  // namespace
