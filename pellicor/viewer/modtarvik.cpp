#include "pellicor/viewer/modtarvik.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "platform/ui/logtextbox.h"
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

LineSpan lineSpan(const platform::ui::LogTextBox& view, qint64 position, qint64 maxPos)
{
    const QTextBlock block = view.document()->findBlock(int(position));
    if (!block.isValid() || position < 0)
        return {position, position};
    // A paragraph may hold several lines, apart by line separators. A line
    // ends before its line end, or where the stretch ends.
    const QString text = block.text();
    const qsizetype at = position - block.position();
    const qsizetype before = at > 0 ? text.lastIndexOf(QChar::LineSeparator, at - 1) : -1;
    qsizetype after = text.indexOf(QChar::LineSeparator, at);
    if (after < 0)
        after = text.size();
    const qint64 first = block.position() + before + 1;
    const qint64 end = std::min<qint64>(block.position() + after, std::max(maxPos, position));
    return {first, end};
}

QString GetLineText(const platform::ui::LogTextBox& view, qint64 position, qint64 maxPos)
{
    const QTextBlock block = view.document()->findBlock(int(position));
    if (!block.isValid() || position < 0)
        return {};
    const LineSpan span = lineSpan(view, position, maxPos);
    return block.text().mid(span.first - block.position(), span.end - span.first);
}

}  // namespace modTarvik
