#pragma once

#include <QWidget>

class QToolButton;

namespace platform::ui {

// An up-down control: two arrow buttons that step a value between a minimum
// and a maximum, not bound to any field. valueChanged is emitted whenever the
// value changes, by a click or by setValue.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Sets the value, kept within the minimum and maximum.
    void setValue(int value);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setRange(int minimum, int maximum);
    void setIncrement(int step) { increment_ = step; }

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void valueChanged(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    int value_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int increment_ = 1;
};

}  // namespace platform::ui
