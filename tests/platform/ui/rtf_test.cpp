/*
 * Checks an RTF writer by a round trip and by the text it produces. In the round trip, segments
 * are typed into the fixture's QTextDocument, write() turns that into RTF, and readRtf() parses
 * the RTF back into runs. The expected runs are derived from the same segments, so both
 * conversions must agree on what a missing font, size or colour means. Because that would hide a
 * mistake shared by writer and reader, further tests look at the raw RTF and feed the reader
 * hand-written input.
 */
#include "platform/ui/rtf.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "common/rtfreader.h"

using platform::ui::rtf::write;

namespace {

// A piece of a document: text in a format, or (paragraph) a paragraph break.
struct Segment {
    QString text{};
    QString font{};     // empty: the document's font
    double size = 0;    // 0: the document's size
    QColor color{};     // invalid: automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool paragraph = false;
};

// The other fields keep their defaults, because build() and expectedRuns() both test the flag
// first and skip the rest of the segment.
Segment breakHere()
{
    Segment s;
    s.paragraph = true;
    return s;
}

class RtfWriter : public ::testing::Test {
protected:
    // expectedRuns() fills in this same family and size for segments that leave them out, so the
    // two places must change together.
    void SetUp() override { document.setDefaultFont(QFont("DejaVu Sans", 10)); }

    // The cursor starts at the beginning of the document, so call this once per test: a second
    // call would put its text in front of the first.
    void build(const QList<Segment>& segments)
    {
        QTextCursor cursor(&document);
        for (const Segment& s : segments) {
            if (s.paragraph) {
                cursor.insertBlock();
                continue;
            }
            QTextCharFormat format;
            // A family or size the segment leaves out stays unset in the format, so the writer has
            // to take it from the document's default font.
            if (!s.font.isEmpty())
                format.setFontFamilies({s.font});
            if (s.size > 0)
                format.setFontPointSize(s.size);
            if (s.color.isValid())
                format.setForeground(s.color);
            format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(s.italic);
            format.setFontUnderline(s.underline);
            cursor.insertText(s.text, format);
        }
    }

    // What the reader must give back for the segments.
    static QList<RtfRun> expectedRuns(const QList<Segment>& segments)
    {
        // One run is expected per text segment, so neighbours within a paragraph must differ in
        // some format, or the document could join them into a single run.
        QList<RtfRun> runs;
        int paragraph = 0;
        for (const Segment& s : segments) {
            if (s.paragraph) {
                // A break adds no run, only a number. With two breaks in a row the numbers go from
                // 1 to 3, and the empty paragraph 2 shows up in no run.
                ++paragraph;
                continue;
            }
            RtfRun run;
            run.text = s.text;
            run.paragraph = paragraph;
            run.font = s.font.isEmpty() ? "DejaVu Sans" : s.font;
            run.size = s.size > 0 ? s.size : 10;
            run.color = s.color;
            run.bold = s.bold;
            run.italic = s.italic;
            run.underline = s.underline;
            runs.append(run);
        }
        return runs;
    }

    // The size check must be an ASSERT, since the loop indexes both lists. It leaves only this
    // function, so the calling test still goes on to its later checks.
    static void expectRuns(const QList<RtfRun>& actual, const QList<RtfRun>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (int i = 0; i < actual.size(); ++i) {
            const RtfRun& a = actual.at(i);
            const RtfRun& e = expected.at(i);
            const std::string where = "run " + std::to_string(i) + " \"" + e.text.toStdString() + "\"";
            EXPECT_EQ(a.text, e.text) << where;
            EXPECT_EQ(a.paragraph, e.paragraph) << where;
            EXPECT_EQ(a.font, e.font) << where;
            // RTF gives sizes in half points, so 7.5 travels as the whole number 15 and comes back
            // exact.
            EXPECT_DOUBLE_EQ(a.size, e.size) << where;
            EXPECT_EQ(a.color, e.color) << where;
            EXPECT_EQ(a.bold, e.bold) << where;
            EXPECT_EQ(a.italic, e.italic) << where;
            EXPECT_EQ(a.underline, e.underline) << where;
        }
    }

