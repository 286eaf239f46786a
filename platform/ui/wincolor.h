#pragma once

#include <QColor>
#include <cstdint>

class QWidget;

// Windows colour values: 0x00BBGGRR (red in the low byte); values from
// 0x80000000 up name a system colour by its index in the low byte.
namespace platform::ui {

inline constexpr std::uint32_t SystemColorFlag = 0x80000000u;

bool isSystemColor(std::uint32_t value);

// The current RGB colour of a system colour index (5 window background,
// 8 window text, 15 button face, ...), from the application's palette.
QColor systemColor(int index);

// A colour value to a QColor: an RGB value as it is, a system colour as its
// current RGB colour. Bits above the low 24 of a non-system value are ignored.
QColor fromWinColor(std::uint32_t value);

// A QColor to its RGB value 0x00BBGGRR.
std::uint32_t toWinColor(const QColor& color);

// A colour value to its RGB value (system colours looked up); 0 when the value
// cannot be translated (an unknown system colour index).
std::uint32_t translateOleColor(std::uint32_t value);

// Gives a widget a background colour: the window, base and button colours of
// its palette, filled in.
void setWidgetBackColor(QWidget* widget, const QColor& color);

}  // namespace platform::ui
