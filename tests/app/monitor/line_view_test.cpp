/*
 * Tests the text functions behind the line windows: lineStatusRow turns one unit's counters and
 * last-minute figures into the status grid's cells, frameCell turns each frame kind into the
 * monitor's columns, and unitChoiceText names a unit in the choice box. Clock cells depend on the
 * local zone, so each test that reads them pins the zone to UTC with a ZoneGuard first.
 */
#include "monitor/line_view.h"

#include "zone_guard.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

constexpr int64_t kNoonMs = 1719835200000; // 2024-07-01 12:00:00 UTC

// Indexes the row's cells by the enum's integer value, so StatusColumn order must match the order
// lineStatusRow fills its cells.
std::string cell(const LineStatusRow& row, StatusColumn column) { return row.cells[static_cast<int>(column)]; }

} // namespace

TEST(LineStatusRow, ShowsCountersAndTheLastMinute)
{
    test::ZoneGuard zone("UTC0");
    UnitHealth quiet;
    const LineStatusRow idle = lineStatusRow(0, "  ", quiet, kNoonMs);
    EXPECT_EQ(cell(idle, StatusColumn::Unit), "0"); // by index, as every other window
    EXPECT_EQ(cell(idle, StatusColumn::Name), "");
    EXPECT_EQ(cell(idle, StatusColumn::Address), "' ' 20h"); // unit 0's address is a blank
    EXPECT_EQ(cell(idle, StatusColumn::Requests), "0");
    EXPECT_EQ(cell(idle, StatusColumn::FailureRate), "-");
    EXPECT_EQ(cell(idle, StatusColumn::ReplyMedian), "-");
    EXPECT_EQ(cell(idle, StatusColumn::ReplyWorst), "-");
    EXPECT_EQ(cell(idle, StatusColumn::LastFailure), "");
    EXPECT_FALSE(idle.failingNow);

    UnitHealth busy;
    // The last failure is 3723000 ms (1 h 2 min 3 s) before noon, so it shows as 10:57:57; one
    // failed of three attempts in the last minute gives 33.3 %.
    busy.counters = {12, 9, 1, 2, 3, 4, 5, 0, FailureKind::BadCheck, kNoonMs - 3723000};
    busy.attemptsLastMinute = 3;
    busy.failedLastMinute = 1;
    busy.replyMedianUs = 12345;
    busy.replyWorstUs = 200000;
    // Unit 31 is 20h + 31 = 3Fh, shown as its character; the name's trailing blank is trimmed.
    const LineStatusRow row = lineStatusRow(31, "Oven 2 ", busy, kNoonMs);
    // Reply times are in microseconds and shown in ms with one decimal: 12345 gives 12.3, 200000
    // gives 200.0.
    const std::array<std::string, kStatusColumns> expected = {
        "31", "Oven 2", "'?' 3Fh", "12",     "9",    "1",     "2",
        "3",  "4",      "5",       "33.3 %", "12.3", "200.0", "10:57:57 bad check code"};
    EXPECT_EQ(row.cells, expected);
    EXPECT_TRUE(row.failingNow);

    // Good now, failed earlier: the row calms down, the last failure stays, with its day.
    busy.failedLastMinute = 0;
    busy.counters.lastFailure = FailureKind::Refused;
    // A failure a full day earlier is shown with its date, not only the clock time.
    busy.counters.lastFailureMs = kNoonMs - 86400000;
    const LineStatusRow calm = lineStatusRow(31, "Oven 2", busy, kNoonMs);
    EXPECT_EQ(cell(calm, StatusColumn::FailureRate), "0.0 %");
    EXPECT_EQ(cell(calm, StatusColumn::LastFailure), "2024-06-30 12:00:00 refused (NAK)");
    EXPECT_FALSE(calm.failingNow);
}

TEST(FrameCells, ShowEachFrameAsTheMonitorLists)
{
    test::ZoneGuard zone("UTC0");
    Frame sent{7,
               kNoonMs + 45,
               FrameKind::Sent,
               2,
               0x80,
               1,
               0,
               "\x02"
               "2 R0080\x03"};
    // Elapsed microseconds are rounded to one decimal of ms: 200049 gives 200.0, 15960 gives 16.0.
    Frame late{8, kNoonMs + 250, FrameKind::NoReply, -1, -1, 2, 200049, ""};
    Frame other{9, kNoonMs + 300, FrameKind::OtherItem, 2, 0x1230, 1, 15960, "\x06\xb0"};
    Frame lost{10, kNoonMs + 301, FrameKind::LineLost, -1, -1, 0, 0, "COM1: Input/output error <ETX>"};
    Frame opened{11, kNoonMs + 3301, FrameKind::LineOpened, -1, -1, 0, 0, "COM1"};
    struct Case {
        const Frame& frame;
        std::array<std::string, kFrameColumns> cells;
    };
    const Case cases[] = {
        {sent, {"12:00:00.045", "->", "2", "0080", "1", "sent", "", "02 32 20 52 30 30 38 30 03", "<STX>2 R0080<ETX>"}},
        {late, {"12:00:00.250", "<-", "-", "-", "2", "no reply", "200.0", "", ""}},
        {other, {"12:00:00.300", "<-", "2", "1230", "1", "other item", "16.0", "06 B0", "<ACK><B0>"}},
        // The line's words as they are: they are no frame's bytes.
        {lost, {"12:00:00.301", "--", "-", "-", "", "line lost", "", "", "COM1: Input/output error <ETX>"}},
        {opened, {"12:00:03.301", "--", "-", "-", "", "line opened", "", "", "COM1"}},
    };
    for (const Case& c : cases)
        for (int column = 0; column < kFrameColumns; ++column)
            EXPECT_EQ(frameCell(c.frame, static_cast<FrameColumn>(column)), c.cells[column])
                << c.frame.seq << " column " << column;
}

TEST(UnitChoice, NamesTheUnitWhenItHasAName)
{
    EXPECT_EQ(unitChoiceText(0, "Oven 1"), "Unit 0 \u2014 Oven 1");
    // A name of blanks only counts as no name, so no dash is added.
    EXPECT_EQ(unitChoiceText(11, "   "), "Unit 11");
}
