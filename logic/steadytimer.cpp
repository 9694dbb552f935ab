#include "logic/steadytimer.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
constexpr qint64 NanosecondsPerMs = 1'000'000;

qint64 now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
} // namespace

SteadyTimer::SteadyTimer(QObject *parent, int interval)
    : QObject(parent), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      notifier_(new QSocketNotifier(fd_, QSocketNotifier::Read, this)), interval_(interval) {
    connect(notifier_, &QSocketNotifier::activated, this, &SteadyTimer::tick);
}

SteadyTimer::~SteadyTimer() {
    delete notifier_;
    close(fd_);
}

void SteadyTimer::arm(qint64 due) {
    due_ = due;
    armed_ = true;
    itimerspec at = {};
    at.it_value.tv_sec = time_t(due / 1'000'000'000);
    at.it_value.tv_nsec = long(due % 1'000'000'000);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr);
}

void SteadyTimer::disarm() {
    armed_ = false;
    const itimerspec never = {};
    timerfd_settime(fd_, 0, &never, nullptr);
}

void SteadyTimer::tick() {
    std::uint64_t expirations = 0;
    if (read(fd_, &expirations, sizeof expirations) != sizeof expirations)
        return; // disarmed or set anew since it woke
    // Each tick arms only the next one once its handlers have returned, so no tick comes
    // while they run, even in a message box's loop.
    armed_ = false;
    ticking_ = true;
    const QPointer<SteadyTimer> alive(this);
    emit timeout();
    if (!alive)
        return;
    ticking_ = false;
    if (enabled_ && interval_ > 0 && !restart_) {
        // One interval after this tick was due; a timer a whole interval behind starts afresh
        // rather than catching up.
        const qint64 interval = interval_ * NanosecondsPerMs;
        const qint64 next = due_ + interval;
        const qint64 current = now();
        arm(next > current ? next : current + interval);
    }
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
    // Inside its own tick the timer is settled when the handlers return.
    if (ticking_)
        return;
    if (!enabled_ || interval_ <= 0)
        disarm();
    else if (restart_ || !armed_)
        arm(now() + interval_ * NanosecondsPerMs);
    restart_ = false;
}
