/*
 * Turns a text document into an RTF string. The body is built first, because looking up a run's
 * font and colour adds them to the tables, and the header that lists those tables is put in front
 * of it afterwards. Each run is compared with the one before, so that just the attributes that
 * differ are written.
 */
#include "platform/ui/rtf.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <cmath>
#include <cstdint>

namespace platform::ui::rtf {

namespace {

// What one run of text looks like, as RTF describes it.
struct RunFormat {
    int font = 0;        // index in the font table
    int halfPoints = 0;  // size
    int color = 0;       // index in the colour table; 0 automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// RTF sizes are whole half points, so 10.5 points gives 21.
int toHalfPoints(double points) { return static_cast<int>(std::lround(points * 2.0)); }

// The size for runs that set none. Qt reports -1 for the unit a font was not set in, hence the two
// tests: a font of 16 pixels is 12 points and gives 24.
int defaultHalfPoints(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return toHalfPoints(font.pointSizeF());
    if (font.pixelSize() > 0)
        return toHalfPoints(font.pixelSize() * 0.75);  // at 96 pixels an inch
    return 24;
}

// Text in a destination: \ { } escaped, characters outside ASCII as \uN?.
void appendEscaped(QString& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == u'\t') {
            // Tab and U+2028 are tested before the general ranges below, which would drop the one
            // and write the other as a plain escape.
            out += QLatin1String("\\tab ");
        } else if (u == 0x2028) {
            out += QLatin1String("\\line ");
        } else if (u == 0xFFFC || (u < 0x20)) {
            // objects and control characters have no text to write
        } else if (u > 127) {
            out += QLatin1String("\\u");
            out += QString::number(static_cast<std::int16_t>(u));
            out += QLatin1Char('?');
        } else {
            out += c;
        }
    }
}

// Holds the document by reference, so the document must outlive the writer.
class Writer {
public:
    explicit Writer(const QTextDocument& document)
        : document_(document),
          defaultFont_(document.defaultFont()),
          defaultHalfPoints_(defaultHalfPoints(defaultFont_))
    {
        // Registered before any run, so that index 0 is the default font, which both \deff0 and
        // the opening \f0 of the body refer to.
        fontIndex(defaultFont_.family());  // \deff0
    }

    QString write()
    {
        // First the runs, which fill the tables, then the document around them.
        QString body;
        // Mirrors the state a reader is in after the opening words: font 0, default size,
        // automatic colour, no styles. If the two differed, the first run could miss a change it
        // needs.
        RunFormat current;
        current.halfPoints = defaultHalfPoints_;
        body += QLatin1String("\\f0\\fs") + QString::number(defaultHalfPoints_) + QLatin1Char(' ');
        bool first = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            // Written between paragraphs, so an empty paragraph still yields its break and none
            // follows the last.
            if (!first)
                body += QLatin1String("\\par\r\n");
            first = false;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || fragment.text().isEmpty())
                    continue;
                const RunFormat next = formatOf(fragment.charFormat());
                appendChanges(body, current, next);
                // Kept across paragraphs as well: \par does not reset character formatting, so the
                // reader's state carries over too.
                current = next;
                appendEscaped(body, fragment.text());
            }
        }

        QString out = QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0 {\\fonttbl");
        for (int i = 0; i < fonts_.size(); ++i) {
            out += QLatin1String("{\\f") + QString::number(i) + QLatin1String("\\fnil\\fcharset0 ");
            QString name = fonts_.at(i);
            // A semicolon ends a font table entry, so the name must not contain one.
            name.remove(QLatin1Char(';'));
            appendEscaped(out, name);
            out += QLatin1String(";}");
        }
        // The lone semicolon is the empty entry 0, the automatic colour; the document's own
        // colours follow from 1.
        out += QLatin1String("}\r\n{\\colortbl ;");
        for (const QColor& color : std::as_const(colors_)) {
            out += QLatin1String("\\red") + QString::number(color.red()) + QLatin1String("\\green") +
                   QString::number(color.green()) + QLatin1String("\\blue") + QString::number(color.blue()) +
                   QLatin1Char(';');
        }
        out += QLatin1String("}\r\n\\viewkind4\\uc1\\pard");
        out += body;
        out += QLatin1String("}\r\n");
        return out;
    }

private:
    int fontIndex(const QString& family)
    {
        const QString name = family.isEmpty() ? QStringLiteral("Sans Serif") : family;
        qsizetype index = fonts_.indexOf(name);
        if (index < 0) {
            fonts_.append(name);
            index = fonts_.size() - 1;
        }
        return static_cast<int>(index);
    }

    int colorIndex(const QColor& color)
    {
        // Dropping the alpha lets colours that differ just in opacity share one entry.
        const QColor rgb = QColor(color.toRgb().rgb());  // opaque RGB only
        qsizetype index = colors_.indexOf(rgb);
        if (index < 0) {
            colors_.append(rgb);
            index = colors_.size() - 1;
        }
        // One higher than the list index, because entry 0 of the written table is the automatic
        // colour.
        return static_cast<int>(index) + 1;
    }

    RunFormat formatOf(const QTextCharFormat& format)
    {
        // Attributes the run leaves unset are filled in from the document's default font.
        const QFont font = format.font().resolve(defaultFont_);
        RunFormat run;
        run.font = fontIndex(font.family());
        // The size comes from the run's own properties: a point size wins over a pixel size, and a
        // run with neither takes the default worked out once for the document.
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
            run.halfPoints = toHalfPoints(format.fontPointSize());
        else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
            run.halfPoints = toHalfPoints(format.intProperty(QTextFormat::FontPixelSize) * 0.75);
        else
            run.halfPoints = defaultHalfPoints_;
        const QBrush brush = format.foreground();
        run.color = brush.style() == Qt::NoBrush ? 0 : colorIndex(brush.color());
        run.bold = font.bold();
        run.italic = font.italic();
        run.underline = font.underline();
        return run;
    }

    static void appendChanges(QString& out, const RunFormat& from, const RunFormat& to)
    {
        // Collects the changes so that one space can end them all. Going from bold at 24 half
        // points to plain at 20 gives "\fs20\b0 ". Without a change nothing is added, since a
        // space by itself would be read as text.
        QString words;
        if (to.font != from.font)
            words += QLatin1String("\\f") + QString::number(to.font);
        if (to.halfPoints != from.halfPoints)
            words += QLatin1String("\\fs") + QString::number(to.halfPoints);
        if (to.color != from.color)
            words += QLatin1String("\\cf") + QString::number(to.color);
        if (to.bold != from.bold)
            words += to.bold ? QLatin1String("\\b") : QLatin1String("\\b0");
        if (to.italic != from.italic)
            words += to.italic ? QLatin1String("\\i") : QLatin1String("\\i0");
        if (to.underline != from.underline)
            words += to.underline ? QLatin1String("\\ul") : QLatin1String("\\ulnone");
        if (!words.isEmpty())
            out += words + QLatin1Char(' ');  // the space ends the last control word
    }

    const QTextDocument& document_;
    // Must stay declared before the size below, which is computed from it during construction.
    const QFont defaultFont_;
    const int defaultHalfPoints_;
    QStringList fonts_;
    QList<QColor> colors_;
};

}  // namespace

QString write(const QTextDocument& document) { return Writer(document).write(); }

}  // namespace platform::ui::rtf
