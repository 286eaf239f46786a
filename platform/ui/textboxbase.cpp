/*
 * Gives the rich and the plain Qt editor one interface that works with character positions. The
 * shared state is insertFormat_, the format that setText and setSelText insert with. The selection
 * setters and a successful find take it over from a character at the new place, and applyFormat
 * merges changes into it. The format getters look characters up through formatOfChar, which falls
 * back to insertFormat_ while the text is empty.
 */
#include "platform/ui/textboxbase.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <type_traits>

#include "platform/ui/twips.h"

namespace platform::ui {

namespace {
// Windows text ends lines with CR LF or CR; here each is one line break.
QString normalizedBreaks(QString text)
{
    // The pair must go first: replacing single CRs first would turn one CR LF into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

template <class Editor>
TextBoxBase<Editor>::TextBoxBase(QWidget* parent) : Editor(parent)
{
    this->setUndoRedoEnabled(false);
}

template <class Editor>
QString TextBoxBase<Editor>::text() const { return this->toPlainText(); }

template <class Editor>
void TextBoxBase<Editor>::setText(const QString& text)
{
    QTextCursor cursor(this->document());
    // Inserting over a selection of the whole document replaces the text, and the caret then goes
    // back to the start.
    cursor.select(QTextCursor::Document);
    cursor.insertText(normalizedBreaks(text), insertFormat_);
    cursor.setPosition(0);
    this->setTextCursor(cursor);
}

// Qt counts the final paragraph separator as a character, so an empty document reports 1 and has
// length 0 here.
template <class Editor>
int TextBoxBase<Editor>::textLength() const { return this->document()->characterCount() - 1; }

template <class Editor>
int TextBoxBase<Editor>::selStart() const { return this->textCursor().selectionStart(); }

template <class Editor>
void TextBoxBase<Editor>::setSelStart(int position)
{
    position = std::clamp(position, 0, textLength());
    QTextCursor cursor = this->textCursor();
    cursor.setPosition(position);
    this->setTextCursor(cursor);
    // Takes the format of the character before the caret, or of the first character at position 0.
    // With an empty box insertFormat_ stays as it is, so a format chosen before there is text is
    // kept.
    if (textLength() > 0)
        insertFormat_ = formatOfChar(position > 0 ? position - 1 : 0);
}

template <class Editor>
int TextBoxBase<Editor>::selLength() const
{
    const QTextCursor cursor = this->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

template <class Editor>
void TextBoxBase<Editor>::setSelLength(int length)
{
    QTextCursor cursor = this->textCursor();
    const int start = cursor.selectionStart();
    // Keeps the end between the start and the end of the text: with 10 characters, start 8 and
    // length 5 select up to 10. A negative length selects nothing.
    const int end = std::clamp(start + std::max(length, 0), start, textLength());
    // Setting the start first puts the anchor there and the caret at the end, whichever way the
    // old selection ran.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    this->setTextCursor(cursor);
    if (end > start)
        insertFormat_ = formatOfChar(start);
}

template <class Editor>
QString TextBoxBase<Editor>::selText() const
{
    QString text = this->textCursor().selectedText();
    // As text() gives it: paragraph and line separators as "\n".
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return text;
}

template <class Editor>
void TextBoxBase<Editor>::setSelText(const QString& text)
{
    QTextCursor cursor = this->textCursor();
    // Replaces the selection, or inserts at the caret if there is none; the caret ends up behind
    // the new text.
    cursor.insertText(normalizedBreaks(text), insertFormat_);
    this->setTextCursor(cursor);
}

template <class Editor>
QTextCharFormat TextBoxBase<Editor>::formatOfChar(int position) const
{
    const int length = textLength();
    if (length == 0)
        return insertFormat_;
    position = std::clamp(position, 0, length - 1);
    const QTextBlock block = this->document()->findBlock(position);
    // A block's length includes its separator: one at position 5 with length 4 holds characters 5
    // to 7, and position 8 is its end.
    if (position >= block.position() + block.length() - 1) {
        // A paragraph end: its format is the character format of the paragraph it opens.
        const QTextBlock next = block.next();
        return next.isValid() ? next.charFormat() : block.charFormat();
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length()) {
            QTextCharFormat format = fragment.charFormat();
            // This property ties a format to an object of the document, such as a list or table.
            // Without it the format can be used for other text.
            format.clearProperty(QTextFormat::ObjectIndex);
            return format;
        }
    }
    // Reached when no fragment covers the position.
    return block.charFormat();
}

template <class Editor>
QTextCharFormat TextBoxBase<Editor>::reportedFormat() const
{
    const QTextCursor cursor = this->textCursor();
    // Without a selection this is the format the next setSelText will use, which can differ from
    // that of the text around the caret.
    return cursor.hasSelection() ? formatOfChar(cursor.selectionStart()) : insertFormat_;
}

template <class Editor>
QList<QTextCharFormat> TextBoxBase<Editor>::selFormats() const
{
    const QTextCursor cursor = this->textCursor();
    // Unlike reportedFormat, this looks at the actual text: the character before the caret, or the
    // first one at position 0.
    if (!cursor.hasSelection())
        return {formatOfChar(cursor.position() > 0 ? cursor.position() - 1 : 0)};
    QList<QTextCharFormat> formats;
    auto add = [&formats](QTextCharFormat format) {
        format.clearProperty(QTextFormat::ObjectIndex);
        // Each format is listed once, in the order it first appears in the selection.
        if (!formats.contains(format))
            formats.append(format);
    };
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = this->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Both ranges exclude their end, so a fragment over 6 to 9 is not part of a selection
            // from 3 to 6.
            if (fragment.position() + fragment.length() > start && fragment.position() < end)
                add(fragment.charFormat());
        }
    }
    if (formats.isEmpty())  // line breaks alone
        formats.append(formatOfChar(start));
    return formats;
}

template <class Editor>
QFont TextBoxBase<Editor>::effectiveFont(const QTextCharFormat& format) const
{
    // Attributes the format leaves unset come from the document's default font.
    return format.font().resolve(this->document()->defaultFont());
}

template <class Editor>
void TextBoxBase<Editor>::applyFormat(const QTextCharFormat& change)
{
    // Merged even when there is a selection, so that text inserted later has the change too;
    // without a selection no existing text changes.
    insertFormat_.merge(change);
    QTextCursor cursor = this->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(change);
}

template <class Editor>
int TextBoxBase<Editor>::find(const QString& what, int start, int end, bool matchCase)
{
    const int length = textLength();
    // A negative end, or one past the text, means the end of the text.
    if (end < 0 || end > length)
        end = length;
    start = std::max(start, 0);
    if (what.isEmpty() || start >= end)
        return -1;
    const QTextCursor hit =
        this->document()->find(what, start, matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
    // A match that runs past the end counts as not found, and the selection is left alone.
    if (hit.isNull() || hit.selectionEnd() > end)
        return -1;
    this->setTextCursor(hit);
    insertFormat_ = formatOfChar(hit.selectionStart());
    return hit.selectionStart();
}

template <class Editor>
int TextBoxBase<Editor>::lineFromChar(int position) const
{
    position = std::clamp(position, 0, textLength());
    const QTextBlock target = this->document()->findBlock(position);
    if (!target.isValid())
        return 0;
    // Lays the text out up to this paragraph, so that its lines are known;
    // the layout keeps no running line numbers, so the lines before are counted.
    this->document()->documentLayout()->blockBoundingRect(target);
    // A paragraph not laid out yet has its line separators (U+2028) as its
    // line breaks.
    int line = 0;
    // Wrapped lines count one by one, so a paragraph shown on three lines adds 3. The work grows
    // with the number of paragraphs before the target.
    for (QTextBlock block = this->document()->begin(); block.isValid() && block != target; block = block.next()) {
        const QTextLayout* layout = block.layout();
        line += layout && layout->lineCount() > 0 ? layout->lineCount()
                                                  : 1 + int(block.text().count(QChar::LineSeparator));
    }
    const QTextLayout* layout = target.layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine textLine = layout->lineForTextPosition(position - target.position());
        if (textLine.isValid())
            line += textLine.lineNumber();
    }
    return line;
}

template <class Editor>
void TextBoxBase<Editor>::setRightMargin(int twips)
{
    if constexpr (std::is_same_v<Editor, QTextEdit>) {
        // True from 32768 twips up, since 2 * 32767 is 65534. The long long factor keeps the
        // doubling from overflowing an int.
        if (2LL * twips >= 65535) {
            this->setLineWrapMode(QTextEdit::NoWrap);
        } else if (twips <= 0) {
            this->setLineWrapMode(QTextEdit::WidgetWidth);  // 0: wrap at the box's edge
        } else {
            this->setLineWrapMode(QTextEdit::FixedPixelWidth);
            this->setLineWrapColumnOrWidth(toPixelsX(twips));
        }
    } else {
        // A plain editor wraps at its edge or not at all.
        this->setLineWrapMode(2LL * twips >= 65535 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    }
}

template <class Editor>
void TextBoxBase<Editor>::setBackColor(const QColor& color)
{
    QPalette p = this->palette();
    // Base is the role the editors fill their text area with; backColor reads the same one.
    p.setColor(QPalette::Base, color);
    this->setPalette(p);
}

template <class Editor>
QColor TextBoxBase<Editor>::backColor() const { return this->palette().color(QPalette::Base); }

// The member templates are defined in this source file, so these two instantiations are what other
// source files link against. Another editor type would need its own line here.
template class TextBoxBase<QTextEdit>;
template class TextBoxBase<QPlainTextEdit>;

}  // namespace platform::ui
