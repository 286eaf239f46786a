#include "pellicor/viewer/modtarvik.h"

#include <QLocale>

#include "platform/ui/menucolor.h"
#include "platform/ui/wincolor.h"

namespace modTarvik {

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

}  // namespace modTarvik
