// An outside check of release → score: the real game and a one-label Qt program played in turn
// through X servers of its own, as a player would, with nothing but Xlib, XTest and XDamage.
// Every release is timed to the first report of drawing in the watched area whose pixels really
// differ from what they showed just before the release.
//   outsidecheck [--stress] [--players N] [--pairs N] [--games N] [--releases N]
//                [--settle MS] [--game PROGRAM] [--label PROGRAM] [--assets FOLDER]
// --settle waits so long between the pointer reaching the gunman and the press.
#include "measure.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef OUTSIDE_GAME
#define OUTSIDE_GAME "garutoran"
#endif
#ifndef OUTSIDE_LABEL
#define OUTSIDE_LABEL "outside_label"
#endif
#ifndef OUTSIDE_ASSETS
#define OUTSIDE_ASSETS "assets"
#endif

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// An X display's name from its number.
std::string displayName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, ":%d", number);
    return name;
}

// The processes this one started, ended on every way out, a signal's included.
constexpr int MaxOwned = 64;
pid_t owned[MaxOwned];
int ownedCount = 0;

void own(pid_t pid) {
    if (ownedCount < MaxOwned)
        owned[ownedCount++] = pid;
}

void endProcess(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void disown(pid_t pid) {
    for (int i = 0; i < ownedCount; ++i)
        if (owned[i] == pid)
            owned[i] = owned[--ownedCount];
}

void endOwned() {
    while (ownedCount > 0) {
        const pid_t pid = owned[--ownedCount];
        endProcess(pid);
    }
}

// stress-ng's process group: its workers go with it, whichever way this program ends.
pid_t stressGroup = 0;

void endStress() {
    if (stressGroup <= 0)
        return;
    kill(-stressGroup, SIGTERM);
    disown(stressGroup);
    endProcess(stressGroup);
    kill(-stressGroup, SIGKILL);
    stressGroup = 0;
}

void onSignal(int) {
    // Only what is safe in a handler: the signal to each, then out.
    if (stressGroup > 0)
        kill(-stressGroup, SIGKILL);
    for (int i = 0; i < ownedCount; ++i)
        kill(owned[i], SIGKILL);
    _exit(1);
}

[[noreturn]] void fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("outsidecheck: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    endStress();
    endOwned();
    std::exit(1);
}

struct Spawn {
    std::vector<std::string> argv;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string log;       // standard output and error, or nothing
    bool ownGroup = false; // a process group of its own, for one that starts others
};

pid_t spawn(const Spawn &s) {
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork: %s", std::strerror(errno));
    if (pid == 0) {
        // Nothing outlives this program, not even when it is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (s.ownGroup)
            setpgid(0, 0);
        if (!s.folder.empty() && chdir(s.folder.c_str()) != 0)
            _exit(127);
        for (const auto &[name, value] : s.environment)
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        const int out =
            open(s.log.empty() ? "/dev/null" : s.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char *> argv;
        for (const std::string &a : s.argv)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    own(pid);
    return pid;
}

// An Xvfb on the first free display of first..last: its number, and its process.
std::optional<std::pair<int, pid_t>> startXvfb(int first, int last) {
    for (int number = first; number <= last; ++number) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            fail("pipe: %s", std::strerror(errno));
        const pid_t pid =
            spawn({{"Xvfb", displayName(number), "-displayfd", std::to_string(pipeFds[1]),
                    "-screen", "0", "1920x1200x24", "-br", "-nolisten", "tcp", "-noreset"},
                   {},
                   {},
                   {}});
        close(pipeFds[1]);
        std::string said;
        const double deadline = nowMs() + 10000;
        char buffer[32];
        while (said.find('\n') == std::string::npos && nowMs() < deadline) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, size_t(n));
        }
        close(pipeFds[0]);
        if (said.find('\n') != std::string::npos)
            return std::pair{std::atoi(said.c_str()), pid};
        // Taken by another server: the next number.
        disown(pid);
        endProcess(pid);
    }
    return std::nullopt;
}

