// The history writer's entries in the history log.
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include "quorvane/support/history.h"
#include "supportfixture.h"

using namespace modQuorvane;

namespace {

// The character format at a position of the log.
QTextCharFormat formatAt(platform::ui::RichTextBox* log, int position)
{
    QTextCursor cursor(log->document());
    // A cursor reports the format of the character before it, so it is placed one past the
    // character asked for. The position must therefore be less than the length of the text.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

class HistoryTest : public SupportTest {
protected:
    platform::ui::RichTextBox* log() { return form->txtLog; }
};

TEST(HistoryTimeStamp, IsMonthDayYearTwelveHourClockAndTwoBlanks)
{
    // The day has no leading zero but the hour has one: 09 and 12 match, 00 and 13 do not. The two
    // blanks at the end separate the stamp from the text of the entry.
    const QRegularExpression stamp(
        QStringLiteral("^\\S+ [1-9]\\d? \\d{4} (0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d \\S+  $"));
    EXPECT_TRUE(stamp.match(HistoryTimeStamp()).hasMatch()) << HistoryTimeStamp().toStdString();
}

TEST_F(HistoryTest, AnEntryIsATimeStampedLineInTheCallersColourAndWeight)
{
    // A known first line makes the line break visible that WriteHistory puts before an entry.
    log()->setText(QStringLiteral("BANNER"));
    WriteHistory(QStringLiteral("Copied."), false, 0x404040);
    const QString text = log()->text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("BANNER\n"))) << text.toStdString();
    // The six letters of BANNER and the line break put the stamp at position 7.
    const int stampStart = 7;
    const int textStart = int(text.indexOf(QStringLiteral("Copied.")));
    EXPECT_EQ(text.mid(stampStart, textStart - stampStart), HistoryTimeStamp());
    EXPECT_TRUE(text.endsWith(QStringLiteral("Copied.")));

    const QTextCharFormat stamp = formatAt(log(), stampStart);
    // The stamp is dark blue and bold whatever the caller passes, here grey and not bold.
    EXPECT_EQ(stamp.foreground().color(), QColor(0, 0, 0x40));
    EXPECT_EQ(stamp.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(stamp.fontPointSize(), 8);
    EXPECT_TRUE(stamp.fontFamilies().toStringList().contains(QStringLiteral("Courier New")));
    const QTextCharFormat body = formatAt(log(), textStart);
    EXPECT_EQ(body.foreground().color(), QColor(0x40, 0x40, 0x40));
    EXPECT_NE(body.fontWeight(), QFont::Bold);
    EXPECT_FALSE(body.fontItalic());
    EXPECT_FALSE(body.fontUnderline());
}

TEST_F(HistoryTest, TextAfterAnEntryIsBlackAndNotBold)
{
    WriteHistory(QStringLiteral("Failed"), true, 0xAC);
    // 0xAC is a Windows colour value, so its low byte is red and the result is QColor(172, 0, 0).
    EXPECT_EQ(formatAt(log(), log()->textLength() - 1).foreground().color(), QColor(0xAC, 0, 0));
    // Text inserted at the end takes the insertion format the writer leaves behind. If that were
    // not reset, it would come out red and bold like the entry.
    log()->setSelText(QStringLiteral("typed"));
    const QTextCharFormat typed = formatAt(log(), log()->textLength() - 1);
    EXPECT_EQ(typed.foreground().color(), QColor(Qt::black));
    EXPECT_NE(typed.fontWeight(), QFont::Bold);
}

TEST_F(HistoryTest, ALineBreakInTheTextSpreadsTheEntryOverLines)
{
    WriteHistory(QStringLiteral("\r\nCan't access\r\nERROR_BAD_NETPATH"), true, 0xAC);
    // Each "\r\n" counts as one line break in the log. The text begins with one, so the stamp
    // stands alone on the third line from the end and the two parts follow it.
    const QStringList lines = log()->text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[lines.size() - 3].endsWith(HistoryTimeStamp()));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Can't access"));
    EXPECT_EQ(lines.last(), QStringLiteral("ERROR_BAD_NETPATH"));
    EXPECT_EQ(formatAt(log(), log()->textLength() - 1).fontWeight(), QFont::Bold);
}

