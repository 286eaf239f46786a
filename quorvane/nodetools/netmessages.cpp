// Send Message: a text message to CurrentNode, or to every selected node,
// through net send. The typed text is data: the quotes around it keep it from
// acting on the batch line (netmessages.h).
#include <QListWidget>

#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/nodetools/core/netmessages.h"
#include "quorvane/nodetools/runfile.h"
#include "quorvane/support/modquorvane.h"
#include "quorvane/support/report.h"

using namespace modQuorvane;
using platform::ui::MousePointer;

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

void frmQuorvane::SendMessageToHost(const QString& host, const QString& enclosed)
{
    const SendOutcome outcome = NetSendOutcome(ShellPipe(NetSendCommandLine(host, state().LocalUserName, enclosed)), host);
    setStatusText(outcome.text);
    WriteHistory(outcome.text, outcome.failed, outcome.failed ? ErrorColor : OutputColor);
    platform::ui::DoEvents();
}

void frmQuorvane::mnuMessage_Click()
{
    State& s = state();
    s.MonitorRunning = false;
    platform::ui::DoEvents();

    if (!copyPlanPanel().allNodes()) {
        const std::optional<QString> typed = askMessage(s.CurrentNode, formCaption(), this);
        if (!typed)
            return;
        const QString enclosed = EnclosedMessage(*typed);
        WriteHistory(QStringLiteral("Sent:\r\n") + enclosed + QStringLiteral("\r\nto node: ") + s.CurrentNode, true,
                     OutputColor);
        SendMessageToHost(s.CurrentNode.mid(2), enclosed);
        setFormMousePointer(MousePointer::Default);
        return;
    }

    const AllNodesRunScope run;
    if (!run.started())
        return;
    const QString warning = QStringLiteral("This action will popup a Message Box\r\n   ON EVERY NODE SELECTED   \r\n\r\n"
                                           "Are you sure you want to do this?");
    if (Box(warning, platform::ui::msg::OKCancel | platform::ui::msg::Exclamation, formCaption()) ==
        platform::ui::msg::Cancel)
        return;
    const std::optional<QString> typed = askMessage(s.CurrentDomain, formCaption(), this);
    if (!typed)
        return;
    const QString enclosed = EnclosedMessage(*typed);
    WriteHistory(QStringLiteral("Send:\r\n") + enclosed + QStringLiteral("\r\nto All Selected nodes:"), true,
                 HeadingColor);
    if (lstSelected->count() > 0)
        lstSelected->setCurrentRow(0);
    for (int i = 0; i < lstSelected->count(); ++i) {
        if (s.AbortRequested)
            break;
        setFormMousePointer(MousePointer::Hourglass);
        const QString node = SelectRunEntry(i);
        if (!node.isEmpty())
            SendMessageToHost(node.mid(2), enclosed);
    }
    setFormMousePointer(MousePointer::Default);
}
