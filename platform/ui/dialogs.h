#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The dialog seam: every message box, input box and common dialog of the
// programs goes through here. The program shows the real Qt dialog; a test
// installs a handler that answers what it expects to be asked.
namespace platform::ui {

// Message box styles and results, with the values the Windows message box uses.
namespace msg {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int ButtonsMask = 0x0F;
inline constexpr int IconMask = 0x70;

inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace msg

struct DialogRequest {
    enum class Kind { Message, Input, OpenFile, SaveFile, Color, Font };
    Kind kind = Kind::Message;
    QString title;        // the window title shown
    QString text;         // message or prompt
    int style = 0;        // message: buttons + icon (msg::)
    QString defaultText;  // input: the offered text
    QString filter;       // file: "All Files (*.*)|*.*|Log (*.log)|*.log"
    int filterIndex = 1;  // file: 1-based
    int flags = 0;        // file, colour, font: CommonDialog's flags
    QString fileName;     // file: the name offered (Windows form)
    QColor color;         // colour: the starting colour
    QFont font;           // font: the starting font
};

struct DialogAnswer {
    int button = msg::Cancel;      // message: the button pressed
    std::optional<QString> text;   // input and file dialogs: no value when cancelled
    std::optional<QColor> color;   // colour: no value when cancelled
    std::optional<QFont> font;     // font: no value when cancelled
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest&)>;

// Tests: answer every dialog with this handler; nullptr restores the real dialogs.
void setDialogHandler(DialogHandler handler);

// The title a box shows when it has none of its own: the application's name.
QString applicationTitle();

// A message box; returns the button pressed (msg::OK ...). An empty title
// shows the application's title.
int msgBox(const QString& text, int style = msg::OKOnly, const QString& title = {}, QWidget* parent = nullptr);

// A message box that does not wait for its answer: it shows beside the
// windows, which go on working, and goes when it is answered or its parent
// goes. A test's handler is asked as for msgBox (its answer is not used).
void msgBoxModeless(const QString& text, int style, const QString& title, QWidget* parent);

// An input box; no value when cancelled.
std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText = {},
                                QWidget* parent = nullptr);

// The common dialogs. File names come and go in their Windows form (Z:\...).
std::optional<QString> openFileDialog(const DialogRequest& request, QWidget* parent = nullptr);
std::optional<QString> saveFileDialog(const DialogRequest& request, QWidget* parent = nullptr);
std::optional<QColor> colorDialog(const DialogRequest& request, QWidget* parent = nullptr);
std::optional<QFont> fontDialog(const DialogRequest& request, QWidget* parent = nullptr);

// Runs a modal dialog of the program's own until it is closed, and returns
// its result. The dialog must not live on the stack: its owner may be closed
// and deleted while it runs, and it goes with its owner then (Rejected is
// returned). Once the dialogs have ended, nothing is shown and the result is
// Rejected.
int execModal(QDialog* dialog);

// The program is ending: every modal dialog that runs ends as its Cancel (or
// escape) button would end it, and every dialog asked from now on gets that
// answer at once, without being shown or asked of a test's handler.
void endDialogs();
// Dialogs are shown again (for a test that ended them).
void resumeDialogs();
bool dialogsEnded();

// A Windows file filter ("All Files (*.*)|*.*|Log (*.log)|*.log") as Qt's
// name filters ("All Files (*)", "Log (*.log)"): one per description|patterns
// pair, patterns separated by ";" in the Windows form, "*.*" meaning all.
QStringList qtNameFilters(const QString& windowsFilter);

}  // namespace platform::ui
