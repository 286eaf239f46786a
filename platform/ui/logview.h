#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/linestore.h"
#include "platform/ui/selformatting.h"

namespace platform::ui {

// A read-only view of a long, growing log: its text is held in a LineStore
// (UTF-8, oldest lines dropped at the text limit without copying what
// stays), and only the rows in sight are laid out and painted. Lines are
// not wrapped; a line longer than a row (LineStore::rowLength) is shown in
// rows one under the other, so that no line, however long, is laid out at
// once. Rows are the look alone: the text, its lines, Find and copying see
// the lines as they are. Text can be selected with the mouse and the keys
// and copied.
//
// It offers what the programs' text boxes offer a log (see TextBoxBase):
// positions count characters from 0 (UTF-16 code units, a line end as one),
// the Sel* format getters and setters act on the selection (or the
// insertion format without one), and format runs mark stretches of text.
// Formats are character formats: colour, font family, size, bold, italic,
// underline, strike-through.
class LogView : public QAbstractScrollArea, public SelFormatting<LogView> {
    Q_OBJECT
    friend class SelFormatting<LogView>;

public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // ---- Text ---------------------------------------------------------------
    QString text() const;  // line ends as "\n"
    qint64 textLength() const { return store_.length(); }
    void clear();
    // Adds text at the end in a format ("\n" ends a line), then drops the
    // oldest whole lines beyond the text limit; contentsChange tells of both
    // at once. Text already held keeps its formats.
    void appendText(QStringView text, const QTextCharFormat& format);
    // The most text held, in bytes of UTF-8 (see LineStore::setLimit).
    void setTextLimit(qint64 bytes);
    // The lines held (read only).
    const platform::LineStore& lines() const { return store_; }

    // The line that holds a character position, from 0 (lines, not rows).
    qint64 lineFromChar(qint64 position) const { return store_.lineOf(position); }

    // ---- Selection ------------------------------------------------------------
    qint64 selStart() const;
    void setSelStart(qint64 position);  // collapses the selection; takes the format there
    qint64 selLength() const;
    void setSelLength(qint64 length);  // extends from selStart
    QString selText() const;
    void selectAll();
    // The selection to the clipboard (nothing without a selection).
    void copy();
    // Finds text between start and end (-1: the end of the text), case
    // ignored unless matchCase; selects the hit and returns its position, or
    // returns -1 and leaves the selection alone.
    qint64 find(const QString& what, qint64 start, qint64 end = -1, bool matchCase = false);

    // ---- Formats ------------------------------------------------------------
    // The Sel* getters and setters come from SelFormatting.
    // The format of the next insertion (or of the selection's start).
    QTextCharFormat insertionFormat() const { return insertFormat_; }
    // The formats of the selected characters (line ends left out), each
    // once, in the order they come; without a selection, the format of the
    // character before the caret (of the first character at position 0).
    QList<QTextCharFormat> selFormats() const;
    // The format of the character at a position.
    QTextCharFormat charFormat(qint64 position) const;
    // Merges a format change into the characters of [from, to).
    void mergeCharFormat(qint64 from, qint64 to, const QTextCharFormat& change);

    // ---- Look -------------------------------------------------------------------
    // The right margin in twips: lines are never wrapped here, whatever the margin.
    void setRightMargin(int twips);
    void setBackColor(const QColor& color);
    QColor backColor() const;
    // Scrolls the caret into sight.
    void ensureCursorVisible();
    // Where the caret would stand before a position, in the viewport.
    QRect cursorRect(qint64 position) const;
    // The character position nearest a point of the viewport.
    qint64 positionAt(const QPoint& point) const;
    // The rows the last paint laid out.
    qint64 linesPainted() const { return linesPainted_; }

signals:
    void selectionChanged();
    // The text changed: removed characters went from its start, added ones
    // came at its end (one signal for each addition, or for a clear).
    void contentsChange(qint64 removed, qint64 added);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Positions inside count from the store's beginning (LineStore::origin),
    // so that dropped text moves nothing that stays.
    struct Run {
        qint64 end = 0;
        int format = 0;  // in formats_
    };
    // After text was added or dropped: the runs, the scroll bars and the
    // signal (rowOrigin and origin as they were before).
    void textDropped(qint64 rowOrigin, qint64 origin, qint64 added);
    qint64 abs(qint64 position) const { return store_.origin() + position; }
    qint64 anchor() const;
    qint64 caret() const;
    void setSelection(qint64 anchor, qint64 caret, bool show = true);
    int intern(const QTextCharFormat& format);
    const QTextCharFormat& formatOfRun(int index) const { return formats_[size_t(index)]; }
    QTextCharFormat absFormat(qint64 position) const;
    // With wholeIsDefault, a change of all the text changes the format of
    // text no run covers too; else the text keeps its look, in runs.
    void mergeAbs(qint64 from, qint64 to, const QTextCharFormat& change, bool wholeIsDefault);
    void splitAt(qint64 position);
    void joinRuns(qint64 from, qint64 to);
    void dropRunsBefore(qint64 position);
    void compactFormats();
    QTextCharFormat reportedFormat() const;
    QFont effectiveFont(const QTextCharFormat& format) const;
    void applyFormat(const QTextCharFormat& change);
    // The layout of a row, in its formats and the widget's font.
    std::unique_ptr<QTextLayout> layoutRow(qint64 row, QList<QTextLayout::FormatRange>* selection = nullptr) const;
    void updateMetrics();
    void updateScrollBars();
    int visibleLines() const;
    // Scrolls the least that brings a row into sight.
    void showRow(qint64 row);
    // Where a key moves the caret: never between the two halves of a character.
    qint64 moveCaret(qint64 from, int key, Qt::KeyboardModifiers modifiers) const;
    qint64 stepCaret(qint64 from, int key, Qt::KeyboardModifiers modifiers) const;
    // The start of the character at a position (the position itself, unless
    // it lies inside a character of two code units).
    qint64 characterStart(qint64 position) const;
    void dragTo(const QPoint& point);

    platform::LineStore store_;
    QTextCharFormat defaultFormat_;    // of characters no run covers
    std::map<qint64, Run> runs_;       // by their first position
    std::vector<QTextCharFormat> formats_;
    QTextCharFormat insertFormat_;
    qint64 anchor_ = 0;
    qint64 caret_ = 0;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int widest_ = 0;                   // the widest line laid out so far, in pixels
    qint64 linesPainted_ = 0;
    bool dragging_ = false;
    QPoint dragFrom_;
};

}  // namespace platform::ui
