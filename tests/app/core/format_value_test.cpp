// FormatValue and the monitor texts built on it.
#include "core/format_value.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// kind picks the layout; inputType and dp only change the result for kind 4, the input kind.
struct FormatCase {
    int kind;
    int16_t value;
    int inputType, dp;
    std::string text;
};

// Kinds 1 to 3 put the last one, two or three digits after the point and keep a leading zero, so
// -5 at kind 1 is "-0.5" and -32768 at kind 3 is "-32.768". Kind 5 splits the value into value /
// 60 and value % 60, so 125 gives "02:05", with the sign written once in front. Unknown kinds give
// an empty string.
TEST(FormatValue, KindsAndInputTypes)
{
    // clang-format off
    const FormatCase cases[] = {
        {0, 1234, 0, 0, "1234"}, {0, -5, 0, 0, "-5"}, {0, 0, 0, 0, "0"}, {0, -32768, 0, 0, "-32768"},
        {1, 1234, 0, 0, "123.4"}, {1, 5, 0, 0, "0.5"}, {1, -5, 0, 0, "-0.5"}, {1, 0, 0, 0, "0.0"},
        {1, -1999, 0, 0, "-199.9"}, {1, 1000, 0, 0, "100.0"},
        {2, 1234, 0, 0, "12.34"}, {2, 5, 0, 0, "0.05"}, {2, -1999, 0, 0, "-19.99"}, {2, 100, 0, 0, "1.00"},
        {3, 1234, 0, 0, "1.234"}, {3, 50, 0, 0, "0.050"}, {3, -32768, 0, 0, "-32.768"}, {3, 32767, 0, 0, "32.767"},
        // kind 4: tenth inputs one decimal, DC inputs their Dp, the rest plain
        {4, 1234, 12, 2, "12.34"}, {4, 1234, 6, 0, "123.4"}, {4, 1234, 0, 0, "1234"},
        {4, 1234, 6, 3, "123.4"}, {4, -1999, 22, 0, "-199.9"}, {4, 1234, 28, 3, "1.234"},
        {4, 1234, 30, 1, "123.4"}, {4, 1234, 13, 0, "1234"}, {4, 1234, 33, 2, "1234"}, {4, 1234, 31, 1, "1234"},
        {4, 1234, 14, 7, "1234"}, {4, 1234, 40, 1, "1234"},
        // kind 5: two parts of at least two digits
        {5, 125, 0, 0, "02:05"}, {5, 59, 0, 0, "00:59"}, {5, 3600, 0, 0, "60:00"}, {5, 0, 0, 0, "00:00"},
        {5, 5999, 0, 0, "99:59"}, {5, 6000, 0, 0, "100:00"}, {5, -125, 0, 0, "-02:05"},
        // unknown kinds
        {6, 1234, 0, 0, ""}, {-1, 1234, 0, 0, ""},
    };
    // clang-format on
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatValue(c.kind, c.value, c.inputType, c.dp), c.text)
            << "kind " << c.kind << " value " << c.value << " type " << c.inputType << " dp " << c.dp;
}

