/*
 * Checks that a back colour set on a menu bar or menu reaches the submenus when asked to, and
 * stops at the bar otherwise. The fixture builds a small tree, File > Recent > More beside Edit,
 * and the tests colour it from different starting points, then inspect the palettes. Nothing is
 * shown on screen.
 */
#include "platform/ui/menucolor.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

class MenuColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = bar.addMenu("&File");
        recent = file->addMenu("&Recent");
        more = recent->addMenu("&More");
        edit = bar.addMenu("&Edit");
        edit->addAction("&Copy");
    }

    // The three roles must agree, and the background must be filled by the widget itself, since a
    // palette colour alone does not make Qt paint it.
    static bool painted(const QWidget* w, const QColor& color)
    {
        const QPalette p = w->palette();
        return w->autoFillBackground() && p.color(QPalette::Window) == color && p.color(QPalette::Base) == color &&
               p.color(QPalette::Button) == color;
    }

    QMenuBar bar;
    QMenu* file = nullptr;
    QMenu* recent = nullptr;
    QMenu* more = nullptr;
    QMenu* edit = nullptr;
};

TEST_F(MenuColors, BarOnlyOrEveryMenuBelowIt)
{
    const QColor before = file->palette().color(QPalette::Window);
    setMenuBackColor(&bar, Qt::red, false);
    EXPECT_TRUE(painted(&bar, Qt::red));
    for (QMenu* m : {file, recent, more, edit})
        EXPECT_EQ(m->palette().color(QPalette::Window), before) << m->title().toStdString();

    setMenuBackColor(&bar, Qt::green, true);
    EXPECT_TRUE(painted(&bar, Qt::green));
    for (QMenu* m : {file, recent, more, edit})
        EXPECT_TRUE(painted(m, Qt::green)) << m->title().toStdString();

    // Again with another colour: every one takes the new colour.
    setMenuBackColor(&bar, Qt::blue, true);
    EXPECT_TRUE(painted(&bar, Qt::blue));
    for (QMenu* m : {file, recent, more, edit})
        EXPECT_TRUE(painted(m, Qt::blue)) << m->title().toStdString();
}

TEST_F(MenuColors, OneMenuAndItsSubmenus)
{
    // The third argument is left to its default, which must include submenus: More is expected to
    // change, while the parents File and the bar are not.
    setMenuBackColor(recent, Qt::yellow);
    EXPECT_TRUE(painted(recent, Qt::yellow));
    EXPECT_TRUE(painted(more, Qt::yellow));
    EXPECT_FALSE(painted(file, Qt::yellow));
    EXPECT_FALSE(painted(&bar, Qt::yellow));
}

TEST_F(MenuColors, AMenuReachedTwiceIsPaintedOnce)
{
    // The same menu under two parents must not make the walk go round.
    edit->addMenu(recent);
    more->addMenu(file);  // a cycle: File > Recent > More > File
    // Recent now hangs under both File and Edit, and File below its own descendant. A walk that
    // forgot where it had been would never return here, so a failure would show as a hang or a
    // stack overflow.
    setMenuBackColor(&bar, Qt::cyan, true);
    for (QMenu* m : {file, recent, more, edit})
        EXPECT_TRUE(painted(m, Qt::cyan));
}

}  // namespace