// ---- One player on one X server ----------------------------------------------------------

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    Rect operator&(const Rect &o) const {
        const int left = std::max(x, o.x), top = std::max(y, o.y);
        const int right = std::min(x + w, o.x + o.w), bottom = std::min(y + h, o.y + o.h);
        return {left, top, right - left, bottom - top};
    }
    int centreX() const { return x + w / 2; }
    int centreY() const { return y + h / 2; }
};

struct Pixels {
    Rect area;
    std::vector<uint32_t> rgb; // row by row
    uint32_t at(int x, int y) const { return rgb[size_t((y - area.y) * area.w + (x - area.x))]; }
};

struct Damage {
    double at;
    Rect area;
    unsigned long serial;
};

// A window may go between being listed and being looked at: such errors are no failure.
int ignoreError(Display *, XErrorEvent *) {
    return 0;
}

class XServer {
public:
    explicit XServer(const std::string &name) : display_(XOpenDisplay(name.c_str())) {
        if (!display_)
            fail("cannot open display %s", name.c_str());
        XSetErrorHandler(ignoreError);
        int event, error, major, minor;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor) ||
            !XDamageQueryExtension(display_, &damageBase_, &error))
            fail("display %s has no XTest or no XDamage", name.c_str());
        root_ = DefaultRootWindow(display_);
        width_ = DisplayWidth(display_, DefaultScreen(display_));
        height_ = DisplayHeight(display_, DefaultScreen(display_));
        XDamageCreate(display_, root_, XDamageReportRawRectangles);
        XSync(display_, False);
    }
    ~XServer() { XCloseDisplay(display_); }

    // What the server sent so far, each stamped as it was read.
    void readAll() {
        const double at = nowMs();
        while (XEventsQueued(display_, QueuedAfterReading) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            queued_.push_back({e, at});
        }
    }

    // The next report of drawing, none after the deadline.
    std::optional<Damage> nextDamage(double deadline) {
        for (;;) {
            readAll();
            while (!queued_.empty()) {
                const auto [e, at] = queued_.front();
                queued_.pop_front();
                if (e.type == damageBase_ + XDamageNotify) {
                    const auto &d = reinterpret_cast<const XDamageNotifyEvent &>(e);
                    return Damage{at, {d.area.x, d.area.y, d.area.width, d.area.height}, d.serial};
                }
            }
            const double left = deadline - nowMs();
            if (left <= 0)
                return std::nullopt;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, int(std::ceil(std::min(left, 1000.0))));
        }
    }

    // Waits, reading what comes meanwhile.
    void idleUntil(double until) {
        while (nextDamage(until)) {
        }
    }
    void idleFor(double ms) { idleUntil(nowMs() + ms); }
    void forgetQueued() {
        readAll();
        queued_.clear();
    }

    Pixels grab(Rect area) {
        area = area & Rect{0, 0, width_, height_};
        Pixels p{area, std::vector<uint32_t>(size_t(std::max(0, area.w * area.h)))};
        if (area.empty())
            return p;
        readAll();
        XImage *image = XGetImage(display_, root_, area.x, area.y, unsigned(area.w),
                                  unsigned(area.h), AllPlanes, ZPixmap);
        if (!image)
            fail("XGetImage failed");
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x)
                p.rgb[size_t(y * area.w + x)] = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
        XDestroyImage(image);
        readAll();
        return p;
    }

    // One round trip to the server, timed.
    double roundTripMs() {
        const double from = nowMs();
        XSync(display_, False);
        const double took = nowMs() - from;
        readAll();
        return took;
    }

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    // Returns the serial of the request that sends it.
    unsigned long button(bool down) {
        const unsigned long serial = NextRequest(display_);
        XTestFakeButtonEvent(display_, 1, down, CurrentTime);
        XFlush(display_);
        return serial;
    }
    void click(int x, int y) {
        moveTo(x, y);
        idleFor(20);
        button(true);
        idleFor(30);
        button(false);
        idleFor(20);
    }
    void key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    struct TopLevel {
        Window window;
        Rect area;
    };
    // The windows on the screen now, menus and tooltips aside.
    std::vector<TopLevel> topLevels() {
        Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        std::vector<TopLevel> found;
        if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
                !a.override_redirect)
                found.push_back({children[i], {a.x, a.y, a.width, a.height}});
        }
        if (children)
            XFree(children);
        return found;
    }
    bool viewable(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
    }
    Window focus() {
        Window w;
        int revert;
        XGetInputFocus(display_, &w, &revert);
        return w;
    }

