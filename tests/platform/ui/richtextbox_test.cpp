/*
 * Checks two text boxes, one for rich text and one for logs, against the same rules for selection,
 * insertion format, line breaks and searching. The shared tests are typed and run once per box
 * class; wrapping, RTF and strike-through are tested on one class alone. Nearly everything goes
 * through the selection: a test places the caret, may give it a length, then sets or reads a
 * format or text there. Moving the caret also replaces the insertion format, so the order of these
 * calls matters throughout.
 */
#include "platform/ui/richtextbox.h"
#include "platform/ui/logtextbox.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/rtfreader.h"
#include "platform/ui/twips.h"

using namespace platform::ui;

namespace {

// The format the getters report for a range of characters.
struct Seen {
    // The order of the fields must match the braces in formatAt; two swapped bools would still
    // compile.
    QColor color;
    bool bold;
    bool italic;
    bool underline;
    double size;
    QString font;
};

// The behaviours both text boxes share, tested on each.
template <class Box>
class TextBoxTest : public ::testing::Test {
protected:
    // Writes at the end of the text, as a log does.
    void append(const QString& text)
    {
        // Moving the caret first drops any selection, so the text is added rather than replacing
        // something. It also makes the new text take the format of the last character; in an empty
        // box, the format set beforehand stays.
        box.setSelStart(box.textLength());
        box.setSelText(text);
    }

    // The format the getters report for the characters [start, start + length).
    Seen formatAt(int start, int length)
    {
        // The start goes first because setting it clears the length. The caller's selection is
        // lost, so a test that writes afterwards has to place the caret again.
        box.setSelStart(start);
        box.setSelLength(length);
        return {box.selColor(), box.selBold(), box.selItalic(), box.selUnderline(), box.selFontSize(),
                box.selFontName()};
    }

    Box box;
};
using Boxes = ::testing::Types<RichTextBox, LogTextBox>;
// Inside the typed tests the fixture is a dependent base class, which is why its members are
// reached through "this->".
TYPED_TEST_SUITE(TextBoxTest, Boxes);

// Plain classes over one instantiation, so that TEST_F can be used and members named directly.
class RichTextBoxTest : public TextBoxTest<RichTextBox> {};
class LogTextBoxTest : public TextBoxTest<LogTextBox> {};

TYPED_TEST(TextBoxTest, TextWrittenAfterSettingTheInsertionFormatCarriesIt)
{
    this->append("plain ");
    // The caret is placed before the format is set; the other way round, the move would take the
    // format of the character before the caret again.
    this->box.setSelStart(this->box.textLength());
    this->box.setSelColor(Qt::red);
    this->box.setSelBold(true);
    EXPECT_EQ(this->box.selColor(), QColor(Qt::red));  // the insertion format, nothing selected
    EXPECT_TRUE(this->box.selBold());
    this->box.setSelText("ALARM");
    this->box.setSelColor(Qt::black);
    this->box.setSelBold(false);
    this->box.setSelText(" ok");
    EXPECT_EQ(this->box.text(), "plain ALARM ok");

    const Seen plain = this->formatAt(0, 5);
    const Seen alarm = this->formatAt(6, 5);
    // "plain " fills 0 to 5, "ALARM" 6 to 10 and " ok" 11 to 13, so the word itself starts at 12.
    const Seen ok = this->formatAt(12, 2);
    EXPECT_NE(plain.color, QColor(Qt::red));
    EXPECT_FALSE(plain.bold);
    EXPECT_EQ(alarm.color, QColor(Qt::red));
    EXPECT_TRUE(alarm.bold);
    EXPECT_EQ(ok.color, QColor(Qt::black));
    EXPECT_FALSE(ok.bold);
}

TYPED_TEST(TextBoxTest, SettingFormatWithoutSelectionChangesNoText)
{
    this->append("abc");
    this->box.setSelStart(1);
    this->box.setSelItalic(true);
    this->box.setSelUnderline(true);
    this->box.setSelFontSize(20);
    EXPECT_TRUE(this->box.selItalic());
    EXPECT_DOUBLE_EQ(this->box.selFontSize(), 20);
    // Moving the caret away discards the pending format. As nothing was typed at position 1, the
    // three characters must still look as they did.
    const Seen whole = this->formatAt(0, 3);
    EXPECT_FALSE(whole.italic);
    EXPECT_FALSE(whole.underline);
    EXPECT_NE(whole.size, 20);
}

TYPED_TEST(TextBoxTest, TheInsertionPointTakesTheFormatOfTheCharacterBeforeIt)
{
    // Set while the box is empty, this colour survives the caret move in append, because there is
    // no character to take another format from.
    this->box.setSelColor(Qt::red);
    this->append("r");
    this->box.setSelColor(Qt::blue);
    this->box.setSelText("b");  // "rb": red then blue
    ASSERT_EQ(this->box.text(), "rb");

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
        this->box.setSelStart(c.position);
        EXPECT_EQ(this->box.selLength(), 0);
        EXPECT_EQ(this->box.selColor(), c.expected) << "at " << c.position;
    }

