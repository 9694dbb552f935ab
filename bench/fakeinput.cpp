/*
 * Sends pointer motion and first-button changes over an X connection of its own; a move waits for
 * the server, a button change is only flushed.
 */
#include "fakeinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

FakeInput::FakeInput() : display_(XOpenDisplay(nullptr)) {}

FakeInput::~FakeInput() {
    if (display_)
        XCloseDisplay(display_);
}

void FakeInput::moveTo(QPoint p) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), p.x(), p.y(), CurrentTime);
    XSync(display_, False);
}

void FakeInput::button(bool down) {
    XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
}
