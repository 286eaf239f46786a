#pragma once

#include <QString>
#include <QTextEdit>

#include "platform/ui/textboxbase.h"

namespace platform::ui {

// A rich-text box as the programs use it (see TextBoxBase), whose whole text
// can be had as rich text.
class RichTextBox : public TextBoxBase<QTextEdit> {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // The whole text as rich text (RTF), and saved to a local file.
    QString textRtf() const;
    bool saveRtf(const QString& localPath, QString* error = nullptr) const;

signals:
    // A left-button click ended on the box, after the box placed its caret
    // (or the selection the press started).
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace platform::ui