    // Writing in the middle takes the format of the character before.
    this->box.setSelStart(1);
    // Position 1 lies between the red "r" and the blue "b"; the new character must follow its left
    // neighbour.
    this->box.setSelText("x");
    EXPECT_EQ(this->box.text(), "rxb");
    EXPECT_EQ(this->formatAt(1, 1).color, QColor(Qt::red));
}

TYPED_TEST(TextBoxTest, AnEmptyBoxKeepsItsInsertionFormat)
{
    this->box.setSelColor(Qt::darkGreen);
    this->box.setSelFontName("Monospace");
    // With no text there is no neighbouring character, so this move must leave colour and font as
    // set.
    this->box.setSelStart(0);
    EXPECT_EQ(this->box.selColor(), QColor(Qt::darkGreen));
    this->box.setSelText("first");
    const Seen first = this->formatAt(0, 5);
    EXPECT_EQ(first.color, QColor(Qt::darkGreen));
    EXPECT_EQ(first.font, "Monospace");
}

TYPED_TEST(TextBoxTest, FormatSettersChangeTheSelectedTextOnly)
{
    this->append("one two three");
    this->box.setSelStart(4);
    this->box.setSelLength(3);
    EXPECT_EQ(this->box.selText(), "two");
    this->box.setSelBold(true);
    this->box.setSelItalic(true);
    this->box.setSelUnderline(true);
    this->box.setSelColor(QColor(0, 0, 200));
    this->box.setSelFontSize(18);
    this->box.setSelFontName("Serif");
    // Checked before formatAt is called, as that moves the selection.
    EXPECT_EQ(this->box.selText(), "two");  // the selection stays

    const struct {
        int start;
        int length;
        bool changed;
    } cases[] = {{0, 4, false}, {4, 3, true}, {5, 1, true}, {7, 6, false}};
    // Comparing with c.changed tests both directions: the word and a character inside it carry the
    // new format, and the text on either side, spaces included, does not.
    for (const auto& c : cases) {
        const Seen seen = this->formatAt(c.start, c.length);
        EXPECT_EQ(seen.bold, c.changed) << c.start;
        EXPECT_EQ(seen.italic, c.changed) << c.start;
        EXPECT_EQ(seen.underline, c.changed) << c.start;
        EXPECT_EQ(seen.color == QColor(0, 0, 200), c.changed) << c.start;
        EXPECT_EQ(seen.size == 18, c.changed) << c.start;
        EXPECT_EQ(seen.font == "Serif", c.changed) << c.start;
    }
}

TYPED_TEST(TextBoxTest, SelTextReplacesTheSelection)
{
    this->append("abcdef");
    this->box.setSelStart(2);
    this->box.setSelLength(2);
    this->box.setSelText("XYZ");
    EXPECT_EQ(this->box.text(), "abXYZef");
    // The caret ends after the inserted text: start 2 plus 3 new characters is 5.
    EXPECT_EQ(this->box.selStart(), 5);
    EXPECT_EQ(this->box.selLength(), 0);
    this->box.setSelStart(5);
    this->box.setSelLength(100);  // clipped at the end
    EXPECT_EQ(this->box.selText(), "ef");
}

TYPED_TEST(TextBoxTest, LineBreaksCountOneCharacter)
{
    this->box.setText("first\r\nsecond\rthird\nfourth");
    EXPECT_EQ(this->box.text(), "first\nsecond\nthird\nfourth");
    // The CR LF pair and the lone CR each become one character: 5 + 1 + 6 + 1 + 5 + 1 + 6 = 25.
    EXPECT_EQ(this->box.textLength(), 25);
    EXPECT_EQ(this->box.selStart(), 0);
    this->box.setSelStart(6);
    this->box.setSelLength(6);
    EXPECT_EQ(this->box.selText(), "second");
    this->box.setSelStart(5);
    this->box.setSelLength(8);
    EXPECT_EQ(this->box.selText(), "\nsecond\n");
    this->append("\r\nfifth");
    EXPECT_EQ(this->box.text(), "first\nsecond\nthird\nfourth\nfifth");
    this->box.setText("");
    EXPECT_EQ(this->box.textLength(), 0);
}

