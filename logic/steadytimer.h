#pragma once

#include <QObject>

class QSocketNotifier;

// The game's timers: timeout every interval milliseconds while enabled. Enabling a stopped
// timer starts a fresh interval, enabling a running one leaves it alone.
// It wakes at the exact point of its grid (a Linux timerfd on the monotonic clock, at an
// absolute time), since the game measures reactions with it: Qt's own timers wait in whole
// milliseconds and come up to one late.
// A handler that disables its own timer and enables it again before it returns keeps the
// timer's rhythm: the next tick is due one interval after this one was, so a late tick or a
// slow handler does not push back every tick after it.
// With an interval of 0 it stays silent even when enabled.
class SteadyTimer : public QObject {
    Q_OBJECT
public:
    explicit SteadyTimer(QObject *parent, int interval = 0);
    ~SteadyTimer() override;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int milliseconds);
    // When the tick being handled was due, or else the next one is, in nanoseconds of the
    // monotonic clock: the grid the ticks keep.
    qint64 dueAt() const { return due_; }

signals:
    void timeout();

private:
    void tick();
    void update();
    // Due at an absolute time on the monotonic clock, in nanoseconds.
    void arm(qint64 due);
    void disarm();

    int fd_;
    QSocketNotifier *notifier_;
    bool enabled_ = false;
    int interval_ = 0;
    bool armed_ = false;   // a tick is due
    qint64 due_ = 0;       // when
    bool ticking_ = false; // in the handlers of this timer's own tick
    bool restart_ = false; // the interval was set and starts afresh
};
