#include "logic/steadytimer.h"

#include <QPointer>

SteadyTimer::SteadyTimer(QObject *parent, int interval) : QObject(parent), interval_(interval) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SteadyTimer::tick);
}

void SteadyTimer::tick() {
    // Qt holds back a timer's next tick while its handler runs, even in a message box's loop,
    // so the handler's changes can wait until it returns.
    ticking_ = true;
    const QPointer<SteadyTimer> alive(this);
    emit timeout();
    if (!alive)
        return;
    ticking_ = false;
    update();
}

void SteadyTimer::setEnabled(bool enabled) {
    // Enabling a running timer leaves its interval alone: only a stopped timer starts afresh.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    update();
}

void SteadyTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    restart_ = true;
    update();
}

void SteadyTimer::update() {
    // Inside its own tick the timer is settled when the handlers return: a precise QTimer left
    // running keeps its schedule.
    if (ticking_)
        return;
    if (!enabled_ || interval_ <= 0)
        timer_.stop();
    else if (restart_ || !timer_.isActive())
        timer_.start(interval_);
    restart_ = false;
}
