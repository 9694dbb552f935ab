#include "gamescreen.h"

#include <X11/keysym.h>

using namespace places;

namespace {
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

bool showsSomething(const Image &image) {
    for (unsigned c : image.pixels)
        if (c != 0)
            return true;
    return false;
}

// Return, once the box has the keyboard focus, and the box closing: false if it stays.
bool answerBoxWindow(XScreen &screen, Window box, QRect area) {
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
std::optional<double> answerMessageOnX11(XScreen &screen) {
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
std::optional<double> answerMessageOnWayland(XScreen &screen, const Layout &layout,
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

} // namespace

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

// Where the largest figure on an otherwise black area is: the middle of its pixels' bounds.
QPoint middleOfFigure(const Image &image) {
    QRect bounds;
    for (QPoint p : largestFigure(image))
        bounds |= QRect(p, QSize(1, 1));
    return bounds.center();
}

// The title screen's OK, and the main window once it shows. Found by their colours: the title
// screen's green, the main window's brown, whose first row and column are the client area's,
// wherever the window system put them.
Layout enterMainWindow(XScreen &screen) {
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

// The message box of a game's end: its first frame, then answered.
std::optional<double> answerMessage(XScreen &screen, const Layout &layout, const Image &before,
                                    size_t drawnFrom) {
    return onWayland() ? answerMessageOnWayland(screen, layout, before, drawnFrom)
                       : answerMessageOnX11(screen);
}

// What the whole screen shows, on Wayland, where the box is told by what changes; on X11 by its
// window.
Image screenForBox(XScreen &screen) {
    return onWayland() ? screen.grab(screen.bounds()) : Image{};
}