TEST_F(HistoryTest, AnEntryIsAppendedAtTheEndWhateverIsSelected)
{
    log()->setText(QStringLiteral("first line of the log"));
    // The word "first" is selected, and an entry written at the selection would replace it.
    log()->setSelStart(0);
    log()->setSelLength(5);
    WriteHistory(QString(), false, 0);
    // An empty text writes the line break and the time stamp only.
    EXPECT_EQ(log()->text(), QStringLiteral("first line of the log\n") + HistoryTimeStamp());
    // The caret ends up behind the entry with nothing selected, so whatever is inserted next
    // follows it.
    EXPECT_EQ(log()->selLength(), 0);
    EXPECT_EQ(log()->selStart(), log()->textLength());
}

// The log after its first line as runs of one format: each run's text (time
// stamps masked) with the parts of its format the writer sets, and the block
// formats.
QStringList runs(platform::ui::RichTextBox* log)
{
    // The two ways of writing can fall in different seconds, so the stamps are masked before the
    // runs are compared.
    static const QRegularExpression stamp(QStringLiteral("\\S+ [1-9]\\d? \\d{4} \\d\\d:\\d\\d:\\d\\d \\S+  "));
    const auto describe = [](const QTextCharFormat& f) {
        return f.foreground().color().name() + QLatin1Char('|') + QString::number(f.fontWeight()) + QLatin1Char('|') +
               QString::number(f.fontPointSize()) + QLatin1Char('|') + f.fontFamilies().toStringList().join(',') +
               QLatin1Char('|') + QString::number(f.fontUnderline()) + QString::number(f.fontItalic());
    };
    QStringList result;
    // Starts at the second block, as the first holds only the banner.
    for (QTextBlock block = log->document()->begin().next(); block.isValid(); block = block.next()) {
        // The format of the block itself is listed too, because a difference there does not show
        // in the text, least of all in an empty line.
        result << QStringLiteral("block ") + describe(block.charFormat());
        // A fragment is a stretch of text in one format, so a change of format in the wrong place
        // splits the list differently.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QString text = it.fragment().text();
            text.replace(stamp, QStringLiteral("<stamp>"));
            result << text + QStringLiteral(" = ") + describe(it.fragment().charFormat());
        }
    }
    return result;
}

TEST_F(HistoryTest, EntriesWrittenTogetherAreTheEntriesWrittenOneByOne)
{
    const struct {
        const char* why;
        QStringList texts;
        bool bold;
        // 0x400000 is blue 0x40, which with bold gives the colour and weight of the stamp, so
        // there the text differs least from the stamp before it.
        std::uint32_t color;
    } cases[] = {
        {"one", {"\\\\ATLAS"}, false, 0x404040},
        {"two", {"\\\\ATLAS", "\\\\BOREAS"}, false, 0x404040},
        {"many, bold", {"a", "b", "c", "d", "e"}, true, 0xAC},
        {"a text of the stamp's format", {"a", "b", "c"}, true, 0x400000},
        {"line breaks", {"x", "one\r\ntwo", "y"}, false, 0},
        {"an empty first text", {"", "b", "c"}, false, 0x404040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        log()->setText(QStringLiteral("BANNER"));
        // A bold red entry comes first in both rounds, so a format carried over from it into the
        // next entries would show.
        WriteHistory(QStringLiteral("before"), true, 0xAC);
        for (const QString& text : c.texts)
            WriteHistory(text, c.bold, c.color);
        const QStringList oneByOne = runs(log());
        // The runs cannot show the format that the next inserted text would get, so it is kept and
        // compared separately.
        const QTextCharFormat afterOneByOne = log()->insertionFormat();

        // The log is set back to the same start, and now one call writes all the texts.
        log()->setText(QStringLiteral("BANNER"));
        WriteHistory(QStringLiteral("before"), true, 0xAC);
        WriteHistoryLines(c.texts, c.bold, c.color);
        EXPECT_EQ(runs(log()), oneByOne);
        EXPECT_EQ(log()->insertionFormat(), afterOneByOne);
        EXPECT_EQ(log()->selStart(), log()->textLength());
    }
}

}  // namespace