private:
    struct Stamped {
        XEvent event;
        double at;
    };
    Display *display_;
    Window root_;
    int damageBase_ = 0, width_ = 0, height_ = 0;
    std::deque<Stamped> queued_;
};

int pixels(int twips) {
    return int(double(twips) / 15 + 0.5);
}

// Where the game puts its controls, in its main window's client area below the menu bar.
const Rect StartButton{pixels(90), pixels(315), pixels(645), pixels(420)};
const Rect ClearButton{pixels(765), pixels(315), pixels(600), pixels(420)};
const Rect ScoreLabel{pixels(2295), pixels(360), pixels(960), pixels(330)};
const Rect Range{pixels(90), pixels(765), pixels(8745), pixels(5100)};
// The title screen's OK from the title screen's top-left.
const int TitleOkX = pixels(3105 + 1815 / 2), TitleOkY = pixels(2295 + 375 / 2);
constexpr uint32_t TitleGreen = 0x00ff00, MainBrown = 0x804040;

bool isYellow(uint32_t c) {
    return (c >> 16) > 200 && ((c >> 8) & 0xff) > 170 && (c & 0xff) < 100;
}

// A window showing at least `least` pixels of a colour (any colour but black for 0): the window
// and the bounds of those pixels, once nothing more was drawn for 100 ms.
std::optional<std::pair<XServer::TopLevel, Rect>> waitForWindow(XServer &screen, uint32_t colour,
                                                                int least, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    auto look = [&]() -> std::optional<std::pair<XServer::TopLevel, Rect>> {
        for (const auto &top : screen.topLevels()) {
            const Pixels p = screen.grab(top.area);
            int count = 0, left = 1 << 30, topY = 1 << 30, right = -1, bottom = -1;
            for (int y = p.area.y; y < p.area.y + p.area.h; ++y)
                for (int x = p.area.x; x < p.area.x + p.area.w; ++x) {
                    const uint32_t c = p.at(x, y);
                    if (colour ? c == colour : c != 0) {
                        ++count;
                        left = std::min(left, x);
                        right = std::max(right, x);
                        topY = std::min(topY, y);
                        bottom = std::max(bottom, y);
                    }
                }
            if (count >= least)
                return std::pair{top, Rect{left, topY, right - left + 1, bottom - topY + 1}};
        }
        return std::nullopt;
    };
    while (!look()) {
        if (nowMs() > deadline)
            return std::nullopt;
        screen.idleFor(20);
    }
    const double settled = nowMs() + 5000;
    while (screen.nextDamage(std::min(settled, nowMs() + 100))) {
    }
    return look();
}

// The samples go to the parent as lines: "what value".
int out = 1;
void say(const char *what, double value) {
    dprintf(out, "%s %.4f\n", what, value);
}
void sayMissed(const char *program, const char *why) {
    dprintf(out, "missed %s %s\n", program, why);
}

// Players on the other displays take their measured releases at other moments.
class Turn {
public:
    Turn(int lock, double deadline) : lock_(lock) {
        while (!(taken_ = flock(lock_, LOCK_EX | LOCK_NB) == 0) && nowMs() < deadline)
            usleep(500);
    }
    ~Turn() {
        if (taken_)
            flock(lock_, LOCK_UN);
    }
    bool taken() const { return taken_; }

private:
    int lock_;
    bool taken_ = false;
};

struct Dropped {
    int unseen = 0, beforeRelease = 0;
};

