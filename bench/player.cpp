// Plays a program from outside as a player does, through the X server alone: the pointer and
// the keys by XTest, the screen watched by XDamage, every change stamped as the server reports
// it. Prints "name milliseconds" lines, as the probes do.
//   bench_player game SHOTS UNANSWERED PROGRAM   the game, in the current folder
//   bench_player label RELEASES PROGRAM ARGS...   a program that changes its window on a release
// If BENCH_LOCK names a file, it is locked around each measured release, so that players on
// other displays never take theirs at the same moment.
#include "places.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace places;

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Samples are printed at the end, so that nothing is written while the screen is watched.
std::vector<std::pair<std::string, double>> samples;

void record(const std::string &name, std::optional<double> ms) {
    if (ms)
        samples.emplace_back(name, *ms);
}

int printSamples() {
    for (const auto &[name, ms] : samples)
        std::printf("%s %.4f\n", name.c_str(), ms);
    std::fflush(stdout);
    return 0;
}

// The program being played, ended with this one whatever happens.
pid_t playedPid = 0;

// What was measured until then still counts.
[[noreturn]] void fail(const char *what) {
    printSamples();
    std::fprintf(stderr, "bench_player: %s\n", what);
    if (playedPid > 0) {
        kill(playedPid, SIGTERM);
        waitpid(playedPid, nullptr, 0);
    }
    std::exit(1);
}

// What the screen shows in an area, as 0xRRGGBB.
struct Image {
    QRect area;
    std::vector<unsigned> pixels;
    unsigned at(QPoint p) const {
        return pixels[size_t((p.y() - area.y()) * area.width() + p.x() - area.x())];
    }
};

unsigned red(unsigned c) {
    return c >> 16 & 0xff;
}
unsigned green(unsigned c) {
    return c >> 8 & 0xff;
}
unsigned blue(unsigned c) {
    return c & 0xff;
}

