#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

// What the port monitor's parts share: its colours and the writing of rich text.
namespace monitors {

// History and report colours.
inline const QColor DarkBlue(0, 0, 0x40);
inline const QColor LinkBlue(0, 0, 0xFF);

// Text written through an insertion point at the end of a document: each
// setter changes the format of the text inserted next.
class Insertion {
public:
    explicit Insertion(QTextDocument* document);

    Insertion& font(const QString& family);
    Insertion& size(double points);
    Insertion& color(const QColor& color);
    Insertion& bold(bool on);
    Insertion& italic(bool on);
    Insertion& underline(bool on);
    // Tab stops for the current line and the lines inserted after it: count
    // stops, one every `cells` character cells of the current font.
    Insertion& tabStops(double cells, int count);
    // Inserts text in the current format; CR LF (or a lone CR or LF) is one line break.
    Insertion& text(const QString& text);

private:
    QTextCursor cursor_;
    QTextCharFormat format_;
};

}  // namespace monitors
