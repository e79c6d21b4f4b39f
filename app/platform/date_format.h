// Date and time texts in the forms the program writes to its screens and files.
// The "system" forms follow the C library's locale (nl_langinfo under the
// program's setlocale(LC_ALL, "")), not the window system's.
#pragma once

#include "platform/host.h"

#include <string>

namespace vantrel {

// The current locale's date and time patterns (strftime syntax).
std::string systemDatePattern(); // nl_langinfo(D_FMT), e.g. "%m/%d/%y"
std::string systemTimePattern(); // nl_langinfo(T_FMT), e.g. "%H:%M:%S"

// A date with a strftime-style date pattern: %d %e %m %y %Y %C %D %F %b %h %B %a
// %A %j %n %t %% and literal text; E/O modifiers are accepted and ignored.
std::string formatDateWithPattern(const std::string& pattern, const LocalDateTime& when);

// The separator between the first two fields of a date or time pattern;
// `fallback` when the pattern has no such literal text.
std::string patternSeparator(const std::string& pattern, const std::string& fallback);

// The system's short date form, e.g. "12/12/26" in the C locale.
std::string formatShortDate(const LocalDateTime& when);

// "yyyy/m/d" and "h:n:s AM/PM" with the given separators (the pure forms) ...
std::string formatYearMonthDay(const LocalDateTime& when, const std::string& dateSeparator);
std::string formatTime12(const LocalDateTime& when, const std::string& timeSeparator);
// ... and with the current locale's separators.
std::string formatYearMonthDay(const LocalDateTime& when);
std::string formatTime12(const LocalDateTime& when);

// Parts of the default log file name: "yymmdd_" and "hhmm".
std::string logFileDatePart(const LocalDateTime& when);
std::string logFileTimePart(const LocalDateTime& when);

} // namespace vantrel
