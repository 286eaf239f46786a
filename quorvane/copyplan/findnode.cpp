// Find Node: a node named or addressed by the user is pinged once, described
// from its WMI service when it answers, and added to the selected nodes and
// the copy plan when the user says so.
#include <QListWidget>
#include <QLocale>

#include "platform/core/wmiquery.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/copyplanpanel.h"
#include "quorvane/copyplan/core/findnode.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/runguard.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"
#include "quorvane/support/tooltips.h"

using namespace modQuorvane;

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString tab = QStringLiteral("\t");

// The computer system and the operating system of a node from its WMI
// service, as the question shows them; false with the reason when the
// service fails or a property can't be read.
bool describeNode(const QString& target, QString* body, QString* error)
{
    using namespace platform::wmi;
    // Handed to both connections so that the window can go on handling events during the search.
    // Those events can change the program's state before describeNode returns.
    const Yield yield = [](qint64) { platform::ui::DoEvents(); };
    std::optional<Error> failure;
    // Keeps only the first property that can't be read as the failure and still returns a text, so
    // the concatenations below run to their end. What they built is dropped at the end if a
    // failure was noted.
    const auto read = [&failure](const Instance& instance, const char* name) {
        const Property property = instance.property(QString::fromLatin1(name));
        if (!property.isReadable() && !failure)
            failure = Error::fromCode(hresult::NoSuchProperty);
        return property.text();
    };
    const auto line = [](const QString& value) { return tab + value + tab + crlf; };

    QString text;
    const Service computers = Service::connect(target, yield);
    // A failed connection becomes an empty result that carries its error, so one check of
    // systems.error covers both the connection and the query.
    const QueryResult systems = computers.ok() ? computers.instancesOf(QStringLiteral("Win32_ComputerSystem"))
                                               : QueryResult{{}, computers.error()};
    // Set before the loop, because read() leaves a failure that is already there alone: the
    // query's error takes precedence over that of a property.
    failure = systems.error;
    for (const Instance& system : systems.instances) {
        // Starts the text with a rule of 60 underscores and the heading; the operating system's
        // lines are appended to it further down.
        text = QString(60, QLatin1Char('_')) + crlf + QStringLiteral("DOMAIN:") + crlf +
               line(read(system, "Domain").trimmed()) + QStringLiteral("NODE NAME:") + tab + crlf +
               line(read(system, "Name")) + QStringLiteral("PRIMARY OWNER:") + tab + crlf +
               line(read(system, "PrimaryOwnerName")) + QStringLiteral("MANUFACTURER:") + tab + crlf +
               line(read(system, "Manufacturer").trimmed()) + QStringLiteral("MODEL:") + tab + crlf +
               line(read(system, "Model").trimmed()) + QStringLiteral("DESCRIPTION:") + tab + crlf +
               line(read(system, "Description")) + QStringLiteral("SYSTEM TYPE:") + tab + crlf +
               line(read(system, "SystemType"));
    }
    // Asked only when the first part went well. The assignment of systems.error inside would
    // otherwise wipe out a failure noted above.
    if (!failure) {
        const Service service = Service::connect(target, yield);
        const QueryResult systems =
            service.ok() ? service.execQuery(QStringLiteral("select * from Win32_OperatingSystem where Primary=true"))
                         : QueryResult{{}, service.error()};
        failure = systems.error;
        for (const Instance& system : systems.instances) {
            // Major and minor service pack are joined by a point: 2 and 0 read "Service Pack 2.0".
            text += QStringLiteral("OPERATING SYSTEM:") + tab + crlf + line(read(system, "Manufacturer")) +
                    line(read(system, "Caption")) + tab + QStringLiteral("Version ") + read(system, "Version") + tab +
                    QStringLiteral("Service Pack ") + read(system, "ServicePackMajorVersion") + QLatin1Char('.') +
                    read(system, "ServicePackMinorVersion") + crlf;
        }
    }
    // The caller's body is written only on success, so a half-built description never reaches it.
    if (failure) {
        *error = failure->description;
        return false;
    }
    *body = text;
    return true;
}

}  // namespace

void copyplan::CopyPlanPanel::mnuFindDomain_Click()
{
    mnuFindNode_Click();
}

