#pragma once

#include <QDateTime>
#include <QString>

// Dates and times in the forms the Windows conventions name.
namespace platform::datetext {

// The general date-and-time form: the user's short date, a blank and the
// long time (without a time-zone name), as the locale writes them.
QString generalDate(const QDateTime& when);

}  // namespace platform::datetext
