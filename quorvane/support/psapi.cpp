// The modules loaded in a process, for the port monitor's tree.
#include "quorvane/support/psapi.h"

#include <QFileInfo>
#include <QLocale>

#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/treeview.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/modquorvane.h"
#include "quorvane/support/report.h"

namespace mPSAPI {

namespace {
constexpr int MaxModules = 1024;
constexpr std::uint32_t ModuleForeColor = 0xFF0000;
}  // namespace

void AddPIDChildren(qint64 pid, QTreeWidgetItem* processItem)
{
    auto* tree = processItem ? qobject_cast<platform::ui::TreeView*>(processItem->treeWidget()) : nullptr;
    if (!tree)
        return;
    const std::optional<QStringList> modules = platform::process::modules(pid);
    if (!modules)
        return;
    modQuorvane::MainForm* form = modQuorvane::mainForm();
    const QColor back = form && form->historyLog() ? form->historyLog()->backColor() : QColor(Qt::white);

    const int count = int(modules->size());
    QTreeWidgetItem* countItem =
        tree->addNode(processItem, QString(), QLocale::system().toString(count) + QStringLiteral(" Modules"), 18);
    if (!countItem)
        return;
    platform::ui::TreeView::setTag(countItem, QStringLiteral("NEW"));
    platform::ui::TreeView::setBackColor(countItem, back);
    tree->setChildrenSorted(countItem, true);
    const QString prefix = QString::number(tree->index(countItem)) + QLatin1Char('|');
    for (int i = 1; i < count && i < MaxModules; ++i) {
        const QString& path = modules->at(i);
        QTreeWidgetItem* item =
            tree->addNode(countItem, prefix + modQuorvane::WindowsPath(path), QFileInfo(path).fileName(), 16);
        if (!item)
            continue;
        platform::ui::TreeView::setTag(item, QStringLiteral("NEW"));
        platform::ui::TreeView::setBackColor(item, back);
        platform::ui::TreeView::setForeColor(item, platform::ui::fromWinColor(ModuleForeColor));
    }
}

QString FindExeName(qint64 pid)
{
    const std::optional<QStringList> modules = platform::process::modules(pid);
    if (!modules)
        return {};
    if (modules->isEmpty() || modules->first().isEmpty())
        return QStringLiteral("unknown");
    return modQuorvane::WindowsPath(modules->first());
}

}  // namespace mPSAPI
