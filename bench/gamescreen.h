#pragma once

// The game's windows as bench_player finds them on the screen: the figures on the range, the
// main window's controls, the message box at a game's end.
#include "places.h"
#include "xscreen.h"

// Where the game's windows and controls are on the screen.
struct Layout {
    QPoint client; // the main window's client area, below its menu bar
    QRect label, range;
    QPoint start() const { return client + places::StartButton.center(); }
    QPoint clear() const { return client + places::ClearButton.center(); }
};

// The gunman against the civilian: the civilian's sign is yellow, the gunman shows none.
bool showsGunman(const Image &image);
// Where the largest figure on an otherwise black area is: the middle of its pixels' bounds.
QPoint middleOfFigure(const Image &image);
// The title screen's OK, and the main window once it shows.
Layout enterMainWindow(XScreen &screen);
// The message box of a game's end: its first frame, then answered.
std::optional<double> answerMessage(XScreen &screen, const Layout &layout, const Image &before,
                                    size_t drawnFrom);
// What the whole screen shows, on Wayland, where the box is told by what changes; on X11 by its
// window.
Image screenForBox(XScreen &screen);
