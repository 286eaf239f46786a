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

// Reads a date and time written in the general date form (the time may be
// left out, meaning midnight, or given without seconds); an invalid date-time
// when the text is not one. A two-digit year is read as Windows reads it:
// 30 to 99 are 1930 to 1999, 00 to 29 are 2000 to 2029.
QDateTime readGeneralDate(const QString& text, const QLocale& locale = QLocale::system());

}  // namespace platform::regional
