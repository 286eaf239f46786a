/*
 * Keeps an ordered list of keys with guarded window pointers. A destroyed window leaves a null
 * pointer behind, and the lookups sweep such entries out before they answer, so positions and
 * counts can shift between calls.
 */
#include "pellicor/viewer/monitorregistry.h"

#include "pellicor/viewer/frmtarvik.h"

namespace pellicor::viewer {

void MonitorRegistry::dropClosed() const
{
    items_.removeIf([](const Item& item) { return item.window.isNull(); });
}

bool MonitorRegistry::add(const QString& key, frmTarvik* window)
{
    // The lookup also sweeps, so the key of a destroyed window is free again.
    if (find(key))
        return false;
    items_.append(Item{key, window});
    return true;
}

frmTarvik* MonitorRegistry::find(const QString& key) const
{
    dropClosed();
    for (const Item& item : std::as_const(items_))
        if (item.key == key)
            return item.window;
    return nullptr;
}

void MonitorRegistry::remove(const QString& key, const frmTarvik* window)
{
    items_.removeIf([&](const Item& item) { return item.key == key && item.window == window; });
}

qsizetype MonitorRegistry::count() const
{
    dropClosed();
    return items_.size();
}

frmTarvik* MonitorRegistry::at(qsizetype index) const
{
    dropClosed();
    return index >= 0 && index < items_.size() ? items_.at(index).window.data() : nullptr;
}

QList<frmTarvik*> MonitorRegistry::windows() const
{
    // The caller gets a separate list, which stays unchanged when closing windows alters the
    // registry.
    dropClosed();
    QList<frmTarvik*> list;
    for (const Item& item : std::as_const(items_))
        list.append(item.window);
    return list;
}

}  // namespace pellicor::viewer
