// The program's one text-to-integer conversion.
//
// Accepted, in this order, with nothing before or after:
//   - any number of leading spaces (U+0020 only: a tab, a no-break space or
//     any other white space makes the text invalid);
//   - an optional "+" or "-";
//   - either decimal digits 0-9, or "$" followed by hexadecimal digits
//     0-9, a-f, A-F. Only ASCII digits count.
// Decimal numbers must lie in the 32-bit signed range: "-2147483648" is
// accepted, "2147483648" is not. Hexadecimal numbers are 32-bit patterns:
// up to $FFFFFFFF (leading zeros do not count), read as two's complement, so
// "$FFFFFFFF" is -1 and "$80000000" is -2147483648; a "-" negates the
// pattern ("-$10" is -16, "-$FFFFFFFF" is 1). "$100000000" is out of range.
// Empty text, a sign or "$" without digits, and anything after the digits
// (a trailing blank included) are invalid.
#include "system/strtoint.h"
#include "system/errors.h"

#include <cstdint>

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(const QString &text, int *value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }

    std::int64_t magnitude = 0;
    if (i < n && text.at(i) == u'$') {
        ++i;
        if (i == n)
            return false;
        for (; i < n; ++i) {
            const int d = hexDigit(text.at(i).unicode());
            if (d < 0)
                return false;
            magnitude = magnitude * 16 + d;
            if (magnitude > 0xFFFFFFFFLL)
                return false;
        }
        // A 32-bit pattern in two's complement, then the sign.
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative)
            bits = 0u - bits;
        if (value)
            *value = static_cast<std::int32_t>(bits);
        return true;
    }

    if (i == n)
        return false;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return false;
    }
    if (value)
        *value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, &v))
        throw Failure(formatMessage(QStringLiteral("'%s' ist kein gültiger Integerwert"), text));
    return v;
}
