/*
 * Writes and reads dates with times in the locale's forms. generalDate joins the short date with
 * longTimeFormat's result, and readGeneralDate tries that same form first, so the two must stay in
 * step.
 */
#include "platform/core/regional.h"

#include <QRegularExpression>

namespace platform::regional {

QString longTimeFormat(const QLocale& locale)
{
    // Qt's long format names the time zone ("t"); Windows' long time has none.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Takes the blanks around the zone too and leaves one: "HH:mm:ss t" becomes "HH:mm:ss " and is
    // then trimmed.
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

QDateTime readGeneralDate(const QString& text, const QLocale& locale)
{
    if (text.isEmpty())
        return {};
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString formats[] = {
        date + QLatin1Char(' ') + longTimeFormat(locale),
        date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat),
        date,
    };
    for (const QString& format : formats) {
        QDateTime moment = locale.toDateTime(text, format);
        if (!moment.isValid())
            continue;
        const bool twoDigitYear = format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
        // Qt reads two-digit years as 19xx: 29 arrives as 1929 and becomes 2029, while 30 stays
        // 1930.
        if (twoDigitYear && moment.date().year() < 1930)
            moment = moment.addYears(100);
        return moment;
    }
    return {};
}

}  // namespace platform::regional
