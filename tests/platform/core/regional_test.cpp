/*
 * Checks that a moment written in a locale's general date form reads back unchanged, and which
 * typed forms the reader takes or refuses.
 */
#include "platform/core/regional.h"

#include <gtest/gtest.h>

using platform::regional::generalDate;
using platform::regional::readGeneralDate;

TEST(RegionalTest, GeneralDateReadsBackWhatItWrites)
{
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany)};
    // The years lie between 1930 and 2029, the span that the two-digit years in the next test
    // cover, so a short year can still read back.
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 12, 14), QTime(0, 0)),     // midnight: the date alone
        QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)),
        QDateTime(QDate(2029, 1, 2), QTime(13, 5, 7)),
        QDateTime(QDate(1999, 7, 31), QTime(0, 0, 1)),
    };
    for (const QLocale& locale : locales) {
        for (const QDateTime& moment : moments) {
            SCOPED_TRACE(qPrintable(locale.name() + QLatin1Char(' ') + generalDate(moment, locale)));
            EXPECT_EQ(readGeneralDate(generalDate(moment, locale), locale), moment);
        }
    }
}

TEST(RegionalTest, ReadGeneralDateFormsAndFailures)
{
    // A fixed locale keeps the month first on any machine.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* text;
        // A default QDateTime is invalid and equals another invalid one, so it marks refused text.
        // The century turns between 29, read as 2029, and 30, read as 1930.
        QDateTime expected;
    } const cases[] = {
        {"12/14/26 11:59:59 PM", QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59))},
        {"12/14/26 11:59 PM", QDateTime(QDate(2026, 12, 14), QTime(23, 59))},
        {"12/14/26", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        {"1/1/30", QDateTime(QDate(1930, 1, 1), QTime(0, 0))},
        {"1/1/29", QDateTime(QDate(2029, 1, 1), QTime(0, 0))},
        {"", QDateTime()},
        {"tomorrow", QDateTime()},
        {"13/45/26", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readGeneralDate(QString::fromLatin1(c.text), us), c.expected);
    }
}
