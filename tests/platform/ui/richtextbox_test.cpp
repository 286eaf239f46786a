#include "platform/ui/richtextbox.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/rtfreader.h"
#include "platform/ui/twips.h"

using namespace platform::ui;

namespace {

class RichTextBoxTest : public ::testing::Test {
protected:
    // Writes at the end of the text, as a log does.
    void append(const QString& text)
    {
        box.setSelStart(box.textLength());
        box.setSelText(text);
    }

    // The format the getters report for the characters [start, start + length).
    struct Seen {
        QColor color;
        bool bold;
        bool italic;
        bool underline;
        double size;
        QString font;
    };
    Seen formatAt(int start, int length)
    {
        box.setSelStart(start);
        box.setSelLength(length);
        return {box.selColor(), box.selBold(), box.selItalic(), box.selUnderline(), box.selFontSize(),
                box.selFontName()};
    }

    RichTextBox box;
};

TEST_F(RichTextBoxTest, TextWrittenAfterSettingTheInsertionFormatCarriesIt)
{
    append("plain ");
    box.setSelStart(box.textLength());
    box.setSelColor(Qt::red);
    box.setSelBold(true);
    EXPECT_EQ(box.selColor(), QColor(Qt::red));  // the insertion format, nothing selected
    EXPECT_TRUE(box.selBold());
    box.setSelText("ALARM");
    box.setSelColor(Qt::black);
    box.setSelBold(false);
    box.setSelText(" ok");
    EXPECT_EQ(box.text(), "plain ALARM ok");

    const Seen plain = formatAt(0, 5);
    const Seen alarm = formatAt(6, 5);
    const Seen ok = formatAt(12, 2);
    EXPECT_NE(plain.color, QColor(Qt::red));
    EXPECT_FALSE(plain.bold);
    EXPECT_EQ(alarm.color, QColor(Qt::red));
    EXPECT_TRUE(alarm.bold);
    EXPECT_EQ(ok.color, QColor(Qt::black));
    EXPECT_FALSE(ok.bold);
}

TEST_F(RichTextBoxTest, SettingFormatWithoutSelectionChangesNoText)
{
    append("abc");
    box.setSelStart(1);
    box.setSelItalic(true);
    box.setSelUnderline(true);
    box.setSelFontSize(20);
    EXPECT_TRUE(box.selItalic());
    EXPECT_DOUBLE_EQ(box.selFontSize(), 20);
    const Seen whole = formatAt(0, 3);
    EXPECT_FALSE(whole.italic);
    EXPECT_FALSE(whole.underline);
    EXPECT_NE(whole.size, 20);
}

TEST_F(RichTextBoxTest, TheInsertionPointTakesTheFormatOfTheCharacterBeforeIt)
{
    box.setSelColor(Qt::red);
    append("r");
    box.setSelColor(Qt::blue);
    box.setSelText("b");  // "rb": red then blue
    ASSERT_EQ(box.text(), "rb");

    const struct {
        int position;
        QColor expected;  // of the insertion point there
    } cases[] = {
        {0, Qt::red},   // at 0: the character at 0
        {1, Qt::red},   // after "r"
        {2, Qt::blue},  // after "b"
        {99, Qt::blue}, // beyond the end: the end
    };
    for (const auto& c : cases) {
        box.setSelStart(c.position);
        EXPECT_EQ(box.selLength(), 0);
        EXPECT_EQ(box.selColor(), c.expected) << "at " << c.position;
    }

    // Writing in the middle takes the format of the character before.
    box.setSelStart(1);
    box.setSelText("x");
    EXPECT_EQ(box.text(), "rxb");
    EXPECT_EQ(formatAt(1, 1).color, QColor(Qt::red));
}

TEST_F(RichTextBoxTest, AnEmptyBoxKeepsItsInsertionFormat)
{
    box.setSelColor(Qt::darkGreen);
    box.setSelFontName("Monospace");
    box.setSelStart(0);
    EXPECT_EQ(box.selColor(), QColor(Qt::darkGreen));
    box.setSelText("first");
    const Seen first = formatAt(0, 5);
    EXPECT_EQ(first.color, QColor(Qt::darkGreen));
    EXPECT_EQ(first.font, "Monospace");
}

TEST_F(RichTextBoxTest, FormatSettersChangeTheSelectedTextOnly)
{
    append("one two three");
    box.setSelStart(4);
    box.setSelLength(3);
    EXPECT_EQ(box.selText(), "two");
    box.setSelBold(true);
    box.setSelItalic(true);
    box.setSelUnderline(true);
    box.setSelColor(QColor(0, 0, 200));
    box.setSelFontSize(18);
    box.setSelFontName("Serif");
    EXPECT_EQ(box.selText(), "two");  // the selection stays

    const struct {
        int start;
        int length;
        bool changed;
    } cases[] = {{0, 4, false}, {4, 3, true}, {5, 1, true}, {7, 6, false}};
    for (const auto& c : cases) {
        const Seen seen = formatAt(c.start, c.length);
        EXPECT_EQ(seen.bold, c.changed) << c.start;
        EXPECT_EQ(seen.italic, c.changed) << c.start;
        EXPECT_EQ(seen.underline, c.changed) << c.start;
        EXPECT_EQ(seen.color == QColor(0, 0, 200), c.changed) << c.start;
        EXPECT_EQ(seen.size == 18, c.changed) << c.start;
        EXPECT_EQ(seen.font == "Serif", c.changed) << c.start;
    }
}

TEST_F(RichTextBoxTest, SelTextReplacesTheSelection)
{
    append("abcdef");
    box.setSelStart(2);
    box.setSelLength(2);
    box.setSelText("XYZ");
    EXPECT_EQ(box.text(), "abXYZef");
    EXPECT_EQ(box.selStart(), 5);
    EXPECT_EQ(box.selLength(), 0);
    box.setSelStart(5);
    box.setSelLength(100);  // clipped at the end
    EXPECT_EQ(box.selText(), "ef");
}

TEST_F(RichTextBoxTest, LineBreaksCountOneCharacter)
{
    box.setText("first\r\nsecond\rthird\nfourth");
    EXPECT_EQ(box.text(), "first\nsecond\nthird\nfourth");
    EXPECT_EQ(box.textLength(), 25);
    EXPECT_EQ(box.selStart(), 0);
    box.setSelStart(6);
    box.setSelLength(6);
    EXPECT_EQ(box.selText(), "second");
    box.setSelStart(5);
    box.setSelLength(8);
    EXPECT_EQ(box.selText(), "\nsecond\n");
    append("\r\nfifth");
    EXPECT_EQ(box.text(), "first\nsecond\nthird\nfourth\nfifth");
    box.setText("");
    EXPECT_EQ(box.textLength(), 0);
}

TEST_F(RichTextBoxTest, FindSearchesTheRangeAndSelectsTheHit)
{
    box.setText("Copy started\nERROR on NODE1\nerror on NODE2\nCopy ended");
    const struct {
        const char* what;
        int start;
        int end;
        bool matchCase;
        int expected;
    } cases[] = {
        {"error", 0, -1, false, 13},    // case ignored: the first
        {"error", 0, -1, true, 28},     // matching case: the second
        {"ERROR", 14, -1, false, 28},   // from after the first
        {"NODE1", 0, 27, false, 22},    // ends exactly at the range's end
        {"NODE1", 0, 26, false, -1},    // would end beyond it
        {"Copy", 1, -1, false, 43},
        {"ended", 0, 1000, false, 48},  // an end past the text is the text's end
        {"missing", 0, -1, false, -1},
        {"", 0, -1, false, -1},
        {"Copy", 60, -1, false, -1},
    };
    for (const auto& c : cases) {
        box.setSelStart(3);
        const int found = box.find(c.what, c.start, c.end, c.matchCase);
        EXPECT_EQ(found, c.expected) << c.what << " from " << c.start;
        if (c.expected >= 0) {
            EXPECT_EQ(box.selStart(), c.expected);
            EXPECT_EQ(box.selText().compare(c.what, Qt::CaseInsensitive), 0) << c.what;
        } else {
            EXPECT_EQ(box.selStart(), 3);  // the selection is left alone
            EXPECT_EQ(box.selLength(), 0);
        }
    }
}

TEST_F(RichTextBoxTest, LineFromCharCountsParagraphsWithoutWrapping)
{
    box.setRightMargin(65535);
    box.resize(200, 200);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setText("zero\n" + QString(500, 'x') + "\ntwo\n\nfour");
    const struct {
        int position;
        int line;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {400, 1}, {506, 2}, {509, 2}, {510, 3}, {511, 4}, {515, 4}, {999, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(box.lineFromChar(c.position), c.line) << "at " << c.position;
}

TEST_F(RichTextBoxTest, LineFromCharCountsWrappedLines)
{
    box.setRightMargin(toTwipsX(150));  // wrap at 150 pixels
    box.resize(400, 300);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QString words = QString("word ").repeated(60).trimmed();
    box.setText("head\n" + words + "\ntail");
    const int tail = box.textLength() - 1;
    const int wrapped = box.lineFromChar(tail) - 1;  // lines of the long paragraph
    EXPECT_GT(wrapped, 3);
    EXPECT_EQ(box.lineFromChar(0), 0);
    EXPECT_EQ(box.lineFromChar(5), 1);
    EXPECT_EQ(box.lineFromChar(5 + static_cast<int>(words.size()) - 1), wrapped);
    // A line of 150 pixels holds only so many words.
    const int perLine = (150 / box.fontMetrics().horizontalAdvance("word ")) + 1;
    EXPECT_GE(wrapped, 60 / perLine);
}

TEST_F(RichTextBoxTest, RightMarginSetsTheWrapping)
{
    const struct {
        int twips;
        QTextEdit::LineWrapMode mode;
    } cases[] = {
        {65535, QTextEdit::NoWrap},
        {32768, QTextEdit::NoWrap},
        {32767, QTextEdit::FixedPixelWidth},
        {1440, QTextEdit::FixedPixelWidth},
        {0, QTextEdit::WidgetWidth},
    };
    for (const auto& c : cases) {
        box.setRightMargin(c.twips);
        EXPECT_EQ(box.lineWrapMode(), c.mode) << c.twips;
        if (c.mode == QTextEdit::FixedPixelWidth) {
            EXPECT_EQ(box.lineWrapColumnOrWidth(), toPixelsX(c.twips)) << c.twips;
        }
    }
}

TEST_F(RichTextBoxTest, BackColourPaintsTheViewport)
{
    box.resize(100, 60);
    box.setBackColor(QColor(10, 40, 90));
    EXPECT_EQ(box.backColor(), QColor(10, 40, 90));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QImage image = box.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(10, 40, 90));
}

TEST_F(RichTextBoxTest, TheBoxHasNoUndoAndTakesRichText)
{
    EXPECT_FALSE(box.isUndoRedoEnabled());
    EXPECT_TRUE(box.acceptRichText());
}

TEST_F(RichTextBoxTest, RtfHoldsTheTextAndItsFormats)
{
    append("normal ");
    box.setSelStart(box.textLength());
    box.setSelColor(QColor(255, 0, 0));
    box.setSelBold(true);
    box.setSelText("red bold");
    box.setSelColor(QColor(0, 128, 0));
    box.setSelBold(false);
    box.setSelText("\ngreen {x}");
    const RtfDocument doc = readRtf(box.textRtf());
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    EXPECT_EQ(doc.plainText, "normal red bold\ngreen {x}");
    ASSERT_EQ(doc.runs.size(), 3);
    EXPECT_EQ(doc.runs.at(0).text, "normal ");
    EXPECT_FALSE(doc.runs.at(0).color.isValid());
    EXPECT_EQ(doc.runs.at(1).text, "red bold");
    EXPECT_EQ(doc.runs.at(1).color, QColor(255, 0, 0));
    EXPECT_TRUE(doc.runs.at(1).bold);
    EXPECT_EQ(doc.runs.at(2).text, "green {x}");
    EXPECT_EQ(doc.runs.at(2).paragraph, 1);
    EXPECT_EQ(doc.runs.at(2).color, QColor(0, 128, 0));
    EXPECT_FALSE(doc.runs.at(2).bold);
}

TEST_F(RichTextBoxTest, SaveRtfWritesTheFileOrReportsWhy)
{
    append("saved text");
    QTemporaryDir dir;
    const QString path = dir.filePath("log.rtf");
    QString error;
    ASSERT_TRUE(box.saveRtf(path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), box.textRtf());

    EXPECT_FALSE(box.saveRtf(dir.filePath("missing/folder/log.rtf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
