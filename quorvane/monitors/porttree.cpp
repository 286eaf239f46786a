// The incremental monitor tree: each sample's table brought into the tree,
// touching only the items whose part of the sample changed.
#include "quorvane/monitors/porttree.h"

#include <QAction>
#include <QBrush>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>

#include "platform/core/datetext.h"
#include "platform/ui/doevents.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "quorvane/monitors/monitorui.h"
#include "quorvane/monitors/portmonitor.h"
#include "quorvane/support/images.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/psapi.h"
#include "quorvane/support/state.h"

namespace images = modQuorvane::images;

namespace monitors {

using namespace monitors::netstat;

namespace {

using platform::ui::TreeView;

const QString NewTag = QStringLiteral("NEW");
const QString OldTag = QStringLiteral("OLD");
const QColor Blue(0, 0, 0xFF);

// The text up to its first blank (all of it when it has none).
QString beforeBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

// The text up to and including its first "]" (nothing when it has none).
QString throughBracket(const QString& text)
{
    return text.left(text.indexOf(QLatin1Char(']')) + 1);
}

// The key of a local endpoint before its "|": what finds it again.
QString endpointPrefix(const QString& key)
{
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    return bar < 0 ? key : key.left(bar);
}

class Updater {
public:
    Updater(TreeView& tree, Mode mode, const QColor& back, const QString& firstSeen)
        : tree_(tree), executables_(mode == Mode::Executables), back_(back), firstSeen_(firstSeen)
    {
        for (QTreeWidgetItem* item : tree_.nodesInIndexOrder())
            if (tree_.image(item) == images::LocalEndpoint)
                endpoints_.insert(endpointPrefix(TreeView::key(item)), item);  // the first one stays
    }

    // One row; false when its protocol is not one of the eight.
    bool row(PortRow& row)
    {
        const QString& p = row[Protocol];
        const QString& s = row[State];
        const QString& f = row[ForeignAddress];
        const QString& e = row[Executable];
        const QString& i = row[ProcessId];
        const QString& l = row[LocalAddress];
        if (!IsKnownProtocol(p))
            return false;

        // Protocol and state.
        QTreeWidgetItem* protocol = find(p, [&](QTreeWidgetItem* item) { return item->text(0) == p; });
        if (!protocol)
            open(add(nullptr, p, p, images::PortProtocol, false, true));
        const QString stateKey = p + s;
        if (!find(stateKey, [&](QTreeWidgetItem* item) { return item->text(0) == s; }) && !s.isEmpty())
            open(add(tree_.node(p), stateKey, s, images::PortState, false, true));

        // Remote endpoint.
        const QString remoteKey = stateKey + f;
        if (!f.isEmpty()) {
            if (!find(remoteKey, [&](QTreeWidgetItem* item) { return beforeBlank(item->text(0)) == f; })) {
                QTreeWidgetItem* remote = add(tree_.node(stateKey), remoteKey, f, images::RemoteEndpoint, true);
                if (executables_)
                    open(remote);
            }
            if (!executables_)
                ++entries_;
        }

        // Executable and process (executables mode).
        QString parentKey = remoteKey;
        if (executables_) {
            const QString executableKey = remoteKey + e;
            if (!find(executableKey, [&](QTreeWidgetItem* item) { return throughBracket(item->text(0)) == e; }) &&
                !f.isEmpty())
                add(tree_.node(remoteKey), executableKey, e, images::Executable);
            // The process is found under its own executable: a process with
            // connections in two states or protocols has an item in each.
            const QString processKey = executableKey + i;
            if (!find(processKey, [&](QTreeWidgetItem* item) { return item->text(0) == i; })) {
                QTreeWidgetItem* process = add(tree_.node(executableKey), processKey, i, images::ProcessOrModule, true);
                if (process) {
                    bool numeric = false;
                    const qint64 pid = i.toLongLong(&numeric);
                    if (numeric)
                        addModules(pid, process);
                }
            }
            ++entries_;
            parentKey = processKey;
        }

        // Local endpoint: found by its key before the "|", whatever its time.
        const QString prefix = remoteKey + l;
        QTreeWidgetItem* local = endpoints_.value(prefix);
        if (local && tree_.image(local) == images::LocalEndpoint && local->text(0) == l) {
            confirm(local);
        } else if (!l.isEmpty()) {
            local = add(tree_.node(parentKey), prefix + QStringLiteral("|") + s + QStringLiteral(" since: ") + firstSeen_,
                        l, images::LocalEndpoint, true);
            if (local)
                endpoints_.insert(prefix, local);
        }
        return true;
    }

