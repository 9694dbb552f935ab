#include "runtime/timer.h"

namespace rt {

Timer::Timer(QObject *parent, int interval) : QObject(parent), interval_(interval) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
}

void Timer::setEnabled(bool enabled) {
    // Enabling a running timer leaves its interval alone: only a stopped timer starts afresh.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    update();
}

void Timer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    update();
}

void Timer::update() {
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

} // namespace rt
