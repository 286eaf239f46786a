#include "platform/ui/logview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using platform::ui::LogView;

namespace {

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }

    void add(const QString& text) { view.appendText(text, plain); }

    // A point in the first half of the character at a position (in a line).
    QPoint pointAt(qint64 position) const
    {
        const QRect left = view.cursorRect(position);
        const QRect right = view.cursorRect(position + 1);
        return {left.x() + (right.x() - left.x()) / 4, left.center().y()};
    }

    static QTextCharFormat marked()
    {
        QTextCharFormat format;
        format.setForeground(QColor(255, 0, 0));
        format.setFontWeight(QFont::Bold);
        format.setFontUnderline(true);
        return format;
    }

    static bool isMarked(const QTextCharFormat& format)
    {
        return format.foreground().color() == QColor(255, 0, 0) && format.fontWeight() >= QFont::Bold &&
               format.fontUnderline();
    }

    LogView view;
    QTextCharFormat plain;
};

}  // namespace

TEST_F(LogViewTest, KeysMoveTheCaretAndExtendTheSelection)
{
    add(QStringLiteral("alpha\nbravo two\ncharlie\na\U0001F600b\n"));
    const qint64 smile = view.text().indexOf(QStringLiteral("a\U0001F600b"));
    const struct {
        const char* why;
        qint64 caret;
        QList<QKeyCombination> keys;
        QString selected;
    } cases[] = {
        {"two characters right", 0, {Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right}, QStringLiteral("al")},
        {"a line down", 2, {Qt::SHIFT | Qt::Key_Down}, QStringLiteral("pha\nbr")},
        {"a line up from a longer line ends at the shorter's end", 15, {Qt::SHIFT | Qt::Key_Up},
         QStringLiteral("\nbravo two")},
        {"to the line's end", 2, {Qt::SHIFT | Qt::Key_End}, QStringLiteral("pha")},
        {"to the line's start", 8, {Qt::SHIFT | Qt::Key_Home}, QStringLiteral("br")},
        {"a word right", 6, {Qt::SHIFT | Qt::CTRL | Qt::Key_Right}, QStringLiteral("bravo ")},
        {"a word left", 15, {Qt::SHIFT | Qt::CTRL | Qt::Key_Left}, QStringLiteral("two")},
        {"to the end of the text", 16, {Qt::SHIFT | Qt::CTRL | Qt::Key_End}, QStringLiteral("charlie\na\U0001F600b\n")},
        {"back and forth", 0, {Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Left},
         QStringLiteral("a")},
        {"a character of two code units is one step", smile,
         {Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right}, QStringLiteral("a\U0001F600")},
        {"a move without Shift leaves nothing selected", 0, {Qt::SHIFT | Qt::Key_Right, Qt::Key_Right}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        view.setSelStart(c.caret);
        for (const QKeyCombination key : c.keys)
            QTest::keyClick(&view, key.key(), key.keyboardModifiers());
        EXPECT_EQ(view.selText(), c.selected);
    }

    // A selection collapses to its side; select all and copy.
    view.setSelStart(6);
    view.setSelLength(5);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.selStart(), 6);
    EXPECT_EQ(view.selLength(), 0);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selLength(), view.textLength());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.text());
    // Keys that edit change nothing.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_X})
        QTest::keyClick(&view, key);
    EXPECT_EQ(view.text(), QStringLiteral("alpha\nbravo two\ncharlie\na\U0001F600b\n"));
}

TEST_F(LogViewTest, TheMouseSelectsByDraggingShiftClickingAndDoubleClicking)
{
    add(QStringLiteral("first line here\nsecond line\nthird word line\n"));
    const QString text = view.text();
    QSignalSpy changed(&view, &LogView::selectionChanged);

    // A press on "line" of the first line, dragged to the "o" of "second".
    const qint64 from = text.indexOf(QStringLiteral("line"));
    const qint64 to = text.indexOf(QStringLiteral("ond"));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointAt(from));
    QTest::mouseMove(view.viewport(), pointAt(to));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt(to));
    EXPECT_EQ(view.selText(), QStringLiteral("line here\nsec"));
    EXPECT_GT(changed.size(), 0);

    // Shift and a click extend it from where it began.
    const qint64 third = text.indexOf(QStringLiteral("word"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(third));
    EXPECT_EQ(view.selText(), QStringLiteral("line here\nsecond line\nthird "));

    // A click alone places the caret.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointAt(third));
    EXPECT_EQ(view.selStart(), third);
    EXPECT_EQ(view.selLength(), 0);

    // A double click takes the word.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointAt(third + 1));
    EXPECT_EQ(view.selText(), QStringLiteral("word"));
}

