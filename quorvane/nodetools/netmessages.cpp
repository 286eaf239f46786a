// Send Message: a text message to the current node, or to every selected node,
// through net send. The typed text is data: the quotes around it keep it from
// acting on the batch line (netmessages.h).
#include <QListWidget>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/nodetools/core/netmessages.h"
#include "quorvane/nodetools/nodetools.h"
#include "quorvane/nodetools/runfile.h"
#include "quorvane/support/history.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

namespace nodetools {

namespace {

// Asks for the message; no value when the answer is empty or cancelled.
std::optional<QString> askMessage(const QString& target, const QString& title, QWidget* parent)
{
    const std::optional<QString> typed =
        platform::ui::inputBox(QStringLiteral("Enter a message for \r\n") + target, title, QString(), parent);
    if (!typed || typed->isEmpty())
        return std::nullopt;
    return typed;
}

}  // namespace

void NodeTools::SendMessageToHost(const QString& host, const QString& enclosed)
{
    const SendOutcome outcome = NetSendOutcome(ShellPipe(NetSendCommandLine(host, state().LocalUserName, enclosed)), host);
    form_.setStatusText(outcome.text);
    WriteHistory(outcome.text, outcome.failed, outcome.failed ? ErrorColor : OutputColor);
    platform::ui::DoEvents();
}

void NodeTools::message(bool allNodes)
{
    State& s = state();
    portMonitor().stop();
    platform::ui::DoEvents();

    if (!allNodes) {
        const std::optional<QString> typed = askMessage(currentNode(), form_.formCaption(), form_.formWidget());
        if (!typed)
            return;
        const QString enclosed = EnclosedMessage(*typed);
        WriteHistory(QStringLiteral("Sent:\r\n") + enclosed + QStringLiteral("\r\nto node: ") + currentNode(), true,
                     OutputColor);
        SendMessageToHost(currentNode().mid(2), enclosed);
        form_.setFormMousePointer(MousePointer::Default);
        return;
    }

    // The messages may go out beside a copy run that Abort is stopping.
    const RunGuard run(RunKind::AllNodes);
    if (!run.started())
        return;
    const QString warning = QStringLiteral("This action will popup a Message Box\r\n   ON EVERY NODE SELECTED   \r\n\r\n"
                                           "Are you sure you want to do this?");
    if (Box(warning, platform::ui::msg::OKCancel | platform::ui::msg::Exclamation, form_.formCaption()) ==
        platform::ui::msg::Cancel)
        return;
    const std::optional<QString> typed = askMessage(currentDomain(), form_.formCaption(), form_.formWidget());
    if (!typed)
        return;
    const QString enclosed = EnclosedMessage(*typed);
    WriteHistory(QStringLiteral("Send:\r\n") + enclosed + QStringLiteral("\r\nto All Selected nodes:"), true,
                 HeadingColor);
    if (controls_.selectedNodes->count() > 0)
        controls_.selectedNodes->setCurrentRow(0);
    for (int i = 0; i < controls_.selectedNodes->count(); ++i) {
        if (s.AbortRequested)
            break;
        form_.setFormMousePointer(MousePointer::Hourglass);
        const QString node = SelectRunEntry(i);
        if (!node.isEmpty())
            SendMessageToHost(node.mid(2), enclosed);
    }
    form_.setFormMousePointer(MousePointer::Default);
}

}  // namespace nodetools
