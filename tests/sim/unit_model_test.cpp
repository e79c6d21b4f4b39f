// Behaviour of one simulated unit over model time: process, program sequencer,
// operations, auto-tuning, alarms and time signals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "item_map.h"
#include "unit_model.h"

namespace kv310sim {
namespace {

using Writes = std::vector<std::pair<std::uint16_t, int>>;

// The process time constant of the model, in seconds.
constexpr double kLag = UnitModel::kProcessLagSeconds;
// After 20 time constants, the gap left by a first-order lag is e^-20 of the step, about 2e-9.
// That is far below one degree.
constexpr double kSettle = 20 * kLag; // PV is within a hair of its target after this

// The same address formula as the transfer list: pattern 1, step 2, field 3 is 0x1123.
std::uint16_t stepItem(int pattern, int step, int field)
{
    return static_cast<std::uint16_t>(0x1000 + pattern * 0x100 + step * 0x10 + field);
}

// Fixture around one default UnitModel. Because ASSERT_TRUE inside the void helper set only
// returns from set, a refused write marks the test failed but the test body keeps running.
class UnitModelTest : public ::testing::Test {
protected:
    void set(std::uint16_t item, int value)
    {
        const ItemResult r = unit.writeItem(item, static_cast<std::int16_t>(value));
        ASSERT_TRUE(r.ok) << "write " << std::hex << item << " = " << std::dec << value << " refused";
    }
    void setAll(const Writes& writes)
    {
        for (const auto& [item, value] : writes)
            set(item, value);
    }
    // Expects the write to be refused and returns its code for the caller to compare.
    NakCode refusal(std::uint16_t item, int value)
    {
        const ItemResult r = unit.writeItem(item, static_cast<std::int16_t>(value));
        EXPECT_FALSE(r.ok) << "write " << std::hex << item << " accepted";
        return r.code;
    }
    // Ignores the ok flag of the read; use only on items known to exist.
    int get(std::uint16_t item) const { return unit.readItem(item).value; }
    bool statusHas(int bit) const { return (unit.statusWord() & bit) != 0; }
    // patternStep packs the step into bits 4 to 7 and the pattern into bits 0 to 3, so 0x10 is
    // step 1 of pattern 0.
    int step() const { return (unit.patternStep() >> 4) & 0x0F; }
    int pattern() const { return unit.patternStep() & 0x0F; }

    // A program on pattern p: steps of (SV, Tm) in seconds (Tmsel = 1).
    void program(int p, const std::vector<std::pair<int, int>>& steps)
    {
        set(item::Tmsel, 1);
        // Step s gets its SV and its time. Tmsel was set to 1, so each time is in seconds.
        for (std::size_t s = 0; s < steps.size(); ++s) {
            set(stepItem(p, static_cast<int>(s), stepfield::StepSV), steps[s].first);
            set(stepItem(p, static_cast<int>(s), stepfield::Tm), steps[s].second);
        }
    }
    // ModeSwitch 0 selects fixed-value mode, in which FSv is the working SV.
    void fixedMode(int sv)
    {
        set(item::ModeSwitch, 0);
        set(item::FSv, sv);
    }

