/*
 * Only passes the parent on to TextBoxBase, instantiated over QPlainTextEdit.
 */
#include "platform/ui/logtextbox.h"

namespace platform::ui {

LogTextBox::LogTextBox(QWidget* parent) : TextBoxBase<QPlainTextEdit>(parent) {}

}  // namespace platform::ui
