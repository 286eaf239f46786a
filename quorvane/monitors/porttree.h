#pragma once

#include <QColor>
#include <QString>

#include "quorvane/monitors/netstat/porttable.h"

namespace platform::ui {
class TreeView;
}

namespace monitors {

struct TreeUpdate {
    bool completed = false;  // false: a row with a protocol outside the eight ended the update
    qint64 entries = 0;      // rows with a foreign address (bound ports), every row (executables)
};

// Brings the monitor tree in line with a sample's table. Items that still
// stand for something in the sample are left as they are (expansion,
// selection and the first-seen time in their key); items for what is new are
// added, with the back colour given and, for a local endpoint, firstSeen as
// its time; items that stand for nothing any more are removed, and so is any
// branch left empty. Child counts in the texts are brought up to date.
//
// The tree: protocol > state > remote endpoint > local endpoint (bound
// ports), or protocol > state > remote endpoint > executable > process >
// local endpoint, each process with its modules (executables). The rows of
// the table are trimmed in place and an empty state becomes "BOUND".
TreeUpdate UpdateTree(platform::ui::TreeView& tree, monitors::netstat::PortTable& table, monitors::netstat::Mode mode,
                      const QColor& backColor, const QString& firstSeen);

}  // namespace monitors
