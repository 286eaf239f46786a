#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class frmQuorvane;
struct FindMemory;

// The main window's find dialog: finds text in the history log (marking each
// hit in the log), or, in source mode, items of the copy-paths tree whose text
// holds the search text (highlighting them). Each Find goes on to the next hit.
class frmFind : public QDialog {
    Q_OBJECT
public:
    // What the dialog finds: text in the history log, or sources in the
    // copy-paths tree.
    enum class Target { History, Sources };
    // memory: what the dialog keeps across its openings (the main window's).
    frmFind(frmQuorvane* owner, Target target, FindMemory& memory);
    Target target() const { return target_; }

    QLabel* Label1 = nullptr;
    QLineEdit* txtFind = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdClose = nullptr;

    void Form_Load();
    void cmdFind_Click();
    void cmdClose_Click();

    // Where the next source search starts; 1 each time the dialog loads.
    int NextSourceIndex = 1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findInHistory();
    void findSource();

    frmQuorvane* owner_;
    Target target_;
    FindMemory& memory_;
};