    UnitModel unit;
};

TEST_F(UnitModelTest, PvFollowsTheWorkingSvWithAFirstOrderLag)
{
    ASSERT_EQ(unit.pv(), 25) << "starts at room temperature";
    fixedMode(300);
    EXPECT_EQ(unit.sv(), 300);

    int last = unit.pv();
    int firstMv = -1;
    // In one-second steps for one time constant, PV must never fall and never pass 300.
    for (int t = 1; t <= static_cast<int>(kLag); ++t) {
        unit.advance(1.0);
        if (t == 1)
            firstMv = unit.mv1();
        EXPECT_GE(unit.pv(), last) << "t=" << t;
        EXPECT_LE(unit.pv(), 300) << "t=" << t;
        last = unit.pv();
    }
    // One time constant: 63 % of the way from 25 to 300.
    EXPECT_NEAR(unit.pv(), 25 + 275 * (1 - std::exp(-1.0)), 2.0);
    // After settling, PV is within one degree of SV.
    unit.advance(kSettle);
    EXPECT_NEAR(unit.pv(), 300, 1);

    // Output runs 0 to 1000, so 1000 is full output.
    EXPECT_EQ(firstMv, 1000) << "full output while far below SV";
    EXPECT_GT(unit.mv1(), 0) << "holding output once settled";
    EXPECT_LT(unit.mv1(), 500);
    EXPECT_EQ(unit.mv2(), 0) << "no cooling while PV is not above SV";
}

TEST_F(UnitModelTest, ProgramStepsCountDownAndAdvance)
{
    program(0, {{100, 90}, {200, 60}});
    set(item::Stsel, 2); // start from Stsv (0)
    set(item::RunStop, 1);
    ASSERT_TRUE(statusHas(status::Running));
    ASSERT_TRUE(statusHas(status::ProgramMode));
    EXPECT_EQ(unit.stepTime(), 90);
    EXPECT_EQ(unit.patternStep(), 0x00);

    // 30 of 90 s have passed on a ramp from 0 to 100: 100 * 30 / 90 = 33.3, shown as 33.
    unit.advance(30);
    EXPECT_EQ(unit.stepTime(), 60);
    EXPECT_EQ(unit.sv(), 33) << "SV ramps from the start value to the step SV";

    unit.advance(60);
    EXPECT_EQ(unit.patternStep(), 0x10) << "step 1 of pattern 0";
    EXPECT_EQ(unit.stepTime(), 60);
    EXPECT_EQ(unit.sv(), 100);

    // Step 1 ramps from 100 to 200 over 60 s. Halfway through, the SV is 150.
    unit.advance(30);
    EXPECT_EQ(unit.stepTime(), 30);
    EXPECT_EQ(unit.sv(), 150);

    unit.advance(30);
    EXPECT_FALSE(statusHas(status::Running)) << "a step with no time ends the pattern";
    EXPECT_TRUE(statusHas(status::ProgramEnd));
    EXPECT_EQ(unit.stepTime(), 0);
}

TEST_F(UnitModelTest, OneLongGapRunsTheProgramLikeManyShortOnes)
{
    // A host that stops polling for a long while: the unit then catches up in
    // coarse steps, which must not lose the time left over at step ends.
    program(0, {{100, 777}, {200, 777}, {300, 777}});
    // The copy is taken before RUN, so both units start from the same state and differ only in how
    // advance is called.
    UnitModel other = unit;
    set(item::RunStop, 1);
    ASSERT_TRUE(other.writeItem(item::RunStop, 1).ok);
    for (int i = 0; i < 2000; ++i)
        unit.advance(1.0);
    other.advance(2000.0);
    // The steps end at 777 and 1554 s, so at 2000 s the unit is in step 2, with 2331 - 2000 = 331
    // s left.
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(unit.stepTime(), 3 * 777 - 2000);
    EXPECT_EQ(other.patternStep(), unit.patternStep());
    EXPECT_EQ(other.stepTime(), unit.stepTime());
}

TEST_F(UnitModelTest, StepTimeCountsMinutesUnlessSecondsAreSelected)
{
    set(stepItem(0, 0, stepfield::Tm), 2); // 00:02 as hours:minutes
    set(item::RunStop, 1);
    // Without Tmsel = 1, Tm 2 means 2 minutes, or 120 s.
    EXPECT_EQ(unit.stepTime(), 2);
    unit.advance(61);
    EXPECT_EQ(unit.stepTime(), 1) << "59 s left shows as one minute";
    // 121 s have now passed, more than the 120 s of the step, so the single-step pattern has
    // ended.
    unit.advance(60);
    EXPECT_FALSE(statusHas(status::Running));
}

TEST_F(UnitModelTest, HoldFreezesTheStepAndRunReleasesIt)
{
    program(0, {{100, 100}, {200, 100}});
    set(item::Stsel, 2);
    set(item::RunStop, 1);
    unit.advance(10);
    set(item::Hold, 1);
    EXPECT_TRUE(statusHas(status::Holding));
    // A snapshot taken right after Hold. Neither value may change while the hold lasts.
    const int time = unit.stepTime(), sv = unit.sv();
    unit.advance(500);
    EXPECT_EQ(unit.stepTime(), time);
    EXPECT_EQ(unit.sv(), sv);
    EXPECT_EQ(step(), 0);

    set(item::RunStop, 1); // RUN on a holding unit leaves the hold
    EXPECT_FALSE(statusHas(status::Holding));
    EXPECT_TRUE(statusHas(status::Running));
    unit.advance(10);
    // The countdown resumes from the frozen time, not from the step's full time.
    EXPECT_EQ(unit.stepTime(), time - 10);
}

TEST_F(UnitModelTest, AdvanceAndBackAdvanceMoveBetweenSteps)
{
    program(0, {{100, 100}, {200, 100}, {300, 100}});
    set(item::RunStop, 1);
    unit.advance(30);
    set(item::Advance, 1);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(unit.stepTime(), 100) << "the new step starts with its full time";
    set(item::Advance, 1);
    EXPECT_EQ(step(), 2);
    set(item::BackAdvance, 1);
    EXPECT_EQ(step(), 1);
    set(item::BackAdvance, 1);
    set(item::BackAdvance, 1);
    EXPECT_EQ(step(), 0) << "back from step 0 stays at step 0";
    EXPECT_TRUE(statusHas(status::Running));
    set(item::Advance, 1);
    set(item::Advance, 1);
    set(item::Advance, 1);
    EXPECT_FALSE(statusHas(status::Running)) << "advancing past the last step ends the program";
    EXPECT_TRUE(statusHas(status::ProgramEnd));
}

TEST_F(UnitModelTest, StepOperationsAreRefusedWhenTheyCannotApply)
{
    program(0, {{100, 100}, {200, 100}});
    // Each refusal below is a state refusal: the unit is stopped, running, auto-tuning, in
    // fixed-value mode or in manual output.
    EXPECT_EQ(refusal(item::Advance, 1), NakCode::InvalidState) << "stopped";
    EXPECT_EQ(refusal(item::Hold, 1), NakCode::InvalidState) << "stopped";
    set(item::RunStop, 1);
    EXPECT_EQ(refusal(item::ModeSwitch, 0), NakCode::InvalidState) << "mode change while running";
    EXPECT_EQ(refusal(item::RunPattern, 3), NakCode::InvalidState) << "pattern choice while running";
    set(item::AutoTune, 1);
    EXPECT_EQ(refusal(item::Advance, 1), NakCode::InvalidState) << "auto-tuning";
    EXPECT_EQ(refusal(item::BackAdvance, 1), NakCode::InvalidState) << "auto-tuning";
    set(item::RunStop, 0);
    fixedMode(100);
    EXPECT_EQ(refusal(item::RunStop, 1), NakCode::InvalidState) << "fixed-value mode has no program";
    set(item::ManualSwitch, 1);
    EXPECT_EQ(refusal(item::ModeSwitch, 1), NakCode::InvalidState) << "mode change in manual output";
}

TEST_F(UnitModelTest, RepeatsAndLinksPatterns)
{
    program(0, {{100, 10}});
    program(1, {{200, 10}});
    set(0x7000, 1); // pattern 0: one repeat
    set(0x7001, 1); // then link to pattern 1
    set(item::RunStop, 1);

    struct Sample {
        double at;
        int pattern, stepTime;
        bool running;
    };
    // Pattern 0 runs twice at 10 s each, until 20 s. The link then starts pattern 1, which ends at
    // 30 s because it has no link of its own.
    const std::vector<Sample> samples = {
        {5, 0, 5, true},   // first pass of pattern 0
        {15, 0, 5, true},  // its repeat
        {25, 1, 5, true},  // linked pattern 1
        {35, 1, 0, false}, // pattern 1 has no link: end
    };
    double now = 0;
    for (const Sample& s : samples) {
        // Advances by the difference to the sample time, so each sample's time counts from the
        // start of the run.
        unit.advance(s.at - now);
        now = s.at;
        EXPECT_EQ(pattern(), s.pattern) << "t=" << s.at;
        EXPECT_EQ(unit.stepTime(), s.stepTime) << "t=" << s.at;
        EXPECT_EQ(statusHas(status::Running), s.running) << "t=" << s.at;
    }
}

TEST_F(UnitModelTest, RunsTheSelectedPatternAndEndsOnAnEmptyLink)
{
    program(3, {{150, 20}});
    set(0x7301, 1); // link to pattern 4, which has no steps
    set(item::RunPattern, 3);
    EXPECT_EQ(get(item::RunPattern), 3);
    set(item::RunStop, 1);
    EXPECT_EQ(pattern(), 3);
    // The 20 s step has ended. The empty linked pattern stops the run instead of starting, so the
    // pattern still reads 3.
    unit.advance(25);
    EXPECT_FALSE(statusHas(status::Running));
    EXPECT_EQ(pattern(), 3);
}

TEST_F(UnitModelTest, WaitHoldsTheStepEndUntilPvIsClose)
{
    program(0, {{300, 10}, {300, 100}});
    set(stepItem(0, 0, stepfield::Wbk), 1);
    set(0x3100, 5); // wait block 1: within 5 degrees
    set(item::Stsel, 2);
    set(item::Stsv, 300);
    set(item::RunStop, 1);
    // The 10 s step time has run out, but step 0 waits, at zero time, until PV comes within the 5
    // degrees of wait block 1.
    unit.advance(20);
    EXPECT_EQ(step(), 0) << "PV is still far from 300 after 20 s";
    EXPECT_EQ(unit.stepTime(), 0);
    unit.advance(kSettle);
    EXPECT_EQ(step(), 1);
}

TEST_F(UnitModelTest, AutoTuningRunsForAWhileThenChangesThePid)
{
    fixedMode(300);
    unit.advance(5);
    set(item::AutoTune, 1);
    EXPECT_TRUE(statusHas(status::AutoTuning));
    // Halfway through the tuning time, the run is still on and FP has not yet been changed.
    unit.advance(UnitModel::kAutoTuneSeconds / 2);
    EXPECT_TRUE(statusHas(status::AutoTuning));
    EXPECT_EQ(get(item::FP), 25) << "PID unchanged while tuning";
    unit.advance(UnitModel::kAutoTuneSeconds);
    EXPECT_FALSE(statusHas(status::AutoTuning));
    const std::vector<int> tuned = {get(item::FP), get(item::FI), get(item::FD)};
    EXPECT_NE(tuned, (std::vector<int>{25, 200, 50}));
    EXPECT_EQ(get(0x2000), 25) << "program blocks are not touched in fixed-value mode";

    // A second run from the tuned values still changes them.
    set(item::AutoTune, 1);
    unit.advance(UnitModel::kAutoTuneSeconds + 1);
    EXPECT_NE((std::vector<int>{get(item::FP), get(item::FI), get(item::FD)}), tuned);
}

TEST_F(UnitModelTest, AutoTuningInProgramModeTunesTheStepsBlockOrAllBlocks)
{
    struct Case {
        int atMode;
        std::vector<bool> changed; // blocks 0..3
    };
    // The step's Pbk is 2. With ATmd 0, only block 2 is tuned; with ATmd 1, all four blocks
    // checked here are tuned.
    for (const Case& c : {Case{0, {false, false, true, false}}, Case{1, {true, true, true, true}}}) {
        UnitModel fresh;
        // The fixture's unit is reset by assigning a default-built unit, so each case starts from
        // factory state.
        unit = fresh;
        program(0, {{300, 1000}});
        set(stepItem(0, 0, stepfield::Pbk), 2);
        set(item::ATmd, c.atMode);
        set(item::RunStop, 1);
        set(item::AutoTune, 1);
        unit.advance(UnitModel::kAutoTuneSeconds + 1);
        ASSERT_FALSE(statusHas(status::AutoTuning));
        for (int b = 0; b < 4; ++b) {
            const auto base = static_cast<std::uint16_t>(0x2000 + b * 0x100);
            const std::vector<int> pid = {get(base), get(base + 1), get(base + 2)};
            EXPECT_EQ(pid != (std::vector<int>{25, 200, 50}), c.changed[b]) << "ATmd " << c.atMode << " block " << b;
        }
        // Only 1 of the kAutoTuneSeconds + 1 seconds counted against the 1000 s step, so the step
        // clock stood still while tuning.
        EXPECT_EQ(unit.stepTime(), 1000 - 1) << "the step clock waits while tuning";
    }
}

TEST_F(UnitModelTest, AutoTuningIsRefusedOrCancelled)
{
    // In program mode, a stopped unit has no control loop to tune.
    EXPECT_EQ(refusal(item::AutoTune, 1), NakCode::InvalidState) << "program stopped: no loop to tune";
    fixedMode(300);
    set(item::AutoTune, 1);
    set(item::AutoTune, 0);
    EXPECT_FALSE(statusHas(status::AutoTuning));
    unit.advance(UnitModel::kAutoTuneSeconds + 1);
    EXPECT_EQ(get(item::FP), 25) << "a cancelled run changes nothing";
    set(item::ManualSwitch, 1);
    EXPECT_EQ(refusal(item::AutoTune, 1), NakCode::InvalidState) << "manual output";
}

TEST_F(UnitModelTest, AlarmsFollowTheirActionPoints)
{
    // Alarm 1 is a high deviation alarm, alarm 2 a low deviation alarm; alarms 3
    // and 4 take their types from Al3f and Al4f. All in fixed-value mode.
    struct Case {
        const char* name;
        Writes writes;
        double seconds;
        int bit;
        bool on;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"high deviation: PV 20 above SV", {{item::FSv, 300}, {item::Hosei, 200}, {item::Falm1, 10}}, kSettle, alarmbit::Alarm1, true},
        {"high deviation: PV at SV", {{item::FSv, 300}, {item::Falm1, 10}}, kSettle, alarmbit::Alarm1, false},
        {"low deviation while heating up", {{item::FSv, 300}, {item::Falm1 + 1, 50}}, 1, alarmbit::Alarm1 << 1, true},
        {"low deviation once settled", {{item::FSv, 300}, {item::Falm1 + 1, 50}}, kSettle, alarmbit::Alarm1 << 1, false},
        {"action point 0 switches it off", {{item::FSv, 300}, {item::Falm1 + 1, 0}}, 1, alarmbit::Alarm1 << 1, false},
        {"process high above the point", {{item::FSv, 300}, {item::Al3f, 9}, {item::Falm1 + 2, 100}}, kSettle, alarmbit::Alarm1 << 2, true},
        {"process high below the point", {{item::FSv, 300}, {item::Al3f, 9}, {item::Falm1 + 2, 400}}, kSettle, alarmbit::Alarm1 << 2, false},
        {"process low at the start", {{item::FSv, 300}, {item::Al4f, 11}, {item::Falm1 + 3, 100}}, 1, alarmbit::Alarm1 << 3, true},
        {"process low with standby at the start", {{item::FSv, 300}, {item::Al4f, 12}, {item::Falm1 + 3, 100}}, 1, alarmbit::Alarm1 << 3, false},
        {"delay not yet over", {{item::FSv, 300}, {item::Al3f, 9}, {item::Falm1 + 2, 26}, {0x0017, 100}}, 50, alarmbit::Alarm1 << 2, false},
        {"delay over", {{item::FSv, 300}, {item::Al3f, 9}, {item::Falm1 + 2, 26}, {0x0017, 100}}, 150, alarmbit::Alarm1 << 2, true},
        {"overscale", {{item::FSv, 1370}, {item::Hosei, 1000}}, kSettle, alarmbit::Overscale, true},
        {"no overscale within range", {{item::FSv, 1370}}, kSettle, alarmbit::Overscale, false},
        {"underscale", {{item::FSv, -200}, {item::Hosei, -1000}}, kSettle, alarmbit::Underscale, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case starts from a factory unit, so earlier writes and PV do not carry over.
        UnitModel fresh;
        unit = fresh;
        set(item::ModeSwitch, 0);
        setAll(c.writes);
        unit.advance(c.seconds);
        EXPECT_EQ((unit.alarmBits() & c.bit) != 0, c.on) << c.name;
    }
}

TEST_F(UnitModelTest, StandbyAlarmArmsOnceTheConditionHasCleared)
{
    set(item::ModeSwitch, 0);
    // With standby, the low alarm stays off while PV starts below 100. It arms only once PV has
    // passed the point, and it trips when PV later falls back under it.
    setAll({{item::FSv, 300}, {item::Al4f, 12}, {item::Falm1 + 3, 100}}); // process low with standby at 100
    unit.advance(kSettle);
    EXPECT_EQ(unit.alarmBits() & (alarmbit::Alarm1 << 3), 0);
    set(item::FSv, 50);
    unit.advance(kSettle);
    EXPECT_NE(unit.alarmBits() & (alarmbit::Alarm1 << 3), 0);
}

TEST_F(UnitModelTest, PatternEndOutputFollowsTheProgramEnd)
{
    program(0, {{100, 10}});
    set(item::Al3f, 13);
    set(item::Petm, 1); // one minute
    set(item::RunStop, 1);
    // The pattern end output is off while the 10 s step runs. It comes on at the pattern's end,
    // and after the one minute set in Petm (by 75 s) it is off again.
    unit.advance(5);
    EXPECT_EQ(unit.alarmBits() & (alarmbit::Alarm1 << 2), 0);
    unit.advance(10);
    EXPECT_NE(unit.alarmBits() & (alarmbit::Alarm1 << 2), 0);
    unit.advance(60);
    EXPECT_EQ(unit.alarmBits() & (alarmbit::Alarm1 << 2), 0);
}

TEST_F(UnitModelTest, ManualOutputDrivesTheProcess)
{
    fixedMode(300);
    unit.advance(kSettle);
    const int autoMv = unit.mv1();
    set(item::ManualSwitch, 1);
    EXPECT_TRUE(statusHas(status::Manual));
    // Switching to manual carries the automatic output over, so the output does not jump.
    EXPECT_EQ(get(item::ManualMV), autoMv) << "bumpless: manual starts from the automatic output";
    set(item::ManualMV, 500);
    unit.advance(1);
    EXPECT_EQ(unit.mv1(), 500);
    unit.advance(kSettle);
    // Half output holds the process half way between room and the top of the range.
    EXPECT_NEAR(unit.pv(), 25 + 0.5 * (1370 - 25), 2);
    EXPECT_EQ(refusal(item::ManualMV, 1001), NakCode::OutOfRange) << "beyond the output high limit";
    set(item::ManualSwitch, 0);
    EXPECT_FALSE(statusHas(status::Manual));
    unit.advance(kSettle);
    EXPECT_NEAR(unit.pv(), 300, 1);
}

TEST_F(UnitModelTest, TimeSignalsFollowTheirBlocksWithinTheStep)
{
    set(stepItem(0, 0, stepfield::Tm), 10);     // ten minutes
    set(stepItem(0, 0, stepfield::Ts1 + 2), 4); // TS3 uses time-signal block 4
    set(0x6401, 1);                             // on after 1 minute
    set(0x6400, 3);                             // off after 3 minutes
    set(item::RunStop, 1);
    // TS1 to TS5 map to bits 0 to 4, so TS3 is bit 2.
    const int ts3 = 1 << 2;
    unit.advance(30);
    EXPECT_EQ(unit.timeSignalBits(), 0);
    unit.advance(60);
    EXPECT_EQ(unit.timeSignalBits(), ts3);
    unit.advance(120);
    EXPECT_EQ(unit.timeSignalBits(), 0);
}

TEST_F(UnitModelTest, TimeSignalsCanReportTheRunState)
{
    set(item::TS1sel, 1);     // TS1: running
    set(item::TS1sel + 1, 1); // TS2: holding
    set(item::TS1sel + 4, 1); // TS5: stopped
    // While stopped, only TS5 (stopped) is on.
    EXPECT_EQ(unit.timeSignalBits(), 1 << 4);
    set(stepItem(0, 0, stepfield::Tm), 10);
    set(item::RunStop, 1);
    EXPECT_EQ(unit.timeSignalBits(), 1 << 0);
    set(item::Hold, 1);
    // A held unit still counts as running, so TS1 stays on alongside TS2.
    EXPECT_EQ(unit.timeSignalBits(), (1 << 0) | (1 << 1));
}

} // namespace
} // namespace kv310sim
