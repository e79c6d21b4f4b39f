/*
 * Reads a leading decimal number from a label text and rounds doubles to int16 or int32 with
 * saturation. textNumber scans the prefix itself, hands only the digits and the point to
 * from_chars, and applies the sign afterwards.
 */
#include "controls/text_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vantrel {

namespace {

template <typename Int> Int roundSaturating(double value)
{
    if (std::isnan(value))
        return 0;
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    // Limits are checked on the rounded double, so 32767.4 rounds to 32767 and takes the max
    // branch, and -1e9 gives -32768.
    if (rounded <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(rounded);
}

} // namespace

double textNumber(std::string_view text)
{
    std::size_t i = 0;
    // Only spaces and tabs count as leading blanks.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // The sign is consumed here because from_chars rejects a leading '+'.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t start = i;
    bool digits = false, point = false;
    // The scan stops at a second point, an exponent or any other character, so "12.5.3" reads 12.5
    // and "1e3" reads 1.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    // A lone "." or "-" has no digits and gives 0.
    if (!digits)
        return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    // from_chars can still fail, for example on a value beyond double's range.
    if (error != std::errc{} || end != text.data() + i)
        return 0.0;
    return negative ? -value : value;
}

int16_t roundToInt16(double value) { return roundSaturating<int16_t>(value); }
int32_t roundToInt32(double value) { return roundSaturating<int32_t>(value); }

} // namespace vantrel