// The button already down: what the area shows, a timed round trip, the release stamped as it
// is sent, then the reports of drawing until one shows a change the release made. Milliseconds
// from the release.
std::optional<double> releaseAndWatch(XServer &screen, Rect area, Dropped &dropped) {
    Pixels before = screen.grab(area);
    say("round_trip", screen.roundTripMs());
    // What was drawn until now is no change of the release's.
    screen.forgetQueued();
    const double released = nowMs();
    const unsigned long releaseSerial = screen.button(false);
    const double deadline = released + 1500;
    while (const auto damage = screen.nextDamage(deadline)) {
        const Rect both = damage->area & area;
        if (both.empty())
            continue;
        const Pixels now = screen.grab(both);
        bool changed = false;
        for (int y = both.y; y < both.y + both.h && !changed; ++y)
            for (int x = both.x; x < both.x + both.w && !changed; ++x)
                changed = now.at(x, y) != before.at(x, y);
        switch (measure::judge(changed, damage->serial, releaseSerial)) {
        case measure::Report::Counted:
            return damage->at - released;
        case measure::Report::NoPixelChanged:
            ++dropped.unseen;
            break;
        case measure::Report::BeforeRelease:
            // Drawn before the release reached the server: the new before.
            ++dropped.beforeRelease;
            for (int y = both.y; y < both.y + both.h; ++y)
                for (int x = both.x; x < both.x + both.w; ++x)
                    before.rgb[size_t((y - area.y) * area.w + x - area.x)] = now.at(x, y);
            break;
        }
    }
    return std::nullopt;
}