class Screen {
public:
    Screen() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            fail("no X display");
        int event, error, major, minor;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor) ||
            !XDamageQueryExtension(display_, &damageEvent_, &error))
            fail("the X server has no XTest or no XDamage");
        root_ = DefaultRootWindow(display_);
        bounds_ = QRect(0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                        DisplayHeight(display_, DefaultScreen(display_)));
        // Every drawing on the screen, the windows' included, and the windows coming and going.
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XDamageCreate(display_, root_, XDamageReportRawRectangles);
        XSync(display_, False);
    }
    ~Screen() { XCloseDisplay(display_); }

    struct Drawn {
        double at;
        QRect area;
    };

    // The next area the server says was drawn, stamped when it was read from the server (an
    // event that arrives during a grab is stamped at the grab's end, a little late); nothing
    // after the deadline.
    std::optional<Drawn> nextDrawn(double deadline) {
        for (;;) {
            while (!read_.empty()) {
                auto [e, at] = read_.front();
                read_.pop_front();
                if (e.type == damageEvent_ + XDamageNotify) {
                    const XRectangle &r = reinterpret_cast<XDamageNotifyEvent &>(e).area;
                    return Drawn{at, QRect(r.x, r.y, r.width, r.height)};
                }
                if (e.type == MapNotify)
                    mapped.push_back(e.xmap.window);
                if (e.type == UnmapNotify) {
                    std::erase(mapped, e.xunmap.window);
                    unmapped.push_back(e.xunmap.window);
                }
            }
            const double left = deadline - nowMs();
            if (left <= 0)
                return std::nullopt;
            XFlush(display_);
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            if (poll(&fd, 1, int(std::ceil(left))) > 0) {
                readAt_ = nowMs();
                XEventsQueued(display_, QueuedAfterReading);
                takeIn();
            }
        }
    }

    // Takes the events until the deadline without looking at them.
    void skipUntil(double deadline) {
        while (nextDrawn(deadline)) {
        }
    }

    Image grab(QRect area) {
        area &= bounds_;
        Image image{area, std::vector<unsigned>(size_t(area.width() * area.height()))};
        if (area.isEmpty())
            return image;
        XImage *x = roundTrip([&] {
            return XGetImage(display_, root_, area.x(), area.y(), unsigned(area.width()),
                             unsigned(area.height()), AllPlanes, ZPixmap);
        });
        if (!x)
            fail("cannot read the screen");
        for (int y = 0; y < area.height(); ++y)
            for (int i = 0; i < area.width(); ++i)
                image.pixels[size_t(y * area.width() + i)] =
                    x->bits_per_pixel == 32
                        ? reinterpret_cast<const unsigned *>(x->data + y * x->bytes_per_line)[i]
                        : unsigned(XGetPixel(x, i, y));
        for (unsigned &c : image.pixels)
            c &= 0xffffff;
        XDestroyImage(x);
        return image;
    }

    // Waits until the test holds for a drawn part of the area: when it was drawn, or nothing
    // after the timeout. With `now`, what the area shows already counts.
    std::optional<double> waitFor(QRect area, const std::function<bool(const Image &)> &test,
                                  double timeoutMs, bool now = false) {
        const double deadline = nowMs() + timeoutMs;
        if (now && test(grab(area)))
            return nowMs();
        while (auto drawn = nextDrawn(deadline)) {
            const QRect both = drawn->area & area;
            if (!both.isEmpty() && test(grab(both)))
                return drawn->at;
        }
        return std::nullopt;
    }

    bool waitForColour(QPoint p, unsigned colour, double timeoutMs) {
        return waitFor(
                   QRect(p, QSize(1, 1)), [&](const Image &i) { return i.pixels[0] == colour; },
                   timeoutMs, true)
            .has_value();
    }

    QRect geometry(Window w) {
        XWindowAttributes a;
        if (!roundTrip([&] { return XGetWindowAttributes(display_, w, &a); }))
            return {};
        return QRect(a.x, a.y, a.width, a.height);
    }

    // The window that has the keyboard focus.
    Window focus() {
        Window window = 0;
        int revert = 0;
        roundTrip([&] { return XGetInputFocus(display_, &window, &revert); });
        return window;
    }

    void moveTo(QPoint p) {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), p.x(), p.y(), CurrentTime);
        XFlush(display_);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display_, 1, down, CurrentTime);
        XFlush(display_);
    }
    void key(KeySym symbol) {
        const KeyCode code = roundTrip([&] { return XKeysymToKeycode(display_, symbol); });
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }
    void click(QPoint p) {
        moveTo(p);
        skipUntil(nowMs() + 20);
        button(true);
        skipUntil(nowMs() + 20);
        button(false);
    }

    // Top-level windows mapped (and not unmapped since) and unmapped, as the events came.
    std::vector<Window> mapped, unmapped;

private:
    Display *display_;
    Window root_;
    QRect bounds_;
    int damageEvent_ = 0;
    // Moves the events read from the server so far to the player's own queue, each stamped
    // with the time of the read that brought it: grabs in between do not make it later.
    void takeIn() {
        while (XEventsQueued(display_, QueuedAlready) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            read_.emplace_back(e, readAt_);
        }
    }

    // A call that may wait for the server's answer, reading the events that came meanwhile:
    // those are stamped at its end.
    template <class Call> std::invoke_result_t<Call> roundTrip(Call call) {
        takeIn();
        auto result = call();
        readAt_ = nowMs();
        takeIn();
        return result;
    }

    double readAt_ = 0;
    std::deque<std::pair<XEvent, double>> read_;
};

// The lock that keeps the measured releases of players on other displays apart.
class Turn {
public:
    Turn() {
        if (const char *name = std::getenv("BENCH_LOCK")) {
            fd_ = open(name, O_RDWR | O_CREAT, 0600);
            if (fd_ >= 0)
                flock(fd_, LOCK_EX);
        }
    }
    ~Turn() {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }

private:
    int fd_ = -1;
};

