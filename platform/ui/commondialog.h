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

    // The bits of Flags, with the values Windows gives them; each dialog
    // reads the bits of its own kind.
    enum FileFlag : int {
        ReadOnly = 0x1,         // the open dialog's read-only box starts ticked
        OverwritePrompt = 0x2,  // the save dialog asks before it replaces a file
        FileMustExist = 0x1000, // the open dialog takes existing files only
    };
    enum ColorFlag : int {
        RgbInit = 0x1,   // the dialog starts at Color
        FullOpen = 0x2,  // the dialog opens whole, custom colours shown
    };
    enum FontFlag : int {
        ScreenFonts = 0x1,
        PrinterFonts = 0x2,
        BothFonts = ScreenFonts | PrinterFonts,
    };

    QString DialogTitle;
    QString Filter;        // "All Files (*.*)|*.*|Log (*.log)|*.log"
    int FilterIndex = 1;
    int Flags = 0;         // FileFlag, ColorFlag or FontFlag bits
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
