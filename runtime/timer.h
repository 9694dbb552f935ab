#pragma once

#include <QObject>
#include <QTimer>

namespace rt {

// A timer control: raises timeout every Interval milliseconds while enabled. It runs on a
// precise timer, since the game measures reactions with it; enabling a stopped timer starts a
// fresh interval.
// With an interval of 0 it stays silent even when enabled.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent, int interval = 0);

    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int Interval() const { return interval_; }
    void setInterval(int milliseconds);

signals:
    void timeout();

private:
    void update();

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 0;
};

} // namespace rt
