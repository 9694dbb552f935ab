#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QtGlobal>

// All positions and sizes of the game are in twips: 1/1440 inch, 15 to a logical pixel.
constexpr int TwipsPerPixel = 15;

inline int toPixels(int twips) {
    return qRound(twips / double(TwipsPerPixel));
}
constexpr int toTwips(int pixels) {
    return pixels * TwipsPerPixel;
}
inline float toTwips(qreal pixels) {
    return float(pixels * TwipsPerPixel);
}

// A rectangle given in twips (Left, Top, Width, Height), in pixels.
inline QRect pixelRect(int left, int top, int width, int height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}
