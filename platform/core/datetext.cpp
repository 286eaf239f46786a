#include "platform/core/datetext.h"

#include <QLocale>

namespace platform::datetext {

QString generalDate(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // The long time format of a locale may end with the time zone ("t"),
    // which the Windows long time does not show.
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    QString timeFormat;
    bool quoted = false;
    for (const QChar c : longTime) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            timeFormat += c;
    }
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

}  // namespace platform::datetext