    // After an update that a protocol outside the eight ended: the items it
    // did not confirm keep the mark.
    void markUnconfirmed()
    {
        for (QTreeWidgetItem* item : tree_.nodesInIndexOrder())
            if (marked(item) && !confirmed_.contains(item))
                TreeView::setTag(item, OldTag);
    }

    // Removes every item the sample did not confirm, with all below it.
    void pruneUnconfirmed()
    {
        QSet<QTreeWidgetItem*> doomed;
        QList<QTreeWidgetItem*> roots;
        // A parent comes before its children in index order.
        for (QTreeWidgetItem* item : tree_.nodesInIndexOrder()) {
            if (item->parent() && doomed.contains(item->parent())) {
                doomed.insert(item);
            } else if (marked(item) && !confirmed_.contains(item)) {
                doomed.insert(item);
                roots.append(item);
            }
        }
        for (QTreeWidgetItem* item : std::as_const(roots))
            tree_.removeNode(item);
    }

    // Removes every item left without children but local endpoints, modules
    // items and modules; a branch goes up to the first item that keeps others.
    void pruneEmpty()
    {
        const QList<QTreeWidgetItem*> items = tree_.nodesInIndexOrder();
        // Children come after their parent: from the end, a parent is seen
        // after what was removed below it.
        for (qsizetype n = items.size() - 1; n >= 0; --n) {
            QTreeWidgetItem* item = items.at(n);
            const int image = tree_.image(item);
            if (item->childCount() > 0 || image == images::LocalEndpoint || image == images::Modules || underModules(item))
                continue;
            tree_.removeNode(item);
        }
    }

    // The child count in the texts of executables and (bound ports) remote endpoints.
    void updateCounts()
    {
        const QLocale locale = QLocale::system();
        for (QTreeWidgetItem* item : tree_.nodesInIndexOrder()) {
            const int image = tree_.image(item);
            QString base;
            if (image == images::Executable)
                base = throughBracket(item->text(0));
            else if (image == images::RemoteEndpoint && !executables_)
                base = beforeBlank(item->text(0));
            else
                continue;
            const int children = item->childCount();
            const QString text =
                children > 1 ? base + QStringLiteral("  ( ") + locale.toString(children) + QStringLiteral(" )") : base;
            if (item->text(0) != text)
                item->setText(0, text);
        }
    }

    // Opens the items added open. The view keeps a record of every open item
    // that each insertion into the tree goes through: they open once the
    // sample's items are in.
    void expandAdded()
    {
        for (QTreeWidgetItem* item : std::as_const(expand_))
            if (tree_.index(item) > 0)  // not removed as empty
                item->setExpanded(true);
        expand_.clear();
    }

    qint64 entries() const { return entries_; }

private:
    // Items that a sample confirms or removes: all but modules items and modules.
    bool marked(QTreeWidgetItem* item) const
    {
        return tree_.image(item) != images::Modules && !underModules(item);
    }

    bool underModules(QTreeWidgetItem* item) const
    {
        return item->parent() && tree_.image(item->parent()) == images::Modules;
    }

    // The item with a key when it also passes the level's test; it is confirmed.
    template <typename Test>
    QTreeWidgetItem* find(const QString& key, Test test)
    {
        QTreeWidgetItem* item = tree_.node(key);
        if (!item || !test(item))
            return nullptr;
        confirm(item);
        return item;
    }

