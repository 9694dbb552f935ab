// Plays a program from outside as a player does, through the X server alone: the pointer and
// the keys by XTest, the screen watched by XDamage, every change stamped as the server reports
// it. Prints "name milliseconds" lines, as the probes do.
//   bench_player game SHOTS UNANSWERED PROGRAM   the game, in the current folder
//   bench_player label RELEASES PROGRAM ARGS...   a program that changes its window on a release
//   bench_player soak GAMES PROGRAM              games one after the other in one game process:
//                                                its resident set, open files and threads after
//                                                each ("rss KiB", "fds N", "threads N")
// If BENCH_LOCK names a file, it is locked around each measured release, so that players on
// other displays never take theirs at the same moment. With BENCH_WAYLAND set the programs are
// Wayland clients of a compositor drawing into one X window (weston's X11 back end): windows are
// found by what they show, not by X windows of their own. A sample that could not be taken is
// said on the error output, with why.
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
#include <cstring>
#include <deque>
#include <dirent.h>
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

// The Wayland run: the windows are surfaces in the compositor's one X window.
bool onWayland() {
    return std::getenv("BENCH_WAYLAND") != nullptr;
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
        // Weston's X11 back end moves its pointer by the X pointer's steps, not to where it is,
        // from wherever it began: to one corner and then the other, both end up in the same
        // place, and each step after that takes them together.
        if (onWayland()) {
            moveTo({0, 0});
            skipUntil(nowMs() + 20);
            moveTo(bounds_.bottomRight());
            skipUntil(nowMs() + 20);
        }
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
                    const Drawn drawn{at, QRect(r.x, r.y, r.width, r.height)};
                    drawnSince.push_back(drawn);
                    return drawn;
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
            // XCB reads what the server sent while it writes, into a queue of its own that the
            // socket no longer tells of: a drawing read so would wait for the next one, or for
            // the deadline, and be stamped then.
            readAt_ = nowMs();
            takeIn();
            if (!read_.empty())
                continue;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            if (poll(&fd, 1, int(std::ceil(left))) > 0) {
                readAt_ = nowMs();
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

    // Waits until the screen shows the colour (or, with any, anything but black) and has been
    // still for a moment: where the colour is then, bounds of its pixels, or nothing after the
    // timeout. The screen is read every 20 ms: the drawings of a window just mapped are not
    // always reported.
    std::optional<QRect> waitForWindow(unsigned colour, bool any, double timeoutMs) {
        auto bounds = [&](const Image &image) {
            QRect found;
            for (int y = 0; y < image.area.height(); ++y)
                for (int x = 0; x < image.area.width(); ++x) {
                    const unsigned c = image.pixels[size_t(y * image.area.width() + x)];
                    const QPoint at(image.area.x() + x, image.area.y() + y);
                    if ((any ? c != 0 : c == colour) && !pointerCorner().contains(at))
                        found |= QRect(at, QSize(1, 1));
                }
            return found;
        };
        const double deadline = nowMs() + timeoutMs;
        // A compositor draws the pointer itself: it is kept in the corner, out of the way.
        moveTo(bounds_.bottomRight());
        while (bounds(grab(bounds_)).isEmpty()) {
            if (nowMs() > deadline)
                return std::nullopt;
            skipUntil(nowMs() + 20);
        }
        // Until nothing was drawn for 100 ms: a window may come in several drawings.
        const double settled = nowMs() + 5000;
        while (nextDrawn(std::min(settled, nowMs() + 100))) {
        }
        return bounds(grab(bounds_));
    }

    QRect bounds() const { return bounds_; }
    // Where the pointer is drawn while windows are looked for.
    QRect pointerCorner() const {
        return QRect(bounds_.bottomRight() - QPoint(31, 31), QSize(32, 32));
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
    // Every drawing read since this was last cleared.
    std::vector<Drawn> drawnSince;

private:
    Display *display_;
    Window root_;
    QRect bounds_;
    int damageEvent_ = 0;
    // Moves the events read from the server so far to the player's own queue, each stamped
    // with the time of the read that brought it: grabs in between do not make it later. Events
    // that came while a call waited for its answer wait in XCB's queue, not in Xlib's, and the
    // socket no longer says they are there: reading after reading takes them too. Xlib reads
    // only while its own queue is empty, so it is asked again once that is emptied.
    void takeIn() {
        while (XEventsQueued(display_, QueuedAfterReading) > 0)
            while (XEventsQueued(display_, QueuedAlready) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                read_.emplace_back(e, readAt_);
            }
    }

    // A call that may wait for the server's answer, reading the events that came meanwhile:
    // those are stamped at its end.
    template <class Call> std::invoke_result_t<Call> roundTrip(Call call) {
        readAt_ = nowMs();
        takeIn();
        auto result = call();
        readAt_ = nowMs();
        takeIn();
        return result;
    }

    double readAt_ = 0;
    std::deque<std::pair<XEvent, double>> read_;
};

// A sample that is not taken says why on the error output; the benchmark counts what came.
void missed(const std::string &sample, const std::string &why) {
    std::fprintf(stderr, "bench_player: no %s sample: %s\n", sample.c_str(), why.c_str());
}

// The lock that keeps the measured releases of players on other displays apart.
class Turn {
public:
    // Waits for the turn until the deadline (no deadline if 0).
    explicit Turn(double deadline = 0) {
        const char *name = std::getenv("BENCH_LOCK");
        if (!name)
            return;
        fd_ = open(name, O_RDWR | O_CREAT, 0600);
        if (fd_ < 0)
            return;
        locking_ = true;
        if (deadline == 0) {
            taken_ = flock(fd_, LOCK_EX) == 0;
            return;
        }
        while (!(taken_ = flock(fd_, LOCK_EX | LOCK_NB) == 0) && nowMs() < deadline)
            usleep(500);
    }
    ~Turn() { release(); }
    void release() {
        if (fd_ >= 0)
            close(fd_); // releases the lock
        fd_ = -1;
    }
    // False where another player held the lock until the deadline.
    bool taken() const { return !locking_ || taken_; }

private:
    int fd_ = -1;
    bool locking_ = false, taken_ = false;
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
// until each watched area showed a change, timed from the release. The caller holds the turn.
void releaseAndWatch(Screen &screen, std::vector<Watch> &watches) {
    for (Watch &w : watches)
        w.before = screen.grab(w.area);
    screen.button(true);
    screen.skipUntil(nowMs() + 30);
    screen.button(false);
    const double released = nowMs();
    // A change comes within milliseconds; the turn is not held longer than it takes.
    const double deadline = released + 1500;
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

// The largest figure on an otherwise black area: its pixels, each within a few pixels of
// another. On Wayland the game may leave pieces of earlier figures on the range, the civilians'
// yellow among them; those are apart from the figure that shows now.
std::vector<QPoint> largestFigure(const Image &image) {
    const int w = image.area.width(), h = image.area.height(), gap = 3;
    std::vector<char> seen(size_t(w * h), 0);
    std::vector<QPoint> largest, figure, queue;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (seen[size_t(y * w + x)] || image.pixels[size_t(y * w + x)] == 0)
                continue;
            figure.clear();
            queue = {QPoint(x, y)};
            seen[size_t(y * w + x)] = 1;
            while (!queue.empty()) {
                const QPoint p = queue.back();
                queue.pop_back();
                figure.push_back(p);
                for (int j = std::max(0, p.y() - gap); j <= std::min(h - 1, p.y() + gap); ++j)
                    for (int i = std::max(0, p.x() - gap); i <= std::min(w - 1, p.x() + gap); ++i)
                        if (!seen[size_t(j * w + i)] && image.pixels[size_t(j * w + i)] != 0) {
                            seen[size_t(j * w + i)] = 1;
                            queue.emplace_back(i, j);
                        }
            }
            if (figure.size() > largest.size())
                largest.swap(figure);
        }
    for (QPoint &p : largest)
        p += image.area.topLeft();
    return largest;
}

// The gunman against the civilian: the civilian's sign is yellow, the gunman shows none. More
// than the shot mark takes, but less than the whole figure: on Wayland the game shows the
// figures cut short at the foot after its first message box.
bool showsGunman(const Image &image) {
    const std::vector<QPoint> figure = largestFigure(image);
    int yellow = 0;
    for (QPoint p : figure) {
        const unsigned c = image.at(p);
        yellow += red(c) > 200 && green(c) > 170 && blue(c) < 100;
    }
    return figure.size() > 600 && yellow < 5;
}

bool showsSomething(const Image &image) {
    for (unsigned c : image.pixels)
        if (c != 0)
            return true;
    return false;
}

// Where the largest figure on an otherwise black area is: the middle of its pixels' bounds.
QPoint middleOfFigure(const Image &image) {
    QRect bounds;
    for (QPoint p : largestFigure(image))
        bounds |= QRect(p, QSize(1, 1));
    return bounds.center();
}

// Where the game's windows and controls are on the screen.
struct Layout {
    QPoint client; // the main window's client area, below its menu bar
    QRect label, range;
    QPoint start() const { return client + StartButton.center(); }
    QPoint clear() const { return client + ClearButton.center(); }
};

// The title screen's OK, and the main window once it shows. Found by their colours: the title
// screen's green, the main window's brown, whose first row and column are the client area's,
// wherever the window system put them.
Layout enterMainWindow(Screen &screen) {
    const auto title = screen.waitForWindow(TitleGreen, false, 15000);
    if (!title)
        fail("no title screen");
    screen.click(title->topLeft() + (TitleOk - TitleAt));
    const auto brown = screen.waitForWindow(MainBrown, false, 10000);
    if (!brown)
        fail("no main window");
    Layout layout;
    layout.client = brown->topLeft();
    layout.label = ScoreLabel.translated(layout.client);
    layout.range = Range.translated(layout.client).adjusted(1, 1, -1, -1); // inside its border
    screen.mapped.clear();                                                 // the main window
    return layout;
}

// Return, once the box has the keyboard focus, and the box closing: false if it stays.
bool answerBoxWindow(Screen &screen, Window box, QRect area) {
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
    return closed();
}

// On X11 the box is a window of its own: the last one mapped, painted when something in it is
// not black. When its first frame showed, and then answered with Return over it.
std::optional<double> answerMessageOnX11(Screen &screen) {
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
    if (!answerBoxWindow(screen, box, area))
        fail("the message box did not close on Return");
    return painted;
}

// The message box's face, Qt's window grey; the main window's title and menu bars have it too.
constexpr unsigned BoxGrey = 0xefefef;

// On Wayland the box is a surface in the compositor's window, placed where the compositor
// likes, over the main window or beside it: its first frame is the first drawing after the
// screen was taken (`before`) that turns some hundreds of pixels to the box's grey, beyond the
// main window's title and menu bars (whose pixels change as the focus moves to the box). When
// that was, and then the box answered with Return until it is gone (the compositor gives it the
// keyboard focus once it is mapped).
std::optional<double> answerMessageOnWayland(Screen &screen, const Layout &layout,
                                             const Image &before, size_t drawnFrom) {
    const QRect bars(layout.range.left() - 40, layout.client.y() - 90, layout.range.width() + 80,
                     90);
    // The pixels of the area that turned to the box's grey.
    auto turnedGrey = [&](QRect area) {
        std::vector<QPoint> grey;
        area &= before.area;
        if (area.isEmpty())
            return grey;
        const Image now = screen.grab(area);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!bars.contains(x, y) && now.at({x, y}) == BoxGrey &&
                    before.at({x, y}) != BoxGrey)
                    grey.emplace_back(x, y);
        return grey;
    };
    auto isBox = [&](QRect area) { return turnedGrey(area).size() >= 200; };
    std::optional<double> painted;
    // The drawings read already, while a shot's release was watched, then the next ones.
    for (size_t i = drawnFrom; i < screen.drawnSince.size() && !painted; ++i)
        if (isBox(screen.drawnSince[i].area))
            painted = screen.drawnSince[i].at;
    const double deadline = nowMs() + 5000;
    while (!painted) {
        const auto drawn = screen.nextDrawn(deadline);
        if (!drawn)
            fail("no message box");
        if (isBox(drawn->area))
            painted = drawn->at;
    }
    // The whole box once it is drawn: gone when most of its grey is.
    screen.skipUntil(nowMs() + 50);
    const std::vector<QPoint> box = turnedGrey(screen.bounds());
    QRect bounds;
    for (QPoint p : box)
        bounds |= QRect(p, QSize(1, 1));
    auto gone = [&] {
        const Image now = screen.grab(bounds);
        size_t still = 0;
        for (QPoint p : box)
            still += now.at(p) == BoxGrey;
        return still < box.size() / 2;
    };
    // Another Return only once the box has had time to go: one too many would reach the main
    // window and press its button.
    for (int tries = 0; tries < 3 && !gone(); ++tries) {
        screen.key(XK_Return);
        const double closing = nowMs() + 1500;
        while (!gone() && nowMs() < closing)
            screen.skipUntil(nowMs() + 20);
    }
    if (!gone())
        fail("the message box did not close on Return");
    return painted;
}

// The message box of a game's end: its first frame, then answered.
std::optional<double> answerMessage(Screen &screen, const Layout &layout, const Image &before,
                                    size_t drawnFrom) {
    return onWayland() ? answerMessageOnWayland(screen, layout, before, drawnFrom)
                       : answerMessageOnX11(screen);
}

// What the whole screen shows, on Wayland, where the box is told by what changes; on X11 by its
// window.
Image screenForBox(Screen &screen) {
    return onWayland() ? screen.grab(screen.bounds()) : Image{};
}

// The real game from its title screen: SHOTS games whose gunman is shot 100 to 400 ms after he
// showed, then UNANSWERED games where he is left to run out the count.
int playGame(int shots, int unanswered, const char *program) {
    Screen screen;
    Child game({program});
    const Layout layout = enterMainWindow(screen);
    std::mt19937 random{unsigned(getpid())};
    std::uniform_real_distribution<double> reaction(100, 400);
    for (int played = 0; played < shots + unanswered; ++played) {
        screen.click(layout.start());
        // The whole range is looked at: a figure may be drawn in parts.
        const auto gunman = screen.waitFor(
            layout.range, [&](const Image &) { return showsGunman(screen.grab(layout.range)); },
            40000);
        if (!gunman) {
            int figure = 0, yellow = 0;
            for (unsigned c : screen.grab(layout.range).pixels) {
                figure += c != 0;
                yellow += red(c) > 200 && green(c) > 170 && blue(c) < 100;
            }
            std::fprintf(stderr, "bench_player: game %d: the range shows %d pixels, %d yellow\n",
                         played + 1, figure, yellow);
            fail("the gunman did not show");
        }
        Image before;
        screen.drawnSince.clear();
        if (played < shots) {
            const std::string first = played == 0 ? "first_" : "";
            screen.skipUntil(*gunman + reaction(random));
            // The count runs out 2.5 s after he showed: a turn that comes later than this is a
            // shot missed.
            Turn turn(*gunman + 2000);
            if (!turn.taken()) {
                missed(first + "score",
                       "another player held the turn until the count was nearly out");
            } else {
                screen.moveTo(middleOfFigure(screen.grab(layout.range)));
                screen.skipUntil(nowMs() + 50);
                std::vector<Watch> watches = {{layout.label, {}, {}}, {layout.range, {}, {}}};
                before = screenForBox(screen);
                const size_t drawnFrom = screen.drawnSince.size();
                releaseAndWatch(screen, watches);
                const double late = nowMs() - *gunman;
                for (auto [watch, name] : {std::pair{&watches[0], "score"}, {&watches[1], "mark"}})
                    if (watch->changedAfter)
                        record(first + name, watch->changedAfter);
                    else
                        missed(first + name, "no change within 1.5 s of the release, " +
                                                 std::to_string(int(late)) +
                                                 " ms after the gunman showed");
                screen.drawnSince.erase(screen.drawnSince.begin(),
                                        screen.drawnSince.begin() + long(drawnFrom));
            }
            turn.release();
            answerMessage(screen, layout, before.pixels.empty() ? screenForBox(screen) : before, 0);
        } else {
            before = screenForBox(screen);
            screen.drawnSince.clear();
            const auto box = answerMessage(screen, layout, before, 0);
            if (box)
                record("unanswered", *box - *gunman);
        }
        screen.click(layout.clear());
    }
    return printSamples();
}

// A number of a /proc file of the played program: the first number on the line that starts with
// the name.
long procNumber(const char *file, const std::string &name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(playedPid), file);
    FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name.c_str(), name.size()) == 0) {
            value = std::strtol(line + name.size(), nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

long openFiles() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", int(playedPid));
    DIR *dir = opendir(path);
    if (!dir)
        return -1;
    long count = 0;
    while (const dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

// Games one after the other in one game process, as a long evening of play: はじめ, a shot on
// the empty range at once (no figure is up before the first pop-up), the box answered, クリア;
// after each, the process's resident set, open files and threads.
int soak(int games, const char *program) {
    Screen screen;
    Child game({program});
    const Layout layout = enterMainWindow(screen);
    for (int played = 0; played < games; ++played) {
        screen.click(layout.start());
        // The pointer on the range, and the button drawn again as it leaves it, before the
        // screen is taken: the box is told by what changes next.
        screen.moveTo(layout.range.center());
        screen.skipUntil(nowMs() + 50);
        const Image before = screenForBox(screen);
        screen.drawnSince.clear();
        screen.button(true);
        screen.skipUntil(nowMs() + 20);
        screen.button(false);
        answerMessage(screen, layout, before, 0);
        screen.click(layout.clear());
        screen.skipUntil(nowMs() + 20);
        record("rss", double(procNumber("status", "VmRSS:")));
        record("fds", double(openFiles()));
        record("threads", double(procNumber("status", "Threads:")));
    }
    return printSamples();
}

// A program with one window, whose pixels change on a release: the pointer in the middle of the
// window, below its label (at its edges a compositor's decorations would resize it).
int releaseOnWindow(int releases, std::vector<std::string> program) {
    Screen screen;
    Child played(std::move(program));
    const auto window = screen.waitForWindow(0, true, 15000);
    if (!window)
        fail("the window did not show");
    screen.moveTo(window->center());
    std::mt19937 random{unsigned(getpid())};
    std::uniform_real_distribution<double> wait(100, 300);
    for (int i = 0; i < releases; ++i) {
        screen.skipUntil(nowMs() + wait(random));
        std::vector<Watch> watches = {{*window, {}, {}}};
        {
            Turn turn;
            releaseAndWatch(screen, watches);
        }
        const std::string name = i == 0 ? "first" : "release";
        if (watches[0].changedAfter)
            record(name, watches[0].changedAfter);
        else
            missed(name, "no change within 1.5 s of the release");
    }
    return printSamples();
}

} // namespace

int main(int argc, char *argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "game" && argc == 5)
        return playGame(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "soak" && argc == 4)
        return soak(std::atoi(argv[2]), argv[3]);
    if (mode == "label" && argc >= 4)
        return releaseOnWindow(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    std::fprintf(stderr, "usage: bench_player game SHOTS UNANSWERED PROGRAM\n"
                         "       bench_player soak GAMES PROGRAM\n"
                         "       bench_player label RELEASES PROGRAM [ARGS...]\n");
    return 2;
}
