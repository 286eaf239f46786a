#pragma once

class QWidget;

// Positions and sizes in twips (1/1440 inch) at the widget boundary.
namespace platform::ui {

double twipsPerPixelX();
double twipsPerPixelY();
int toPixelsX(int twips);
int toPixelsY(int twips);
int toTwipsX(int pixels);
int toTwipsY(int pixels);

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A widget's geometry in twips, relative to its parent.
TwipsRect twipsGeometry(const QWidget* widget);

// Sets a widget's geometry in twips. A negative width or height is refused as
// the window system refuses it: the widget is left as it was and false returned.
bool setTwipsGeometry(QWidget* widget, int left, int top, int width, int height);
bool setTwipsLeft(QWidget* widget, int left);
bool setTwipsTop(QWidget* widget, int top);
bool setTwipsSize(QWidget* widget, int width, int height);

}  // namespace platform::ui
