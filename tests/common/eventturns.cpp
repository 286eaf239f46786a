/*
 * Connects before starting the timer, so counting begins with the first timeout.
 */
#include "common/eventturns.h"

EventTurns::EventTurns()
{
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++count_; });
    timer_.start();
}
