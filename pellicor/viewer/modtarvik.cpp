/*
 * Supplies the viewer windows with menu colours, status panel texts and lines cut out of a log
 * view. The functions keep no state of their own. Colours pass through TranslateOleColor before
 * they reach the platform layer. GetLineText takes its bounds from lineSpan and, when a limit is
 * given, uses skipBlanks to avoid copying a very long line whole.
 */
#include "pellicor/viewer/modtarvik.h"

#include <QLocale>
#include <algorithm>

#include "platform/ui/logview.h"
#include "platform/ui/menucolor.h"
#include "platform/ui/wincolor.h"

namespace modTarvik {

QString ProgramTitle()
{
    return QStringLiteral("Pellicor");
}

std::uint32_t TranslateOleColor(std::uint32_t color)
{
    return platform::ui::translateOleColor(color);
}

void SetMenuBackColor(QMenuBar* menuBar, std::uint32_t color, bool submenus)
{
    platform::ui::setMenuBackColor(menuBar, platform::ui::fromWinColor(TranslateOleColor(color)), submenus);
}

void SetSysMenuBackColor(QWidget* /*window*/, std::uint32_t /*color*/) {}

QString sizeText(qint64 size)
{
    // Zero takes the blank too: 0 gives " 0".
    return size < 0 ? QString::number(size) : QLatin1Char(' ') + QString::number(size);
}

QString panelTime(const QDateTime& time)
{
    return QLocale::system().toString(time, QStringLiteral("dddd, MMM d yyyy hh:mm:ss AP"));
}

LineSpan lineSpan(const platform::ui::LogView& view, qint64 position, qint64 maxPos)
{
    if (position < 0 || position > view.textLength())
        return {position, position};
    // A line ends before its line end, or where the stretch ends.
    const platform::LineStore& lines = view.lines();
    const qint64 line = lines.lineOf(position);
    const qint64 first = lines.lineStart(line);
    // The larger of maxPos and position bounds the line, so a maxPos before position cannot cut
    // the line off ahead of it.
    const qint64 end = std::min(first + lines.lineLength(line), std::max(maxPos, position));
    return {first, end};
}

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0);
}

// The first position of [from, to) that holds neither a blank nor a NUL; to when there is none.
qint64 skipBlanks(const platform::LineStore& lines, qint64 from, qint64 to)
{
    // Reading in pieces of 256 keeps a long run of blanks from being copied in one string.
    constexpr qint64 Step = 256;
    while (from < to) {
        const QString piece = lines.text(from, std::min(from + Step, to));
        const auto other = std::find_if_not(piece.cbegin(), piece.cend(), isBlank);
        if (other != piece.cend())
            return from + (other - piece.cbegin());
        from += piece.size();
    }
    return to;
}

}  // namespace

QString GetLineText(const platform::ui::LogView& view, qint64 position, qint64 maxPos, qint64 most)
{
    if (position < 0 || position > view.textLength())
        return {};
    const LineSpan span = lineSpan(view, position, maxPos);
    const platform::LineStore& lines = view.lines();
    if (most < 0 || span.end - span.first <= most)
        return lines.text(span.first, span.end);
    const qint64 from = skipBlanks(lines, span.first, span.end);
    if (span.end - from <= most)
        return lines.text(from, span.end);
    qint64 to = from + most;
    // A cut that ends on a blank would lose it to later trimming. With most 4, "  ab  cd" has from
    // 2 and to 6; position 5 is blank, so to becomes 7 and "ab  c" is returned, whose first four
    // characters match those of "ab  cd".
    if (isBlank(lines.text(to - 1, to).front())) {
        const qint64 other = skipBlanks(lines, to, span.end);
        to = other < span.end ? other + 1 : span.end;
    }
    return lines.text(from, to);
}

}  // namespace modTarvik
