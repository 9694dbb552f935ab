/*
 * Converts between numbers and text with fixed rules. Val only finds where the number ends;
 * parseNumber then converts that slice, so "  -12.5e3x" is passed on as "-12.5e3".
 */
#include "runtime/integer.h"

#include "runtime/runtimeerror.h"

#include <clocale>
#include <cmath>
#include <cstdlib>

namespace rt {

Integer CInt(double value) {
    const double rounded = std::nearbyint(value); // the default rounding mode is half to even
    // Tested after rounding: 32767.4 fits, 32767.5 becomes 32768 and overflows. The negated form
    // also rejects NaN, for which both comparisons are false.
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        throw RuntimeError(RuntimeError::Overflow);
    return static_cast<Integer>(rounded);
}

double Int(double value) {
    return std::floor(value);
}

double Val(const QString &text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const int digitsStart = i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    // A sign alone or a lone point has no digits and counts as no number.
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == u'.'))
        return 0.0;
    int end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const int expDigits = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        // An exponent without digits is left out, so "1e+" reads as 1.
        if (j > expDigits)
            end = j;
    }
    return parseNumber(text.mid(start, end - start).toLatin1());
}

double parseNumber(const QByteArray &number) {
    // Created once and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(number.constData(), nullptr, c);
}

QString Str(Integer value) {
    const QString digits = QString::number(value);
    return value >= 0 ? u' ' + digits : digits;
}

} // namespace rt
