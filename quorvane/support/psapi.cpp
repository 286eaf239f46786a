// The modules loaded in a process, for the port monitor's tree.
#include "quorvane/support/psapi.h"

#include <QBrush>
#include <QFileInfo>
#include <QLocale>

#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/mainform.h"
#include "quorvane/support/report.h"

namespace mPSAPI {

namespace {
// Bounds the index in AddModuleItems, which starts at 1: at most 1023 module items are added.
constexpr int MaxModules = 1024;
// A Windows colour value holds blue in its high byte, so this is pure blue, not red.
constexpr std::uint32_t ModuleForeColor = 0xFF0000;
// The modules a "N Modules" item holds until it is opened.
constexpr int PendingPathsRole = Qt::UserRole + 0x200;
constexpr int PendingNamesRole = Qt::UserRole + 0x201;
// A tree that fills "N Modules" items as they open.
constexpr const char* FillsModules = "fillsModules";
}  // namespace

std::optional<ModuleList> ReadModules(qint64 pid)
{
    const std::optional<QStringList> modules = platform::process::modules(pid);
    if (!modules)
        return std::nullopt;
    ModuleList list;
    for (const QString& path : *modules) {
        list.paths.append(modQuorvane::WindowsPath(path));
        // The name is cut from the local path, not its Windows form, because QFileInfo does not
        // split at backslashes outside Windows. Both lists grow together, so an index means the
        // same module in each.
        list.names.append(QFileInfo(path).fileName());
    }
    return list;
}

void AddPIDChildren(qint64 pid, QTreeWidgetItem* processItem)
{
    // A process that cannot be read gets no count item at all, not one that shows zero.
    if (const std::optional<ModuleList> modules = ReadModules(pid))
        AddPIDChildren(*modules, processItem);
}

void AddPIDChildren(const ModuleList& modules, QTreeWidgetItem* processItem)
{
    auto* tree = processItem ? qobject_cast<platform::ui::TreeView*>(processItem->treeWidget()) : nullptr;
    if (!tree)
        return;
    modQuorvane::MainForm* form = modQuorvane::mainForm();
    const QColor back = form && form->historyLog() ? form->historyLog()->backColor() : QColor(Qt::white);

    // The count includes the executable, which the module items leave out: five modules read give
    // "5 Modules" and four items.
    const int count = int(modules.paths.size());
    QTreeWidgetItem* countItem =
        tree->addNode(processItem, QString(), QLocale::system().toString(count) + QStringLiteral(" Modules"), 18, 0,
                      [&](QTreeWidgetItem* item) {
                          platform::ui::TreeView::setTag(item, QStringLiteral("NEW"));
                          platform::ui::TreeView::setBackColor(item, back);
                          tree->setChildrenSorted(item, true);
                          if (count > 1) {
                              // The modules wait in the item until it is opened.
                              item->setData(0, PendingPathsRole, modules.paths);
                              item->setData(0, PendingNamesRole, modules.names);
                              // The item has no children yet, so Qt would draw no expand arrow;
                              // forcing one lets the user open it, which fires itemExpanded.
                              item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                          }
                      });
    // The property keeps one connection per tree, however many count items are added to it.
    if (countItem && !tree->property(FillsModules).toBool()) {
        tree->setProperty(FillsModules, true);
        QObject::connect(tree, &QTreeWidget::itemExpanded, tree, &AddModuleItems);
    }
}

void AddModuleItems(QTreeWidgetItem* modulesItem)
{
    auto* tree = modulesItem ? qobject_cast<platform::ui::TreeView*>(modulesItem->treeWidget()) : nullptr;
    // The signal comes for any item that opens in the tree. Image 18, given by AddPIDChildren, and
    // a stored path list pick out the count items still to be filled.
    if (!tree || tree->image(modulesItem) != 18 || !modulesItem->data(0, PendingPathsRole).isValid())
        return;
    const QStringList paths = modulesItem->data(0, PendingPathsRole).toStringList();
    const QStringList names = modulesItem->data(0, PendingNamesRole).toStringList();
    // Clearing the stored lists marks the item as filled: opening it again finds no valid data and
    // adds no duplicates.
    modulesItem->setData(0, PendingPathsRole, QVariant());
    modulesItem->setData(0, PendingNamesRole, QVariant());
    modulesItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);

    const QString tag = QStringLiteral("NEW");
    const QBrush back = modulesItem->background(0);
    const QBrush fore(platform::ui::fromWinColor(ModuleForeColor));
    const QString prefix = QString::number(tree->index(modulesItem)) + QLatin1Char('|');
    // Index 0 is the executable and is passed over.
    for (int i = 1; i < paths.size() && i < MaxModules; ++i)
        tree->addNode(modulesItem, prefix + paths.at(i), names.value(i), 16, 0, [&](QTreeWidgetItem* item) {
            platform::ui::TreeView::setTag(item, tag);
            item->setBackground(0, back);
            item->setForeground(0, fore);
        });
}

QString FindExeName(qint64 pid)
{
    const std::optional<QStringList> modules = platform::process::modules(pid);
    if (!modules)
        return {};
    // A process that was read but gives no first path is "unknown", which keeps it apart from the
    // empty text of one that could not be read.
    if (modules->isEmpty() || modules->first().isEmpty())
        return QStringLiteral("unknown");
    return modQuorvane::WindowsPath(modules->first());
}

}  // namespace mPSAPI