void copyplan::CopyPlanPanel::mnuFindNode_Click()
{
    // Its end adds to the plan, which a run may hold.
    if (RunGuard::planHeld())
        return;
    State& s = state();
    // An answer without a value is taken as empty text, and the search then ends without a
    // message.
    const std::optional<QString> answer = platform::ui::inputBox(QStringLiteral("Enter a Node Name or IP Address: "),
                                                                 QStringLiteral("Find Node"), {}, owner());
    const copyplan::FindNodeEntry found = copyplan::findNodeEntry(answer.value_or(QString()));
    const QString& entry = found.entry;
    if (entry.isEmpty())
        return;
    // Tested before the target becomes part of the ping command line: the pattern admits no
    // blanks, quotes or further options there.
    if (!found.valid) {
        form_.setStatusText(QStringLiteral("Not a node name or an IP address: ") + entry);
        return;
    }

    form_.setFormMousePointer(platform::ui::MousePointer::Hourglass);
    // Lets pending events run so that the hourglass can show before the ping starts.
    platform::ui::DoEvents();
    form_.setStatusText(QStringLiteral("Finding Node ") + entry + QStringLiteral(" ..."));
    const QString ping = ShellPipe(QStringLiteral("Ping -n 1 ") + found.target);

    // A reply that reports the node unreachable has no TTL: no reply from the node.
    const QString excerpt = copyplan::pingReplyExcerpt(ping);
    QString header = QStringLiteral("PING RESULTS:");
    // Without a usable reply this stays the whole output of ping, and the question below shows it;
    // otherwise describeNode replaces it. A node that doesn't answer can therefore still be added.
    QString body = ping;
    if (!excerpt.isEmpty()) {
        form_.setStatusText(QStringLiteral("Finding Domain ..."));
        header += crlf + excerpt + tab;
        s.RequestPending.text = QStringLiteral("The WMI service on the remote node is not responding.");
        QString error;
        // A node that answers the ping but can't be described ends the search here, with the
        // reason in the history and no question asked. The pointer has to be reset on this path
        // too, since the return skips the reset below.
        if (!describeNode(found.target, &body, &error)) {
            form_.setFormMousePointer(platform::ui::MousePointer::Default);
            WriteHistory(QStringLiteral("mnuFindNode_Click: ") + error, true, ErrorColor);
            return;
        }
    }
    form_.setFormMousePointer(platform::ui::MousePointer::Default);

    const QString question = header + crlf + crlf + body + crlf + crlf + tab + QStringLiteral("Add ") + entry +
                             QStringLiteral(" to the Selected Nodes list?");
    // Events can be handled while the question is open, as during the search, so the state of the
    // plan is looked at afresh after the answer.
    const int choice = platform::ui::msgBox(question, platform::ui::msg::YesNo | platform::ui::msg::Question,
                                            QStringLiteral("Find Node ") + entry, owner());
    if (choice == platform::ui::msg::Yes) {
        const QString& name = found.nodeName;
        // A row of zero or more means the name is already listed. This is tested before the plan's
        // hold, as selecting an existing row adds nothing to the plan.
        const int row = selectedNodeRow(name);
        if (row >= 0) {
            form_.setStatusText(QStringLiteral("Node ") + name + QStringLiteral(" has already been added."));
            // The entry is selected without asking to remove it.
            const TreesBusy busy;
            // The guard above must be alive during this call; it lasts until the end of this
            // block.
            ui_.lstSelected->setCurrentRow(row);
        } else if (RunGuard::planHeld()) {
            // A run started during the search holds the plan.
            form_.setStatusText(QStringLiteral("Node ") + name +
                                QStringLiteral(" can't be added while a run is under way."));
        } else {
            // The list on screen and the selected nodes behind it are both given the same name,
            // with its leading backslashes; they have to be changed together.
            ui_.lstSelected->addItem(name);
            AddSelectedNode(name);
            // The name may have no item in the tree, as the user can type any node. An item is
            // marked as selected only if it still shows the available image; one with another
            // image keeps it.
            if (QTreeWidgetItem* item = ui_.tvwNodes->node(name);
                item && ui_.tvwNodes->image(item) == images::AvailableNode) {
                ui_.tvwNodes->setImage(item, images::SelectedNode);
                ui_.tvwNodes->scrollToItem(item);
            }
            // The tooltip and the count are taken after the node has been added, so both include
            // it.
            UpdateTooltipText(window_.tooltip(), ui_.lstSelected, selectedNodesTooltip());
            const int n = destinationNodeCount();
            form_.setStatusText(QLocale::system().toString(n) + QStringLiteral(" Node") +
                                (n > 1 ? QStringLiteral("s Seleted") : QStringLiteral(" Selected")));
        }
    }
}