// The program played, run for as long as this object lives.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&playedPid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            fail("cannot start the program");
    }
    ~Child() {
        kill(playedPid, SIGTERM);
        waitpid(playedPid, nullptr, 0);
        playedPid = 0;
    }
};

// An area whose first change after a release is looked for.
struct Watch {
    QRect area;
    Image before;
    std::optional<double> changedAfter;
};

// A left press, and its release half a player's click later; then the drawings on the screen
// until each watched area showed a change, timed from the release.
void releaseAndWatch(Screen &screen, std::vector<Watch> &watches) {
    Turn turn;
    for (Watch &w : watches)
        w.before = screen.grab(w.area);
    screen.button(true);
    screen.skipUntil(nowMs() + 30);
    screen.button(false);
    const double released = nowMs();
    const double deadline = released + 3000;
    auto pending = [&] {
        for (const Watch &w : watches)
            if (!w.changedAfter)
                return true;
        return false;
    };
    while (pending()) {
        const auto drawn = screen.nextDrawn(deadline);
        if (!drawn)
            break;
        for (Watch &w : watches) {
            const QRect both = drawn->area & w.area;
            if (w.changedAfter || both.isEmpty())
                continue;
            const Image now = screen.grab(both);
            for (int y = both.top(); y <= both.bottom() && !w.changedAfter; ++y)
                for (int x = both.left(); x <= both.right(); ++x)
                    if (now.at({x, y}) != w.before.at({x, y})) {
                        w.changedAfter = drawn->at - released;
                        break;
                    }
        }
    }
}

// The gunman against the civilian, on the whole range: the civilian's sign is yellow, the gunman
// shows none.
bool showsGunman(const Image &image) {
    int figure = 0, yellow = 0;
    for (unsigned c : image.pixels) {
        figure += c != 0;
        yellow += red(c) > 200 && green(c) > 170 && blue(c) < 100;
    }
    return figure > 1000 && yellow < 5;
}

bool showsSomething(const Image &image) {
    for (unsigned c : image.pixels)
        if (c != 0)
            return true;
    return false;
}

