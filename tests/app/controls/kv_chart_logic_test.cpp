/*
 * Tests the chart window's logic: text-to-number parsing and rounding, the mapping of values to
 * plot rows, the axis labels, and KVChartLogic. KVChartLogic turns control events, captions and
 * timer ticks into a KVChartView and coloured dots, and writes each changed setting to its own
 * record in KV3CHART.DAT. Settings reach it through ProgramState, which applyChartSettings shows
 * and each accepted change updates. A chart must be started before sample() draws. While it runs
 * the settings controls are locked, and a full plot stops the timer with a message.
 */
#include "controls/kv_chart_logic.h"

#include "config/name_file.h"
#include "controls/chart_file.h"
#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/binary_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

namespace vantrel {
namespace {

using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

// Only a leading number counts: a second point or a letter ends it, and text that does not begin
// with a number after spaces and one sign gives 0, as "--1" does.
TEST(ChartTextValue, ReadsTheLeadingNumberAndTreatsOtherTextAsZero)
{
    struct Case {
        const char* text;
        double value;
    };
    // clang-format off
    const Case cases[] = {
        {"12.5", 12.5}, {"-3.0", -3.0}, {" +7", 7.0}, {"1234", 1234.0}, {".5", 0.5},   {"12abc", 12.0},
        {"1.2.3", 1.2}, {"abc", 0.0},   {"", 0.0},    {".", 0.0},       {"-", 0.0},    {"--1", 0.0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(textNumber(c.text), c.value) << '"' << c.text << '"';
}

// Halves round to even (2.5 to 2, 3.5 to 4, -2.5 to -2), values outside the 16-bit range clamp to
// 32767 or -32768, and NaN gives 0.
TEST(ChartTextValue, IntegerConversionRoundsHalfToEvenAndSaturates)
{
    struct Case {
        double value;
        int16_t expected;
    };
    const Case cases[] = {{2.5, 2},   {3.5, 4},         {-2.5, -2},        {2.4999, 2},
                          {-7.6, -8}, {40000.0, 32767}, {-40000.0, -32768}};
    for (const Case& c : cases)
        EXPECT_EQ(roundToInt16(c.value), c.expected) << c.value;
    EXPECT_EQ(roundToInt16(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundToInt32(5000.5), 5000);
}

// ScaleHi maps to row 0 and ScaleLo to kPlotHeight, here 3800 rows, since 200 in 400..0 lands half
// way at 1900. A value above ScaleHi is drawn at row 1 and one below ScaleLo at the bottom.
TEST(ChartYMapping, BoundsAndValuesBetweenThem)
{
    struct Case {
        int16_t hi, lo;
        double value;
        int16_t y;
    };
    // For 50..-50, -12.5 lies 62.5 below the top of a span of 100: 62.5 / 100 * 3800 = 2375.
    const Case cases[] = {
        {400, 0, 400.0, 0},                                      // ScaleHi itself is the top row
        {400, 0, 400.1, 1},                                      // just above ScaleHi is drawn one unit lower
        {400, 0, 10000.0, 1},        {400, 0, 0.0, kPlotHeight}, // ScaleLo is the bottom
        {400, 0, -0.1, kPlotHeight}, {400, 0, 200.0, 1900},      {400, 0, 300.0, 950},
        {1000, -200, 1000.0, 0},     {1000, -200, 1000.5, 1},    {1000, -200, -200.0, kPlotHeight},
        {1000, -200, 400.0, 1900},   {1000, -200, 0.0, 3167}, // 1000 / (1200 / 3800) = 3166.67
        {50, -50, -12.5, 2375},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plotY(makeYScale(c.hi, c.lo), c.value), c.y) << c.hi << ".." << c.lo << " value " << c.value;
}

// A zero span still gives rows on the plot: the bound itself is row 0, a value above it row 1 and
// one below it the bottom row.
TEST(ChartYMapping, APairThatIsNotAscendingStaysOnThePlot)
{
    const ChartYScale flat = makeYScale(100, 100);
    EXPECT_EQ(plotY(flat, 100.0), 0);
    EXPECT_EQ(plotY(flat, 101.0), 1);
    EXPECT_EQ(plotY(flat, 99.0), kPlotHeight);
}

// Label i of the 11 on the short scale is i times the interval in seconds, rounded half to even
// (2.5 to 2, 7.5 to 8); the long scale is 15 times that, so at 5 s long label 1 is 75.
TEST(ChartScaleLabels, XLabelsAreElapsedMinutesForBothScales)
{
    using Labels = std::array<int32_t, kXLabelCount>;
    struct Case {
        bool shortScale;
        int32_t intervalMs;
        Labels labels;
    };
    const Case cases[] = {
        {true, 5000, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50}},
        {false, 5000, {0, 75, 150, 225, 300, 375, 450, 525, 600, 675, 750}},
        {true, 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {false, 60000, {0, 900, 1800, 2700, 3600, 4500, 5400, 6300, 7200, 8100, 9000}},
        {true, 2500, {0, 2, 5, 8, 10, 12, 15, 18, 20, 22, 25}}, // halves round to even
        {true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xScaleLabels(c.shortScale, c.intervalMs), c.labels)
            << (c.shortScale ? "short " : "long ") << c.intervalMs << " ms";
}

// The middle label is lo + (hi - lo) / 2 with the division truncating: for -200 and 1 the span
// -201 halves to -100, giving -99.
TEST(ChartScaleLabels, MiddleYLabelIsHalfTheSpanTruncatedAboveTheBottom)
{
    using Labels = std::array<int32_t, kYLabelCount>;
    EXPECT_EQ(yScaleLabels(400, 0), (Labels{400, 200, 0}));
    EXPECT_EQ(yScaleLabels(2000, -200), (Labels{2000, 900, -200}));
    EXPECT_EQ(yScaleLabels(401, 0), (Labels{401, 200, 0}));
    EXPECT_EQ(yScaleLabels(-50, -200), (Labels{-50, -125, -200}));
    EXPECT_EQ(yScaleLabels(-200, 1), (Labels{-200, -99, 1})); // toward zero, not down
}

// A control on a fresh folder whose KV3CHART.DAT holds the defaults.
TEST(ChartTypedValue, WholeNumbersAreTakenIntoRangeOtherTextIsRefused)
{
    // Only whole numbers, with an optional sign and surrounding spaces, are accepted, then clamped
    // to kChartMinBound..kChartMaxBound, here -200..2000; even a number too large for any integer
    // type clamps instead of failing.
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"450", 450},
        {" -150 ", -150},
        {"+20", 20},
        {"2000", 2000},
        {"2001", 2000},
        {"-201", -200},
        {"99999999999999999999", 2000},
        {"-99999999999999999999", -200},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"4 5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedStepValue(c.text, kChartMinBound, kChartMaxBound), c.value) << '"' << c.text << '"';
}

// Each test starts from the default chart settings and unit names, written to KV3CHART.DAT in a
// fresh temporary folder.
class ChartLogicTest : public ::testing::Test {
protected:
    test::TempFolder folder{"chart-logic"};

    void SetUp() override
    {
        setChartDefaults(state);
        state.names = defaultUnitNames();
        writeBytes(kChartFileName, encodeChartFile(state));
    }

    // The logic is created on first use, so a test may change state before that;
    // applyChartSettings then shows the changed state rather than the file.
    KVChartLogic& chart()
    {
        if (!m_chart) {
            m_chart = std::make_unique<KVChartLogic>(state, prompter);
            m_chart->applyChartSettings();
        }
        return *m_chart;
    }

    // Channels chosen in the selection frame and confirmed.
    void select(std::initializer_list<int> channels)
    {
        chart().openSelection();
        for (int ch : channels)
            chart().toggleChannel(ch);
        chart().completeSelection();
    }

    // Reads record r straight from the file as a 32-bit little-endian value; fileRecord16 reads
    // only its low 16 bits, for the records kept as 16-bit values.
    static int32_t fileRecord(int record)
    {
        return *getInt32LE(readBytes(kChartFileName), static_cast<std::size_t>(4 * (record - 1)));
    }
    static int16_t fileRecord16(int record)
    {
        return *getInt16LE(readBytes(kChartFileName), static_cast<std::size_t>(4 * (record - 1)));
    }

    // Uses m_chart directly, so chart() must already have been called.
    std::vector<ChartDot> dotsOfChannel(int channel) const
    {
        std::vector<ChartDot> found;
        for (const ChartDot& d : m_chart->dots())
            if (d.channel == channel)
                found.push_back(d);
        return found;
    }

    ProgramState state;
    ScriptedPrompter prompter;

private:
    std::unique_ptr<KVChartLogic> m_chart;
};

// The state is changed after SetUp but before chart() first runs, so the view shows these values
// rather than the file's defaults: middle y label -200 + 1200 / 2 = 400, and short x label 10 at 2
// s is 20.
TEST_F(ChartLogicTest, SetUpShowsTheStoredSettingsAndTheScaleTheyWillDraw)
{
    state.chart.ChartLongScale = 0;
    state.chart.ChartPeriodSec = 2;
    state.chart.ChartHigh = 1000;
    state.chart.ChartLow = -200;
    state.chart.ChartSelect[4] = 1;
    state.chart.ChartColors[4] = rgbColour(1, 2, 3);
    const KVChartView& v = chart().view();
    EXPECT_FALSE(v.longScale);
    EXPECT_EQ(v.periodText, "2");
    EXPECT_EQ(v.highText, "1000");
    EXPECT_EQ(v.lowText, "-200");
    EXPECT_EQ((std::array{v.periodStep, v.highStep, v.lowStep}), (std::array{2, 1000, -200}));
    EXPECT_EQ(v.message, "Chart stanby");
    EXPECT_EQ(v.buttonColour[4], rgbColour(1, 2, 3));
    EXPECT_FALSE(v.buttonColour[5].has_value());
    EXPECT_EQ(v.pvTextColour[4], rgbColour(1, 2, 3));
    EXPECT_EQ(v.xLabels[10], "20");
    EXPECT_EQ(v.yLabels[0], "1000");
    EXPECT_EQ(v.yLabels[1], "400");
    EXPECT_EQ(v.yLabels[2], "-200");
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ChartLogicTest, StartWithNoChannelSelectedIsRefused)
{
    // With no channel selected, start only shows the message: nothing is written, the timer stays
    // off and the settings stay unlocked.
    chart().start();
    ASSERT_EQ(prompter.messageTexts(), std::vector<std::string>{"The channel for chart plotting was not chosen."});
    EXPECT_EQ(state.chart.ChartRunning, 0);
    EXPECT_EQ(fileRecord16(kChartRunningRecord), 0);
    const KVChartView& v = chart().view();
    EXPECT_FALSE(v.timerEnabled);
    EXPECT_EQ(v.message, "Chart stanby");
    EXPECT_TRUE(v.runEnabled);
    EXPECT_TRUE(v.settingsEnabled);
}

TEST_F(ChartLogicTest, StartAndStopPersistTheStateAndLockTheSettings)
{
    select({7});
    // A period of 3 s gives a timer interval of 3000 ms.
    chart().periodStepped(3);
    chart().start();
    const KVChartView& v = chart().view();
    EXPECT_EQ(state.chart.ChartRunning, 1);
    EXPECT_EQ(fileRecord16(kChartRunningRecord), 1);
    EXPECT_EQ(v.message, "Chart running");
    EXPECT_TRUE(v.timerEnabled);
    EXPECT_EQ(v.timerInterval, 3000);
    EXPECT_FALSE(v.runEnabled);
    EXPECT_TRUE(v.stopEnabled);
    EXPECT_FALSE(v.settingsEnabled);

    // Locked while running: the controls' events change nothing.
    chart().highStepped(350);
    chart().chooseShortScale();
    chart().openSelection();
    EXPECT_EQ(v.highText, "400");
    EXPECT_TRUE(v.longScale);
    EXPECT_FALSE(v.selectionVisible);

    chart().stop();
    EXPECT_EQ(state.chart.ChartRunning, 0);
    EXPECT_EQ(fileRecord16(kChartRunningRecord), 0);
    EXPECT_EQ(v.message, "Chart stanby");
    EXPECT_FALSE(v.timerEnabled);
    EXPECT_TRUE(v.runEnabled);
    EXPECT_TRUE(v.settingsEnabled);
    EXPECT_TRUE(prompter.messages.empty());
}

// Channel 33 is the SV of unit 1, so setSvCaption(1, ...) feeds it; text that is not a number
// reads as 0, the bottom row for 400..0.
TEST_F(ChartLogicTest, SamplesAdvanceByScaleAndMapEachSelectedChannel)
{
    select({0, 33});
    chart().setPvCaption(0, "400.0");
    chart().setSvCaption(1, "not a number");
    chart().start();
    chart().sample();
    chart().setPvCaption(0, "0.0");
    chart().sample();

    const auto pv = dotsOfChannel(0);
    const auto sv = dotsOfChannel(33);
    ASSERT_EQ(pv.size(), 2u);
    ASSERT_EQ(sv.size(), 2u);
    EXPECT_EQ(pv[0].x, 1); // long scale: one unit per sample, the first after the advance
    EXPECT_EQ(pv[0].y, 0);
    EXPECT_EQ(pv[1].x, 2);
    EXPECT_EQ(pv[1].y, kPlotHeight);
    EXPECT_EQ(sv[0].y, kPlotHeight); // no number counts as 0
    EXPECT_EQ(pv[0].colour, state.chart.ChartColors[0]);
    EXPECT_EQ(sv[0].colour, state.chart.ChartColors[33]);

    chart().stop();
    chart().chooseShortScale();
    chart().start(); // clears the plot
    EXPECT_TRUE(chart().dots().empty());
    chart().sample();
    chart().sample();
    // The short scale advances kShortScaleStep per sample, so two samples end at 2 *
    // kShortScaleStep.
    EXPECT_EQ(chart().plotX(), 2 * kShortScaleStep);
    EXPECT_EQ(dotsOfChannel(0).back().x, 2 * kShortScaleStep);
}

// An empty caption draws nothing, unlike text that is not a number, yet x still advances, so the
// next dot lands at 3.
TEST_F(ChartLogicTest, AChannelWithoutAValueLeavesAGapNotAZero)
{
    select({0, 32});
    chart().setPvCaption(0, "100");
    chart().setSvCaption(0, "");
    chart().start();
    chart().sample();
    chart().setPvCaption(0, ""); // the unit stopped answering
    chart().sample();
    chart().setPvCaption(0, "100");
    chart().sample();
    const auto pv = dotsOfChannel(0);
    ASSERT_EQ(pv.size(), 2u);
    EXPECT_EQ(pv[0].x, 1);
    EXPECT_EQ(pv[1].x, 3);
    EXPECT_TRUE(dotsOfChannel(32).empty());
}

// Bit 5 (0x20) of the unit's status suppresses its SV dot and no other bit does; 0xFFDF has every
// bit but that one. The PV dot is drawn on every sample.
TEST_F(ChartLogicTest, SvTracePausesWhileStatusBit5IsSet)
{
    select({3, 35});
    chart().setPvCaption(3, "100");
    chart().setSvCaption(3, "200");
    chart().start();
    const int16_t statuses[] = {0, 0x20, 0x20 | 0x08 | 0x01, 0x10, 0x1F, int16_t(0xFFDF), int16_t(0xFFFF)};
    for (int16_t status : statuses) {
        chart().setStatCaption(3, status);
        const std::size_t pvBefore = dotsOfChannel(3).size(), svBefore = dotsOfChannel(35).size();
        chart().sample();
        EXPECT_EQ(dotsOfChannel(3).size(), pvBefore + 1) << "status " << status;
        EXPECT_EQ(dotsOfChannel(35).size(), svBefore + ((status & 0x20) ? 0 : 1)) << "status " << status;
    }
}

// Channels 32 and 34 are the SVs of units 0 and 2, and only unit 0 has bit 5 set.
TEST_F(ChartLogicTest, SvPauseFollowsItsOwnUnitOnly)
{
    select({32, 34});
    chart().start();
    chart().setStatCaption(0, 0x20);
    chart().sample();
    EXPECT_TRUE(dotsOfChannel(32).empty());
    EXPECT_EQ(dotsOfChannel(34).size(), 1u);
}

TEST_F(ChartLogicTest, FullPlotStopsTheTimerButStaysRunning)
{
    select({1});
    chart().chooseShortScale();
    chart().start();
    const int samples = kPlotWidth / kShortScaleStep - 1; // the last one lands at x = 8985
    for (int i = 0; i < samples; ++i)
        chart().sample();
    EXPECT_EQ(dotsOfChannel(1).back().x, kPlotWidth - kShortScaleStep);
    EXPECT_TRUE(prompter.messages.empty());

    // The next sample would reach kPlotWidth: it draws nothing, shows the message, disables the
    // timer, and leaves ChartRunning set and the settings locked.
    chart().sample();
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{"Close the chart plotting."});
    EXPECT_EQ(dotsOfChannel(1).size(), static_cast<std::size_t>(samples));
    EXPECT_FALSE(chart().view().timerEnabled);
    EXPECT_EQ(state.chart.ChartRunning, 1);
    EXPECT_FALSE(chart().view().settingsEnabled);

    chart().sample(); // a tick already queued
    EXPECT_EQ(prompter.messages.size(), 1u);
    chart().start(); // still running: Start does nothing
    EXPECT_EQ(dotsOfChannel(1).size(), static_cast<std::size_t>(samples));
}

// auto_run starts a chart stored as running, with the timer at 10 s on the default long scale, so
// x label 1 is 15 * 10 = 150.
TEST_F(ChartLogicTest, AutoRunStartsAStoredRunningChartOnAClearedPlot)
{
    state.chart.ChartSelect[2] = 1;
    state.chart.ChartRunning = 1;
    state.chart.ChartPeriodSec = 10;
    chart().auto_run();
    EXPECT_EQ(state.chart.ChartRunning, 1);
    EXPECT_TRUE(chart().view().timerEnabled);
    EXPECT_EQ(chart().view().timerInterval, 10000);
    EXPECT_EQ(chart().view().message, "Chart running");
    EXPECT_EQ(chart().view().xLabels[1], "150");
    EXPECT_EQ(fileRecord16(kChartRunningRecord), 1);
    chart().sample();
    EXPECT_EQ(chart().dots().size(), 1u);
}

TEST_F(ChartLogicTest, ChangesWriteOnlyTheirOwnRecord)
{
    // The file's other records differ from the state: a whole-file write would show.
    ProgramState other;
    setChartDefaults(other);
    other.chart.ChartLongScale = 0;
    other.chart.ChartPeriodSec = 42;
    other.chart.ChartHigh = 1500;
    other.chart.ChartLow = -150;
    other.chart.ChartColors[5] = rgbColour(9, 9, 9);
    // The logic is built after this write and from state, which still holds the defaults, so each
    // changed record can be told apart from the rest.
    writeBytes(kChartFileName, encodeChartFile(other));

    chart().periodStepped(7);
    EXPECT_EQ(state.chart.ChartPeriodSec, 7);
    EXPECT_EQ(fileRecord(kChartPeriodRecord), 7);
    EXPECT_EQ(fileRecord(kChartHighRecord), 1500);

    chart().highStepped(450);
    EXPECT_EQ(fileRecord(kChartHighRecord), 450);
    EXPECT_EQ(fileRecord(kChartLowRecord), -150);

    chart().lowStepped(50);
    EXPECT_EQ(fileRecord(kChartLowRecord), 50);
    EXPECT_EQ(fileRecord(kChartLongScaleRecord), 0);

    chart().chooseLongScale();
    EXPECT_EQ(fileRecord(kChartLongScaleRecord), 1);
    chart().chooseShortScale();
    EXPECT_EQ(fileRecord(kChartLongScaleRecord), 0);
    EXPECT_EQ(fileRecord(kChartColorRecord + 5), static_cast<int32_t>(rgbColour(9, 9, 9)));
    EXPECT_EQ(fileRecord(kChartPeriodRecord), 7);
    EXPECT_TRUE(prompter.messages.empty());
}

// In the upper cases the lower bound first moves to 100. A step to or past the other bound is
// reverted everywhere: text, arrows, state, file and y label.
TEST_F(ChartLogicTest, BoundStepsThatMeetTheOtherBoundAreUndone)
{
    struct Case {
        const char* what;
        bool upper;
        int step;
        const char* high;
        const char* low;
    };
    // From 400 / 0, after the lower bound was moved to 100.
    const Case cases[] = {
        {"upper down to the lower", true, 100, "400", "100"}, {"upper below the lower", true, 50, "400", "100"},
        {"upper just above", true, 150, "150", "100"},        {"lower up to the upper", false, 400, "400", "0"},
        {"lower above the upper", false, 450, "400", "0"},    {"lower just below", false, 350, "400", "350"},
    };
    for (const Case& c : cases) {
        setChartDefaults(state);
        writeBytes(kChartFileName, encodeChartFile(state));
        KVChartLogic logic(state, prompter);
        logic.applyChartSettings();
        if (c.upper)
            logic.lowStepped(100);
        c.upper ? logic.highStepped(c.step) : logic.lowStepped(c.step);
        EXPECT_EQ(logic.view().highText, c.high) << c.what;
        EXPECT_EQ(logic.view().lowText, c.low) << c.what;
        EXPECT_EQ(std::to_string(logic.view().highStep), c.high) << c.what;
        EXPECT_EQ(std::to_string(logic.view().lowStep), c.low) << c.what;
        EXPECT_EQ(std::to_string(state.chart.ChartHigh), c.high) << c.what;
        EXPECT_EQ(std::to_string(state.chart.ChartLow), c.low) << c.what;
        EXPECT_EQ(std::to_string(fileRecord(kChartHighRecord)), c.high) << c.what;
        EXPECT_EQ(std::to_string(fileRecord(kChartLowRecord)), c.low) << c.what;
        EXPECT_EQ(logic.view().yLabels[0], c.high) << c.what; // the empty plot follows the bounds
    }
}

// The undo target is the last accepted bound: 600 is kept, 0 meets the lower bound 0 and goes back
// to 600, not to the loaded 400.
TEST_F(ChartLogicTest, UndoGoesBackToTheLastAcceptedBoundNotTheLoadedOne)
{
    chart().highStepped(600);
    chart().highStepped(0);
    EXPECT_EQ(chart().view().highText, "600");
    EXPECT_EQ(state.chart.LastGoodHigh, 600);
}

// Typing goes through the arrows' checks: the range, the undo of a bound that
// meets the other one, the record write and the scale preview.
TEST_F(ChartLogicTest, TypedValuesTakeTheArrowsPath)
{
    // 75 is above the period's top of 60 and is clamped to it; on the long scale x label 10 is
    // then 10 * 15 * 60 = 9000.
    EXPECT_TRUE(chart().periodTyped("75"));
    EXPECT_EQ(chart().view().periodText, "60");
    EXPECT_EQ(chart().view().periodStep, 60);
    EXPECT_EQ(fileRecord(kChartPeriodRecord), 60);
    EXPECT_EQ(chart().view().xLabels[10], "9000");

    EXPECT_TRUE(chart().highTyped("1234"));
    EXPECT_EQ(chart().view().highText, "1234");
    EXPECT_EQ(fileRecord(kChartHighRecord), 1234);
    EXPECT_EQ(chart().view().yLabels[0], "1234");

    EXPECT_TRUE(chart().lowTyped("1500")); // above the upper bound: undone
    EXPECT_EQ(chart().view().lowText, "0");
    EXPECT_EQ(fileRecord(kChartLowRecord), 0);
    // -5000 clamps to -200, which is below the upper bound, so it is kept.
    EXPECT_TRUE(chart().lowTyped("-5000"));
    EXPECT_EQ(chart().view().lowText, "-200");
    EXPECT_TRUE(chart().highTyped("-200")); // meets the lower bound: undone
    EXPECT_EQ(chart().view().highText, "1234");

    // Text that is not a whole number returns false and changes nothing.
    EXPECT_FALSE(chart().highTyped("x"));
    EXPECT_FALSE(chart().periodTyped(""));
    EXPECT_EQ(chart().view().highText, "1234");
    EXPECT_EQ(chart().view().periodText, "60");

    // While the chart runs the boxes are locked as the arrows are.
    select({0});
    chart().start();
    // While the chart runs, a typed value returns false and nothing is written, just as arrow
    // steps are ignored.
    EXPECT_FALSE(chart().highTyped("500"));
    EXPECT_EQ(chart().view().highText, "1234");
    EXPECT_EQ(fileRecord(kChartHighRecord), 1234);
    EXPECT_TRUE(prompter.messages.empty());
}

// Opening the selection disables run, stop and colour. The colour button follows the channel last
// turned on and goes off when that channel is turned off.
TEST_F(ChartLogicTest, ChannelButtonsToggleColourAndTheColourButton)
{
    state.chart.ChartColors[2] = rgbColour(10, 20, 30);
    chart().openSelection();
    const KVChartView& v = chart().view();
    EXPECT_TRUE(v.selectionVisible);
    EXPECT_FALSE(v.runEnabled);
    EXPECT_FALSE(v.stopEnabled);
    EXPECT_FALSE(v.colorEnabled);

    chart().toggleChannel(2);
    chart().toggleChannel(40);
    EXPECT_EQ(chart().colorTarget(), 40);
    EXPECT_TRUE(v.colorEnabled);
    chart().toggleChannel(40); // off: the colour button goes off although channel 2 is still on
    EXPECT_FALSE(v.colorEnabled);
    EXPECT_FALSE(v.buttonColour[40].has_value());
    chart().toggleChannel(2);
    chart().toggleChannel(2); // off and on again: its stored colour comes back
    EXPECT_EQ(v.buttonColour[2], rgbColour(10, 20, 30));
    EXPECT_EQ(chart().colorTarget(), 2);

    // A cancelled pick changes nothing. An accepted one writes the colour record at once, while
    // the labels and the selection records wait for completeSelection.
    chart().applyPickedColour(std::nullopt); // cancelled
    EXPECT_EQ(state.chart.ChartColors[2], rgbColour(10, 20, 30));
    chart().applyPickedColour(rgbColour(200, 100, 50));
    EXPECT_EQ(v.buttonColour[2], rgbColour(200, 100, 50));
    EXPECT_EQ(state.chart.ChartColors[2], rgbColour(200, 100, 50));
    EXPECT_EQ(fileRecord(kChartColorRecord + 2), static_cast<int32_t>(rgbColour(200, 100, 50)));
    EXPECT_NE(v.pvTextColour[2], rgbColour(200, 100, 50)); // the labels follow at "Selection completed"
    EXPECT_EQ(fileRecord16(kChartSelectRecord + 2), 0);    // as does the selection

    chart().completeSelection();
    EXPECT_FALSE(v.selectionVisible);
    EXPECT_TRUE(v.runEnabled);
    EXPECT_TRUE(v.stopEnabled);
    EXPECT_EQ(v.pvTextColour[2], rgbColour(200, 100, 50));
    // Channel 40 was turned off again, so only channel 2 is stored as selected.
    for (int ch = 0; ch < kChartChannels; ++ch)
        EXPECT_EQ(fileRecord16(kChartSelectRecord + ch), ch == 2 ? 1 : 0) << "channel " << ch;
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ChartLogicTest, ChartMaxChShowsAndNamesTheConnectedUnits)
{
    state.names[1].unit = "Oven A";
    // setChartMaxCh(3) shows units 0 to 2 only, named from state.names, and 0 hides them all.
    chart().setChartMaxCh(3);
    const KVChartView& v = chart().view();
    EXPECT_TRUE(v.unitVisible[0]);
    EXPECT_TRUE(v.unitVisible[2]);
    EXPECT_FALSE(v.unitVisible[3]);
    EXPECT_FALSE(v.unitVisible[31]);
    EXPECT_EQ(v.unitName[1], "Oven A");
    chart().setChartMaxCh(0);
    EXPECT_FALSE(v.unitVisible[0]);
}

// Once dots are drawn, the labels keep the scale they were drawn with until start clears the plot,
// whereas an empty plot follows each change at once.
TEST_F(ChartLogicTest, ScaleLabelsKeepTheScaleOfDotsAlreadyDrawn)
{
    select({0});
    chart().start();
    chart().sample();
    chart().stop();
    chart().periodStepped(10);
    chart().highStepped(800);
    EXPECT_EQ(chart().view().xLabels[1], "75"); // still the 5 s the dots were drawn with
    EXPECT_EQ(chart().view().yLabels[0], "400");
    chart().start();
    EXPECT_EQ(chart().view().xLabels[1], "150");
    EXPECT_EQ(chart().view().yLabels[0], "800");
}

} // namespace
} // namespace vantrel
