#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Every counter, score and stored position of the game is a 16-bit signed integer.
using Integer = std::int16_t;

// Stores a value into an Integer: nearest value, ties to the even neighbour; a result
// outside -32768..32767 raises the overflow run-time error.
Integer toInteger(double value);

// True where toInteger stores the value without an overflow.
bool fitsInteger(double value);

// The number at the start of a text: leading spaces skipped, digits with an optional sign,
// a decimal point and an exponent; 0 if the text does not start with a number.
double leadingNumber(const QString &text);

// The length of the number that the bytes start with: an optional sign, digits with an
// optional decimal point, and an exponent where digits follow its e; 0 if there is none.
qsizetype numberLength(const QByteArray &bytes);

// A number written with digits, a decimal point and an exponent, read the same whatever the
// desktop's locale: Qt gives the C library the desktop's, whose decimal point may be a comma.
double parseNumber(const QByteArray &number);

// A score as the board, the score label and the messages show it: a leading space for zero and
// above, a minus sign otherwise.
QString scoreText(Integer value);
