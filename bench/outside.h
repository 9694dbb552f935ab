#pragma once

// What bench_player's modes share: the samples it prints, the program it plays, the lock that
// keeps the players' releases apart, and what the screen shows.
#include <QPoint>
#include <QRect>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

double nowMs();
void record(const std::string &name, std::optional<double> ms);
int printSamples();
// What was measured until then still counts; the program played is ended too.
[[noreturn]] void fail(const char *what);
// A sample that is not taken says why on the error output; the benchmark counts what came.
void missed(const std::string &sample, const std::string &why);

// The program being played, ended with this one whatever happens.
extern pid_t playedPid;

// What the screen shows in an area, as 0xRRGGBB.
struct Image {
    QRect area;
    std::vector<unsigned> pixels;
    unsigned at(QPoint p) const {
        return pixels[size_t((p.y() - area.y()) * area.width() + p.x() - area.x())];
    }
};

inline unsigned red(unsigned c) {
    return c >> 16 & 0xff;
}
inline unsigned green(unsigned c) {
    return c >> 8 & 0xff;
}
inline unsigned blue(unsigned c) {
    return c & 0xff;
}

// The Wayland run: the windows are surfaces in the compositor's one X window.
bool onWayland();

// The lock that keeps the measured releases of players on other displays apart.
class Turn {
public:
    // Waits for the turn until the deadline (no deadline if 0).
    explicit Turn(double deadline = 0);
    ~Turn() { release(); }
    void release();
    // False where another player held the lock until the deadline.
    bool taken() const { return !locking_ || taken_; }

private:
    int fd_ = -1;
    bool locking_ = false, taken_ = false;
};

// The program played, run for as long as this object lives.
class Child {
public:
    explicit Child(std::vector<std::string> args);
    ~Child();
};
