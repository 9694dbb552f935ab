// Closes a window as a window manager does when the player closes it (its close button, Alt+F4):
// a WM_DELETE_WINDOW message, which only a window that asked for it in WM_PROTOCOLS is sent.
// Usage: closewindow WINDOW (the id in decimal or 0x hex), on the DISPLAY's server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: closewindow WINDOW\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "closewindow: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Atom *asked = nullptr;
    int count = 0;
    bool takesDelete = false;
    if (XGetWMProtocols(display, window, &asked, &count)) {
        for (int i = 0; i < count; ++i)
            takesDelete = takesDelete || asked[i] == deleteWindow;
        XFree(asked);
    }
    if (!takesDelete) {
        // A window manager would kill the client instead.
        std::fprintf(stderr, "closewindow: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
        return 1;
    }

    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
