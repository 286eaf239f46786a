/*
 * Reads RTF text in one pass into plain text, formatted runs, fonts and colours. Braces save and
 * restore the formatting state, backslashes go through controlWord() to apply() or
 * controlSymbol(), and what yields a character ends in character(), which sends it to the place
 * the current destination names. The font and colour tables must come before the text that uses
 * them, because each run looks up its font and colour as its characters arrive.
 */
#include "common/rtfreader.h"

#include <QSet>

namespace {

// Where characters go: into the document, into a font name, into the colour table, where only ";"
// counts, or nowhere.
enum class Destination { Text, FontTable, ColorTable, Skip };

// All that a group inherits and its closing brace undoes. Values that must outlast a group, such
// as the tables and the paragraph number, are members of Reader instead.
struct State {
    Destination destination = Destination::Text;
    int font = 0;
    // In half points, so 24 is 12 points.
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int unicodeSkip = 1;  // \ucN
};

// Destinations whose content is no text of the document.
const QSet<QString>& skippedDestinations()
{
    static const QSet<QString> names{
        QStringLiteral("info"),     QStringLiteral("stylesheet"), QStringLiteral("pict"),
        QStringLiteral("header"),   QStringLiteral("footer"),     QStringLiteral("headerl"),
        QStringLiteral("headerr"),  QStringLiteral("footerl"),    QStringLiteral("footerr"),
        QStringLiteral("object"),   QStringLiteral("filetbl"),    QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"), QStringLiteral("xmlnstbl"),  QStringLiteral("themedata"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"), QStringLiteral("fldinst"),
    };
    return names;
}

class Reader {
public:
    explicit Reader(const QString& text) : in_(text) {}

    RtfDocument read()
    {
        RtfDocument doc;
        // The opening brace is only checked here, not consumed; the loop reads it again and pushes
        // the first state.
        if (!in_.startsWith(QLatin1String("{\\rtf"))) {
            doc.error = QStringLiteral("the text does not start with {\\rtf");
            return doc;
        }
        doc_ = &doc;
        while (pos_ < in_.size()) {
            const QChar c = in_.at(pos_);
            if (c == QLatin1Char('{')) {
                ++pos_;
                // The group starts with a copy of the formatting outside it: in "{\b x}y" the x is
                // bold and the y is not.
                stack_.append(state_);
                pendingSkip_ = 0;
            } else if (c == QLatin1Char('}')) {
                ++pos_;
                // Must run before the state is restored, since it looks at the destination of the
                // group that is closing.
                endGroup();
                if (stack_.isEmpty()) {
                    doc.error = QStringLiteral("a group closes that was not opened");
                    return doc;
                }
                state_ = stack_.takeLast();
                pendingSkip_ = 0;
                if (stack_.isEmpty()) {
                    // Whatever follows this brace is not read.
                    finished_ = true;  // the document's own group
                    break;
                }
            } else if (c == QLatin1Char('\\')) {
                controlWord();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // Bare line ends only lay out the source; they are neither text nor paragraph
                // breaks.
                ++pos_;
            } else {
                ++pos_;
                character(c);
            }
        }
        if (!finished_) {
            doc.error = QStringLiteral("unbalanced groups: the document does not end");
            return doc;
        }
        // One more than the breaks: a document without \par has one paragraph, and a final \par
        // leaves an empty last one that counts.
        doc.paragraphs = paragraph_ + 1;
        doc.ok = true;
        return doc;
    }

private:
    void endGroup()
    {
        // Saves a name that has no closing semicolon, as in "{\f1 Arial}".
        if (state_.destination == Destination::FontTable && !fontName_.isEmpty())
            finishFont();
    }

    void finishFont()
    {
        // A font number defined twice keeps the later name.
        doc_->fonts.insert(fontNumber_, fontName_.trimmed());
        fontName_.clear();
    }