struct Player {
    XServer &screen;
    std::string display, folder, game, label;
    int lock;
    std::mt19937 random;
    double settleMs = 0; // between the pointer on the gunman and the press

    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"DISPLAY", display},
                {"LC_ALL", "C.UTF-8"},
                {"QT_QPA_PLATFORM", ""},
                {"WAYLAND_DISPLAY", ""}};
    }

    void sayDropped(const char *program, const Dropped &d) {
        say((std::string("dropped_unseen_") + program).c_str(), d.unseen);
        say((std::string("dropped_before_release_") + program).c_str(), d.beforeRelease);
    }

    // The message box that tells the score: answered with Return once it has the focus.
    bool answerBox(Window main) {
        const double deadline = nowMs() + 5000;
        std::optional<Window> box;
        while (!box && nowMs() < deadline) {
            for (const auto &top : screen.topLevels())
                if (top.window != main)
                    box = top.window;
            if (!box)
                screen.idleFor(10);
        }
        if (!box)
            return false;
        const double focusing = nowMs() + 3000;
        while (screen.focus() != *box && nowMs() < focusing)
            screen.idleFor(5);
        for (int tries = 0; tries < 3 && screen.viewable(*box); ++tries) {
            screen.key(XK_Return);
            const double closing = nowMs() + 1500;
            while (screen.viewable(*box) && nowMs() < closing)
                screen.idleFor(10);
        }
        return !screen.viewable(*box);
    }

    // One game process: its title's OK, then `games` games, each gunman shot 100 to 400 ms
    // after he showed.
    void playGame(int games) {
        const pid_t pid = spawn({{game}, folder, environment(), folder + "/game.log"});
        // A game that never got as far as its main window is said and ended.
        const auto giveUp = [&](const char *why) {
            sayMissed("game", why);
            disown(pid);
            endProcess(pid);
        };
        const auto title = waitForWindow(screen, TitleGreen, 1000, 15000);
        if (!title)
            return giveUp("no-title-screen");
        screen.click(title->first.area.x + TitleOkX, title->first.area.y + TitleOkY);
        const auto main = waitForWindow(screen, MainBrown, 1000, 10000);
        if (!main)
            return giveUp("no-main-window");
        const int cx = main->second.x, cy = main->second.y;
        const Rect range{cx + Range.x + 1, cy + Range.y + 1, Range.w - 2, Range.h - 2};
        const Rect score{cx + ScoreLabel.x, cy + ScoreLabel.y, ScoreLabel.w, ScoreLabel.h};
        std::uniform_real_distribution<double> reaction(100, 400);
        Dropped dropped;
        for (int played = 0; played < games; ++played) {
            screen.click(cx + StartButton.centreX(), cy + StartButton.centreY());
            // The gunman: a figure on the black range without the civilian's yellow sign.
            std::optional<double> gunmanAt;
            Rect figure;
            const double waiting = nowMs() + 40000;
            while (!gunmanAt) {
                const auto damage = screen.nextDamage(waiting);
                if (!damage)
                    break;
                if ((damage->area & range).empty())
                    continue;
                const Pixels p = screen.grab(range);
                int shown = 0, yellow = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
                for (int y = range.y; y < range.y + range.h; ++y)
                    for (int x = range.x; x < range.x + range.w; ++x) {
                        const uint32_t c = p.at(x, y);
                        if (!c)
                            continue;
                        ++shown;
                        yellow += isYellow(c);
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                if (shown > 600 && yellow < 5) {
                    gunmanAt = damage->at;
                    figure = {left, top, right - left + 1, bottom - top + 1};
                }
            }
            if (!gunmanAt) {
                sayMissed("game", "no-gunman");
                break;
            }
            const char *name = played == 0 ? "game_first" : "game";
            screen.idleUntil(*gunmanAt + reaction(random));
            {
                // The count runs out 2.5 s after he showed.
                Turn turn(lock, *gunmanAt + 2000);
                if (!turn.taken()) {
                    sayMissed(name, "turn-not-taken");
                } else {
                    screen.moveTo(figure.centreX(), figure.centreY());
                    if (settleMs > 0)
                        screen.idleFor(settleMs);
                    screen.button(true);
                    screen.idleFor(30);
                    if (const auto after = releaseAndWatch(screen, score, dropped))
                        say(name, *after);
                    else
                        sayMissed(name, "no-change-within-1.5s");
                }
            }
            if (!answerBox(main->first.window)) {
                sayMissed("game", "message-box-not-answered");
                break;
            }
            screen.click(cx + ClearButton.centreX(), cy + ClearButton.centreY());
            screen.idleFor(100);
        }
        sayDropped("game", dropped);
        disown(pid);
        endProcess(pid);
        screen.idleFor(100);
    }

    // One label process: `releases` releases on it, 100 to 300 ms apart.
    void playLabel(int releases) {
        const pid_t pid =
            spawn({{label, "400", "300"}, folder, environment(), folder + "/label.log"});
        const auto window = waitForWindow(screen, 0, 20, 15000);
        if (!window) {
            sayMissed("label", "no-window");
            disown(pid);
            endProcess(pid);
            return;
        }
        const Rect area = window->first.area;
        screen.moveTo(area.centreX(), area.centreY());
        std::uniform_real_distribution<double> pause(100, 300);
        Dropped dropped;
        for (int i = 0; i < releases; ++i) {
            screen.idleFor(pause(random));
            const char *name = i == 0 ? "label_first" : "label";
            Turn turn(lock, nowMs() + 5000);
            if (!turn.taken()) {
                sayMissed(name, "turn-not-taken");
                continue;
            }
            screen.button(true);
            screen.idleFor(30);
            if (const auto after = releaseAndWatch(screen, area, dropped))
                say(name, *after);
            else
                sayMissed(name, "no-change-within-1.5s");
        }
        sayDropped("label", dropped);
        disown(pid);
        endProcess(pid);
        screen.idleFor(100);
    }
};

// ---- The whole check --------------------------------------------------------------------

struct Options {
    bool stress = false;
    int players = 8, pairs = 2, games = 4, releases = 6;
    double settleMs = 0;
    std::string game = OUTSIDE_GAME, label = OUTSIDE_LABEL, assets = OUTSIDE_ASSETS;
};