TEST_F(LogViewTest, FindSelectsTheHitAndItsLineIsCountedFromWhatIsHeld)
{
    QString text;
    for (int i = 0; i < 30000; ++i)
        text += QStringLiteral("entry %1 \u00e9v\u00e9nement%2\n").arg(i).arg(i == 20000 ? QStringLiteral(" Target") : QString());
    text += QStringLiteral("target at the end\n");
    view.setTextLimit(8 << 20);  // chunks of 128 KiB: hits in several
    add(text);
    ASSERT_GT(view.lines().chunkCount(), 3);
    EXPECT_EQ(view.lineFromChar(text.indexOf(QStringLiteral("Target"))), 20000);
    const struct {
        const char* why;
        QString what;
        qint64 start;
        bool matchCase;
        qint64 found;
    } cases[] = {
        {"case ignored", QStringLiteral("TARGET"), 0, false, text.indexOf(QStringLiteral("Target"))},
        {"past the first hit", QStringLiteral("target"), text.indexOf(QStringLiteral("Target")) + 1, false,
         text.indexOf(QStringLiteral("target at"))},
        {"case kept", QStringLiteral("target"), 0, true, text.indexOf(QStringLiteral("target at"))},
        {"accented", QStringLiteral("\u00c9V\u00c9NEMENT"), 100, false, text.indexOf(QStringLiteral("\u00e9v"), 100)},
        {"nowhere", QStringLiteral("absent"), 0, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        view.setSelStart(0);
        EXPECT_EQ(view.find(c.what, c.start, -1, c.matchCase), c.found);
        if (c.found < 0) {
            EXPECT_EQ(view.selStart(), 0);
            EXPECT_EQ(view.selLength(), 0);
            continue;
        }
        EXPECT_EQ(view.selStart(), c.found);
        EXPECT_EQ(view.selLength(), c.what.size());
        EXPECT_EQ(view.lineFromChar(c.found), text.left(c.found).count(QLatin1Char('\n')));
        // The hit is brought into sight.
        EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect(c.found).center()));
    }

    // Once older lines have gone, positions and line numbers count from the
    // first line held.
    const qint64 lineBytes = QStringLiteral("entry 20000 \u00e9v\u00e9nement\n").toUtf8().size();
    view.setTextLimit(lineBytes * 15000);
    const qint64 gone = text.size() - view.textLength();
    const qint64 linesGone = text.left(gone).count(QLatin1Char('\n'));
    ASSERT_GT(linesGone, 14000);
    EXPECT_EQ(view.find(QStringLiteral("target"), 0), text.indexOf(QStringLiteral("Target")) - gone);
    EXPECT_EQ(view.lineFromChar(view.selStart()), 20000 - linesGone);
}

TEST_F(LogViewTest, MarksKeepToTheirCharactersAsTextComesAndGoes)
{
    QSignalSpy changes(&view, &LogView::contentsChange);
    add(QStringLiteral("one ERR two\nthree four\n"));
    view.mergeCharFormat(4, 7, marked());  // ERR
    const struct {
        const char* why;
        qint64 start, length;
        int formats;
        bool markedFirst;
    } selections[] = {
        {"the mark", 4, 3, 1, true},
        {"inside the mark", 5, 1, 1, true},
        {"the mark and plain text", 2, 4, 2, false},
        {"plain text and line ends", 8, 6, 1, false},
        {"after the mark, nothing selected", 7, 0, 1, true},  // the character before the caret
        {"before the mark, nothing selected", 4, 0, 1, false},
    };
    for (const auto& s : selections) {
        SCOPED_TRACE(s.why);
        view.setSelStart(s.start);
        view.setSelLength(s.length);
        const QList<QTextCharFormat> formats = view.selFormats();
        EXPECT_EQ(formats.size(), s.formats);
        EXPECT_EQ(isMarked(formats.first()), s.markedFirst);
    }

    // A mark over a mark merges into it.
    QTextCharFormat blue;
    blue.setForeground(QColor(0, 0, 255));
    view.mergeCharFormat(5, 9, blue);
    EXPECT_TRUE(isMarked(view.charFormat(4)));
    EXPECT_EQ(view.charFormat(5).foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(view.charFormat(5).fontUnderline());
    EXPECT_FALSE(view.charFormat(8).fontUnderline());
    EXPECT_EQ(view.charFormat(8).foreground().color(), QColor(0, 0, 255));

    // Text in another format: what was held keeps its look.
    QTextCharFormat green;
    green.setForeground(QColor(0, 128, 0));
    view.appendText(QStringLiteral("five ERR\n"), green);
    EXPECT_EQ(view.charFormat(0).foreground().style(), Qt::NoBrush);
    EXPECT_EQ(view.charFormat(view.textLength() - 3).foreground().color(), QColor(0, 128, 0));
    view.mergeCharFormat(view.textLength() - 4, view.textLength() - 1, marked());

    // The first lines go: the marks stay on their characters.
    view.setTextLimit(10);
    EXPECT_EQ(view.text(), QStringLiteral("five ERR\n"));
    EXPECT_FALSE(isMarked(view.charFormat(4)));
    EXPECT_TRUE(isMarked(view.charFormat(5)));
    EXPECT_TRUE(isMarked(view.charFormat(7)));
    EXPECT_EQ(view.charFormat(0).foreground().color(), QColor(0, 128, 0));

    // One signal for each change of the text: what went from its start and
    // what came at its end.
    view.setTextLimit(12);
    changes.clear();
    view.appendText(QStringLiteral("six\n"), green);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toLongLong(), 9);
    EXPECT_EQ(changes.at(0).at(1).toLongLong(), 4);
    EXPECT_EQ(view.text(), QStringLiteral("six\n"));

    // A format set on the whole text reaches its marks and what is added
    // in the same format.
    add(QStringLiteral("seven ERR\n"));
    view.mergeCharFormat(view.textLength() - 4, view.textLength() - 1, marked());
    view.selectAll();
    view.setSelColor(QColor(10, 20, 30));
    view.setSelStart(0);
    view.setSelLength(view.textLength());
    EXPECT_EQ(view.selFormats().size(), 2);  // bold and underline still mark ERR
    for (qint64 at = 0; at < view.textLength(); ++at)
        EXPECT_EQ(view.charFormat(at).foreground().color(), QColor(10, 20, 30)) << at;
}

