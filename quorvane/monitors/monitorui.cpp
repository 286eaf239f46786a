// Rich text through an insertion point, for the port monitor's samples.
#include "quorvane/monitors/monitorui.h"

#include <QFontMetricsF>
#include <QTextBlockFormat>
#include <QTextDocument>

namespace monitors {

Insertion::Insertion(QTextDocument* document) : cursor_(document)
{
    cursor_.movePosition(QTextCursor::End);
}

Insertion& Insertion::font(const QString& family)
{
    format_.setFontFamilies({family});
    // Where the font is missing, one of its kind stands in.
    format_.setFontStyleHint(family == QLatin1String("Courier New") ? QFont::Monospace : QFont::SansSerif);
    return *this;
}

Insertion& Insertion::size(double points)
{
    format_.setFontPointSize(points);
    return *this;
}

Insertion& Insertion::color(const QColor& color)
{
    format_.setForeground(color);
    return *this;
}

Insertion& Insertion::bold(bool on)
{
    format_.setFontWeight(on ? QFont::Bold : QFont::Normal);
    return *this;
}

Insertion& Insertion::italic(bool on)
{
    format_.setFontItalic(on);
    return *this;
}

Insertion& Insertion::underline(bool on)
{
    format_.setFontUnderline(on);
    return *this;
}

Insertion& Insertion::tabStops(double cells, int count)
{
    // Tab positions are in the document's units, as the font's metrics are.
    const QFontMetricsF metrics(format_.font());
    const qreal step = cells * metrics.horizontalAdvance(QLatin1Char('0'));
    QList<QTextOption::Tab> tabs;
    for (int i = 1; i <= count; ++i)
        tabs.append(QTextOption::Tab(i * step, QTextOption::LeftTab));
    QTextBlockFormat block = cursor_.blockFormat();
    block.setTabPositions(tabs);
    cursor_.setBlockFormat(block);
    return *this;
}

Insertion& Insertion::text(const QString& text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor_.insertText(normal, format_);
    return *this;
}

}  // namespace monitors
