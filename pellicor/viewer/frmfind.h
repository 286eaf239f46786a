#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellicor::viewer {
class TailPane;
}

// The find dialog of one tail window: a small tool window that finds the
// next occurrence of a text in the window's view (letter case ignored),
// wrapping to the top, selects it, marks it blue, bold and italic for good,
// and shows its line in the window's status bar.
class frmFind : public QWidget {
    Q_OBJECT
public:
    frmFind();
    ~frmFind() override;

    // The tail window that owns the dialog.
    QPointer<pellicor::viewer::TailPane> FindParent;

    QLineEdit* txtFind = nullptr;
    QPushButton* cmdFind = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdClose = nullptr;

    // Binds the dialog to its window, takes the window's last search text
    // and colours, and shows it.
    void FindMain(pellicor::viewer::TailPane* frmParent);
    // One search.
    void cmdFind_Click();
    void cmdClose_Click();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markHit(qint64 position);
    void Form_Unload();

    bool unloaded_ = false;
};