TEST_F(LogViewTest, OnlyTheLinesInSightAreLaidOutAndTheyStayInSightAsOldOnesGo)
{
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("line %1 of the log\n").arg(i);
    add(text);
    const int rows = view.viewport()->height() / view.cursorRect(0).height();
    ASSERT_GT(rows, 3);

    // The end in sight: painted are the rows that fit, not the text.
    view.setSelStart(view.textLength());
    view.ensureCursorVisible();
    QImage shot(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&shot);
    EXPECT_GT(view.linesPainted(), 0);
    EXPECT_LE(view.linesPainted(), rows + 1);
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect(text.lastIndexOf(QStringLiteral("line 199999"))).center()));
    // Something was painted in the text's colour.
    bool inked = false;
    const QRgb back = view.backColor().rgb();
    for (int y = 0; y < shot.height() && !inked; ++y)
        for (int x = 0; x < shot.width() && !inked; ++x)
            inked = shot.pixel(x, y) != back;
    EXPECT_TRUE(inked);

    // Scrolled up to line 1000: as the oldest 500 lines go, line 1000 stays on top.
    view.verticalScrollBar()->setValue(1000);
    view.setTextLimit(qint64(text.size()) - 500 * 18);  // about 500 short lines
    const qint64 linesGone = view.lines().lineOrigin();
    ASSERT_GT(linesGone, 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 1000 - linesGone);
    EXPECT_EQ(view.lines().lineText(view.verticalScrollBar()->value()), QStringLiteral("line 1000 of the log"));
}

TEST_F(LogViewTest, ACaretInSightStaysInSightAsTheViewGrowsSmaller)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    add(text);
    const qint64 caret = text.indexOf(QStringLiteral("line 97"));
    view.setSelStart(caret);
    for (const int height : {150, 90, 40}) {
        SCOPED_TRACE(height);
        view.resize(400, height);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect(caret)));
    }
    // A caret out of sight leaves the view where it is.
    view.verticalScrollBar()->setValue(0);
    view.resize(400, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

// A line of 1 MiB is laid out in rows one under the other: only the rows in
// sight are laid out and painted; the keys move over rows as they are shown;
// a copy and a search see the line as it is.
TEST_F(LogViewTest, ALongLineIsShownInRowsAndStaysOneLine)
{
    const qint64 rowLength = view.lines().rowLength();
    QString line;
    for (int i = 0; line.size() < (1 << 20); ++i)
        line += QStringLiteral("%1,").arg(i, 7, 10, QLatin1Char('0'));
    const QString text = QStringLiteral("head\n") + line + QStringLiteral("\ntail");
    add(text);
    const qint64 rows = 1 + (line.size() + rowLength - 1) / rowLength + 1;
    EXPECT_EQ(view.lines().rowCount(), rows);
    EXPECT_EQ(view.lines().lineCount(), 3);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), rows - view.verticalScrollBar()->pageStep());

    // In the middle of the line: few rows laid out, each of rowLength characters.
    const qint64 middle = 5 + line.size() / 2;
    view.setSelStart(middle);
    view.ensureCursorVisible();
    QImage shot(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&shot);
    const int inSight = view.viewport()->height() / view.cursorRect(0).height();
    EXPECT_GT(view.linesPainted(), 0);
    EXPECT_LE(view.linesPainted(), inSight + 1);
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect(middle).center()));

    // Down and Up go a row; Home and End go to the row's ends.
    const qint64 rowStart = view.lines().rowStart(view.lines().rowOf(middle));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.selStart(), middle + rowLength);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.selStart(), middle);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.selStart(), rowStart);
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.selText(), text.mid(rowStart, rowLength));

    // A click on a row's first character, the row after a row's edge.
    const QPoint point = pointAt(rowStart);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(view.selStart(), rowStart);

    // The line is one line to a copy and to a search.
    view.selectAll();
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    const QString across = text.mid(rowStart - 3, 6);
    EXPECT_EQ(view.find(across, 0, -1, true), text.indexOf(across));
    EXPECT_EQ(view.lineFromChar(text.indexOf(across)), 1);
    EXPECT_EQ(view.lineFromChar(text.size()), 2);
}

