// Watches from outside whether a program's GUI thread answers: sends _NET_WM_PING to one of its
// windows every few milliseconds, as a window manager does to spot a hung client, and times each
// answer (Qt answers the ping from its event loop). A ping still unanswered when the window goes
// away (the program ended) is not counted; one unanswered at SIGTERM is.
// Usage: stallprobe PID [INTERVAL_MS]   on the DISPLAY's server. Until SIGTERM, then prints
//        "answered N longest MS" and the times of the stalls over 100 ms, one a line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile sig_atomic_t stopAsked = 0;
void askStop(int) {
    stopAsked = 1;
}

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// A window that went away between a look and a ping is no fault of the probe's.
int ignoreErrors(Display *, XErrorEvent *) {
    return 0;
}

long answered = 0;
double longest = 0;
std::vector<std::pair<double, double>> stalls; // when (since the start), how long

void report() {
    std::printf("answered %ld longest %.0f\n", answered, longest);
    for (const auto &[when, howLong] : stalls)
        std::printf("stall at %.0f ms for %.0f ms\n", when, howLong);
    std::fflush(stdout);
}

// The server went away (a case that ends it): what was seen until then.
int serverGone(Display *) {
    report();
    std::_Exit(0);
}

struct Atoms {
    Atom pid, protocols, ping;
};

bool asksForPing(Display *display, Window window, const Atoms &atoms) {
    Atom *asked = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(display, window, &asked, &count)) {
        for (int i = 0; i < count; ++i)
            found = found || asked[i] == atoms.ping;
        XFree(asked);
    }
    return found;
}

long windowPid(Display *display, Window window, const Atoms &atoms) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, atoms.pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1 && format == 32)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// A window of the program that takes pings, anywhere in the tree (a window manager reparents
// them into its frames).
Window findWindow(Display *display, Window under, long pid, const Atoms &atoms) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (windowPid(display, children[i], atoms) == pid &&
            asksForPing(display, children[i], atoms))
            found = children[i];
        else
            found = findWindow(display, children[i], pid, atoms);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: stallprobe PID [INTERVAL_MS]\n");
        return 2;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    const double interval = argc == 3 ? std::atof(argv[2]) : 25;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "stallprobe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(serverGone);
    signal(SIGTERM, askStop);
    signal(SIGINT, askStop);
    const Atoms atoms{XInternAtom(display, "_NET_WM_PID", False),
                      XInternAtom(display, "WM_PROTOCOLS", False),
                      XInternAtom(display, "_NET_WM_PING", False)};
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window; a window manager, if any, has the redirect.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    // Our pings are told from a window manager's by their timestamps.
    const long tag = 0x5a000000;
    long sent = 0;
    Window target = None;
    double sentAt = 0, nextAt = 0;
    bool waiting = false;
    const double start = nowMs();

    while (!stopAsked) {
        const double now = nowMs();
        if (!waiting && now >= nextAt) {
            if (target == None) {
                target = findWindow(display, root, pid, atoms);
                if (target != None)
                    XSelectInput(display, target, StructureNotifyMask);
            }
            if (target != None) {
                XEvent ping = {};
                ping.xclient.type = ClientMessage;
                ping.xclient.window = target;
                ping.xclient.message_type = atoms.protocols;
                ping.xclient.format = 32;
                ping.xclient.data.l[0] = static_cast<long>(atoms.ping);
                ping.xclient.data.l[1] = tag + (++sent & 0xffffff);
                ping.xclient.data.l[2] = static_cast<long>(target);
                XSendEvent(display, target, False, NoEventMask, &ping);
                XFlush(display);
                sentAt = now;
                waiting = true;
            } else {
                nextAt = now + interval;
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        if (!XPending(display) && poll(&fd, 1, 5) < 0)
            continue;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == target) {
                // The program closed the window: a ping it held is no stall.
                target = None;
                waiting = false;
            } else if (event.type == ClientMessage && event.xclient.window == root &&
                       event.xclient.message_type == atoms.protocols &&
                       static_cast<Atom>(event.xclient.data.l[0]) == atoms.ping &&
                       event.xclient.data.l[1] == tag + (sent & 0xffffff) && waiting) {
                const double took = nowMs() - sentAt;
                waiting = false;
                ++answered;
                if (took > longest)
                    longest = took;
                if (took > 100)
                    stalls.emplace_back(sentAt - start, took);
                nextAt = sentAt + interval;
            }
        }
    }
    if (waiting) {
        const double took = nowMs() - sentAt;
        if (took > longest)
            longest = took;
        if (took > 100)
            stalls.emplace_back(sentAt - start, took);
    }
    report();
    return 0;
}
