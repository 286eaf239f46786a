#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

#include "platform/ui/selformatting.h"

namespace platform::ui {

// What the programs' text boxes offer over Qt's text editors: text is written
// through the insertion point, whose format (font, size, colour, bold,
// italic, underline, strike-through) applies to the text inserted next; with
// a selection, the format setters change the selected text. Positions count
// characters from 0, a line break as one character.
//
// Editor is QTextEdit (RichTextBox: rich text, laid out whole) or
// QPlainTextEdit (LogTextBox: long logs, laid out as far as they are seen).
template <class Editor>
class TextBoxBase : public Editor, public SelFormatting<TextBoxBase<Editor>> {
    friend class SelFormatting<TextBoxBase<Editor>>;

public:
    explicit TextBoxBase(QWidget* parent = nullptr);

    QString text() const;        // plain text, line breaks as "\n"
    void setText(const QString& text);
    int textLength() const;

    int selStart() const;
    void setSelStart(int position);  // collapses the selection; takes the format there
    int selLength() const;
    void setSelLength(int length);   // extends from selStart
    QString selText() const;
    // Replaces the selection (or inserts at the insertion point) with text in
    // the insertion format; the insertion point ends after it.
    void setSelText(const QString& text);

    // The Sel* getters and setters come from SelFormatting.

    // The format that applies to the next insertion (or of the selection's start).
    QTextCharFormat insertionFormat() const { return insertFormat_; }

    // The formats of the selected characters (line breaks left out), each
    // once, in the order they come; without a selection, the format of the
    // character before the caret (of the first character at position 0). One
    // format means the selection is of one format; the Sel* getters give the
    // format of its start.
    QList<QTextCharFormat> selFormats() const;

    // Finds text between start and end (-1: the end of the text), case
    // ignored unless matchCase; selects the hit and returns its position, or
    // returns -1 and leaves the selection alone.
    int find(const QString& what, int start, int end = -1, bool matchCase = false);

    // The line that holds a character position, from 0.
    int lineFromChar(int position) const;

    // The right margin in twips; a large value keeps lines from wrapping.
    void setRightMargin(int twips);

    // The background colour of the box.
    void setBackColor(const QColor& color);
    QColor backColor() const;

protected:
    // The format of the character at a position (a paragraph end included).
    QTextCharFormat formatOfChar(int position) const;
    // The format the Sel* getters report.
    QTextCharFormat reportedFormat() const;
    QFont effectiveFont(const QTextCharFormat& format) const;
    void applyFormat(const QTextCharFormat& change);

    QTextCharFormat insertFormat_;
};

extern template class TextBoxBase<QTextEdit>;
extern template class TextBoxBase<QPlainTextEdit>;

}  // namespace platform::ui