    QTextDocument document;
};

TEST_F(RtfWriter, ManyRunsComeBackWithTheirFormats)
{
    const QColor red(255, 0, 0);
    const QColor teal(0, 128, 128);
    QList<Segment> segments = {
        {"plain start ", {}, 0, {}},
        {"red", {}, 0, red},
        {" bold", {}, 0, red, true},
        {" italic", {}, 0, red, true, true},
        {" underlined", {}, 0, red, true, true, true},
        {" back to plain", {}, 0, {}},
        breakHere(),
        {"Serif 14", "Serif", 14, {}},
        {" teal 7.5", "Serif", 7.5, teal},
        {" mono", "Monospace", 0, teal, false, false, true},
        {" red again", {}, 0, red},
        breakHere(),
        breakHere(),  // an empty paragraph
        {"after the empty one", {}, 0, {}, false, true},
        breakHere(),
        {"last", {}, 24, red, true},
    };
    build(segments);
    const QString rtf = write(document);
    const RtfDocument doc = readRtf(rtf);
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    expectRuns(doc.runs, expectedRuns(segments));
    // Four breaks give five paragraphs, the empty one included.
    EXPECT_EQ(doc.paragraphs, 5);
    EXPECT_EQ(doc.plainText, document.toPlainText());

    // One table entry per colour and per font family used.
    EXPECT_EQ(doc.colors.size(), 3);  // automatic, red, teal
    EXPECT_FALSE(doc.colors.at(0).isValid());
    // The set comparison ignores the order of the table and would also hide a family listed twice;
    // the size check below catches that.
    EXPECT_EQ(QSet<QString>(doc.fonts.begin(), doc.fonts.end()),
              QSet<QString>({"DejaVu Sans", "Serif", "Monospace"}));
    EXPECT_EQ(doc.fonts.size(), 3);
}

TEST_F(RtfWriter, TextIsEscaped)
{
    // U+2028 is a line break inside a paragraph. The result is compared with this string and not
    // with toPlainText(), which would turn the separator into a newline.
    const QString text = QString("back\\slash {braces} tab\there line") + QChar(0x2028) + "break" +
                         QString::fromUtf8(" é ü € 中 ＡＺ 😀 ﬀ");
    build({{text}});
    const QString rtf = write(document);
    const RtfDocument doc = readRtf(rtf);
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    EXPECT_EQ(doc.plainText, text);

    // Written as word processors expect it.
    EXPECT_TRUE(rtf.contains("back\\\\slash \\{braces\\} tab\\tab here line\\line break"));
    EXPECT_TRUE(rtf.contains("\\u233?"));           // é
    EXPECT_TRUE(rtf.contains("\\u20013?"));         // 中
    // 0xFF21 is 65313, above the signed maximum of 32767, so it is written as 65313 - 65536 =
    // -223.
    EXPECT_TRUE(rtf.contains("\\u-223?"));          // Ａ (U+FF21): a signed 16-bit number
    // U+1F600 is the pair D83D DE00, that is 55357 and 56832; less 65536 each they become -10179
    // and -8704.
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?"));  // 😀 as a surrogate pair
    for (const QChar c : rtf)
        EXPECT_LT(c.unicode(), 128) << "a character outside ASCII was written as it is";
}

TEST_F(RtfWriter, TheDocumentHasTheExpectedFrame)
{
    build({{"one"}, breakHere(), {"two"}});
    const QString rtf = write(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0 {\\fonttbl{\\f0")) << rtf.toStdString();
    // The lone semicolon is the automatic colour, entry 0, which is there even when no text has a
    // colour.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;}"));
    EXPECT_TRUE(rtf.contains("\\viewkind4\\uc1\\pard"));
    EXPECT_TRUE(rtf.contains("\\fs20"));  // the default size, in half points
    // The lookahead keeps \pard from being counted as a \par.
    EXPECT_EQ(rtf.count(QRegularExpression("\\\\par(?!d)")), 1);  // between the two paragraphs only
    EXPECT_TRUE(rtf.trimmed().endsWith("two}")) << "no \\par after the last paragraph";
    // Escaped braces are text and are taken off both counts; what remains are the group braces,
    // which must pair up.
    EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));
}

TEST_F(RtfWriter, EmptyAndBlankDocuments)
{
    // The paragraph count is one more than the number of newlines, so even the empty text has one
    // paragraph.
    const struct {
        const char* text;
        int paragraphs;
    } cases[] = {{"", 1}, {"\n", 2}, {"\n\n\n", 4}};
    for (const auto& c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        const RtfDocument read = readRtf(write(doc));
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_EQ(read.paragraphs, c.paragraphs) << c.paragraphs;
        EXPECT_EQ(read.plainText, QString(c.text));
        EXPECT_TRUE(read.runs.isEmpty());
    }
}

// The reader itself, on text such as other writers produce.
TEST(RtfReader, ReadsWhatOtherWritersWrite)
{
    const QString rtf = QString::fromLatin1(
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue255;\\red10\\green20\\blue30;}\r\n"
        "{\\*\\generator Something 1.0;}{\\info{\\title Not text}}\r\n"
        "\\uc2\\pard\\plain\\fs20 caf\\'e9 \\u8364  \\u-3\\'3f\\'3fx\\par\r\n"
        "{\\b bold {\\i both}}\\cf2 \\ul under\\ul0  \\f0\\fs30 times\\line x\\tab y\\\\\\{\\}\\par\r\n"
        "\\unknownword12 \\cf1 blue}");
    const RtfDocument doc = readRtf(rtf);
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    EXPECT_EQ(doc.fonts.value(0), "Times");
    EXPECT_EQ(doc.fonts.value(1), "Arial");
    // The leading semicolon makes entry 0, so \cf1 and \cf2 refer to the two colours written out.
    ASSERT_EQ(doc.colors.size(), 3);
    EXPECT_EQ(doc.colors.at(2), QColor(10, 20, 30));
    EXPECT_EQ(doc.plainText, QString::fromUtf8("café €") + QChar(0xFFFD) + "x\nbold bothunder times" + QChar(0x2028) +
                                 "x\ty\\{}\nblue");
    EXPECT_EQ(doc.paragraphs, 3);

    // Runs are looked up by their text, so the test doesn't depend on where the reader splits
    // them. A miss is recorded as a failure and yields an empty run, which lets the remaining
    // checks go on.
    const auto runWith = [&doc](const QString& text) -> RtfRun {
        for (const RtfRun& run : doc.runs)
            if (run.text.contains(text))
                return run;
        ADD_FAILURE() << "no run with " << text.toStdString();
        return {};
    };
    // No \f comes before this text, so the font is the one named by \deff1.
    EXPECT_EQ(runWith("café").font, "Arial");
    EXPECT_DOUBLE_EQ(runWith("café").size, 10);
    EXPECT_TRUE(runWith("bold").bold);
    EXPECT_FALSE(runWith("bold").italic);
    EXPECT_TRUE(runWith("both").italic);
    // Bold was set inside the group, so its closing brace ends it.
    EXPECT_FALSE(runWith("under").bold);
    EXPECT_TRUE(runWith("under").underline);
    EXPECT_EQ(runWith("under").color, QColor(10, 20, 30));
    EXPECT_EQ(runWith("times").font, "Times");
    EXPECT_DOUBLE_EQ(runWith("times").size, 15);
    EXPECT_FALSE(runWith("times").underline);
    EXPECT_EQ(runWith("blue").color, QColor(0, 0, 255));
}

TEST(RtfReader, RefusesWhatIsNoDocument)
{
    // In the last text the brace closes the inner group only, and the outer one is still open at
    // the end.
    for (const char* text : {"", "plain text", "{\\rtf1 unclosed {group}"})
        EXPECT_FALSE(readRtf(text).ok) << text;
}

}  // namespace
