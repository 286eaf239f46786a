#include "platform/ui/wincolor.h"

#include <QWidget>

#include <QApplication>
#include <QPalette>

namespace platform::ui {

bool isSystemColor(std::uint32_t value) { return (value & SystemColorFlag) != 0; }

QColor systemColor(int index)
{
    struct Entry {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    constexpr QPalette::ColorGroup A = QPalette::Active;
    constexpr Entry none{A, QPalette::NoRole};
    // Indexes as the Windows system colours number them; NoRole: no such colour.
    static const Entry table[] = {
        {A, QPalette::Button},           // 0 scroll bar
        {A, QPalette::Dark},             // 1 desktop
        {A, QPalette::Highlight},        // 2 active caption
        {A, QPalette::Mid},              // 3 inactive caption
        {A, QPalette::Window},           // 4 menu
        {A, QPalette::Base},             // 5 window background
        {A, QPalette::Shadow},           // 6 window frame
        {A, QPalette::WindowText},       // 7 menu text
        {A, QPalette::Text},             // 8 window text
        {A, QPalette::HighlightedText},  // 9 caption text
        {A, QPalette::Button},           // 10 active border
        {A, QPalette::Button},           // 11 inactive border
        {A, QPalette::Dark},             // 12 application workspace
        {A, QPalette::Highlight},        // 13 highlight
        {A, QPalette::HighlightedText},  // 14 highlighted text
        {A, QPalette::Button},           // 15 button face
        {A, QPalette::Dark},             // 16 button shadow
        {QPalette::Disabled, QPalette::Text},  // 17 grey text
        {A, QPalette::ButtonText},       // 18 button text
        {A, QPalette::Text},             // 19 inactive caption text
        {A, QPalette::Light},            // 20 button highlight
        {A, QPalette::Shadow},           // 21 3D dark shadow
        {A, QPalette::Midlight},         // 22 3D light
        {A, QPalette::ToolTipText},      // 23 info text
        {A, QPalette::ToolTipBase},      // 24 info background
        none,                            // 25 (not used)
        {A, QPalette::Link},             // 26 hot light
        {A, QPalette::Highlight},        // 27 gradient active caption
        {A, QPalette::Mid},              // 28 gradient inactive caption
        {A, QPalette::Highlight},        // 29 menu highlight
        {A, QPalette::Window},           // 30 menu bar
    };
    if (index < 0 || index >= static_cast<int>(std::size(table)) || table[index].role == QPalette::NoRole)
        return {};
    const QPalette palette = QApplication::palette();
    QColor color = palette.color(table[index].group, table[index].role);
    color.setAlpha(255);
    return color;
}

QColor fromWinColor(std::uint32_t value)
{
    if (isSystemColor(value)) {
        const QColor color = systemColor(static_cast<int>(value & 0xFFu));
        return color.isValid() ? color : QColor(Qt::black);
    }
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

std::uint32_t toWinColor(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor rgb = color.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8) |
           (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

std::uint32_t translateOleColor(std::uint32_t value)
{
    if (!isSystemColor(value))
        return value & 0x00FFFFFFu;
    const QColor color = systemColor(static_cast<int>(value & 0xFFu));
    return color.isValid() ? toWinColor(color) : 0;
}

void setWidgetBackColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace platform::ui
