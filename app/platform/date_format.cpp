/*
 * Formats dates from a LocalDateTime by interpreting strftime-style patterns itself instead of
 * calling strftime, with names and patterns taken from nl_langinfo under the current locale.
 * expandComposites first rewrites composites such as %D into their fields. formatDateWithPattern
 * then walks the result, applying padding flags and skipping E/O modifiers, and patternSeparator
 * reads the same expansion to find the text after the first field. Weekday and day of year are
 * computed from year, month and day, with no time_t conversion. The log-file helpers always write
 * fixed two-digit fields, whatever the locale.
 */
#include "platform/date_format.h"

#include <langinfo.h>

#include <cstdio>
#include <string_view>

namespace vantrel {

namespace {

// A null or empty answer falls back; for example, a locale with no 12-hour pattern gives "%I:%M:%S
// %p" for T_FMT_AMPM.
std::string langinfo(nl_item item, const char* fallback)
{
    const char* text = nl_langinfo(item);
    return text && *text ? std::string(text) : std::string(fallback);
}

// Composite conversions written out, so their fields and separators show.
std::string expandComposites(const std::string& pattern)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A lone '%' at the end is kept as text; any other conversion, such as %y, is copied as
        // its two characters.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char c = pattern[i + 1];
        if (c == 'D')
            out += "%m/%d/%y";
        else if (c == 'F')
            out += "%Y-%m-%d";
        else if (c == 'T')
            out += "%H:%M:%S";
        else if (c == 'R')
            out += "%H:%M";
        else if (c == 'r')
            out += langinfo(T_FMT_AMPM, "%I:%M:%S %p");
        else {
            out += pattern[i];
            out += c;
        }
        ++i;
    }
    return out;
}

// Monday = 1 ... Sunday = 7 is not needed; 0 = Sunday as in struct tm.
int weekday(int y, int m, int d)
{
    // Months are offset so that January and February count in the previous year, which puts the
    // leap day at the end. For 2026-12-12: 2026 + 506 - 20 + 5 + 4 + 12 = 2533, and 2533 % 7 = 6,
    // a Saturday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + offsets[(m - 1) % 12] + d) % 7;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int dayOfYear(int y, int m, int d)
{
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // The leap day is added only from March on: 2024-03-01 gives 59 + 1 + 1 = 61.
    return before[(m - 1) % 12] + d + (m > 2 && leapYear(y) ? 1 : 0);
}

std::string number(long value, int width, char pad)
{
    // pad 0 means no padding. A negative value gets its sign in front of the padding: -5 with
    // width 2 and '0' gives "-05".
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (pad != 0 && static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), pad);
    return (value < 0 ? "-" : "") + digits;
}

bool validMonth(int m) { return m >= 1 && m <= 12; }

} // namespace

std::string systemDatePattern() { return langinfo(D_FMT, "%m/%d/%y"); }

std::string systemTimePattern() { return langinfo(T_FMT, "%H:%M:%S"); }

