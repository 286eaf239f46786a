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
    const qint64 end = std::min(first + lines.lineLength(line), std::max(maxPos, position));
    return {first, end};
}

QString GetLineText(const platform::ui::LogView& view, qint64 position, qint64 maxPos)
{
    if (position < 0 || position > view.textLength())
        return {};
    const LineSpan span = lineSpan(view, position, maxPos);
    return view.lines().text(span.first, span.end);
}

}  // namespace modTarvik
