#include "platform/core/linestore.h"

#include <QStringList>
#include <gtest/gtest.h>

using platform::LineStore;

namespace {

// Everything the store tells of its text agrees with the same text held as
// a QString: lines, their starts and lengths, the line of each position,
// and any stretch of it.
void expectSameAs(const LineStore& store, const QString& text)
{
    ASSERT_EQ(store.length(), text.size());
    ASSERT_EQ(store.text(), text);
    EXPECT_EQ(store.bytes(), text.toUtf8().size());
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(store.lineCount(), lines.size());
    qint64 start = 0;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(store.lineStart(line), start);
        EXPECT_EQ(store.lineLength(line), lines.at(line).size());
        EXPECT_EQ(store.lineText(line), lines.at(line));
        start += lines.at(line).size() + 1;
    }
    qint64 line = 0;
    for (qsizetype position = 0; position <= text.size(); ++position) {
        EXPECT_EQ(store.lineOf(position), line) << position;
        if (position < text.size() && text.at(position) == QLatin1Char('\n'))
            ++line;
    }
    for (qsizetype from = 0; from <= text.size(); from += 3)
        for (qsizetype to = from; to <= text.size(); to += 7)
            ASSERT_EQ(store.text(from, to), text.mid(from, to - from)) << from << " " << to;
}

}  // namespace

