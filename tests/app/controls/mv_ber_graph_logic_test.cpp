/*
 * Checks the arithmetic behind the MV bar graph, with values in tenths of a percent. clampMvValue
 * pins any int to -50 through 1050. mvBarWidthTwips turns the value's text into a bar width in
 * twips; measured from kMvBarLeft, that width ends one twip right of the value's tick.
 */
#include "controls/mv_ber_graph_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(MvBarGraph, ValueIsClampedToMinusFiveToHundredFivePercent)
{
    struct Case {
        int value;
        int16_t stored;
    };
    const Case cases[] = {{1200, 1050}, {1051, 1050}, {1050, 1050}, {500, 500},    {0, 0},
                          {-50, -50},   {-51, -50},   {-100, -50},  {32767, 1050}, {-32768, -50}};
    for (const Case& c : cases)
        EXPECT_EQ(clampMvValue(c.value), c.stored) << c.value;
}

TEST(MvBarGraph, BarWidthPutsTheRightEdgeOnTheValuesTick)
{
    struct Case {
        const char* text;
        int width;
    };
    // The cases fit 100 + 2 × value, floored at 0: "253" gives 100 + 506 = 606 and "-50" gives 0,
    // while empty or non-numeric text counts as 0 and gives 100.
    const Case cases[] = {{"-50", 0},   {"0", 100},  {"500", 1100}, {"1000", 2100}, {"1050", 2200},
                          {"253", 606}, {"-100", 0}, {"", 100},     {"x", 100}};
    for (const Case& c : cases)
        EXPECT_EQ(mvBarWidthTwips(c.text), c.width) << '"' << c.text << '"';
    // 0 %, 50 % and 100 % end on the ticks of 0, 50 and 100 (the bar starts one twip inside the frame).
    for (int tick : {0, 5, 10})
        EXPECT_EQ(kMvBarLeft + mvBarWidthTwips(std::to_string(tick * 100)), mvTickX(tick) + 1) << "tick " << tick;
}

} // namespace
} // namespace vantrel