std::string formatDateWithPattern(const std::string& pattern, const LocalDateTime& when)
{
    const std::string expanded = expandComposites(pattern);
    std::string out;
    for (size_t i = 0; i < expanded.size(); ++i) {
        if (expanded[i] != '%' || i + 1 >= expanded.size()) {
            out += expanded[i];
            continue;
        }
        ++i;
        // glibc flags: '-' no padding, '_' spaces, '0' zeros; E/O modifiers.
        char pad = '0';
        bool padGiven = false;
        while (i < expanded.size() && (expanded[i] == '-' || expanded[i] == '_' || expanded[i] == '0')) {
            // The last flag wins: "%_-d" gives no padding.
            pad = expanded[i] == '-' ? 0 : expanded[i] == '_' ? ' ' : '0';
            padGiven = true;
            ++i;
        }
        while (i < expanded.size() && (expanded[i] == 'E' || expanded[i] == 'O'))
            ++i;
        if (i >= expanded.size())
            break;
        const int m = when.month;
        switch (expanded[i]) {
        case 'd': out += number(when.day, 2, pad); break;
        // %e pads with spaces unless a flag is given: day 5 gives " 5", but "%0e" gives "05".
        case 'e': out += number(when.day, 2, padGiven ? pad : ' '); break;
        case 'm': out += number(m, 2, pad); break;
        // The added 100 keeps the result in 0..99 for negative years, where % alone can be
        // negative.
        case 'y': out += number(((when.year % 100) + 100) % 100, 2, pad); break;
        // Width 0 and pad 0 write the year as it is, with no padding.
        case 'Y': out += number(when.year, 0, 0); break;
        case 'C': out += number(when.year / 100, 2, pad); break;
        case 'j': out += number(validMonth(m) ? dayOfYear(when.year, m, when.day) : 0, 3, pad); break;
        case 'b':
        case 'h':
            // A month outside 1..12 writes nothing rather than picking a name outside the locale's
            // twelve.
            if (validMonth(m))
                out += langinfo(static_cast<nl_item>(ABMON_1 + m - 1), "");
            break;
        case 'B':
            if (validMonth(m))
                out += langinfo(static_cast<nl_item>(MON_1 + m - 1), "");
            break;
        case 'a':
        case 'A':
            if (validMonth(m)) {
                // w is 0 for Sunday, matching ABDAY_1 and DAY_1, which the C library numbers from
                // Sunday.
                const int w = weekday(when.year, m, when.day);
                const nl_item first = expanded[i] == 'a' ? ABDAY_1 : DAY_1;
                out += langinfo(static_cast<nl_item>(first + w), "");
            }
            break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        default: break; // a time field has no place in a date
        }
    }
    return out;
}

std::string patternSeparator(const std::string& pattern, const std::string& fallback)
{
    const std::string expanded = expandComposites(pattern);
    size_t i = expanded.find('%');
    if (i == std::string::npos)
        return fallback;
    // Skip the first conversion with its flags and modifiers.
    ++i;
    // "%d.%m.%Y" gives "."; in "%-d/%m" the '-' flag is skipped, giving "/".
    while (i < expanded.size() && std::string_view("-_0EO").find(expanded[i]) != std::string_view::npos)
        ++i;
    ++i;
    std::string separator;
    while (i < expanded.size() && expanded[i] != '%')
        separator += expanded[i++];
    // A pattern with text only after its last field, such as "%d.", has no separator between two
    // fields and gets the fallback.
    if (separator.empty() || i >= expanded.size())
        return fallback;
    return separator;
}

std::string formatShortDate(const LocalDateTime& when) { return formatDateWithPattern(systemDatePattern(), when); }

std::string formatYearMonthDay(const LocalDateTime& when, const std::string& dateSeparator)
{
    return std::to_string(when.year) + dateSeparator + std::to_string(when.month) + dateSeparator +
           std::to_string(when.day);
}

std::string formatTime12(const LocalDateTime& when, const std::string& timeSeparator)
{
    // Hour 0 shows as 12 AM and hour 12 as 12 PM.
    const int hour12 = when.hour % 12 == 0 ? 12 : when.hour % 12;
    // Minutes and seconds are not zero-padded: 9:05:07 with ":" gives "9:5:7 AM".
    return std::to_string(hour12) + timeSeparator + std::to_string(when.minute) + timeSeparator +
           std::to_string(when.second) + (when.hour < 12 ? " AM" : " PM");
}

std::string formatYearMonthDay(const LocalDateTime& when)
{
    return formatYearMonthDay(when, patternSeparator(systemDatePattern(), "/"));
}

std::string formatTime12(const LocalDateTime& when)
{
    return formatTime12(when, patternSeparator(systemTimePattern(), ":"));
}

std::string logFileDatePart(const LocalDateTime& when)
{
    char text[16];
    // % 100 keeps each field to two digits so the text fits the buffer: year 2026, month 3, day 9
    // gives "260309_".
    std::snprintf(text, sizeof text, "%02d%02d%02d_", ((when.year % 100) + 100) % 100, when.month % 100,
                  when.day % 100);
    return text;
}

std::string logFileTimePart(const LocalDateTime& when)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d", when.hour % 100, when.minute % 100);
    return text;
}

} // namespace vantrel