TEST(LineStore, TextAddedInPiecesIsHeldAsItsLinesWhateverItsCharacters)
{
    const struct {
        const char* why;
        QStringList pieces;
    } cases[] = {
        {"nothing", {}},
        {"one open line", {QStringLiteral("abc")}},
        {"whole lines", {QStringLiteral("one\ntwo\nthree\n")}},
        {"a line continued over several additions",
         {QStringLiteral("be"), QStringLiteral("gin"), QStringLiteral("ning\nnext"), QStringLiteral("\n")}},
        {"empty lines", {QStringLiteral("\n\n"), QStringLiteral("x\n\n")}},
        {"two-byte and three-byte characters",
         {QStringLiteral("caf\u00e9 \u20ac 12\n"), QStringLiteral("\u00fcber\n\u4e2d\u6587")}},
        {"characters beyond the basic plane, two code units each",
         {QStringLiteral("clef \U0001D11E here\n"), QStringLiteral("\U0001F600\U0001F600\n"), QStringLiteral("end")}},
        {"a line end as a piece of its own", {QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("\n")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LineStore store;
        QString text;
        for (const QString& piece : c.pieces) {
            store.append(piece);
            text += piece;
        }
        expectSameAs(store, text);
    }
}

TEST(LineStore, ManyLinesSpanManyChunksAndAreFoundInEach)
{
    LineStore store;
    store.setLimit(qint64(1) << 20);  // chunks of 16 KiB
    QString text;
    for (int i = 0; i < 20000; ++i) {
        const QString line = QStringLiteral("line %1 %2\n").arg(i).arg(i % 7 == 0 ? QStringLiteral("\u00e9\u20ac") : QString());
        store.append(line);
        text += line;
    }
    EXPECT_GT(store.chunkCount(), 10);
    ASSERT_EQ(store.text(), text);
    ASSERT_EQ(store.lineCount(), 20001);
    for (const int line : {0, 1, 4999, 5000, 12345, 19999}) {
        SCOPED_TRACE(line);
        const QString expected = QStringLiteral("line %1 %2").arg(line).arg(line % 7 == 0 ? QStringLiteral("\u00e9\u20ac") : QString());
        EXPECT_EQ(store.lineText(line), expected);
        const qint64 start = text.indexOf(expected + QLatin1Char('\n'));
        EXPECT_EQ(store.lineStart(line), start);
        EXPECT_EQ(store.lineOf(start), line);
        EXPECT_EQ(store.lineOf(start + expected.size()), line);  // its line end
        EXPECT_EQ(store.lineOf(start + expected.size() + 1), line + 1);
    }
}

TEST(LineStore, TheOldestWholeLinesGoToKeepTheTextWithinItsLimitInBytes)
{
    const struct {
        const char* why;
        QString line;  // added again and again
        qint64 limit;
    } cases[] = {
        {"ASCII lines", QStringLiteral("0123456789abcdef\n"), 1000},
        {"three bytes a character: the limit counts bytes", QStringLiteral("\u20ac\u20ac\u20ac\u20ac\n"), 1000},
        {"characters of two code units", QStringLiteral("\U0001F600 smile\n"), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LineStore store;
        store.setLimit(c.limit);
        QString text;
        const qint64 lineBytes = c.line.toUtf8().size();
        // Enough lines to fill several chunks (of 4 KiB at least) and drop them.
        for (int i = 0; i < 1000; ++i) {
            const QString numbered = QString::number(i) + c.line;
            store.append(numbered);
            text += numbered;
            ASSERT_LE(store.bytes(), c.limit);
            // No more went than needed: one more line would not fit.
            if (store.origin() > 0) {
                ASSERT_GT(store.bytes() + lineBytes + 4, c.limit);
            }
        }
        // What is held is the end of everything added, in whole lines, and
        // it is counted from where the dropped text ended.
        const QString held = store.text();
        ASSERT_TRUE(text.endsWith(held));
        const QString dropped = text.left(text.size() - held.size());
        EXPECT_TRUE(dropped.endsWith(QLatin1Char('\n')));
        EXPECT_EQ(store.origin(), dropped.size());
        EXPECT_EQ(store.lineOrigin(), dropped.count(QLatin1Char('\n')));
        expectSameAs(store, held);
        // Chunks of dropped text were freed.
        EXPECT_LE(store.chunkCount(), 3 + c.limit / 4096);
    }
}

TEST(LineStore, WhatTheLimitCannotHoldWhole)
{
    const struct {
        const char* why;
        QStringList pieces;
        QString held;
    } cases[] = {
        // The last line is never dropped: one line longer than the limit stays whole.
        {"an open line longer than the limit", {QStringLiteral("old\n"), QString(40, QLatin1Char('x'))},
         QString(40, QLatin1Char('x'))},
        {"a line growing past the limit",
         {QStringLiteral("old\n"), QString(10, QLatin1Char('y')), QString(30, QLatin1Char('y'))},
         QString(40, QLatin1Char('y'))},
        // Ended lines all go: the empty last line stays.
        {"an ended line longer than the limit", {QStringLiteral("old\n"), QString(40, QLatin1Char('z')) + "\n"}, QString()},
        {"an addition larger than the limit", {QStringLiteral("a\nbb\nccc\n") + QString(30, QLatin1Char('d')) + "\ne\nf"},
         QStringLiteral("e\nf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LineStore store;
        store.setLimit(20);
        QString all;
        for (const QString& piece : c.pieces) {
            store.append(piece);
            all += piece;
        }
        expectSameAs(store, c.held);
        EXPECT_EQ(store.origin(), all.size() - c.held.size());
        // More text goes on after it.
        store.append(QStringLiteral("\nnext"));
        EXPECT_TRUE(store.text().endsWith(QStringLiteral("\nnext")) || store.text() == QStringLiteral("next"));
    }
}

TEST(LineStore, ALowerLimitDropsAtOnceAndClearingKeepsCountingOn)
{
    LineStore store;
    for (int i = 0; i < 100; ++i)
        store.append(QStringLiteral("line %1\n").arg(i, 2, 10, QLatin1Char('0')));
    store.setLimit(16);
    expectSameAs(store, QStringLiteral("line 98\nline 99\n"));
    EXPECT_EQ(store.origin(), 98 * 8);
    EXPECT_EQ(store.lineOrigin(), 98);

    store.clear();
    expectSameAs(store, QString());
    EXPECT_EQ(store.origin(), 100 * 8);
    EXPECT_EQ(store.longestLine(), 0);
    store.append(QStringLiteral("after\n"));
    expectSameAs(store, QStringLiteral("after\n"));
    EXPECT_EQ(store.longestLine(), 5);
}

TEST(LineStore, SearchesFindTheFirstHitWithinTheStretchGiven)
{
    LineStore store;
    store.setLimit(qint64(256) << 10);  // chunks of 4 KiB: hits in later chunks
    QString text;
    for (int i = 0; i < 3000; ++i) {
        // ASCII only at first, then accents and characters of two code units.
        QString line = i < 1500 ? QStringLiteral("row %1 plain text").arg(i)
                                : QStringLiteral("row %1 \u00e9t\u00e9 \U0001F600").arg(i);
        if (i == 10 || i == 2500)
            line += QStringLiteral(" Needle");
        if (i == 2900)
            line += QStringLiteral(" \u00c9T\u00c9 unique");
        store.append(line + QLatin1Char('\n'));
        text += line + QLatin1Char('\n');
    }
    ASSERT_GT(store.chunkCount(), 2);
    const qint64 first = text.indexOf(QStringLiteral("Needle"));
    const qint64 second = text.indexOf(QStringLiteral("Needle"), first + 1);
    const qint64 unique = text.indexOf(QStringLiteral("\u00c9T\u00c9 unique"));
    const struct {
        const char* why;
        QString what;
        qint64 from, to;
        Qt::CaseSensitivity cs;
        qint64 found;
    } cases[] = {
        {"from the start", QStringLiteral("Needle"), 0, -1, Qt::CaseSensitive, first},
        {"case ignored", QStringLiteral("nEEDLE"), 0, -1, Qt::CaseInsensitive, first},
        {"case kept", QStringLiteral("needle"), 0, -1, Qt::CaseSensitive, -1},
        {"a hit that starts at from", QStringLiteral("Needle"), first, -1, Qt::CaseSensitive, first},
        {"past the first, in a later chunk", QStringLiteral("Needle"), first + 1, -1, Qt::CaseSensitive, second},
        {"a hit must end by to", QStringLiteral("Needle"), first + 1, second + 5, Qt::CaseSensitive, -1},
        {"a hit ending at to", QStringLiteral("Needle"), first + 1, second + 6, Qt::CaseSensitive, second},
        {"accented, case ignored", QStringLiteral("\u00e9t\u00e9 UNIQUE"), 0, -1, Qt::CaseInsensitive, unique},
        {"after characters of two code units", QStringLiteral("row 2501 "), 0, -1, Qt::CaseSensitive,
         text.indexOf(QStringLiteral("row 2501 "))},
        {"past the first, case ignored, among accents", QStringLiteral("NEEDLE"), first + 1, -1, Qt::CaseInsensitive,
         second},
        {"from just before it in its line", QStringLiteral("Needle"), second - 1, -1, Qt::CaseSensitive, second},
        {"from just after its start", QStringLiteral("needle"), second + 1, -1, Qt::CaseInsensitive, -1},
        {"a character of two code units, case kept", QStringLiteral("\U0001F600 Needle"), 0, -1, Qt::CaseSensitive,
         second - 3},
        {"digits and blanks among the letters", QStringLiteral("12 PLAIN"), 0, -1, Qt::CaseInsensitive,
         text.indexOf(QStringLiteral("12 plain"))},
        {"nothing to find", QString(), 0, -1, Qt::CaseSensitive, -1},
        {"nowhere", QStringLiteral("absent"), 0, -1, Qt::CaseInsensitive, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(store.indexOf(c.what, c.from, c.to, c.cs), c.found);
    }

    // Positions count from what is held once older lines have gone.
    store.setLimit(4 << 10);
    const qint64 gone = text.size() - store.length();
    ASSERT_GT(gone, second);
    EXPECT_EQ(store.indexOf(QStringLiteral("Needle"), 0), -1);
    EXPECT_EQ(store.indexOf(QStringLiteral("unique"), 0), text.indexOf(QStringLiteral("unique")) - gone);
}

namespace {

// The rows a line is laid out in: pieces of rowLength code units, a
// character of two units kept whole (the row then holds one unit more); an
// empty line is one empty row.
QStringList rowsOf(const QString& line, qsizetype rowLength)
{
    QStringList rows;
    qsizetype at = 0;
    do {
        qsizetype take = std::min(rowLength, line.size() - at);
        if (take < line.size() - at && line.at(at + take - 1).isHighSurrogate())
            ++take;
        rows << line.mid(at, take);
        at += take;
    } while (at < line.size());
    return rows;
}

// The store's rows are the rows of its lines, in order, each where its text stands.
void expectRows(const LineStore& store, const QString& text)
{
    QStringList rows;
    QList<qint64> lineOfRow;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype line = 0; line < lines.size(); ++line)
        for (const QString& row : rowsOf(lines.at(line), store.rowLength())) {
            rows << row;
            lineOfRow << line;
        }
    ASSERT_EQ(store.rowCount(), rows.size());
    qint64 start = 0;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(store.rowText(row), rows.at(row));
        EXPECT_EQ(store.rowStart(row), start);
        EXPECT_EQ(store.rowLength(row), rows.at(row).size());
        EXPECT_EQ(store.lineOfRow(row), lineOfRow.at(row));
        EXPECT_EQ(store.rowOf(start), row);
        if (!rows.at(row).isEmpty()) {
            EXPECT_EQ(store.rowOf(start + rows.at(row).size() - 1), row);
        }
        start += rows.at(row).size();
        if (row + 1 < rows.size() && lineOfRow.at(row + 1) != lineOfRow.at(row))
            ++start;  // the line end
    }
    EXPECT_EQ(store.rowOf(text.size()), rows.size() - 1);
}

}  // namespace

// A line longer than a row is still one line: its text, its length, the
// line of each of its positions; rows only say where a view lays it out.
TEST(LineStore, ALongLineIsOneLineLaidOutInRows)
{
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        const char* why;
        QStringList pieces;
    } cases[] = {
        {"a line of exactly one row, then of one more character",
         {QStringLiteral("abcd\nabcde\n")}},
        {"a line of many rows, open at the end", {QStringLiteral("x\n0123456789abcdefghij")}},
        {"a long line written a character at a time",
         {QStringLiteral("l"), QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("g"), QStringLiteral("e"),
          QStringLiteral("r"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("z")}},
        {"a line end just after a full row", {QStringLiteral("abcd"), QStringLiteral("\n"), QStringLiteral("efgh\n")}},
        {"characters of two code units across a row's edge",
         {QStringLiteral("ab") + emoji + emoji + QStringLiteral("c") + emoji + QStringLiteral("\n")}},
        {"accents and a long line among short ones",
         {QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\nok\n\u20ac"),
          QStringLiteral("\u20ac\u20ac\u20ac\u20ac\u20ac")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LineStore store;
        store.setRowLength(4);
        QString text;
        for (const QString& piece : c.pieces) {
            store.append(piece);
            text += piece;
            expectRows(store, text);
        }
        expectSameAs(store, text);
    }
}

// Rows of one long line spread over many chunks, and the oldest of them go
// at the limit as any rows do: a line far longer than the limit keeps its
// end, within the limit, and finding and counting lines see through both.
TEST(LineStore, ALineLongerThanTheLimitKeepsItsEndAndStaysOneLine)
{
    LineStore store;
    store.setLimit(64 << 10);  // chunks of 4 KiB
    store.setRowLength(100);
    store.append(QStringLiteral("first\n"));
    QString tail;
    for (int i = 0; i < 4000; ++i) {
        const QString piece = QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')) + QString(40, QLatin1Char('-'));
        store.append(piece);
        tail += piece;
        ASSERT_LE(store.bytes(), (64 << 10) + 100);
    }
    EXPECT_GT(store.bytes(), (64 << 10) - 200);
    EXPECT_LE(store.chunkCount(), 3 + 16);
    const QString held = store.text();
    ASSERT_TRUE(tail.endsWith(held));
    EXPECT_EQ(store.lineCount(), 1);
    EXPECT_EQ(store.lineLength(0), held.size());
    EXPECT_EQ(store.lineOf(held.size() / 2), 0);
    EXPECT_EQ(store.lineOrigin(), 1);
    EXPECT_EQ(store.longestLine(), tail.size());
    expectRows(store, held);

    // A hit found wherever it stands, across rows and chunks.
    for (const int number : {3990, 3995, 3999}) {
        const QString what = QStringLiteral("-- %1 --").arg(number, 5, 10, QLatin1Char('0'));
        EXPECT_EQ(store.indexOf(what, 0), held.indexOf(what)) << number;
        EXPECT_EQ(store.indexOf(what.toUpper(), 0, -1, Qt::CaseInsensitive), held.indexOf(what)) << number;
    }

    store.append(QStringLiteral(" end\nnext"));
    EXPECT_EQ(store.lineCount(), 2);
    EXPECT_EQ(store.lineText(1), QStringLiteral("next"));
    EXPECT_TRUE(store.lineText(0).endsWith(QStringLiteral(" end")));
    EXPECT_EQ(store.lineOf(store.length() - 1), 1);
}

// A word that runs over the edge of a row, or of a chunk, is found where it
// stands, and so is text that holds a line end.
TEST(LineStore, SearchesFindHitsAcrossTheEdgesOfRowsAndChunks)
{
    LineStore store;
    store.setLimit(qint64(256) << 10);  // chunks of 4 KiB
    store.setRowLength(2048);
    QString text;
    const auto add = [&](const QString& piece) {
        store.append(piece);
        text += piece;
    };
    add(QString(2045, QLatin1Char('a')) + QStringLiteral(" NEEDLE tail\n"));  // over a row's edge
    for (int i = 0; i < 200; ++i)
        add(QStringLiteral("filler line %1 \u00e9\n").arg(i));
    add(QString(5000, QLatin1Char('b')) + QStringLiteral("SPLIT-WORD") + QString(5000, QLatin1Char('c')) + "\n");
    add(QStringLiteral("end of line\nstart of next"));
    ASSERT_GT(store.chunkCount(), 2);
    for (const QString& what : {QStringLiteral(" NEEDLE "), QStringLiteral("SPLIT-WORD"), QStringLiteral("line\nstart"),
                                QStringLiteral("bSPLIT"), QStringLiteral("WORDc")}) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_EQ(store.indexOf(what, 0), text.indexOf(what));
        EXPECT_EQ(store.indexOf(what.toLower(), 0, -1, Qt::CaseInsensitive), text.indexOf(what));
    }
    // Every chunk's end, with a hit that runs over it.
    for (qint64 at = 1; at < text.size(); at += 997) {
        const QString what = text.mid(at - 1, 7);
        ASSERT_EQ(store.indexOf(what, at - 1), text.indexOf(what, at - 1)) << at;
    }
    EXPECT_EQ(store.lineOf(text.indexOf(QStringLiteral("SPLIT-WORD"))), 201);
    EXPECT_EQ(store.lineCount(), 204);
}
