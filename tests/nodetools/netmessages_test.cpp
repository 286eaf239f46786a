// Send Message to one node and to all selected nodes: the messages reach the
// nodes' messages.log through the real shell pipe and wincmd's net send.
#include <QDir>
#include <QDirIterator>
#include <QListWidget>
#include <QTimer>

#include "nodetools/nodetoolsfixture.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/runguard.h"

namespace {

using platform::ui::msg::Cancel;
using platform::ui::msg::OK;

// The tests that run over all selected nodes queue this question together with the button to
// press; the input box follows after OK alone.
const QString Warning = "This action will popup a Message Box\r\n   ON EVERY NODE SELECTED   \r\n\r\n"
                        "Are you sure you want to do this?";

// A test queues its dialog answers before it triggers mnuMessage, because the command asks while
// it runs. Afterwards the outcome is read from three places: the node's own messages.log, the text
// added to the history, and the status.
class NetMessageCommandTest : public NodeToolsTest {
protected:
    // The one message a node's messages.log holds, its heading checked;
    // "(none)" when it holds none.
    QString messageIn(const QString& node) const
    {
        const QString text =
            QString::fromUtf8(TempWorld::readFile(world.network() + "/CORP/" + node + "/messages.log"));
        // Capture 1 is the sending computer and capture 2 the receiving node. The date and time
        // are checked by shape alone, since their values differ from run to run.
        static const QRegularExpression heading("^Message from (\\S+) to (\\S+) on "
                                                "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n\r\n");
        const QRegularExpressionMatch match = heading.match(text);
        // Text that does not fit comes back with a mark in front, so the caller's comparison fails
        // and shows it. A second message in the log would stay inside the returned text and fail
        // the comparison as well.
        if (!match.hasMatch() || !text.endsWith("\r\n\r\n"))
            return text.isEmpty() ? "(none)" : "(not a message) " + text;
        EXPECT_EQ(match.captured(1), platform::net::computerName());
        EXPECT_EQ(match.captured(2), node);
        // Drops the heading and the closing "\r\n\r\n", which is four characters.
        return text.mid(match.capturedLength()).chopped(4);
    }
    QString sender() { return state().LocalUserName + " sends: "; }
};

TEST_F(NetMessageCommandTest, AMessageToOneNodeReachesIt)
{
    // Set running first, so that the check at the end shows the command stopped it.
    form->portMonitor().setRunning(true);
    dialogs.input("Enter a message for \r\n\\\\ATLAS", "Lunch at noon");
    const QString before = history();
    onNode("\\\\ATLAS", form->mnuMessage);

    // The text is logged in double quotes with a space before the closing one: Lunch at noon
    // becomes "Lunch at noon " after the sender's name.
    EXPECT_EQ(messageIn("ATLAS"), sender() + "\"Lunch at noon \"");
    const QString added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Sent:\n\"Lunch at noon \"\nto node: \\\\ATLAS\n")) << added.toStdString();
    EXPECT_EQ(styleOf("Sent:"), (Style{true, DarkGrey}));
    EXPECT_EQ(status(), "The message was successfully sent to ATLAS");
    EXPECT_TRUE(added.endsWith(status()));
    EXPECT_EQ(styleOf(status()), (Style{false, DarkGrey}));
    EXPECT_FALSE(form->portMonitor().running());
}

