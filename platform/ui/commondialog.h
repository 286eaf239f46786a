#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QWidget;

namespace platform::ui {

// One common-dialog control shared by a window's commands: each command sets
// the title, filter, filter index and flags it needs; the file name left by
// the previous dialog is offered again. All dialogs go through the dialog seam.
class CommonDialog : public QObject {
    Q_OBJECT
public:
    explicit CommonDialog(QWidget* owner);

    QString DialogTitle;
    QString Filter;        // "All Files (*.*)|*.*|Log (*.log)|*.log"
    int FilterIndex = 1;
    int Flags = 0;
    QString FileName;      // Windows form; kept between dialogs
    QColor Color;          // the colour dialog's start and result
    QFont Font;            // the font dialog's start and result

    // Each returns false when the user cancelled (nothing changes then).
    bool ShowOpen();
    bool ShowSave();
    bool ShowColor();
    bool ShowFont();

private:
    QWidget* owner_;
};

}  // namespace platform::ui
