#pragma once

// The X server as bench_player sees it: XTest's pointer and keys, XDamage's reports of what
// was drawn, each stamped when it was read, and the pixels on the screen.
#include "outside.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <poll.h>
#include <type_traits>

class XScreen {
public:
    XScreen() : display_(XOpenDisplay(nullptr)) {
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
    ~XScreen() { XCloseDisplay(display_); }

    struct Drawn {
        double at;
        QRect area;
        // The last request of this player's the server had taken when it reported the drawing:
        // drawings reported before it took a request were made before that request reached it.
        unsigned long serial;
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
                    const Drawn drawn{at, QRect(r.x, r.y, r.width, r.height), e.xany.serial};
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

    // How long one round trip to the server takes now; what was read meanwhile is queued.
    double roundTripMs() {
        const double from = nowMs();
        roundTrip([&] { return XSync(display_, False); });
        return nowMs() - from;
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
    // The serial of the request that carries the button: a drawing the server reports with a
    // lower one was made before the button reached the server.
    unsigned long button(bool down) {
        XTestFakeButtonEvent(display_, 1, down, CurrentTime);
        const unsigned long sent = NextRequest(display_) - 1;
        XFlush(display_);
        return sent;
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