// Nothing in the text can change the command: not the batch line's operators,
// its percent signs, a quote, nor a line break that would start a second line.
TEST_F(NetMessageCommandTest, EveryCharacterOfTheMessageIsData)
{
    // Expected changes: each double quote becomes a single one, and each carriage return or line
    // feed becomes one space. So "z\r\nEXIT\nnet" arrives as "z", two spaces, "EXIT", one space,
    // "net". The operators and percent signs arrive unchanged.
    const QString typed = "He said \"go\" & del *.* | x > C:\\pwned.txt < y ^ 100% %PATH% %% mkdir z\r\n"
                          "EXIT\nnet send /domain:BOREAS evil";
    const QString sent = sender() + "\"He said 'go' & del *.* | x > C:\\pwned.txt < y ^ 100% %PATH% %% mkdir z  "
                                    "EXIT net send /domain:BOREAS evil \"";
    dialogs.input("Enter a message for \r\n\\\\ATLAS", typed);
    onNode("\\\\ATLAS", form->mnuMessage);
    EXPECT_EQ(messageIn("ATLAS"), sent);
    EXPECT_EQ(status(), "The message was successfully sent to ATLAS");
    // BOREAS is the target named in the typed second line; a message there would mean that line
    // had run as a command.
    EXPECT_EQ(messageIn("BOREAS"), "(none)");
    QDirIterator files(world.root(), {"pwned*"}, QDir::Files, QDirIterator::Subdirectories);
    // The streamed part is evaluated only when the expectation fails, so next() is not called on
    // an exhausted iterator.
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

TEST_F(NetMessageCommandTest, AnEmptyOrCancelledMessageSendsNothing)
{
    // The empty string is OK pressed on an empty box, the empty optional is Cancel.
    for (const std::optional<QString>& answer : {std::optional<QString>(""), std::optional<QString>()}) {
        // Set again in each pass, because the command stops the monitor even when it sends
        // nothing.
        form->portMonitor().setRunning(true);
        dialogs.input("Enter a message for \r\n\\\\ATLAS", answer);
        const QString before = history();
        const QString statusBefore = status();
        onNode("\\\\ATLAS", form->mnuMessage);
        EXPECT_EQ(history(), before);
        EXPECT_EQ(status(), statusBefore);
        EXPECT_FALSE(form->portMonitor().running());
    }
    EXPECT_EQ(messageIn("ATLAS"), "(none)");
}

TEST_F(NetMessageCommandTest, AMessageToAllSelectedNodesReportsEachNode)
{
    dialogs.message(Warning, OK, form->formCaption(), platform::ui::msg::OKCancel | platform::ui::msg::Exclamation);
    // The prompt names the domain last opened, not the nodes.
    dialogs.input("Enter a message for \r\nCORP", "Back in 5 min");
    const QString before = history();
    // The unreachable node stands between two reachable ones, so an outcome carried over from one
    // node to the next would show.
    onAllSelected({"\\\\ATLAS", "\\\\OFFLINE", "\\\\BOREAS"}, form->mnuMessage);

    const QString message = sender() + "\"Back in 5 min \"";
    EXPECT_EQ(messageIn("ATLAS"), message);
    EXPECT_EQ(messageIn("BOREAS"), message);
    EXPECT_EQ(messageIn("OFFLINE"), "(none)");

    const QString added = history().mid(before.size());
    const QStringList results = {"The message was successfully sent to ATLAS",
                                 // Its own failure, not the node before's outcome.
                                 "An error occurred while sending a message to OFFLINE.",
                                 "The message was successfully sent to BOREAS"};
    qsizetype at = added.indexOf("Send:\n\"Back in 5 min \"\nto All Selected nodes:\n");
    // The position must be valid before the loop uses it as the start of its searches.
    ASSERT_GE(at, 0) << added.toStdString();
    EXPECT_EQ(styleOf("Send:"), (Style{true, DarkBlue}));
    for (const QString& result : results) {
        SCOPED_TRACE(result.toStdString());
        // Each search starts where the previous result was found, so the loop proves the order
        // too; a missing result gives -1 and fails the comparison.
        const qsizetype next = added.indexOf(result, at);
        EXPECT_GT(next, at);
        at = next;
    }
    EXPECT_EQ(styleOf(results[0]), (Style{false, DarkGrey}));
    EXPECT_EQ(styleOf(results[1]), (Style{true, DarkRed}));
    EXPECT_EQ(form->lstSelected->currentRow(), 2);
    EXPECT_EQ(status(), results[2]);
}

// While the messages go out to all selected nodes, Start can't begin a
// copy, and it shows so: disabled (a recount of the plan leaves it so), and
// enabled again once the run has ended.
TEST_F(NetMessageCommandTest, StartLooksDisabledWhileMessagesGoToAllSelectedNodes)
{
    const QStringList nodes = {"\\\\ATLAS", "\\\\BOREAS"};
    for (const QString& node : nodes)
        click(nodeItem(node));
    form->AddSources("Z:\\data\\a.txt", std::nullopt);
    form->tvwCopyPath_Click();
    // Start must be usable beforehand, or finding it disabled during the run would prove nothing.
    ASSERT_TRUE(form->cmdGO->isEnabled());

    dialogs.message(Warning, OK);
    dialogs.input("Enter a message for ", "Lunch");
    int turns = 0;
    bool startUsable = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!modQuorvane::RunGuard::active({modQuorvane::RunKind::AllNodes}))
            return;
        ++turns;
        // Looked at before and after the recount: the first look catches a run that left Start
        // enabled, the second a recount that enabled it again. The flag keeps its value once set.
        startUsable = startUsable || form->cmdGO->isEnabled();
        form->tvwCopyPath_Click();
        startUsable = startUsable || form->cmdGO->isEnabled();
        EXPECT_FALSE(form->cmdGO->isHidden());
    });
    watch.start();
    onAllSelected(nodes, form->mnuMessage);
    watch.stop();

    // Without a turn of the timer during the run, startUsable would be false for lack of any look
    // at the button.
    EXPECT_GT(turns, 0);
    EXPECT_FALSE(startUsable);
    EXPECT_EQ(messageIn("ATLAS"), sender() + "\"Lunch \"");
    EXPECT_EQ(messageIn("BOREAS"), sender() + "\"Lunch \"");
    EXPECT_TRUE(form->cmdGO->isEnabled());
}

TEST_F(NetMessageCommandTest, CancelledForAllSelectedNodesSendsNothing)
{
    struct Case {
        const char* why;
        int warning;                   // the button pressed in the warning
        std::optional<QString> typed;  // the input box, when it is asked
    };
    const Case cases[] = {
        {"Cancel in the warning", Cancel, std::nullopt},
        {"Cancel in the input box", OK, std::nullopt},
        {"an empty message", OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        form->portMonitor().setRunning(true);
        dialogs.message(Warning, c.warning);
        // The input box is queued only where the warning is accepted; otherwise it would stay
        // unasked and pending() would not be 0.
        if (c.warning == OK)
            dialogs.input("Enter a message for ", c.typed);
        const QString before = history();
        onAllSelected({"\\\\ATLAS", "\\\\BOREAS"}, form->mnuMessage);
        // Also proves that the queued dialogs were really shown, so the run ended at the intended
        // one.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(history(), before);
        EXPECT_FALSE(form->portMonitor().running());
    }
    EXPECT_EQ(messageIn("ATLAS"), "(none)");
}

}  // namespace
