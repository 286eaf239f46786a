#include "platform/ui/richtextbox.h"

<<<<<<< HEAD
#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
=======
>>>>>>> main
#include <QSaveFile>

#include "platform/ui/rtf.h"

namespace platform::ui {

RichTextBox::RichTextBox(QWidget* parent) : TextBoxBase<QTextEdit>(parent)
{
    setAcceptRichText(true);
}

<<<<<<< HEAD
void RichTextBox::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

QString RichTextBox::text() const { return toPlainText(); }

void RichTextBox::setText(const QString& text)
{
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(normalizedBreaks(text), insertFormat_);
    cursor.setPosition(0);
    setTextCursor(cursor);
}

int RichTextBox::textLength() const { return document()->characterCount() - 1; }

int RichTextBox::selStart() const { return textCursor().selectionStart(); }

void RichTextBox::setSelStart(int position)
{
    position = std::clamp(position, 0, textLength());
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    if (textLength() > 0)
        insertFormat_ = formatOfChar(position > 0 ? position - 1 : 0);
}

int RichTextBox::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = std::clamp(start + std::max(length, 0), start, textLength());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    if (end > start)
        insertFormat_ = formatOfChar(start);
}

QString RichTextBox::selText() const
{
    QString text = textCursor().selectedText();
    // As text() gives it: paragraph and line separators as "\n".
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return text;
}

void RichTextBox::setSelText(const QString& text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(normalizedBreaks(text), insertFormat_);
    setTextCursor(cursor);
}

QTextCharFormat RichTextBox::formatOfChar(int position) const
{
    const int length = textLength();
    if (length == 0)
        return insertFormat_;
    position = std::clamp(position, 0, length - 1);
    const QTextBlock block = document()->findBlock(position);
    if (position >= block.position() + block.length() - 1) {
        // A paragraph end: its format is the character format of the paragraph it opens.
        const QTextBlock next = block.next();
        return next.isValid() ? next.charFormat() : block.charFormat();
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length()) {
            QTextCharFormat format = fragment.charFormat();
            format.clearProperty(QTextFormat::ObjectIndex);
            return format;
        }
    }
    return block.charFormat();
}

QTextCharFormat RichTextBox::reportedFormat() const
{
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() ? formatOfChar(cursor.selectionStart()) : insertFormat_;
}

QFont RichTextBox::effectiveFont(const QTextCharFormat& format) const
{
    return format.font().resolve(document()->defaultFont());
}

void RichTextBox::applyFormat(const QTextCharFormat& change)
{
    insertFormat_.merge(change);
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(change);
}

QString RichTextBox::selFontName() const { return effectiveFont(reportedFormat()).family(); }

void RichTextBox::setSelFontName(const QString& name)
{
    QTextCharFormat change;
    change.setFontFamilies({name});
    applyFormat(change);
}

double RichTextBox::selFontSize() const
{
    const QFont font = effectiveFont(reportedFormat());
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() * 72.0 / logicalDpiY();
}

void RichTextBox::setSelFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat change;
    change.setFontPointSize(points);
    applyFormat(change);
}

QColor RichTextBox::selColor() const
{
    const QBrush brush = reportedFormat().foreground();
    return brush.style() != Qt::NoBrush ? brush.color() : palette().color(QPalette::Text);
}

void RichTextBox::setSelColor(const QColor& color)
{
    QTextCharFormat change;
    change.setForeground(color);
    applyFormat(change);
}

bool RichTextBox::selBold() const { return effectiveFont(reportedFormat()).bold(); }

void RichTextBox::setSelBold(bool on)
{
    QTextCharFormat change;
    change.setFontWeight(on ? QFont::Bold : QFont::Normal);
    applyFormat(change);
}

bool RichTextBox::selItalic() const { return effectiveFont(reportedFormat()).italic(); }

void RichTextBox::setSelItalic(bool on)
{
    QTextCharFormat change;
    change.setFontItalic(on);
    applyFormat(change);
}

bool RichTextBox::selUnderline() const { return effectiveFont(reportedFormat()).underline(); }

void RichTextBox::setSelUnderline(bool on)
{
    QTextCharFormat change;
    change.setFontUnderline(on);
    applyFormat(change);
}

int RichTextBox::find(const QString& what, int start, int end, bool matchCase)
{
    const int length = textLength();
    if (end < 0 || end > length)
        end = length;
    start = std::max(start, 0);
    if (what.isEmpty() || start >= end)
        return -1;
    const QTextCursor hit =
        document()->find(what, start, matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
    if (hit.isNull() || hit.selectionEnd() > end)
        return -1;
    setTextCursor(hit);
    insertFormat_ = formatOfChar(hit.selectionStart());
    return hit.selectionStart();
}

int RichTextBox::lineFromChar(int position) const
{
    position = std::clamp(position, 0, textLength());
    const QTextBlock target = document()->findBlock(position);
    if (!target.isValid())
        return 0;
    // Lays the text out up to this paragraph, so that its lines are known;
    // the layout keeps no running line numbers, so the lines before are counted.
    document()->documentLayout()->blockBoundingRect(target);
    int line = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && block != target; block = block.next()) {
        const QTextLayout* layout = block.layout();
        line += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    const QTextLayout* layout = target.layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine textLine = layout->lineForTextPosition(position - target.position());
        if (textLine.isValid())
            line += textLine.lineNumber();
    }
    return line;
}

void RichTextBox::setRightMargin(int twips)
{
    if (2LL * twips >= 65535) {
        setLineWrapMode(QTextEdit::NoWrap);
    } else if (twips <= 0) {
        setLineWrapMode(QTextEdit::WidgetWidth);  // 0: wrap at the box's edge
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(toPixelsX(twips));
    }
}

=======
>>>>>>> main
QString RichTextBox::textRtf() const { return rtf::write(*document()); }

bool RichTextBox::saveRtf(const QString& localPath, QString* error) const
{
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(textRtf().toLatin1()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform::ui
