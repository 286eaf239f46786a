#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace platform::ui {
class CommonDialog;
class RichTextBox;
class TreeView;
enum class MousePointer;
}  // namespace platform::ui

namespace modQuorvane {

// What the support procedures use of the main window, which they reach
// through its single instance: the history log, the node tree, the
// destination nodes, the status text, the common dialog, the log-monitoring
// option.
class MainForm {
public:
    virtual ~MainForm() = default;

    virtual QWidget* formWidget() = 0;           // owner of boxes and dialogs
    virtual QString formCaption() const = 0;     // the title of its boxes
    virtual platform::ui::RichTextBox* historyLog() = 0;     // txtLog
    virtual platform::ui::TreeView* nodeTree() = 0;          // tvwNodes
    // The copy plan's destination nodes ("\\\\NAME", in capitals), in copy order.
    virtual QStringList destinationNodes() const = 0;
    virtual QColor destFrameBackColor() const = 0;           // DestFrame's BackColor
    virtual QString statusText() const = 0;                  // panel 2 of StatusBar1
    virtual void setStatusText(const QString& text) = 0;
    virtual platform::ui::CommonDialog& commonDialog() = 0;  // comdlg1
    virtual QAction* createLogsOption() = 0;                 // mnuCreateLogs
    virtual void setFormMousePointer(platform::ui::MousePointer pointer) = 0;
    // Asks the port monitor to stop at its next tick.
    virtual void stopPortMonitor() = 0;
    // True when the copy plan holds a source (Start may be used).
    virtual bool planHasSources() const = 0;
    // A run claimed or released (RunGuard): the window shows what may be
    // used meanwhile.
    virtual void runsChanged() {}
};

// The main window, or nullptr before it exists and after it is gone.
MainForm* mainForm();
void setMainForm(MainForm* form);

}  // namespace modQuorvane