    void confirm(QTreeWidgetItem* item)
    {
        confirmed_.insert(item);
        if (TreeView::tag(item).toString() != NewTag)
            TreeView::setTag(item, NewTag);
    }

    // Adds an item under a parent (nullptr: at the top level, for a protocol),
    // blue or bold as given; nullptr when its key is taken or its parent is missing.
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const QString& key, const QString& text, int image,
                         bool blue = false, bool bold = false)
    {
        if (!parent && image != images::PortProtocol)
            return nullptr;
        QTreeWidgetItem* item = tree_.addNode(parent, key, text, image, 0, [&](QTreeWidgetItem* added) {
            TreeView::setTag(added, NewTag);
            tree_.setChildrenSorted(added, true);
            // One brush each for all items: the items share it.
            added->setBackground(0, back_);
            if (blue)
                added->setForeground(0, blue_);
            if (bold)
                TreeView::setBold(added, true);
        });
        if (item)
            confirmed_.insert(item);
        return item;
    }

    // The modules of a process under its new item; a process is read once an update.
    void addModules(qint64 pid, QTreeWidgetItem* process)
    {
        auto found = modules_.find(pid);
        if (found == modules_.end())
            found = modules_.insert(pid, mPSAPI::ReadModules(pid));
        if (found.value())
            mPSAPI::AddPIDChildren(*found.value(), process);
    }

    // An added item to open once the sample's items are in.
    void open(QTreeWidgetItem* item)
    {
        if (item)
            expand_.append(item);
    }

    TreeView& tree_;
    const bool executables_;
    const QBrush back_;
    const QBrush blue_{Blue};
    const QString firstSeen_;
    QSet<QTreeWidgetItem*> confirmed_;
    QHash<QString, QTreeWidgetItem*> endpoints_;
    QHash<qint64, std::optional<mPSAPI::ModuleList>> modules_;
    QList<QTreeWidgetItem*> expand_;
    qint64 entries_ = 0;
};

}  // namespace

TreeUpdate UpdateTree(TreeView& tree, PortTable& table, Mode mode, const QColor& backColor, const QString& firstSeen)
{
    Updater updater(tree, mode, backColor, firstSeen);
    TreeUpdate result;
    for (PortRow& row : table) {
        for (QString& cell : row)
            cell = cell.trimmed();
        if (row[State].isEmpty())
            row[State] = QStringLiteral("BOUND");
        if (row[Protocol].isEmpty())
            break;
        if (!updater.row(row)) {
            updater.expandAdded();
            updater.markUnconfirmed();
            result.entries = updater.entries();
            return result;
        }
    }
    updater.pruneUnconfirmed();
    updater.pruneEmpty();
    updater.expandAdded();
    updater.updateCounts();
    result.completed = true;
    result.entries = updater.entries();
    return result;
}

void PortMonitor::UpdatePortTree()
{
    if (!running_) {
        StopPortMonitor();
        return;
    }
    const Mode current = mode();
    platform::ui::TreeView* tree = controls_.tree;
    const TreeUpdate update = UpdateTree(*tree, table_, current, history_->backColor(),
                                         platform::datetext::generalDate(QDateTime::currentDateTime()));
    // A protocol outside the eight ended the update: the status keeps its text.
    if (!update.completed)
        return;
    tree->viewport()->update();
    QTreeWidgetItem* selected = tree->currentItem();
    if (selected && selected->isSelected())
        tree->scrollToItem(selected);
    platform::ui::DoEvents();
    window_.form->setStatusText(QStringLiteral("Found ") + QLocale::system().toString(update.entries) +
                                (current == Mode::Executables ? QStringLiteral(" Active IP Executables.")
                                                              : QStringLiteral(" Bound IP Ports.")));
}

}  // namespace monitors
