// The Window menu's arrangements of the frame's tail windows. Qt's client
// area cascades by itself; the two tilings and the row of minimised windows
// are laid out here.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "pellicor/viewer/mditarvik.h"

namespace {

QList<QMdiSubWindow*> windowsOf(const QMdiArea* area, bool minimised)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
        if (window->isVisible() && window->isMinimized() == minimised)
            windows.append(window);
    return windows;
}

// The part of the client area the tiled windows share: all of it but the
// row of minimised windows at the bottom.
QRect tileArea(const QMdiArea* area)
{
    QRect rect = area->viewport()->rect();
    const QList<QMdiSubWindow*> icons = windowsOf(area, true);
    if (!icons.isEmpty())
        rect.setBottom(rect.bottom() - icons.first()->height());
    return rect;
}

// Lays the windows out one after the other along one direction.
void tile(QMdiArea* area, Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> windows = windowsOf(area, false);
    if (windows.isEmpty())
        return;
    const QRect rect = tileArea(area);
    const auto count = static_cast<int>(windows.size());
    const int length = orientation == Qt::Vertical ? rect.height() : rect.width();
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* window = windows.at(i);
        if (window->isMaximized())
            window->showNormal();
        const int from = length * i / count;
        const int to = length * (i + 1) / count;
        if (orientation == Qt::Vertical)
            window->setGeometry(rect.x(), rect.y() + from, rect.width(), to - from);
        else
            window->setGeometry(rect.x() + from, rect.y(), to - from, rect.height());
    }
}

}  // namespace

void MDITarvik::tileHorizontally()
{
    tile(mdiArea, Qt::Vertical);
}

void MDITarvik::tileVertically()
{
    tile(mdiArea, Qt::Horizontal);
}

void MDITarvik::cascade()
{
    mdiArea->cascadeSubWindows();
}

void MDITarvik::arrangeIcons()
{
    const QRect rect = mdiArea->viewport()->rect();
    int x = rect.left();
    int bottom = rect.bottom() + 1;
    for (QMdiSubWindow* window : windowsOf(mdiArea, true)) {
        if (x > rect.left() && x + window->width() > rect.right() + 1) {
            x = rect.left();
            bottom -= window->height();
        }
        window->move(x, bottom - window->height());
        x += window->width();
    }
}