TYPED_TEST(TextBoxTest, FindSearchesTheRangeAndSelectsTheHit)
{
    // The lines start at 0, 13, 28 and 43. "NODE1" covers 22 to 26, so an exclusive end of 27 just
    // admits it and 26 does not. An end of -1 means the end of the text.
    this->box.setText("Copy started\nERROR on NODE1\nerror on NODE2\nCopy ended");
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
        // A known caret position, so that a miss can be seen to leave the selection where it was.
        this->box.setSelStart(3);
        const int found = this->box.find(c.what, c.start, c.end, c.matchCase);
        EXPECT_EQ(found, c.expected) << c.what << " from " << c.start;
        if (c.expected >= 0) {
            EXPECT_EQ(this->box.selStart(), c.expected);
            EXPECT_EQ(this->box.selText().compare(c.what, Qt::CaseInsensitive), 0) << c.what;
        } else {
            EXPECT_EQ(this->box.selStart(), 3);  // the selection is left alone
            EXPECT_EQ(this->box.selLength(), 0);
        }
    }
}

TYPED_TEST(TextBoxTest, LineFromCharCountsParagraphsWithoutWrapping)
{
    this->box.setRightMargin(65535);
    this->box.resize(200, 200);
    this->box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&this->box));
    this->box.setText("zero\n" + QString(500, 'x') + "\ntwo\n\nfour");
    const struct {
        int position;
        int line;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {400, 1}, {506, 2}, {509, 2}, {510, 3}, {511, 4}, {515, 4}, {999, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(this->box.lineFromChar(c.position), c.line) << "at " << c.position;
}

TEST_F(RichTextBoxTest, LineFromCharCountsWrappedLines)
{
    // The margin is given in twips, so the pixel width is converted to hold at whatever resolution
    // the test runs.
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
    // A lower bound that does not depend on the font. With words 30 pixels wide, perLine is 150 /
    // 30 + 1 = 6, so at least 60 / 6 = 10 lines are expected; the extra one allows for a trailing
    // space that need not fit.
    EXPECT_GE(wrapped, 60 / perLine);
}

TEST_F(RichTextBoxTest, RightMarginSetsTheWrapping)
{
    // The values sit on the edges: 32768 is the first that turns wrapping off, 32767 the last that
    // wraps at a fixed width, and 0 wraps at the widget's own width.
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
        // Qt uses this value as a pixel width in this mode alone, so the other modes are not
        // compared.
        if (c.mode == QTextEdit::FixedPixelWidth) {
            EXPECT_EQ(box.lineWrapColumnOrWidth(), toPixelsX(c.twips)) << c.twips;
        }
    }
}

TYPED_TEST(TextBoxTest, BackColourPaintsTheViewport)
{
    this->box.resize(100, 60);
    this->box.setBackColor(QColor(10, 40, 90));
    EXPECT_EQ(this->box.backColor(), QColor(10, 40, 90));
    this->box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&this->box));
    // The box is empty, so the middle pixel shows pure background.
    const QImage image = this->box.viewport()->grab().toImage();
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
    // Braces delimit groups in RTF, so they must be escaped on writing to come back as text. The
    // line break starts the second paragraph and belongs to no run, hence three runs and paragraph
    // index 1 for the last.
    box.setSelText("\ngreen {x}");
    const RtfDocument doc = readRtf(box.textRtf());
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    EXPECT_EQ(doc.plainText, "normal red bold\ngreen {x}");
    ASSERT_EQ(doc.runs.size(), 3);
    EXPECT_EQ(doc.runs.at(0).text, "normal ");
    // No colour was set for this text, so the RTF must name none rather than write the default as
    // black.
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
    // Latin-1 maps each byte to one character, so this compares the file with the RTF byte for
    // byte.
    EXPECT_EQ(QString::fromLatin1(file.readAll()), box.textRtf());

    // The folder does not exist in the fresh temporary directory, so the file cannot be created
    // there.
    EXPECT_FALSE(box.saveRtf(dir.filePath("missing/folder/log.rtf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(LogTextBoxTest, ALargeRightMarginKeepsLinesWhole)
{
    box.setRightMargin(65535);
    EXPECT_EQ(box.lineWrapMode(), QPlainTextEdit::NoWrap);
    box.setRightMargin(0);
    EXPECT_EQ(box.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(box.isUndoRedoEnabled());
}

TEST_F(LogTextBoxTest, StruckThroughTextIsReported)
{
    box.setSelStrikeThru(true);
    append("gone");
    box.setSelStart(box.textLength());
    // At the end of the text the caret has taken on the strike-through of "gone", so it must be
    // switched off before writing on. " kept" starts at 4 with its space, and the word itself at
    // 5.
    box.setSelStrikeThru(false);
    box.setSelText(" kept");
    box.setSelStart(0);
    box.setSelLength(4);
    EXPECT_TRUE(box.selStrikeThru());
    box.setSelStart(5);
    box.setSelLength(4);
    EXPECT_FALSE(box.selStrikeThru());
}

}  // namespace
