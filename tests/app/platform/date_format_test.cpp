/*
 * Tests date and time formatting. This covers strftime-like patterns with their flags and
 * modifiers, finding the separator in a pattern, 12-hour time and year-month-day without zero
 * padding, and the fixed-width parts of log file names. It also covers the short forms that depend
 * on the locale, under the C locale and under en_US when that locale is installed. The locale
 * belongs to the whole process, so the fixture resets it to C around each test and one test's
 * locale cannot leak into the next.
 */
#include "platform/date_format.h"
#include "test_skip.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace vantrel;

namespace {

// The time fields default to zero, so a call with only a date means midnight of that day.
LocalDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return {y, mo, d, h, mi, s}; }

// Each test picks its locale; the C locale is put back afterwards.
class DateFormatTest : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

struct PatternCase {
    const char* pattern;
    LocalDateTime when;
    const char* expected;
};

TEST_F(DateFormatTest, DatePatternsKeepFieldOrderSeparatorsAndWidths)
{
    // %e pads the day with a space (" 5"). %-d and %-m drop the zero padding. The E and O
    // modifiers are accepted and give the plain field. %% writes a literal percent sign.
    const PatternCase cases[] = {
        {"%m/%d/%y", at(2026, 12, 12), "12/12/26"},   {"%m/%d/%y", at(2005, 3, 5), "03/05/05"},
        {"%m/%d/%Y", at(2024, 3, 5), "03/05/2024"},   {"%d.%m.%Y", at(2024, 3, 5), "05.03.2024"},
        {"%Y-%m-%d", at(2024, 11, 30), "2024-11-30"}, {"%D", at(2024, 3, 5), "03/05/24"},
        {"%F", at(2024, 3, 5), "2024-03-05"},         {"%e/%m/%y", at(2024, 3, 5), " 5/03/24"},
        {"%-d/%-m/%Y", at(2024, 3, 5), "5/3/2024"},   {"%Ey/%Om/%d", at(2024, 3, 5), "24/03/05"},
        {"%d %% %y", at(2024, 3, 5), "05 % 24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateWithPattern(c.pattern, c.when), c.expected) << c.pattern;
}

// The separator is the text between the first two fields, so %D and %F are read as their expanded
// forms. A pattern with fewer than two fields, or an empty one, gives back the fallback passed in,
// here "#".
TEST_F(DateFormatTest, SeparatorIsTheTextBetweenTheFirstTwoFields)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"%m/%d/%y", "/"}, {"%d.%m.%Y", "."}, {"%Y-%m-%d", "-"}, {"%D", "/"},   {"%F", "-"},
        {"%H:%M:%S", ":"}, {"%T", ":"},       {"%H.%M", "."},    {"%Y", "#"}, {"", "#"},
    };
    // clang-format on
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(patternSeparator(pattern, "#"), expected) << pattern;
}

// Hour 0 shows as 12 AM and hour 12 as 12 PM, while 13 becomes 1 PM. Minutes and seconds are never
// padded, so 09:07:05 gives "9:7:5 AM".
TEST_F(DateFormatTest, TwelveHourTimeHasNoLeadingZerosAndAmPm)
{
    // clang-format off
    const std::pair<LocalDateTime, const char*> cases[] = {
        {at(2024, 1, 1, 0, 0, 0), "12:0:0 AM"},    {at(2024, 1, 1, 9, 7, 5), "9:7:5 AM"},
        {at(2024, 1, 1, 11, 59, 59), "11:59:59 AM"}, {at(2024, 1, 1, 12, 30, 9), "12:30:9 PM"},
        {at(2024, 1, 1, 13, 0, 0), "1:0:0 PM"},    {at(2024, 1, 1, 23, 59, 59), "11:59:59 PM"},
    };
    // clang-format on
    for (const auto& [when, expected] : cases)
        EXPECT_EQ(formatTime12(when, ":"), expected);
    // The separator argument goes between all three parts: 21:05:00 gives "9.5.0 PM".
    EXPECT_EQ(formatTime12(at(2024, 1, 1, 21, 5, 0), "."), "9.5.0 PM");
}

TEST_F(DateFormatTest, YearMonthDayHasNoLeadingZeros)
{
    EXPECT_EQ(formatYearMonthDay(at(2024, 3, 5), "/"), "2024/3/5");
    EXPECT_EQ(formatYearMonthDay(at(2026, 12, 31), "-"), "2026-12-31");
}

TEST_F(DateFormatTest, LogFileNamePartsAreZeroPadded)
{
    // The date part is yymmdd and the time part is _hhmm, both zero-padded, and the year keeps
    // only two digits, so the year 2000 gives "00".
    EXPECT_EQ(logFileDatePart(at(2024, 3, 5, 9, 7)) + logFileTimePart(at(2024, 3, 5, 9, 7)), "240305_0907");
    EXPECT_EQ(logFileDatePart(at(2000, 1, 1)) + logFileTimePart(at(2000, 1, 1, 0, 0)), "000101_0000");
    EXPECT_EQ(logFileDatePart(at(2099, 12, 31)) + logFileTimePart(at(2099, 12, 31, 23, 59)), "991231_2359");
}

TEST_F(DateFormatTest, CLocaleForms)
{
    // Under the C locale the short date has a two-digit year. The en_US test below expects four
    // digits for the same day, while year-month-day and the time stay the same.
    const LocalDateTime when = at(2026, 12, 12, 14, 3, 9);
    EXPECT_EQ(formatShortDate(when), "12/12/26");
    EXPECT_EQ(formatYearMonthDay(when), "2026/12/12");
    EXPECT_EQ(formatTime12(when), "2:3:9 PM");
}

TEST_F(DateFormatTest, UnitedStatesLocaleFormsWhenInstalled)
{
    // setlocale returns null when the locale is not installed, and the test is then skipped rather
    // than failed.
    if (!std::setlocale(LC_ALL, "en_US.UTF-8"))
        VANTREL_SKIP() << "the locale en_US.UTF-8 is not installed (scripts/setup-deps.sh generates it)";
    const LocalDateTime when = at(2026, 12, 12, 14, 3, 9);
    EXPECT_EQ(formatShortDate(when), "12/12/2026");
    EXPECT_EQ(formatYearMonthDay(when), "2026/12/12");
    EXPECT_EQ(formatTime12(when), "2:3:9 PM");
}

} // namespace
