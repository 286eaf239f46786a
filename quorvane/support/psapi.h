#pragma once

#include <QString>

class QTreeWidgetItem;

// Process modules of the port monitor's tree.
namespace mPSAPI {

// Adds under a process item of the monitor tree a "N Modules" item and one
// item per loaded module but the first (the executable).
void AddPIDChildren(qint64 pid, QTreeWidgetItem* processItem);

// The path of a process's executable (Windows form); an empty text when the
// process cannot be read.
QString FindExeName(qint64 pid);

}  // namespace mPSAPI