// The CSV log writes its SV and PV texts with this kind.
TEST(FormatValue, InputKindOverEveryTypeAndDecimalPoint)
{
    // Tenth types 6, 7, 10, 22, 23 and 26 always show one decimal. DC types 12, 13, 14, 28, 29 and
    // 30 show 0 to 3 decimals, while 9 on type 12 prints a plain "7". Types 0, 11, 31 and 33 print
    // plain digits.
    struct Case {
        int16_t raw;
        int type, decimals;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {1234, 6, 0, "123.4"},    {-5, 7, 3, "-0.5"},       {0, 10, 0, "0.0"},          {-1234, 26, 0, "-123.4"},
        {32767, 22, 0, "3276.7"}, {20, 23, 2, "2.0"},
        {1234, 12, 0, "1234"},    {1234, 13, 1, "123.4"},   {1234, 14, 2, "12.34"},     {5, 28, 3, "0.005"},
        {-1, 30, 2, "-0.01"},     {-32768, 29, 3, "-32.768"}, {1000, 28, 3, "1.000"},   {7, 12, 9, "7"},
        {1234, 0, 2, "1234"},     {-7, 33, 1, "-7"},        {100, 31, 2, "100"},        {15, 11, 3, "15"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(FormatValue(ValueKind::Input, c.raw, c.type, c.decimals), c.expected)
            << c.raw << " type " << c.type << " dp " << c.decimals;
}

TEST(FormatValue, TakesTheUnitsTypeAndDecimalPoint)
{
    // The ProgramState overload takes the input type from state.types[unit] and the decimals from
    // settings.unit[unit].other.Dp. Unit 3 is DC type 12 with Dp 2, unit 4 is tenth type 6, and
    // unit 0 keeps default-constructed values and prints plain.
    ProgramState state;
    state.types[3].InputType = 12;
    state.settings.unit[3].other.Dp = 2;
    state.types[4].InputType = 6;
    state.settings.unit[4].other.Dp = 3; // ignored for a tenth input
    EXPECT_EQ(FormatValue(state, ValueKind::Input, 1234, 3), "12.34");
    EXPECT_EQ(FormatValue(state, ValueKind::Input, 1234, 4), "123.4");
    EXPECT_EQ(FormatValue(state, ValueKind::Input, 1234, 0), "1234");
    // The tenths kind shows one decimal even for a unit whose type is DC with Dp 2.
    EXPECT_EQ(FormatValue(state, ValueKind::Tenths, 1234, 3), "123.4");
    // No unit to look at: plain digits, never an array read out of range.
    EXPECT_EQ(FormatValue(state, ValueKind::Input, 1234, 32), "1234");
    EXPECT_EQ(FormatValue(state, ValueKind::Input, 1234, -1), "1234");
}

class UnitRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.types[2].InputType = 6;
        // Unit 2 is tenth type 6, so PV, SV, both MVs and ManualMV all print one decimal: 2505
        // reads "250.5" and -50 reads "-5.0".
        DeviceRow& r = row();
        r.PV = 2505;
        r.SV = 2500;
        r.MV1 = 1000;
        r.MV2 = -50;
        r.StepTime = 125;
        // The low byte packs the step in its high nibble and the pattern in its low nibble.
        r.PatternStep = 0x53; // step 5 of pattern 3
        r.RunPattern = 7;
        r.ManualMV = 455;
    }
    DeviceRow& row() { return state.devices[2]; }
    ProgramState state;
};

TEST_F(UnitRow, RunningProgram)
{
    // While running in program mode, the pattern comes from PatternStep and StepTime 125 shows as
    // "02:05". Each caption names the opposite of the current state: FIX for program mode, STOP
    // for running, MANU for automatic.
    row().Status = StatusBit::ProgramMode | StatusBit::Running;
    const MonitorTexts t = monitorTexts(state, 2);
    EXPECT_EQ(t.pv, "250.5");
    EXPECT_EQ(t.sv, "250.0");
    EXPECT_EQ(t.mv1, "100.0");
    EXPECT_EQ(t.mv2, "-5.0");
    EXPECT_EQ(t.time, "02:05");
    EXPECT_EQ(t.pattern, "3");
    EXPECT_EQ(t.step, "5");
    EXPECT_EQ(t.manualMV, "45.5");
    EXPECT_EQ(t.modeLabel, "PROGRAM    ");
    EXPECT_EQ(t.runLabel, "RUN");
    EXPECT_EQ(t.prgCaption, "FIX");
    EXPECT_EQ(t.runCaption, "STOP");
    EXPECT_EQ(t.manuCaption, "MANU");
}

TEST_F(UnitRow, StoppedFixedModeInManual)
{
    // With neither ProgramMode nor Running set, the pattern is RunPattern (7) instead of
    // PatternStep's 3, and the time shows "00:00" whatever StepTime holds. The step still comes
    // from PatternStep, and the captions flip to PROG, RUN and AUTO.
    row().Status = StatusBit::Manual | StatusBit::StepMark;
    const MonitorTexts t = monitorTexts(state, 2);
    EXPECT_EQ(t.pattern, "7"); // not running: the pattern selected to run
    EXPECT_EQ(t.step, "5");
    EXPECT_EQ(t.time, "00:00");
    EXPECT_EQ(t.modeLabel, "FIX MODE");
    EXPECT_EQ(t.runLabel, "STOP");
    EXPECT_EQ(t.prgCaption, "PROG");
    EXPECT_EQ(t.runCaption, "RUN");
    EXPECT_EQ(t.manuCaption, "AUTO");
}

TEST_F(UnitRow, UnitOutsideTheTable)
{
    const MonitorTexts t = monitorTexts(state, 32);
    EXPECT_EQ(t.pv, "");
    EXPECT_EQ(t.modeLabel, "");
}