TEST_F(LogViewTest, AStepOverRowsEndsOnAWholeCharacterAndADoubleClickTakesAWordOverRows)
{
    // A row above or below whose column falls between the two halves of a
    // character (the clef takes two code units): the caret stops before it,
    // and what is selected and copied holds it whole.
    const QString clef = QStringLiteral("\U0001D11E");
    const QString rowLong = QString(2047, QLatin1Char('x')) + clef + QStringLiteral("yyyy");  // rows 0..2048, 2049..
    const struct {
        const char* why;
        QString text;
        qint64 caret;
        QKeyCombination key;
        QString selected;
    } cases[] = {
        {"Shift+Up from column 11 of a row below the clef", QStringLiteral("0123456789") + clef +
             QStringLiteral(" end\nabcdefghijklmnop\n"), 17 + 11, Qt::SHIFT | Qt::Key_Up,
         clef + QStringLiteral(" end\nabcdefghijk")},
        {"Shift+Down from column 11 of a row above the clef",
         QStringLiteral("abcdefghijklmnop\n0123456789") + clef + QStringLiteral(" end\n"), 11, Qt::SHIFT | Qt::Key_Down,
         QStringLiteral("lmnop\n0123456789")},
        {"Shift+Page Up to the first row", QStringLiteral("0123456789") + clef + QStringLiteral(" end\nab\ncd\n") +
             QStringLiteral("abcdefghijklmnop\n"), 23 + 11, Qt::SHIFT | Qt::Key_PageUp,
         clef + QStringLiteral(" end\nab\ncd\nabcdefghijk")},
        {"Shift+Ctrl+Left from the start of the row after the clef, in a long line", rowLong, 2049,
         Qt::SHIFT | Qt::CTRL | Qt::Key_Left, clef},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        view.clear();
        add(c.text);
        view.setSelStart(c.caret);
        QTest::keyClick(&view, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(view.selText(), c.selected);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.selected);
    }
    ASSERT_EQ(view.lines().rowStart(1), 2049) << "the clef ends the long line's first row";

    // A word over the edge of two rows, and one over three, of a long line:
    // a double click in any of its rows takes all of it.
    view.clear();
    const qint64 rowLength = view.lines().rowLength();
    const QString across = QStringLiteral("alphabetagamma");
    const QString longWord(2 * rowLength + 100, QLatin1Char('w'));
    const QString line = QString(rowLength - 8, QLatin1Char('.')) + across + QStringLiteral(" ") + longWord +
                         QStringLiteral(" rest");
    add(QStringLiteral("head\n") + line + QStringLiteral("\ntail\n"));
    const QString text = view.text();
    const qint64 acrossAt = text.indexOf(across);
    const qint64 longAt = text.indexOf(longWord);
    const struct {
        const char* why;
        qint64 click;
        qint64 start;
        QString word;
    } words[] = {
        {"the first row's part of a word", acrossAt + 2, acrossAt, across},
        {"the second row's part of a word", acrossAt + 12, acrossAt, across},
        {"a word of three rows, in its middle row", longAt + rowLength, longAt, longWord},
        {"a word of three rows, in its last row", longAt + longWord.size() - 3, longAt, longWord},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.why);
        view.setSelStart(w.click);
        view.ensureCursorVisible();
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointAt(w.click));
        EXPECT_EQ(view.selStart(), w.start);
        EXPECT_EQ(view.selText(), w.word);
    }
}
