/*
 * Reads pixels off the primary screen and polls them to tell when a program has drawn. The colour
 * tests grab a fresh image at each call, so they can serve as the condition that waitUntil repeats
 * until it holds or the time is up.
 */
#include "screen.h"

#include "processes.h"
#include "stats.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <unistd.h>

QImage grab(QRect r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage();
}

bool waitUntil(const std::function<bool()> &test, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (test())
            return true;
        // Each look is a round trip to the X server the programs draw on: often enough to see
        // a frame within a millisecond, seldom enough to leave the server to them.
        usleep(1000);
    }
    return false;
}

bool colourAt(QPoint p, QRgb colour) {
    return grab(QRect(p, QSize(1, 1))).pixel(0, 0) == colour;
}

// Just the leftmost pixel of each row is compared, so the rectangle need be no wider than one
// pixel.
bool colourIn(QRect column, QRgb colour) {
    const QImage image = grab(column);
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(0, y) == colour)
            return true;
    return false;
}

double startUntilPainted(QProcess &process, const QString &program, const QStringList &args,
                         const QString &folder, QPoint probe,
                         const std::function<bool(QRgb)> &painted, double *cpuMs) {
    // A window still showing at the probe point could pass for the new program's first frame, so
    // black is awaited first, for 3 s at most.
    waitUntil([&] { return colourAt(probe, qRgb(0, 0, 0)); }, 3000);
    process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    const bool shown =
        waitUntil([&] { return painted(grab(QRect(probe, QSize(1, 1))).pixel(0, 0)); }, 15000);
    // Taken before the processor time is read, so that reading /proc does not count.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (cpuMs)
        *cpuMs = shown ? runSeconds(process.processId()) * 1000 : NaN;
    return shown ? ms : NaN;
}

QString minimalGeometry(QPoint at) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(places::TitleSize.width())
        .arg(places::TitleSize.height())
        .arg(at.x())
        .arg(at.y());
}
