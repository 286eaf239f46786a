/*
 * Paints the given menu bar or menu through its palette, then walks its actions recursively to
 * reach the submenus, keeping a set of those already painted.
 */
#include "platform/ui/menucolor.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace platform::ui {

namespace {
void paint(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Styles differ in the role they fill a background from, so all three get the colour.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->update();
}

void paintMenus(const QList<QAction*>& actions, const QColor& color, QSet<const QMenu*>& done)
{
    for (const QAction* action : actions) {
        QMenu* menu = action->menu();
        // The set keeps a menu reached through two actions from being painted twice, and ends the
        // walk if menus lead back to each other.
        if (!menu || done.contains(menu))
            continue;
        done.insert(menu);
        paint(menu, color);
        paintMenus(menu->actions(), color, done);
    }
}
}  // namespace

void setMenuBackColor(QMenuBar* menuBar, const QColor& color, bool allSubmenus)
{
    if (!menuBar)
        return;
    paint(menuBar, color);
    if (allSubmenus) {
        QSet<const QMenu*> done;
        paintMenus(menuBar->actions(), color, done);
    }
}

void setMenuBackColor(QMenu* menu, const QColor& color)
{
    if (!menu)
        return;
    paint(menu, color);
    QSet<const QMenu*> done{menu};
    paintMenus(menu->actions(), color, done);
}

}  // namespace platform::ui
