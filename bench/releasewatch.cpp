// The benchmark's rules before the X headers, whose macro None would clash with their names.
#include "checks.h"

#include "releasewatch.h"

void takeBefore(XScreen &screen, std::vector<Watch> &watches) {
    for (Watch &w : watches)
        w.before = screen.grab(w.area);
}

Release sendRelease(XScreen &screen) {
    const double at = nowMs();
    return {at, screen.button(false)};
}

void watchChanges(XScreen &screen, std::vector<Watch> &watches, const Release &release,
                  double deadline, Dropped &dropped) {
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
            bool changed = false;
            for (int y = both.top(); y <= both.bottom() && !changed; ++y)
                for (int x = both.left(); x <= both.right() && !changed; ++x)
                    changed = now.at({x, y}) != w.before.at({x, y});
            if (!changed) {
                ++dropped.unseen;
                continue;
            }
            if (checks::drawnAfterRelease(drawn->serial, release.serial)) {
                w.changedAfter = drawn->at - release.at;
                continue;
            }
            // Drawn before the release reached the server: what it shows is the new before.
            ++dropped.beforeRelease;
            for (int y = both.top(); y <= both.bottom(); ++y)
                for (int x = both.left(); x <= both.right(); ++x)
                    w.before.pixels[size_t((y - w.area.y()) * w.area.width() + x - w.area.x())] =
                        now.at({x, y});
        }
    }
}

void releaseAndWatch(XScreen &screen, std::vector<Watch> &watches, Dropped &dropped) {
    screen.button(true);
    screen.skipUntil(nowMs() + 30);
    takeBefore(screen, watches);
    // What was drawn until now is read, and stamped, before the release is sent; the round trip
    // is a figure told beside the samples.
    record("round_trip", screen.roundTripMs());
    screen.skipUntil(nowMs());
    const Release release = sendRelease(screen);
    // A change comes within milliseconds; the turn is not held longer than it takes.
    watchChanges(screen, watches, release, release.at + 1500, dropped);
}
