/*
 * Steps a number with two stacked arrow buttons; clicks and range changes all pass through
 * setValue, which limits the number and signals real changes only.
 */
#include "platform/ui/updown.h"

#include <QToolButton>
#include <algorithm>

namespace platform::ui {

UpDown::UpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, [this] { setValue(value_ + increment_); });
    connect(down_, &QToolButton::clicked, this, [this] { setValue(value_ - increment_); });
}

void UpDown::setValue(int value)
{
    // At 98 with step 5 and maximum 100, a click gives 100; further clicks emit nothing.
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value_);
}

void UpDown::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    // std::clamp needs minimum <= maximum.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // Takes the odd pixel: height 25 splits into 12 and 13.
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace platform::ui
