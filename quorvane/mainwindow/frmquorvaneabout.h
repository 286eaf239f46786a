#pragma once

#include <QDialog>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class frmQuorvane;

// The about box: a borderless window cut to a circle that shows the program's
// title and version, animates its colours and icon on a timer, and links to
// the maker's mail and web site.
class frmQuorvaneAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmQuorvaneAbout(frmQuorvane* owner);

    QFrame* Frame1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* cmdOK = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblURL = nullptr;
    QLabel* PicIcon[2] = {nullptr, nullptr};
    QTimer* Timer1 = nullptr;

    int TimerTicks = 0;
    std::uint32_t RandomColor = 0;

    void Form_Load();
    void Timer1_Timer();
    void cmdOK_Click();
    void lblURL_Click();
    void PicIcon_Click(int index);

    // The colour the box's surfaces show now (a Windows colour value).
    std::uint32_t surfaceColor() const { return surface_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintSurfaces(std::uint32_t color, bool withVersionLabels);

    frmQuorvane* owner_;
    std::uint32_t surface_ = 0;
};
