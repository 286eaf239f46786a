/*
 * Adds to the shared text box a signal for left clicks and RTF output of its document, as a string
 * or written to a file.
 */
#include "platform/ui/richtextbox.h"

#include <QMouseEvent>

#include "platform/core/filewrite.h"
#include "platform/ui/rtf.h"

namespace platform::ui {

RichTextBox::RichTextBox(QWidget* parent) : TextBoxBase<QTextEdit>(parent)
{
    setAcceptRichText(true);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

QString RichTextBox::textRtf() const { return rtf::write(*document()); }

bool RichTextBox::saveRtf(const QString& localPath, QString* error) const
{
    // Latin-1 loses nothing here, because the RTF writer escapes characters above 127.
    const files::WriteResult written = files::replaceFile(localPath, textRtf().toLatin1());
    if (!written.ok() && error)
        *error = written.reason();
    return written.ok();
}

}  // namespace platform::ui
