#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QTextCharFormat>

namespace platform::ui {

// The Sel* format getters and setters that the text boxes share. A getter
// reads the format the box reports (of the selection's start, or of the next
// insertion); a setter changes one attribute of the selection and of the
// next insertion. Box gives reportedFormat(), effectiveFont(format),
// applyFormat(change), palette() and logicalDpiY().
template <class Box>
class SelFormatting {
public:
    QString selFontName() const { return reportedFont().family(); }
    void setSelFontName(const QString& name)
    {
        QTextCharFormat change;
        change.setFontFamilies({name});
        apply(change);
    }

    double selFontSize() const
    {
        const QFont font = reportedFont();
        if (font.pointSizeF() > 0)
            return font.pointSizeF();
        return font.pixelSize() * 72.0 / box().logicalDpiY();
    }
    void setSelFontSize(double points)
    {
        if (points <= 0)
            return;
        QTextCharFormat change;
        change.setFontPointSize(points);
        apply(change);
    }

    QColor selColor() const
    {
        const QBrush brush = box().reportedFormat().foreground();
        return brush.style() != Qt::NoBrush ? brush.color() : box().palette().color(QPalette::Text);
    }
    void setSelColor(const QColor& color)
    {
        QTextCharFormat change;
        change.setForeground(color);
        apply(change);
    }

    bool selBold() const { return reportedFont().bold(); }
    void setSelBold(bool on)
    {
        QTextCharFormat change;
        change.setFontWeight(on ? QFont::Bold : QFont::Normal);
        apply(change);
    }

    bool selItalic() const { return reportedFont().italic(); }
    void setSelItalic(bool on)
    {
        QTextCharFormat change;
        change.setFontItalic(on);
        apply(change);
    }

    bool selUnderline() const { return reportedFont().underline(); }
    void setSelUnderline(bool on)
    {
        QTextCharFormat change;
        change.setFontUnderline(on);
        apply(change);
    }

    bool selStrikeThru() const { return reportedFont().strikeOut(); }
    void setSelStrikeThru(bool on)
    {
        QTextCharFormat change;
        change.setFontStrikeOut(on);
        apply(change);
    }

private:
    const Box& box() const { return static_cast<const Box&>(*this); }
    QFont reportedFont() const { return box().effectiveFont(box().reportedFormat()); }
    void apply(const QTextCharFormat& change) { static_cast<Box&>(*this).applyFormat(change); }
};

}  // namespace platform::ui