Options parse(int argc, char *argv[]) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("%s needs a value", a.c_str());
            return argv[++i];
        };
        if (a == "--stress")
            o.stress = true;
        else if (a == "--players")
            o.players = std::clamp(std::atoi(value().c_str()), 1, 10);
        else if (a == "--pairs")
            o.pairs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--games")
            o.games = std::max(1, std::atoi(value().c_str()));
        else if (a == "--releases")
            o.releases = std::max(1, std::atoi(value().c_str()));
        else if (a == "--settle")
            o.settleMs = std::max(0.0, std::atof(value().c_str()));
        else if (a == "--game")
            o.game = value();
        else if (a == "--label")
            o.label = value();
        else if (a == "--assets")
            o.assets = value();
        else
            fail("usage: outsidecheck [--stress] [--players N] [--pairs N] [--games N] "
                 "[--releases N] [--settle MS] [--game PROGRAM] [--label PROGRAM] [--assets "
                 "FOLDER]");
    }
    return o;
}

// A play folder: the shipped sounds and help texts, and a table of four full scores, so that no
// shot opens the name entry window.
void seedFolder(const std::string &folder, const std::string &assets) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const char *name : {"bakyun.wav", "po.wav", "ガルトラン.txt", "Garutoran-en.txt"})
        fs::copy_file(fs::path(assets) / name, fs::path(folder) / name,
                      fs::copy_options::overwrite_existing);
    std::ofstream(folder + "/hyo.txt", std::ios::binary)
        << "100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n";
}

// Busy and all CPU time since boot, from /proc/stat's first line, in ticks.
std::pair<double, double> cpuTicks() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    double total = 0, idle = 0, v;
    for (int i = 0; i < 8 && stat >> v; ++i) {
        total += v;
        if (i == 3 || i == 4) // idle, iowait
            idle += v;
    }
    return {total - idle, total};
}

void printFigures(const char *title, const std::vector<double> &v) {
    if (v.empty()) {
        std::printf("  %-18s n=0\n", title);
        return;
    }
    std::printf("  %-18s n=%-3zu median %7.3f ms   p10–p90 %7.3f–%7.3f   min/max %7.3f/%7.3f\n",
                title, v.size(), measure::median(v), measure::quantile(v, 0.1),
                measure::quantile(v, 0.9), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
}

void printRatio(const char *title, const std::vector<double> &a, const std::vector<double> &b) {
    if (a.empty() || b.empty())
        return;
    const measure::Interval ci = measure::bootstrapRatio(a, b);
    std::printf("  %-18s %.3f×  (bootstrap 95 %% interval %.3f–%.3f)\n", title,
                measure::median(a) / measure::median(b), ci.low, ci.high);
}

} // namespace

