#include "platform/core/regional.h"

#include <QRegularExpression>

namespace platform::regional {

QString longTimeFormat(const QLocale& locale)
{
    // Qt's long format names the time zone ("t"); Windows' long time has none.
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

QString generalDate(const QDateTime& moment, const QLocale& locale)
{
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(moment.time(), longTimeFormat(locale));
}

}  // namespace platform::regional
