#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QTreeWidgetItem;

// Process modules of the port monitor's tree.
namespace mPSAPI {

// The modules of a process as the tree shows them, the executable first:
// each module's path (Windows form) and its file name.
struct ModuleList {
    QStringList paths;
    QStringList names;
};

// The modules of a process; no value when the process cannot be read.
std::optional<ModuleList> ReadModules(qint64 pid);

// Adds under a process item of the monitor tree a "N Modules" item and one
// item per loaded module but the first (the executable). The module items
// come when the "N Modules" item is first opened: a sample may add thousands
// of processes whose modules nobody looks at.
void AddPIDChildren(qint64 pid, QTreeWidgetItem* processItem);
// The same with the process's modules read already (one process may stand
// under many items of a sample).
void AddPIDChildren(const ModuleList& modules, QTreeWidgetItem* processItem);
// Adds the module items under a "N Modules" item that has not got them yet
// (nothing for any other item).
void AddModuleItems(QTreeWidgetItem* modulesItem);

// The path of a process's executable (Windows form); an empty text when the
// process cannot be read.
QString FindExeName(qint64 pid);

}  // namespace mPSAPI
