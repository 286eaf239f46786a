/*
 * Pins how a line is shortened for quoting: up to the limit it comes back unchanged, beyond it a
 * prefix, an ellipsis and the line's full length remain.
 */
#include <QLocale>
#include <gtest/gtest.h>

#include "platform/core/quote.h"

namespace text = platform::text;

TEST(QuoteLine, ShortLinesAreQuotedWholeAndLongOnesBoundedWithTheirLength)
{
    const QString atLimit(text::QuoteLimit, QLatin1Char('a'));
    EXPECT_EQ(text::quoteLine(QString()), QString());
    EXPECT_EQ(text::quoteLine(atLimit), atLimit);

    const QString huge(500000, QLatin1Char('x'));
    const QString quoted = text::quoteLine(huge);
    // The 40 leaves room for the ellipsis and the length note.
    EXPECT_LE(quoted.size(), text::QuoteLimit + 40);
    EXPECT_TRUE(quoted.startsWith(QString(text::QuoteLimit, QLatin1Char('x')) + QChar(0x2026)));
    EXPECT_TRUE(quoted.contains(QLocale::system().toString(qsizetype(500000)))) << qPrintable(quoted);
}

TEST(QuoteLine, ACutNeverSplitsASurrogatePair)
{
    // A character outside the basic plane straddles the limit: it is left out
    // whole, never half of it kept.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The emoji takes UTF-16 units 3 and 4, so a limit of 4 falls between its halves and a limit
    // of 5 just after it.
    const QString line = QString(3, QLatin1Char('a')) + emoji + QStringLiteral("bbbb");
    const QString quoted = text::quoteLine(line, 4);
    EXPECT_TRUE(quoted.startsWith(QStringLiteral("aaa\u2026"))) << qPrintable(quoted);
    const QString kept = text::quoteLine(line, 5);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("aaa") + emoji + QChar(0x2026))) << qPrintable(kept);
}
