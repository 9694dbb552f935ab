#pragma once

#include <QObject>
#include <QTimer>

// The game's timers: timeout every interval milliseconds while enabled. It runs on a precise
// timer, since the game measures reactions with it; enabling a stopped timer starts a fresh
// interval, enabling a running one leaves it alone.
// A handler that disables its own timer and enables it again before it returns keeps the
// timer's rhythm: the next tick is due one interval after this one was, so a late tick or a
// slow handler does not push back every tick after it.
// With an interval of 0 it stays silent even when enabled.
class SteadyTimer : public QObject {
    Q_OBJECT
public:
    explicit SteadyTimer(QObject *parent, int interval = 0);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int milliseconds);

signals:
    void timeout();

private:
    void tick();
    void update();

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 0;
    bool ticking_ = false; // in the handlers of this timer's own tick
    bool restart_ = false; // the interval was set and starts afresh
};
