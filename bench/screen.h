#pragma once

// The benchmark's own display, watched from this process: where a window's first frame shows.
#include "places.h"

#include <QImage>
#include <QProcess>
#include <functional>

const QRgb TitleGreen = 0xff000000 | places::TitleGreen, MainBrown = 0xff000000 | places::MainBrown;

QImage grab(QRect r);
// Polls the screen until the test holds; false after the timeout.
bool waitUntil(const std::function<bool()> &test, int timeoutMs);
bool colourAt(QPoint p, QRgb colour);
// Some pixel of a short column shows the colour.
bool colourIn(QRect column, QRgb colour);
// Starts a program and watches one pixel of the X screen until the window's first frame shows
// there: milliseconds from starting the process to that frame, or NaN.
// Where cpuMs is given, the process's CPU time then, every thread's, in milliseconds.
double startUntilPainted(QProcess &process, const QString &program, const QStringList &args,
                         const QString &folder, QPoint probe,
                         const std::function<bool(QRgb)> &painted, double *cpuMs = nullptr);
// The -geometry of a reference window the title screen's size, at a place.
QString minimalGeometry(QPoint at);
