#pragma once

#include "gui/twips.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the game puts its windows and controls, in twips as it sets them, and the colours that
// tell them on the screen: what the benchmark looks for from outside.
namespace places {

const QPoint TitleAt(toPixels(2235), toPixels(2160));
const QSize TitleSize(toPixels(6285), toPixels(2850));
const QPoint TitleOk = TitleAt + QPoint(toPixels(3105 + 1815 / 2), toPixels(2295 + 375 / 2));
const QPoint MainAt(toPixels(1125), toPixels(1785));

// In the main window's client area, below its menu bar.
const QRect StartButton = pixelRect(90, 315, 645, 420);
const QRect ClearButton = pixelRect(765, 315, 600, 420);
const QRect ScoreLabel = pixelRect(2295, 360, 960, 330);
const QRect Range = pixelRect(90, 765, 8745, 5100);

constexpr unsigned TitleGreen = 0x00ff00, MainBrown = 0x804040;

} // namespace places