    void controlWord()
    {
        ++pos_;  // the backslash
        if (pos_ >= in_.size())
            return;
        const QChar c = in_.at(pos_);
        // A backslash before a non-letter is a symbol of one character, with no number or
        // delimiter space to read.
        if (!c.isLetter()) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && in_.at(pos_).isLetter() && in_.at(pos_).unicode() < 128)
            ++pos_;
        const QString word = in_.mid(start, pos_ - start);
        bool hasParameter = false;
        int parameter = 0;
        const qsizetype numberStart = pos_;
        if (pos_ < in_.size() && in_.at(pos_) == QLatin1Char('-'))
            ++pos_;
        while (pos_ < in_.size() && in_.at(pos_).isDigit())
            ++pos_;
        // A minus sign without digits is no parameter: in "\b-x" the position goes back, and "-x"
        // is read as text.
        if (pos_ > numberStart && !(pos_ == numberStart + 1 && in_.at(numberStart) == QLatin1Char('-'))) {
            hasParameter = true;
            // toInt() gives 0 for a number too large for an int.
            parameter = in_.mid(numberStart, pos_ - numberStart).toInt();
        } else {
            pos_ = numberStart;
        }
        if (pos_ < in_.size() && in_.at(pos_) == QLatin1Char(' '))
            ++pos_;  // the delimiter belongs to the word
        apply(word, hasParameter, parameter);
    }

    void controlSymbol(QChar c)
    {
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}': character(c); break;
        case '~': character(QChar(0x00A0)); break;
        case '_': character(QChar(0x2011)); break;
        // Lasts until the group closes and the outer state returns, unless a later table word
        // changes the destination.
        case '*': state_.destination = Destination::Skip; break;
        case '\'': {
            // Near the end of the text fewer than two characters may be left, so the position
            // moves by what was really taken. "\'e9" gives the character 0xE9; digits that are not
            // hexadecimal are dropped.
            const QString hex = in_.mid(pos_, 2);
            pos_ += hex.size();
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            if (ok)
                character(QChar(byte));  // Latin-1 stands in for the code page here
            break;
        }
        case '\r':
        case '\n': paragraphBreak(); break;  // a backslash before a line end is \par
        default: break;                      // \- \| \: and the rest: nothing to read
        }
    }

    void apply(const QString& word, bool hasParameter, int parameter)
    {
        // A switch word without a number turns its format on: \b and \b1 set bold, \b0 clears it.
        const bool on = !hasParameter || parameter != 0;
        if (skippedDestinations().contains(word)) {
            state_.destination = Destination::Skip;
        } else if (word == QLatin1String("fonttbl")) {
            state_.destination = Destination::FontTable;
        } else if (word == QLatin1String("colortbl")) {
            state_.destination = Destination::ColorTable;
        } else if (state_.destination == Destination::Skip) {
            // nothing inside a skipped destination counts
        } else if (state_.destination == Destination::FontTable) {
            if (word == QLatin1String("f")) {
                // A new \f inside the table also ends a name still open, before the number it
                // belongs to is overwritten.
                if (!fontName_.isEmpty())
                    finishFont();
                fontNumber_ = parameter;
            } else if (word == QLatin1String("u")) {
                unicodeCharacter(parameter);
            }
        } else if (state_.destination == Destination::ColorTable) {
            int* channel = word == QLatin1String("red")     ? &red_
                           : word == QLatin1String("green") ? &green_
                           : word == QLatin1String("blue")  ? &blue_
                                                            : nullptr;
            if (channel) {
                *channel = parameter;
                // Tells black, written \red0\green0\blue0, from an entry that names no colour at
                // all.
                colorSet_ = true;
            }
        } else if (word == QLatin1String("par")) {
            paragraphBreak();
        } else if (word == QLatin1String("line")) {
            // A line separator stays within the paragraph, so the paragraph number does not
            // change.
            character(QChar(0x2028));
        } else if (word == QLatin1String("tab")) {
            character(QLatin1Char('\t'));
        } else if (word == QLatin1String("u")) {
            unicodeCharacter(parameter);
        } else if (word == QLatin1String("uc")) {
            state_.unicodeSkip = parameter;
        } else if (word == QLatin1String("f")) {
            state_.font = parameter;
        } else if (word == QLatin1String("fs")) {
            state_.halfPoints = hasParameter ? parameter : 24;
        } else if (word == QLatin1String("cf")) {
            state_.color = parameter;
        } else if (word == QLatin1String("b")) {
            state_.bold = on;
        } else if (word == QLatin1String("i")) {
            state_.italic = on;
        } else if (word == QLatin1String("ul")) {
            state_.underline = on;
        } else if (word == QLatin1String("ulnone")) {
            state_.underline = false;
        } else if (word == QLatin1String("plain")) {
            const State kept = state_;
            state_ = State{};
            state_.destination = kept.destination;
            state_.unicodeSkip = kept.unicodeSkip;
            state_.font = deff_;
        } else if (word == QLatin1String("deff")) {
            deff_ = parameter;
            state_.font = parameter;
        }
        // Every other word (\rtf1, \ansi, \pard, \viewkind4 ...) changes nothing read here.
    }

    void unicodeCharacter(int parameter)
    {
        // RTF writes units above 32767 as negative numbers: -10179 becomes 55357, or 0xD83D. A
        // character outside the 16-bit range comes as two such words, whose halves are appended
        // one after the other.
        const char16_t unit = static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter);
        character(QChar(unit), false);
        pendingSkip_ = state_.unicodeSkip;
    }

    void paragraphBreak()
    {
        pendingSkip_ = 0;
        // Breaks inside tables or skipped groups do not count as paragraphs.
        if (state_.destination != Destination::Text)
            return;
        doc_->plainText += QLatin1Char('\n');
        ++paragraph_;
    }

    void character(QChar c, bool countsForSkip = true)
    {
        if (countsForSkip && pendingSkip_ > 0) {
            --pendingSkip_;  // the replacement of the \uN before
            return;
        }
        switch (state_.destination) {
        case Destination::Skip: return;
        case Destination::FontTable:
            if (c == QLatin1Char(';'))
                finishFont();
            else
                fontName_ += c;
            return;
        case Destination::ColorTable:
            if (c == QLatin1Char(';')) {
                // The entry's place in the list is its \cf number. For ";\red255\green0\blue0;"
                // entry 0 is an invalid QColor and entry 1 is red.
                doc_->colors.append(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        case Destination::Text: break;
        }
        doc_->plainText += c;
        RtfRun run;
        run.paragraph = paragraph_;
        // A number missing from the table gives an empty font name.
        run.font = doc_->fonts.value(state_.font);
        run.size = state_.halfPoints / 2.0;
        // Color 0 and numbers past the end of the table both give an invalid QColor, meaning no
        // colour was set.
        run.color = state_.color > 0 ? doc_->colors.value(state_.color) : QColor();
        run.bold = state_.bold;
        run.italic = state_.italic;
        run.underline = state_.underline;
        if (!doc_->runs.isEmpty()) {
            RtfRun& last = doc_->runs.last();
            // Equal neighbours join into one run, even across groups. The paragraph is compared
            // too, so no run spans a break; the "\n" itself is in plainText only.
            if (last.paragraph == run.paragraph && last.font == run.font && last.size == run.size &&
                last.color == run.color && last.bold == run.bold && last.italic == run.italic &&
                last.underline == run.underline) {
                last.text += c;
                return;
            }
        }
        run.text = c;
        doc_->runs.append(run);
    }

    const QString in_;
    qsizetype pos_ = 0;
    // Points to the local document in read(), so the helpers may use it only while that call runs.
    RtfDocument* doc_ = nullptr;
    State state_;
    QList<State> stack_;
    bool finished_ = false;
    int pendingSkip_ = 0;
    int paragraph_ = 0;
    int deff_ = 0;
    int fontNumber_ = 0;
    QString fontName_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
};

}  // namespace

// Each call gets a new Reader, because its position and tables are not reset after a read.
RtfDocument readRtf(const QString& rtf) { return Reader(rtf).read(); }