// Step 6 of pattern 4 names PID block 2, alarm block 3, output block 4 and wait block 5.
// Time-signal slot 1 points at tsblock 15 and slot 0 at tsblock 0, whose zero times read "00:00".
TEST(ControlParameters, BlocksAndTimeSignalsOfTheStep)
{
    ProgramState state;
    state.types[1].InputType = 12;
    UnitSettings& s = state.settings.unit[1];
    s.other.Dp = 2;
    StepSettings& st = s.pattern[4].step[6];
    st.Pbk = 2;
    st.Abk = 3;
    st.Obk = 4;
    st.Wbk = 5;
    st.Ts = {0, 15, 1, 1, 1, 1, 1, 1};
    s.block[2] = {};
    s.block[2].P = 125;
    s.block[2].I = 200;
    s.block[2].D = 50;
    s.block[2].Arw = 60;
    s.block[2].PB = 15;
    s.block[3].A1 = 1234;
    s.block[3].A4 = -5;
    s.block[4].Olh = 95;
    s.block[4].Oll = -5;
    s.block[4].Orat = 7;
    s.block[5].Wait = 150;
    s.tsblock[15].Tson = 125;
    s.tsblock[15].Tsoff = 3600;

    const ControlParameterTexts t = controlParameterTexts(state, 1, 4, 6);
    EXPECT_EQ(t.pidBlock, "2");
    // P and PB show one decimal (125 is "12.5", 15 is "1.5"), while I, D and Arw print plain.
    EXPECT_EQ(t.pid, (std::array<std::string, 5>{"12.5", "200", "50", "60", "1.5"}));
    EXPECT_EQ(t.alarmBlock, "3");
    // Alarm and wait values use the unit's input decimals, here DC with Dp 2: 1234 is "12.34",
    // unset A2 and A3 are "0.00", and wait 150 is "1.50". Output values print plain.
    EXPECT_EQ(t.alarm, (std::array<std::string, 4>{"12.34", "0.00", "0.00", "-0.05"}));
    EXPECT_EQ(t.output, (std::array<std::string, 5>{"95", "-5", "0", "0", "7"}));
    EXPECT_EQ(t.wait, "1.50");
    EXPECT_EQ(t.tsOn[0], "00:00");
    EXPECT_EQ(t.tsOn[1], "02:05");
    EXPECT_EQ(t.tsOff[1], "60:00");
}

// A block number past 9 or below 0, or a time-signal number past 15, blanks both the number and
// its values, and pattern 10 blanks even the PID block number.
TEST(ControlParameters, BlockNumbersOutOfRangeShowNothing)
{
    ProgramState state;
    StepSettings& st = state.settings.unit[0].pattern[0].step[0];
    st.Pbk = 10;
    st.Abk = -1;
    st.Ts[0] = 16;
    const ControlParameterTexts t = controlParameterTexts(state, 0, 0, 0);
    EXPECT_EQ(t.pidBlock, "");
    EXPECT_EQ(t.pid[0], "");
    EXPECT_EQ(t.alarm[0], "");
    EXPECT_EQ(t.tsOn[0], "");
    EXPECT_EQ(t.output[0], "0"); // Obk 0 is valid
    EXPECT_EQ(controlParameterTexts(state, 0, 10, 0).pidBlock, "");
}

// fixedParameterTexts reads the unit's fixed set instead of any step. Alarms follow the input's
// decimals (DC with Dp 1, so 505 is "50.5"), outputs print plain, and P and PB keep one decimal as
// in step blocks.
TEST(ControlParameters, FixedValueModeShowsTheFixedParameters)
{
    ProgramState state;
    state.types[5].InputType = 12;
    UnitSettings& s = state.settings.unit[5];
    s.other.Dp = 1;
    s.fixed = {.FSv = 999,
               .FP = 125,
               .FI = 240,
               .FD = 60,
               .FArw = 70,
               .FPb = 15,
               .Falm1 = 505,
               .Falm2 = -5,
               .Falm3 = 7,
               .Falm4 = 1000,
               .FOlh = 95,
               .FOll = -5,
               .FOlhb = 90,
               .FOllb = 3,
               .FOrat = 12};
    // Blocks and time signals of step 0 exist but do not run in fixed-value mode.
    s.block[0].P = 333;
    s.tsblock[0].Tson = 60;

    const ControlParameterTexts t = fixedParameterTexts(state, 5);
    EXPECT_EQ(t.pid, (std::array<std::string, 5>{"12.5", "240", "60", "70", "1.5"}));
    EXPECT_EQ(t.alarm, (std::array<std::string, 4>{"50.5", "-0.5", "0.7", "100.0"}));
    EXPECT_EQ(t.output, (std::array<std::string, 5>{"95", "-5", "90", "3", "12"}));
    for (const std::string* blank :
         {&t.pidBlock, &t.alarmBlock, &t.outputBlock, &t.waitBlock, &t.wait, &t.tsOn[0], &t.tsOff[0]})
        EXPECT_EQ(*blank, "");

    const ControlParameterTexts none = fixedParameterTexts(state, 32);
    EXPECT_EQ(none.pid[0], "");
    EXPECT_EQ(none.output[0], "");
}

} // namespace