// Where the figure on an otherwise black area is: the middle of its pixels' bounds.
QPoint middleOfFigure(const Image &image) {
    QRect bounds;
    for (int y = image.area.top(); y <= image.area.bottom(); ++y)
        for (int x = image.area.left(); x <= image.area.right(); ++x)
            if (image.at({x, y}) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds.center();
}

// Waits for the message box to be mapped and painted, then answers it with Return over it:
// when its first frame showed.
std::optional<double> answerMessage(Screen &screen) {
    const double deadline = nowMs() + 5000;
    Window box = 0;
    QRect area;
    std::optional<double> painted;
    // Mapped and painted already while a shot's release was watched: no time to tell.
    if (!screen.mapped.empty()) {
        box = screen.mapped.back();
        area = screen.geometry(box);
        if (showsSomething(screen.grab(area)))
            painted = nowMs();
    }
    while (!painted) {
        const auto drawn = screen.nextDrawn(deadline);
        if (!drawn)
            fail("no message box");
        if (!box && !screen.mapped.empty()) {
            box = screen.mapped.back();
            area = screen.geometry(box);
        }
        const QRect both = drawn->area & area;
        if (box && !both.isEmpty() && showsSomething(screen.grab(both)))
            painted = drawn->at;
    }
    screen.moveTo(area.center());
    screen.skipUntil(nowMs() + 20);
    // A key goes where the focus is: with every core busy the box can show before it has it.
    const double focusing = nowMs() + 3000;
    while (screen.focus() != box && nowMs() < focusing)
        screen.skipUntil(nowMs() + 5);
    screen.unmapped.clear();
    screen.key(XK_Return);
    const double closing = nowMs() + 3000;
    auto closed = [&] {
        return std::find(screen.unmapped.begin(), screen.unmapped.end(), box) !=
               screen.unmapped.end();
    };
    while (!closed() && screen.nextDrawn(closing)) {
    }
    if (!closed())
        fail("the message box did not close on Return");
    return painted;
}

// The real game from its title screen: SHOTS games whose gunman is shot 100 to 400 ms after he
// showed, then UNANSWERED games where he is left to run out the count.
int playGame(int shots, int unanswered, const char *program) {
    Screen screen;
    Child game({program});
    if (!screen.waitForColour(TitleAt + QPoint(5, 5), TitleGreen, 15000))
        fail("no title screen");
    screen.click(TitleOk);
    if (!screen.waitForColour(MainAt + QPoint(2, 60), MainBrown, 10000))
        fail("no main window");
    // The client area starts below the menu bar: the first brown row down the left edge.
    const Image edge = screen.grab(QRect(MainAt + QPoint(2, 0), QSize(1, 61)));
    int menuBar = 0;
    while (edge.pixels[size_t(menuBar)] != MainBrown)
        ++menuBar;
    const QPoint client = MainAt + QPoint(0, menuBar);
    const QRect label = ScoreLabel.translated(client);
    const QRect range = Range.translated(client).adjusted(1, 1, -1, -1); // inside its border
    std::mt19937 random{unsigned(getpid())};
    std::uniform_real_distribution<double> reaction(100, 400);
    screen.mapped.clear(); // the main window
    for (int played = 0; played < shots + unanswered; ++played) {
        screen.click(client + StartButton.center());
        // The whole range is looked at: a figure may be drawn in parts.
        const auto gunman = screen.waitFor(
            range, [&](const Image &) { return showsGunman(screen.grab(range)); }, 40000);
        if (!gunman)
            fail("the gunman did not show");
        if (played < shots) {
            screen.skipUntil(*gunman + reaction(random));
            screen.moveTo(middleOfFigure(screen.grab(range)));
            screen.skipUntil(nowMs() + 30);
            std::vector<Watch> watches = {{label, {}, {}}, {range, {}, {}}};
            releaseAndWatch(screen, watches);
            const std::string first = played == 0 ? "first_" : "";
            record(first + "score", watches[0].changedAfter);
            record(first + "mark", watches[1].changedAfter);
            answerMessage(screen);
        } else {
            const auto box = answerMessage(screen);
            if (box)
                record("unanswered", *box - *gunman);
        }
        screen.click(client + ClearButton.center());
    }
    return printSamples();
}

// A program with one window where the title screen goes, whose pixels change on a release.
int releaseOnWindow(int releases, std::vector<std::string> program) {
    Screen screen;
    Child played(std::move(program));
    const QRect window(TitleAt, TitleSize);
    if (!screen.waitFor(QRect(TitleAt + QPoint(5, 5), QSize(1, 1)), showsSomething, 15000, true))
        fail("the window did not show");
    screen.skipUntil(nowMs() + 200);
    screen.moveTo(window.bottomRight() - QPoint(10, 10));
    std::mt19937 random{unsigned(getpid())};
    std::uniform_real_distribution<double> wait(100, 300);
    for (int i = 0; i < releases; ++i) {
        screen.skipUntil(nowMs() + wait(random));
        std::vector<Watch> watches = {{window, {}, {}}};
        releaseAndWatch(screen, watches);
        record(i == 0 ? "first" : "release", watches[0].changedAfter);
    }
    return printSamples();
}

} // namespace

int main(int argc, char *argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "game" && argc == 5)
        return playGame(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "label" && argc >= 4)
        return releaseOnWindow(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    std::fprintf(stderr, "usage: bench_player game SHOTS UNANSWERED PROGRAM\n"
                         "       bench_player label RELEASES PROGRAM [ARGS...]\n");
    return 2;
}
