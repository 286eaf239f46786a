#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The regional settings' forms of dates and times, as Windows writes them for
// the user's locale.
namespace platform::regional {

// The long time format of the locale, without a time-zone name.
QString longTimeFormat(const QLocale& locale = QLocale::system());

// The general date form: the short date, a blank and the long time; the time
// is left out when it is exactly midnight.
QString generalDate(const QDateTime& moment, const QLocale& locale = QLocale::system());

}  // namespace platform::regional
