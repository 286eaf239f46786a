#pragma once

#include <QColor>

class QMenuBar;
class QMenu;

namespace platform::ui {

// Paints a menu bar's background, and with allSubmenus every menu below it.
void setMenuBackColor(QMenuBar* menuBar, const QColor& color, bool allSubmenus);
// Paints one menu and its submenus.
void setMenuBackColor(QMenu* menu, const QColor& color);

}  // namespace platform::ui
