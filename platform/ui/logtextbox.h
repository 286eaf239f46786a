#pragma once

#include <QPlainTextEdit>

#include "platform/ui/textboxbase.h"

namespace platform::ui {

// A text box for long, growing logs (see TextBoxBase): it lays out only the
// lines that are seen, so appending stays quick however much text it holds.
class LogTextBox : public TextBoxBase<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit LogTextBox(QWidget* parent = nullptr);
};

}  // namespace platform::ui
