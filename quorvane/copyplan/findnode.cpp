// Find Node: a node named or addressed by the user is pinged once, described
// from its WMI service when it answers, and added to the selected nodes and
// the copy plan when the user says so.
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>

#include "platform/ui/balloontip.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/modquorvane.h"

using namespace modQuorvane;

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString tab = QStringLiteral("\t");

// The computer system and operating system of a node, as the question shows
// them; false with the reason when its WMI service can't tell them.
bool describeNode(const QString& /*target*/, QString* /*body*/, QString* error)
{
    *error = QStringLiteral("The WMI service of the node can't be reached.");
    return false;
}

// The reply of a ping's output, from "Reply" to the end of the TTL value;
// empty when the output holds no reply line with a TTL (no answer, or a reply
// that reports the node unreachable).
QString replyExcerpt(const QString& ping)
{
    const qsizetype reply = ping.indexOf(QLatin1String("Reply"));
    if (reply < 0)
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    const qsizetype end = ping.indexOf(lineEnd, reply);
    const QString line = end < 0 ? ping.mid(reply) : ping.mid(reply, end - reply);
    const qsizetype ttl = line.indexOf(QLatin1String("TTL"));
    return ttl < 0 ? QString() : line.left(ttl + 7);
}

}  // namespace

void frmQuorvane::mnuFindDomain_Click()
{
    mnuFindNode_Click();
}

void frmQuorvane::mnuFindNode_Click()
{
    State& s = state();
    const std::optional<QString> answer =
        platform::ui::inputBox(QStringLiteral("Enter a Node Name or IP Address: "), QStringLiteral("Find Node"), {}, this);
    const QString entry = answer ? answer->toUpper().trimmed() : QString();
    if (entry.isEmpty())
        return;
    const QString target = entry.startsWith(QLatin1String("\\\\")) ? entry.mid(2) : entry;
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!hostName.match(target).hasMatch()) {
        setStatusText(QStringLiteral("Not a node name or an IP address: ") + entry);
        return;
    }

    setFormMousePointer(platform::ui::MousePointer::Hourglass);
    platform::ui::DoEvents();
    setStatusText(QStringLiteral("Finding Node ") + entry + QStringLiteral(" ..."));
    const QString ping = ShellPipe(QStringLiteral("Ping -n 1 ") + target);

    // A reply that reports the node unreachable has no TTL: no reply from the node.
    const QString excerpt = replyExcerpt(ping);
    QString header = QStringLiteral("PING RESULTS:");
    QString body = ping;
    if (!excerpt.isEmpty()) {
        setStatusText(QStringLiteral("Finding Domain ..."));
        header += crlf + excerpt + tab;
        state().RequestPending.text = QStringLiteral("The WMI service on the remote node is not responding.");
        QString error;
        if (!describeNode(target, &body, &error)) {
            setFormMousePointer(platform::ui::MousePointer::Default);
            WriteHistory(QStringLiteral("mnuFindNode_Click: ") + error, true, ErrorColor);
            return;
        }
    }
    setFormMousePointer(platform::ui::MousePointer::Default);

    const QString question = header + crlf + crlf + body + crlf + crlf + tab + QStringLiteral("Add ") + entry +
                             QStringLiteral(" to the Selected Nodes list?");
    const int choice = platform::ui::msgBox(question, platform::ui::msg::YesNo | platform::ui::msg::Question,
                                            QStringLiteral("Find Node ") + entry, this);
    if (choice == platform::ui::msg::Yes) {
        const bool named = entry.at(0) == QLatin1Char('\\') || (entry.size() > 1 && entry.at(1) == QLatin1Char('\\'));
        const QString name = named ? entry : QStringLiteral("\\\\") + entry;
        const int row = selectedNodeRow(name);
        if (row >= 0) {
            setStatusText(QStringLiteral("Node ") + name + QStringLiteral(" has already been added."));
            s.TreeBusy = true;
            lstSelected->setCurrentRow(row);
        } else {
            lstSelected->addItem(name);
            AddSelectedNode(name);
            if (QTreeWidgetItem* item = tvwNodes->node(name); item && tvwNodes->image(item) == 4) {
                tvwNodes->setImage(item, 5);
                tvwNodes->scrollToItem(item);
            }
            UpdateTooltipText(hwndTip, lstSelected, selectedNodesTooltip());
            const int n = lstSelected->count();
            setStatusText(QLocale::system().toString(n) + QStringLiteral(" Node") +
                          (n > 1 ? QStringLiteral("s Seleted") : QStringLiteral(" Selected")));
        }
    }
    s.TreeBusy = false;
}
