#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <array>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTreeView;

namespace platform::ui {
class ImageList;
class StatusBar;
class UpDown;
}  // namespace platform::ui

namespace pellicor::filters {
class FilterRows;
}

// The filter editor of one tail window ("Real Time Filter Editor"): it shows
// the window's own filter rows (the one model both share, so the editor and
// the window cannot fall out of step), adds filters with a command,
// substitution characters and a schedule, and removes them. The dispatcher's
// counts and statuses show in it as they change.
class frmFilters : public QWidget {
    Q_OBJECT
public:
    explicit frmFilters(QWidget* parent = nullptr);
    ~frmFilters() override;

    // Shows the editor over the tail window's rows, in the colour of the
    // window's view.
    void Main(pellicor::filters::FilterRows* FilterList, const QColor& background);
    // The surfaces that follow the background of the tail window's view.
    void setColorSet(const QColor& color);

    // ---- Controls -----------------------------------------------------------
    QGroupBox* filtersFrame = nullptr;  // titled with the followed file's path
    QLabel* Label1 = nullptr;
    QLineEdit* txtFilter = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtCommand = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtSubChar = nullptr;
    QGroupBox* frmSched = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    std::array<QDateEdit*, 2> dtpSched{};  // start date, end date
    QGroupBox* Frame2 = nullptr;           // start time
    QGroupBox* Frame3 = nullptr;           // end time
    std::array<QLineEdit*, 3> txtStart{};  // hour, minute, second
    std::array<platform::ui::UpDown*, 3> upStart{};
    std::array<QLineEdit*, 3> txtEnd{};
    std::array<platform::ui::UpDown*, 3> upEnd{};
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* Label3 = nullptr;
    QTreeView* ListView1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    platform::ui::StatusBar* StatusBar1 = nullptr;
    platform::ui::ImageList* ImageList1 = nullptr;

    // ---- Commands -----------------------------------------------------------
    void cmdAdd_Click();
    void cmdDelete_Click();
    void ListView1_ItemClick(const QModelIndex& item);

signals:
    // The editor is closing (by Close, its close box, or its tail window).
    void unloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildTimeFields(QGroupBox* frame, std::array<QLineEdit*, 3>& fields, std::array<platform::ui::UpDown*, 3>& ups,
                         const std::array<int, 3>& values);
    void updateAddEnabled();
    // The scroll bar's range follows the rows, whoever adds or removes them.
    void followRows();
    void focusFamily();
    void timeChanged(QLineEdit* field, platform::ui::UpDown* up);
    void timeFocusIn(QLineEdit* field);
    void timeFocusOut(QLineEdit* field);
    void VScroll1_Change(int value);
    void VScroll1_Scroll(int value);
    void showRowStatus(int row);
    void selectRow(int row);
    void resetInputs();
    void Form_Resize();
    void fail(const QString& procedure, const QString& description);

    QPointer<pellicor::filters::FilterRows> rows_;
    QPersistentModelIndex mCurrent;  // the row last clicked: the row Delete removes
    bool mInTimeEdit = false;
    bool unloaded_ = false;
};
