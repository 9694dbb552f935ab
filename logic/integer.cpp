/*
 * Turns numbers and text into each other for the game's 16-bit values. Doubles pass through one
 * rounding and range test before they are stored. Text goes through numberLength, which marks off
 * the part that is a number, and only that part reaches parseNumber.
 */
#include "logic/integer.h"

#include "logic/runtimeerror.h"

#include <clocale>
#include <cmath>
#include <cstdlib>

Integer toInteger(double value) {
    // NaN fails both comparisons in fitsInteger, so it raises the overflow too and does not reach
    // the cast.
    if (!fitsInteger(value))
        throw RuntimeError(RuntimeError::Overflow);
    return static_cast<Integer>(std::nearbyint(value));
}

bool fitsInteger(double value) {
    const double rounded = std::nearbyint(value); // the default rounding mode is half to even
    // Tested after rounding: -32768.5 goes to the even -32768 and fits, while 32767.5 goes to
    // 32768 and does not.
    return rounded >= -32768.0 && rounded <= 32767.0;
}

qsizetype numberLength(const QByteArray &bytes) {
    const qsizetype n = bytes.size();
    auto digitsFrom = [&](qsizetype i) {
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
            ++i;
        return i;
    };
    qsizetype i = 0;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    qsizetype end = digitsFrom(i);
    qsizetype digits = end - i;
    if (end < n && bytes[end] == '.') {
        const qsizetype fraction = digitsFrom(end + 1);
        // Leaves out the point itself, so a lone "." has no digits and gives 0.
        digits += fraction - end - 1;
        end = fraction;
    }
    if (digits == 0)
        return 0;
    if (end < n && (bytes[end] == 'e' || bytes[end] == 'E')) {
        qsizetype j = end + 1;
        if (j < n && (bytes[j] == '+' || bytes[j] == '-'))
            ++j;
        const qsizetype exponent = digitsFrom(j);
        // An e without digits stays outside the number: "12.5e+" gives 4, the length of "12.5".
        if (exponent > j)
            end = exponent;
    }
    return end;
}

double leadingNumber(const QString &text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    // Anything outside Latin-1 becomes '?', which ends a number as it should.
    const QByteArray rest = text.mid(start).toLatin1();
    const qsizetype length = numberLength(rest);
    // The cut keeps strtod_l from reading forms it knows beyond these, such as hexadecimal: "0x10"
    // gives 0.
    return length > 0 ? parseNumber(rest.left(length)) : 0.0;
}

double parseNumber(const QByteArray &number) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(number.constData(), nullptr, c);
}

QString scoreText(Integer value) {
    const QString digits = QString::number(value);
    return value >= 0 ? u' ' + digits : digits;
}
