/*
 * Converts between twips and whole pixels by the primary screen's logical resolution, separately
 * across and down, and reads or sets widget geometry through these conversions. The resolution is
 * asked for at each call, so nothing is cached.
 */
#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform::ui {

namespace {
double dpiX()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dots per inch give 1440 / 96 = 15 twips per pixel.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
double dpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
}  // namespace

double twipsPerPixelX() { return 1440.0 / dpiX(); }
double twipsPerPixelY() { return 1440.0 / dpiY(); }
// Rounds to the nearest pixel, so a round trip may differ: at 15 twips per pixel, 100 twips become
// 7 pixels, which read back as 105.
int toPixelsX(int twips) { return static_cast<int>(std::lround(twips / twipsPerPixelX())); }
int toPixelsY(int twips) { return static_cast<int>(std::lround(twips / twipsPerPixelY())); }
int toTwipsX(int pixels) { return static_cast<int>(std::lround(pixels * twipsPerPixelX())); }
int toTwipsY(int pixels) { return static_cast<int>(std::lround(pixels * twipsPerPixelY())); }

TwipsRect twipsGeometry(const QWidget* widget)
{
    if (!widget)
        return {};
    const QRect g = widget->geometry();
    return {toTwipsX(g.x()), toTwipsY(g.y()), toTwipsX(g.width()), toTwipsY(g.height())};
}

bool setTwipsGeometry(QWidget* widget, int left, int top, int width, int height)
{
    // Only the size is checked; left and top may be negative.
    if (!widget || width < 0 || height < 0)
        return false;
    widget->setGeometry(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
    return true;
}

bool setTwipsLeft(QWidget* widget, int left)
{
    if (!widget)
        return false;
    // The other coordinate stays in pixels, so it is not rounded again.
    widget->move(toPixelsX(left), widget->y());
    return true;
}

bool setTwipsTop(QWidget* widget, int top)
{
    if (!widget)
        return false;
    widget->move(widget->x(), toPixelsY(top));
    return true;
}

bool setTwipsSize(QWidget* widget, int width, int height)
{
    if (!widget || width < 0 || height < 0)
        return false;
    widget->resize(toPixelsX(width), toPixelsY(height));
    return true;
}

}  // namespace platform::ui
