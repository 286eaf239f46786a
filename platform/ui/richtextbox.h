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
<<<<<<< HEAD

    // The background colour of the box.
    void setBackColor(const QColor& color);
    QColor backColor() const;

signals:
    // A left-button click ended on the box, after the box placed its caret
    // (or the selection the press started).
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The format of the character at a position (a paragraph end included).
    QTextCharFormat formatOfChar(int position) const;
    // The format the Sel* getters report.
    QTextCharFormat reportedFormat() const;
    QFont effectiveFont(const QTextCharFormat& format) const;
    void applyFormat(const QTextCharFormat& change);

    QTextCharFormat insertFormat_;
=======
>>>>>>> main
};

}  // namespace platform::ui
