/*
 * Declares free functions only: the menu ones take a window and a colour number, and the tooltip
 * setters take a BalloonTip pointer of the kind CreateTooltipWindow returns. QWidget and
 * BalloonTip are just forward declared, so code that dereferences either pointer needs the full
 * type from another include.
 */
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace platform::ui {
class BalloonTip;
}

// Menu colours and balloon tooltips.
namespace modQuorvane {

std::uint32_t TranslateOleColor(std::uint32_t color);
bool SetMenuBackColor(QWidget* window, std::uint32_t color, bool allSubmenus);
bool SetSysMenuBackColor(QWidget* window, std::uint32_t color);
platform::ui::BalloonTip* CreateTooltipWindow(QWidget* parent, bool balloon, bool alwaysTip);
void ActivateTooltip(platform::ui::BalloonTip* tip);
void AddTooltipTool(platform::ui::BalloonTip* tip, QWidget* tool, const QString& text);
void UpdateTooltipText(platform::ui::BalloonTip* tip, QWidget* tool, const QString& text);
void SetTooltipBackColor(platform::ui::BalloonTip* tip, std::uint32_t color);
void SetTooltipTextColor(platform::ui::BalloonTip* tip, std::uint32_t color);
void SetTooltipMaxWidth(platform::ui::BalloonTip* tip, int width);
void SetTooltipTitle(platform::ui::BalloonTip* tip, const QString& title, int icon);

}  // namespace modQuorvane
