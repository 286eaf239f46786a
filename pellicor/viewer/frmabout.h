#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace platform::ui {
class CommonDialog;
}

// The about box: a borderless window cut to a circle, with the program's
// title and version, a notice, the maker's name as a link to the maker's
// web site, System Info and OK.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner);

    // Shows the box modal at the owner's top-left corner, until OK.
    static void showFor(QWidget* owner);

    QFrame* Frame1 = nullptr;
    QLabel* PicIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblURL = nullptr;
    platform::ui::CommonDialog* Comdlg1 = nullptr;

    void Form_Load();
    // Starts the system information tool, or says that it is unavailable.
    void StartSysInfo();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Opens the maker's home page in the browser, asking for one when the
    // desktop has none.
    void lblURL_Click();
    // The credits.
    void PicIcon_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
