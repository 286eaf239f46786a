#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "quorvane/support/historycolors.h"

// The history writer: time-stamped entries appended to the main window's
// history log.
namespace modQuorvane {

// Appends one time-stamped entry to the history log.
void WriteHistory(const QString& text, bool bold, std::uint32_t color);
// The time stamp of an entry: "mmm d yyyy hh:mm:ss AMPM  ".
QString HistoryTimeStamp();
// Appends one entry per text, as WriteHistory does for each, in one change
// of the log (laid out once, not once per entry).
void WriteHistoryLines(const QStringList& texts, bool bold, std::uint32_t color);

}  // namespace modQuorvane
