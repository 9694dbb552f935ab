#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rt {

// Every counter, score and stored position of the game is a 16-bit signed Integer.
using Integer = std::int16_t;

// Stores a value into an Integer: nearest value, ties to the even neighbour; a result
// outside -32768..32767 raises the overflow run-time error.
Integer CInt(double value);

// True where CInt stores the value without an overflow.
bool fitsInteger(double value);

// The largest integer not above the value.
double Int(double value);

// The number at the start of a text: leading spaces skipped, digits with an optional sign,
// a decimal point and an exponent; 0 if the text does not start with a number.
double Val(const QString &text);

// The length of the number that the bytes start with: an optional sign, digits with an
// optional decimal point, and an exponent where digits follow its e; 0 if there is none.
qsizetype numberLength(const QByteArray &bytes);

// A number written with digits, a decimal point and an exponent, read the same whatever the
// desktop's locale: Qt gives the C library the desktop's, whose decimal point may be a comma.
double parseNumber(const QByteArray &number);

// The score text: a leading space for zero and above, a minus sign otherwise.
QString Str(Integer value);

} // namespace rt
