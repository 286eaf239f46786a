// Menu colours and balloon tooltips: thin layers over the platform's menu
// colouring and tooltip window.
#include "quorvane/support/tooltips.h"

#include <QMainWindow>
#include <QMenuBar>

#include "platform/ui/balloontip.h"
#include "platform/ui/menucolor.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

std::uint32_t TranslateOleColor(std::uint32_t color)
{
    return platform::ui::translateOleColor(color);
}

// Returns false on every path, so the result doesn't tell a caller whether a menu bar was
// coloured.
bool SetMenuBackColor(QWidget* window, std::uint32_t color, bool allSubmenus)
{
    QMenuBar* bar = nullptr;
    // QMainWindow::menuBar() creates an empty bar when there is none, so a main window has one
    // from here on. Another widget is only searched, children of children included, and may leave
    // bar null; a null window fails both tests.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        bar = main->menuBar();
    else if (window)
        bar = window->findChild<QMenuBar*>();
    if (bar)
        platform::ui::setMenuBackColor(bar, platform::ui::fromWinColor(TranslateOleColor(color)), allSubmenus);
    return false;
}

bool SetSysMenuBackColor(QWidget* /*window*/, std::uint32_t /*color*/)
{
    // The window manager draws the system menu here; it has no colour of ours.
    return false;
}

platform::ui::BalloonTip* CreateTooltipWindow(QWidget* parent, bool balloon, bool alwaysTip)
{
    auto* tip = new platform::ui::BalloonTip(parent, balloon, alwaysTip);  // owned by parent
    // TooltipHandle is a QPointer, so it turns null by itself when the parent deletes the tip. A
    // second call replaces the handle but leaves the earlier window to its own parent.
    state().TooltipHandle = tip;
    return tip;
}

void ActivateTooltip(platform::ui::BalloonTip* tip)
{
    // The null test lets a caller pass TooltipHandle even after its window has gone.
    if (tip)
        tip->activate(true);
}

void AddTooltipTool(platform::ui::BalloonTip* tip, QWidget* tool, const QString& text)
{
    if (tip && tool)
        tip->addTool(tool, text);
}

void UpdateTooltipText(platform::ui::BalloonTip* tip, QWidget* tool, const QString& text)
{
    if (tip && tool)
        tip->updateTipText(tool, text);
}

void SetTooltipBackColor(platform::ui::BalloonTip* tip, std::uint32_t color)
{
    // The colour goes on as given, without the TranslateOleColor step that SetMenuBackColor makes.
    if (tip)
        tip->setTipBackColor(color);
}

void SetTooltipTextColor(platform::ui::BalloonTip* tip, std::uint32_t color)
{
    if (tip)
        tip->setTipTextColor(color);
}

void SetTooltipMaxWidth(platform::ui::BalloonTip* tip, int width)
{
    // The width is handed on without a range check, zero and negative values included.
    if (tip)
        tip->setMaxTipWidth(width);
}

void SetTooltipTitle(platform::ui::BalloonTip* tip, const QString& title, int icon)
{
    if (tip)
        tip->setTitle(title, icon);
}

}  // namespace modQuorvane
