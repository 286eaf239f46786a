// Clicks on the monitor tree: group items open and close, a remote endpoint
// offers the IP popup, a process or module shows its file's properties, a
// local endpoint shows since when it is in its state.
#include <QAction>
#include <QCursor>
#include <QMenu>

#include "platform/ui/treeview.h"
#include "quorvane/monitors/netstat/endpoint.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/monitors/properties.h"
#include "quorvane/support/history.h"
#include "quorvane/support/images.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/psapi.h"
#include "quorvane/support/state.h"

using namespace modQuorvane;
using namespace monitors::netstat;
using platform::ui::TreeView;

namespace monitors {

namespace {

void toggle(QTreeWidgetItem* node)
{
    node->setExpanded(!node->isExpanded());
}

// The executable's name of an executable item's text: up to its first "]",
// without brackets.
QString executableName(const QString& text)
{
    QString name = text.left(text.indexOf(QLatin1Char(']')) + 1);
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    return name;
}

// A process or module; an error description when the click fails.
QString processClick(const TreeView& tree, QWidget* owner, QTreeWidgetItem* node)
{
    QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return QStringLiteral("The item has no process above it.");
    QString pidText;
    QString path;
    QString name;
    if (tree.image(parent) == images::Modules) {
        // A module: the process is two levels up, the path in the key after the first "|".
        QTreeWidgetItem* process = parent->parent();
        if (!process)
            return QStringLiteral("The module has no process above it.");
        pidText = process->text(0);
        const QString key = TreeView::key(node);
        path = key.mid(key.indexOf(QLatin1Char('|')) + 1);
        name = process->parent() ? executableName(process->parent()->text(0)) : QString();
    } else {
        name = executableName(parent->text(0));
        if (name.trimmed().toUpper() == QLatin1String("SYSTEM"))
            return ShowLocalSystem(owner, name);
        pidText = node->text(0);
    }
    qint64 pid = 0;
    if (!ProcessIdOf(pidText, &pid))
        return QStringLiteral("Not a process identifier: ") + pidText;
    if (path.isEmpty())
        path = mPSAPI::FindExeName(pid);
    if (path.isEmpty()) {
        ShowProcessGone(owner, QString::number(pid), name);
        return {};
    }
    return ShowFileProperties(owner, pid, path);
}

}  // namespace

void PortMonitor::treeItemClicked(QTreeWidgetItem* node)
{
    if (!node)
        return;
    QString failure;
    switch (controls_.tree->image(node)) {
    case images::PortProtocol:
    case images::PortState:
    case images::Executable:
        toggle(node);
        return;
    case images::RemoteEndpoint: {
        // The address before the port; a count after the endpoint does not count.
        const QString endpoint = node->text(0).section(QLatin1Char(' '), 0, 0);
        if (!endpoint.contains(QLatin1Char(':'))) {
            failure = QStringLiteral("Not an address and port: ") + endpoint;
            break;
        }
        const QString address = EndpointHost(endpoint);
        if (address != QLatin1String("*") && !address.isEmpty())
            showIpPopup(address);
        node->setSelected(false);
        return;
    }
    case images::ProcessOrModule:
        failure = processClick(*controls_.tree, boxOwner(), node);
        if (failure.isEmpty())
            node->setSelected(false);
        break;
    case images::LocalEndpoint: {
        node->setSelected(false);
        const QString key = TreeView::key(node);
        showSincePopup(node->text(0) + QStringLiteral("  ") + key.mid(key.lastIndexOf(QLatin1Char('|')) + 1));
        return;
    }
    default:
        toggle(node);
        node->setSelected(false);
        return;
    }
    if (!failure.isEmpty())
        WriteHistory(QStringLiteral("NetView_NodeClick: ") + failure, true, ErrorColor);
}

}  // namespace monitors