int main(int argc, char *argv[]) {
    const Options options = parse(argc, argv);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    // The system's temporary folder, TMPDIR's if set.
    std::string base = (std::filesystem::temp_directory_path() / "outsidecheck-XXXXXX").string();
    if (!mkdtemp(base.data()))
        fail("no temporary folder: %s", std::strerror(errno));
    const std::string temporary = base;
    const std::string lockFile = temporary + "/turn";

    std::vector<int> displays;
    int nextNumber = 300;
    for (int i = 0; i < options.players; ++i) {
        const auto server = startXvfb(nextNumber, 309);
        if (!server)
            break;
        displays.push_back(server->first);
        nextNumber = server->first + 1;
    }
    if (displays.empty())
        fail("no free display among 300–309");

    if (options.stress) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        stressGroup =
            spawn({{"stress-ng", "--cpu", std::to_string(cores), "--quiet"}, {}, {}, {}, true});
        // Set from here too: the group must be its own before the handler may signal it.
        setpgid(stressGroup, stressGroup);
        sleep(2);
    }
    const auto [busyFrom, totalFrom] = cpuTicks();
    const double started = nowMs();

    // Each player on its own display, in its own process, its lines to this one through a pipe.
    std::vector<int> pipes;
    std::vector<pid_t> players;
    for (size_t i = 0; i < displays.size(); ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe: %s", std::strerror(errno));
        const std::string folder = temporary + "/play" + std::to_string(i);
        seedFolder(folder, options.assets);
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            ownedCount = 0;
            stressGroup = 0;
            out = fds[1];
            // A description of its own: flock does not keep apart those that share one.
            const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
            XServer screen(displayName(displays[i]));
            Player player{
                screen, displayName(displays[i]),        folder, options.game, options.label,
                lock,   std::mt19937(unsigned(getpid()))};
            player.settleMs = options.settleMs;
            // A B then B A, or the other way round on every other display: each takes each
            // place as often.
            for (int pair = 0; pair < options.pairs; ++pair) {
                const bool gameFirst = (pair + int(i)) % 2 == 0;
                for (int turn = 0; turn < 2; ++turn)
                    if ((turn == 0) == gameFirst)
                        player.playGame(options.games);
                    else
                        player.playLabel(options.releases);
            }
            endOwned();
            _exit(0);
        }
        own(pid);
        players.push_back(pid);
        close(fds[1]);
        pipes.push_back(fds[0]);
    }

    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, int> missed;
    std::vector<std::string> partial(pipes.size());
    size_t open = pipes.size();
    std::vector<bool> closed(pipes.size(), false);
    while (open > 0) {
        std::vector<pollfd> polls;
        for (size_t i = 0; i < pipes.size(); ++i)
            polls.push_back({closed[i] ? -1 : pipes[i], POLLIN, 0});
        if (poll(polls.data(), polls.size(), 1000) <= 0)
            continue;
        for (size_t i = 0; i < pipes.size(); ++i) {
            if (closed[i] || !(polls[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(pipes[i], buffer, sizeof buffer);
            if (n <= 0) {
                closed[i] = true;
                --open;
                continue;
            }
            partial[i].append(buffer, size_t(n));
            size_t end;
            while ((end = partial[i].find('\n')) != std::string::npos) {
                std::istringstream line(partial[i].substr(0, end));
                partial[i].erase(0, end + 1);
                std::string what, why;
                line >> what;
                if (what == "missed") {
                    line >> what >> why;
                    ++missed[what + " " + why];
                    std::fprintf(stderr, "display :%d: missed %s (%s)\n", displays[i], what.c_str(),
                                 why.c_str());
                } else {
                    double value;
                    if (line >> value)
                        samples[what].push_back(value);
                }
            }
        }
    }
    for (pid_t p : players) {
        waitpid(p, nullptr, 0);
        disown(p);
    }
    const double took = nowMs() - started;
    const auto [busyTo, totalTo] = cpuTicks();
    const double busyCores = (busyTo - busyFrom) / std::max(1.0, totalTo - totalFrom) *
                             double(sysconf(_SC_NPROCESSORS_ONLN));
    const bool stressed = stressGroup > 0;
    endStress();
    endOwned();
    std::filesystem::remove_all(temporary);

    auto sum = [&](const char *key) {
        double total = 0;
        for (double v : samples[key])
            total += v;
        return int(total);
    };
    std::printf("outside check, %s: %zu displays, %.0f s, %.1f of %ld cores busy\n",
                stressed ? "stress-ng --cpu on every core" : "idle", displays.size(), took / 1000,
                busyCores, sysconf(_SC_NPROCESSORS_ONLN));
    // The players themselves keep well under a core busy: more means others shared the machine.
    if (!stressed && busyCores > 1.5)
        std::printf(" NOT IDLE: other programs kept the cores busy meanwhile\n");
    std::printf(" release → change, the area watched:\n");
    printFigures("game score", samples["game"]);
    printFigures("game first shot", samples["game_first"]);
    printFigures("label", samples["label"]);
    printFigures("label first", samples["label_first"]);
    printRatio("score / label", samples["game"], samples["label"]);
    printRatio("first / label", samples["game_first"], samples["label"]);
    printFigures("round trip", samples["round_trip"]);
    std::printf(" dropped: game %d with no pixel changed, %d drawn before the release; "
                "label %d and %d\n",
                sum("dropped_unseen_game"), sum("dropped_before_release_game"),
                sum("dropped_unseen_label"), sum("dropped_before_release_label"));
    for (const auto &[what, count] : missed)
        std::printf(" missed: %s ×%d\n", what.c_str(), count);
    return 0;
}
