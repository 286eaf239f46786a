#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

class QMenuBar;
class QWidget;

namespace platform::ui {
class LogView;
}

// Procedures every window of the viewer uses: the menu colours and the texts
// of its status panels.
namespace modTarvik {

// The viewer's name: the title of its boxes, its caption's first word and the
// application's name.
QString ProgramTitle();

// A colour value (an RGB value or a system colour) as its RGB value; 0 when
// it cannot be translated.
std::uint32_t TranslateOleColor(std::uint32_t color);
// Paints a menu bar (and, with submenus, every menu below it) in a colour value.
void SetMenuBackColor(QMenuBar* menuBar, std::uint32_t color, bool submenus);
// The window manager draws the system menu here; it takes no colour of ours.
void SetSysMenuBackColor(QWidget* window, std::uint32_t color);

// A size as the status panels write it: a signed decimal with a blank in
// place of the plus sign (" 1024", "-3").
QString sizeText(qint64 size);
// A time as the status panels write it: "Tuesday, Mar 4 2008 09:05:07 PM".
QString panelTime(const QDateTime& time);

// The line of a character position of a view, up to the end of the stretch
// searched (maxPos): [first, end), the line's end not included.
struct LineSpan {
    qint64 first = 0;
    qint64 end = 0;
};
LineSpan lineSpan(const platform::ui::LogView& view, qint64 position, qint64 maxPos);
// The text of that line; empty when the position is not in the view.
// With most (>= 0), a line longer than most characters is read only as far
// as a command can take it: from its first character that is neither a
// blank nor a NUL, most characters on, and further over blanks and NULs up
// to the next other character (or the line's end), so that trimming it as
// a command's line (lineArgument) and cutting it to most characters or less
// gives what it gives of the whole line.
QString GetLineText(const platform::ui::LogView& view, qint64 position, qint64 maxPos, qint64 most = -1);

}  // namespace modTarvik
