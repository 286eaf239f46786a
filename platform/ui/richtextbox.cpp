#include "platform/ui/richtextbox.h"

#include <QMouseEvent>
#include <QSaveFile>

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
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(textRtf().toLatin1()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform::ui
