// Decimals and limits of the edited item: setdecimalpoint, set_lim, cal_scale_band.
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "settings/setting_limits.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Limits still equal to this after SelectItem show that the rule for that code wrote nothing.
constexpr int16_t kSentinel = 1234; // a value no rule produces

// Every edit goes to unit 5, and the accessors reach that unit's type record and settings, so each
// test sets only the fields its rule reads.
class EditedUnit : public ::testing::Test {
protected:
    // SelectItem and setdecimalpoint find the unit through EditUnit, so the accessors below must
    // use the same index 5 or the tests would set data no rule reads.
    void SetUp() override { state.edit.EditUnit = 5; }

    TypeRecord& type() { return state.types[5]; }
    OtherSettings& other() { return state.settings.unit[5].other; }
    FixedSettings& fixed() { return state.settings.unit[5].fixed; }
    BlockSettings& block(int b) { return state.settings.unit[5].block[b]; }

    // The decimal rules copy Dp only for DC types; dp defaults to 0 so callers with other types
    // pass just the type.
    void inputType(int t, int dp = 0)
    {
        type().InputType = static_cast<int16_t>(t);
        other().Dp = static_cast<int16_t>(dp);
    }

    // Runs SelectItem on limits preset to a sentinel, so "unchanged" shows.
    void select(int code, int index = 0, int timePart = 0)
    {
        // Decimals preset to 3 means a row expecting 0 or 1 proves SelectItem rewrote them.
        state.edit.EditDecimals = 3;
        state.edit.EditLow = kSentinel;
        state.edit.EditHigh = kSentinel;
        SelectItem(state, code, index, timePart);
    }

    void expectLimits(int low, int high, const std::string& what)
    {
        EXPECT_EQ(state.edit.EditLow, low) << what;
        EXPECT_EQ(state.edit.EditHigh, high) << what;
    }

    ProgramState state;
};

TEST_F(EditedUnit, SelectItemSetsTheContext)
{
    // Part 1 of a two-part time value gives 0..59 and part 0 gives 0..99; decimals become 0 in
    // both, replacing the preset 3.
    select(18, 4, 1);
    EXPECT_EQ(state.edit.EditCode, 18);
    EXPECT_EQ(state.edit.EditIndex, 4);
    EXPECT_EQ(state.edit.EditTimePart, 1);
    EXPECT_EQ(state.edit.EditDecimals, 0);
    expectLimits(0, 59, "Tm minutes");
    select(18, 4, 0);
    expectLimits(0, 99, "Tm hours");
}

TEST_F(EditedUnit, DecimalsByCodeAndInputType)
{
    // Each row gives code, input type, Dp, Trselect and the decimals expected after SelectItem.
    struct Case {
        int code, inputType, dp, trselect, decimals;
        // clang-format off
    } cases[] = {
        // fixed one or zero, whatever the input
        {0, 6, 0, 0, 1}, {4, 12, 3, 0, 1}, {34, 0, 0, 0, 1}, {73, 28, 2, 0, 1}, {103, 0, 0, 0, 1},
        {1, 6, 0, 0, 0}, {13, 6, 0, 0, 0}, {18, 6, 0, 0, 0}, {86, 12, 3, 0, 0}, {95, 6, 0, 0, 0},
        {71, 12, 2, 0, 0},
        // input decimals: plain 0, tenth 1, DC its Dp
        {17, 0, 3, 0, 0}, {17, 31, 0, 0, 0}, {17, 32, 0, 0, 0}, {17, 6, 0, 0, 1}, {17, 22, 0, 0, 1},
        {17, 26, 0, 0, 1}, {17, 12, 2, 0, 2}, {17, 30, 3, 0, 3}, {17, 13, 0, 0, 0},
        {5, 7, 0, 0, 1}, {16, 28, 1, 0, 1}, {33, 10, 0, 0, 1}, {59, 14, 2, 0, 2}, {80, 0, 0, 0, 0},
        // at least one: plain and tenth 1, DC its Dp
        {50, 0, 0, 0, 1}, {61, 6, 0, 0, 1}, {64, 15, 0, 0, 1}, {72, 12, 0, 0, 0}, {63, 29, 3, 0, 3},
        // transmission: PV/SV as the input, OUT1 MV one
        {77, 0, 0, 0, 0}, {77, 6, 0, 1, 1}, {78, 12, 2, 1, 2}, {77, 12, 3, 2, 1}, {78, 0, 0, 2, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        inputType(c.inputType, c.dp);
        // Only codes 77 and 78 read Trselect; every other row leaves it at 0.
        other().Trselect = static_cast<int16_t>(c.trselect);
        select(c.code);
        EXPECT_EQ(state.edit.EditDecimals, c.decimals)
            << "code " << c.code << " type " << c.inputType << " Dp " << c.dp << " Trselect " << c.trselect;
    }
}

TEST_F(EditedUnit, DecimalsLeftUnchanged)
{
    struct Case {
        int code, inputType, dp, trselect;
    } cases[] = {
        {17, 12, 4, 0},                  // DC with an impossible Dp
        {50, 28, -1, 0},                 // the same for an at-least-one item
        {77, 6, 0, 3},                   // unknown transmission selection
        {78, 6, 0, -1},  {104, 6, 0, 0}, // unknown codes
        {-1, 6, 0, 0},
    };
    // setdecimalpoint is called directly with decimals preset to 2, so each case here, where no
    // rule applies, must leave 2.
    for (const Case& c : cases) {
        inputType(c.inputType, c.dp);
        other().Trselect = static_cast<int16_t>(c.trselect);
        state.edit.EditCode = static_cast<int16_t>(c.code);
        state.edit.EditDecimals = 2;
        setdecimalpoint(state);
        EXPECT_EQ(state.edit.EditDecimals, 2) << "code " << c.code;
    }
    // A unit outside the table changes nothing either.
    state.edit.EditUnit = 32;
    // Code 0 gives one decimal for unit 5, so still seeing 2 for unit 32 shows neither
    // setdecimalpoint nor set_lim touched the state.
    state.edit.EditCode = 0;
    setdecimalpoint(state);
    set_lim(state);
    EXPECT_EQ(state.edit.EditDecimals, 2);
}

TEST_F(EditedUnit, FixedLimits)
{
    // Limits that depend on the code alone; input type 6 is held for all rows. Code 72 shows a
    // negative low end, and codes 96, 99 and 100 a range of a single value.
    struct Case {
        int code, low, high;
        // clang-format off
    } cases[] = {
        {1, 0, 3600}, {35, 0, 3600}, {2, 0, 1800}, {36, 0, 1800}, {3, 0, 100}, {4, 0, 100}, {13, 0, 100},
        {38, 0, 100}, {47, 0, 100}, {73, 0, 100}, {19, 0, 9}, {30, 0, 9}, {95, 0, 9}, {20, 0, 15},
        {27, 0, 15}, {31, 0, 9999}, {54, 0, 9999}, {86, 0, 9999}, {32, 0, 1}, {94, 0, 1}, {102, 0, 1},
        {48, 0, 13}, {49, 0, 13}, {50, 1, 1000}, {63, 1, 1000}, {66, 1, 1000}, {58, 0, 200}, {60, 1, 120},
        {62, 1, 120}, {65, 0, 2}, {82, 0, 2}, {67, 1, 9999}, {68, 1, 9999}, {71, 0, 3}, {72, -1000, 1000},
        {96, 1, 1}, {99, 1, 1}, {100, 1, 1},
    };
    // clang-format on
    inputType(6);
    for (const Case& c : cases) {
        select(c.code);
        expectLimits(c.low, c.high, "code " + std::to_string(c.code));
    }
}

TEST_F(EditedUnit, UnknownCodesLeaveTheLimits)
{
    // Codes 104 and -3 match no rule, so both limits keep the sentinel.
    select(104);
    expectLimits(kSentinel, kSentinel, "code 104");
    select(-3);
    expectLimits(kSentinel, kSentinel, "code -3");
}

// For codes 16 and 59 the high limit is 100 for plain types and 1000 for tenth and DC types, with
// index 2 and Dp 1 in every row.
TEST_F(EditedUnit, WaitAndLoopBreakSpanByInputClass)
{
    struct Case {
        int inputType, high;
    } cases[] = {{0, 100}, {15, 100}, {33, 100}, {6, 1000}, {26, 1000}, {12, 1000}, {30, 1000}};
    for (const Case& c : cases) {
        inputType(c.inputType, 1);
        for (int code : {16, 59}) {
            select(code, 2);
            expectLimits(0, c.high, "code " + std::to_string(code) + " type " + std::to_string(c.inputType));
        }
    }
}

TEST_F(EditedUnit, ProportionalBandZeroOnlyWithOnOffAction)
{
    // With OnOffAllowed the low limit is 0; without it the smallest value is 1, for both codes 0
    // and 34.
    for (int code : {0, 34}) {
        type().OnOffAllowed = true;
        select(code, 3);
        expectLimits(0, 9999, "ON/OFF allowed, code " + std::to_string(code));
        type().OnOffAllowed = false;
        select(code, 3);
        expectLimits(1, 9999, "valve model, code " + std::to_string(code));
    }
}

TEST_F(EditedUnit, OutputLimitsFollowTheirPartnerInTheSameBlock)
{
    // Zeroing block 3 first leaves only the four fields set below to shape the limits.
    block(3) = {};
    block(3).Olh = 90;
    block(3).Oll = -2;
    block(3).Olhb = 80;
    block(3).Ollb = 4;
    block(4).Olh = 50; // another block must not be used
    block(4).Oll = 40;
    struct Case {
        int code, low, high;
    } cases[] = {{9, -2, 105}, {10, -5, 90}, {11, 4, 105}, {12, -5, 80}};
    for (const Case& c : cases) {
        select(c.code, 3);
        expectLimits(c.low, c.high, "code " + std::to_string(c.code));
    }
    // A block index outside 0..9 cannot be read: the limits stay.
    select(9, 10);
    expectLimits(kSentinel, kSentinel, "block 10");
}

TEST_F(EditedUnit, FixedModeOutputLimitsAndManualOutput)
{
    // Fixed mode pairs the limits the same way; code 103 sits between FOll 3 and FOlh 95.
    fixed().FOlh = 95;
    fixed().FOll = 3;
    fixed().FOlhb = 70;
    fixed().FOllb = -1;
    struct Case {
        int code, low, high;
    } cases[] = {{43, 3, 105}, {44, -5, 95}, {45, -1, 105}, {46, -5, 70}, {103, 3, 95}};
    for (const Case& c : cases) {
        select(c.code);
        expectLimits(c.low, c.high, "code " + std::to_string(c.code));
    }
}

TEST_F(EditedUnit, MainSettingLimitsCannotCross)
{
    // Thermocouple K: rated -200..1370.
    inputType(0);
    other().Sl = 100;
    other().Sh = 500;
    struct Case {
        int code, low, high;
    } plain[] = {{74, 100, 1370}, {75, -200, 500}, {17, 100, 500}, {33, 100, 500}, {80, 100, 500}};
    for (const Case& c : plain) {
        select(c.code, 2);
        expectLimits(c.low, c.high, "K, code " + std::to_string(c.code));
    }
    // DC input: the scaling takes the place of the rated range.
    inputType(12, 1);
    // With DC, Stlh 2000 replaces the rated high for Sh and Stll -100 replaces the rated low for
    // Sl.
    other().Stll = -100;
    other().Stlh = 2000;
    select(74);
    expectLimits(100, 2000, "DC Sh");
    select(75);
    expectLimits(-100, 500, "DC Sl");
    // Scaling limits: each bounded by its partner and the four-digit range.
    select(69);
    expectLimits(-100, 9999, "Stlh");
    select(70);
    expectLimits(-1999, 2000, "Stll");
}

TEST_F(EditedUnit, TransmissionLimits)
{
    other().Trsl = 10;
    other().Trsh = 900;
    inputType(6); // Pt100 -199.9..850.0
    // Trsh runs from Trsl 10 up to the rated 850.0 held in tenths as 8500. Trsl runs from -1999 up
    // to Trsh 900.
    select(77);
    expectLimits(10, 8500, "Trsh, Pt100");
    select(78);
    expectLimits(-1999, 900, "Trsl, Pt100");
    // DC inputs use the full four digits, not the scaling.
    inputType(29, 2);
    other().Stll = 0;
    other().Stlh = 500;
    // Stlh is 500 here, yet Trsh still reaches 9999.
    select(77);
    expectLimits(10, 9999, "Trsh, DC");
    select(78);
    expectLimits(-1999, 900, "Trsl, DC");
}

TEST_F(EditedUnit, DeadBandFromBandAndFixedProportionalBand)
{
    struct Case {
        // The limits are -w..w with w = band × FP / 1000, rounded to nearest with halves to even
        // and clipped to -1999..9999; for example type 0 has band 1570, and FP 25 gives 39.25, so
        // -39..39.
        int inputType, fp, low, high;
    } cases[] = {
        {6, 1000, -1999, 9999},                         // band 10499 gives w = 10499
        {0, 25, -39, 39},                               // 1570 x 25 / 1000 = 39.25
        {0, 5, -8, 8},                                  // 7.85
        {15, 10, -10, 10},                              // 10.5: halves go to the even neighbour
        {15, 30, -32, 32},                              // 31.5
        {15, 0, 0, 0},          {2, 1136, -1999, 1999}, // 1999.36: -w below -1999 already
        {22, 834, -1999, 9999},                         // 11998 x 834 / 1000 = 10006.3
    };
    for (const Case& c : cases) {
        inputType(c.inputType);
        fixed().FP = static_cast<int16_t>(c.fp);
        select(64);
        expectLimits(c.low, c.high, "type " + std::to_string(c.inputType) + " FP " + std::to_string(c.fp));
    }
    // Type 34 has no scale band (cal_scale_band gives nullopt), so the dead band keeps the
    // sentinel.
    inputType(34);
    select(64);
    expectLimits(kSentinel, kSentinel, "no band for type 34");
}

struct AlarmCase {
    int inputType;
    int alarmType;
    int low, high;
};

TEST_F(EditedUnit, AlarmLimitsByAlarmTypeAndInput)
{
    // clang-format off
    const AlarmCase cases[] = {
        // deviation, no alarm, pattern end: +-band within -1999..9999
        {0, 0, -1570, 1570}, {0, 1, -1570, 1570}, {0, 4, -1570, 1570}, {0, 13, -1570, 1570},
        {6, 2, -1999, 9999}, {32, 3, -550, 550},
        // high/low limit alarms: 0..band
        {0, 5, 0, 1570}, {31, 8, 0, 1880}, {6, 7, 0, 9999},
        // process alarms: the rated range, with type 22's exception
        {0, 9, -200, 1370}, {16, 12, -320, 2500}, {23, 10, -1999, 9000}, {22, 9, -1999, 9000},
        {22, 11, -1999, 9000},
    };
    // clang-format on
    // Alarms 1 and 2 take their type from the unit's type record, 3 and 4 from the settings.
    struct Slot {
        // The block code is selected with index 9 and the fixed code with the same index; both
        // must give the same limits for the same alarm type.
        int blockCode, fixedCode;
        int16_t* alarmType;
    } slots[] = {
        {5, 39, &type().Alarm1Type}, {6, 40, &type().Alarm2Type}, {7, 41, &other().Al3f}, {8, 42, &other().Al4f}};
    for (const Slot& slot : slots) {
        // The alarm type is reset to 0 after each row so the next slot's loop starts from the same
        // record.
        for (const AlarmCase& c : cases) {
            inputType(c.inputType);
            *slot.alarmType = static_cast<int16_t>(c.alarmType);
            for (int code : {slot.blockCode, slot.fixedCode}) {
                // Index 9 is the last block the rules read.
                select(code, 9);
                expectLimits(c.low, c.high,
                             "code " + std::to_string(code) + " input " + std::to_string(c.inputType) + " alarm " +
                                 std::to_string(c.alarmType));
            }
            *slot.alarmType = 0;
        }
    }
}

TEST_F(EditedUnit, AlarmLimitsOfDcInputsFollowTheScaling)
{
    // For DC the band is Stlh - Stll: -1999..9999 gives 11998, clipped to -1999..9999; 0..500
    // gives 500, so ±500.
    inputType(12, 1);
    other().Stll = -1999;
    other().Stlh = 9999;
    type().Alarm1Type = 1;
    select(5);
    expectLimits(-1999, 9999, "deviation, band 11998");
    other().Stll = 0;
    other().Stlh = 500;
    select(5);
    expectLimits(-500, 500, "deviation, band 500");
    type().Alarm1Type = 6;
    select(5);
    expectLimits(0, 500, "high/low");
    // The process alarm spans the scaling itself, Stll 100 to Stlh 500.
    type().Alarm1Type = 11;
    other().Stll = 100;
    select(39);
    expectLimits(100, 500, "process");
}

TEST_F(EditedUnit, AlarmRuleLeavesUnknownTypesAlone)
{
    // Alarm type 14, input 34 and input -1 each find no rule, so the limits stay at the sentinel.
    type().Alarm1Type = 14;
    select(5);
    expectLimits(kSentinel, kSentinel, "alarm type 14");
    type().Alarm1Type = 1;
    inputType(34);
    select(5);
    expectLimits(kSentinel, kSentinel, "input type 34");
    inputType(-1);
    select(39);
    expectLimits(kSentinel, kSentinel, "input type -1");
}

TEST_F(EditedUnit, Type22ProcessAlarmStopsBelowTheMainSettingHigh)
{
    inputType(22);
    other().Al3f = 9;
    // With Sl at -1999, type 22's process alarm stops at 9000 while Sh itself may reach 9999.
    other().Sl = -1999;
    select(41);
    EXPECT_EQ(state.edit.EditHigh, 9000); // 900.0
    select(74);
    EXPECT_EQ(state.edit.EditHigh, 9999); // 999.9
}

TEST_F(EditedUnit, ExtremeScalingKeepsLimitsInSixteenBits)
{
    inputType(13);
    // Stlh - Stll = 32767 - (-32768) = 65535, beyond int16_t, so the band comes back whole, and
    // only the limits are clipped to -1999..9999.
    other().Stll = -32768;
    other().Stlh = 32767;
    EXPECT_EQ(cal_scale_band(state, 5), 65535);
    type().Alarm1Type = 2;
    select(5);
    expectLimits(-1999, 9999, "deviation");
    fixed().FP = 32767;
    select(64);
    expectLimits(-1999, 9999, "dead band");
    // Reversed scaling gives a negative band; the limits saturate instead of wrapping.
    other().Stll = 32767;
    other().Stlh = -32768;
    select(5);
    expectLimits(32767, -32768, "reversed deviation");
}

TEST(ScaleBand, ByInputType)
{
    ProgramState state;
    // Sets unit 2's input type and scaling, then returns that unit's band.
    auto band = [&](int t, int stll = 0, int stlh = 0) {
        state.types[2].InputType = static_cast<int16_t>(t);
        state.settings.unit[2].other.Stll = static_cast<int16_t>(stll);
        state.settings.unit[2].other.Stlh = static_cast<int16_t>(stlh);
        return cal_scale_band(state, 2);
    };
    // Rated bands: type 0 gives 1370 - (-200) = 1570.
    EXPECT_EQ(band(0), 1570);
    EXPECT_EQ(band(6), 10499);
    EXPECT_EQ(band(22), 11998);
    EXPECT_EQ(band(31), 1880);
    EXPECT_EQ(band(33), 1050);
    // DC types take Stlh - Stll, which goes negative when reversed, as for type 28.
    EXPECT_EQ(band(12, -1999, 9999), 11998);
    EXPECT_EQ(band(30, 100, 600), 500);
    EXPECT_EQ(band(28, 600, 100), -500);
    // Input types 34 and -1, and units 32 and -1, have no band.
    EXPECT_EQ(band(34), std::nullopt);
    EXPECT_EQ(band(-1), std::nullopt);
    EXPECT_EQ(cal_scale_band(state, 32), std::nullopt);
    EXPECT_EQ(cal_scale_band(state, -1), std::nullopt);
}

TEST(InputClasses, TenthAndDcTypes)
{
    // Running from -1 to 34 covers both ends; only the six listed types belong to each class.
    for (int t = -1; t <= 34; ++t) {
        const bool tenth = t == 6 || t == 7 || t == 10 || t == 22 || t == 23 || t == 26;
        const bool dc = t == 12 || t == 13 || t == 14 || t == 28 || t == 29 || t == 30;
        EXPECT_EQ(isTenthType(t), tenth) << t;
        EXPECT_EQ(isDcType(t), dc) << t;
    }
}

// The defaults must be values the window itself accepts, for every input type.
TEST(DefaultsWithinLimits, EveryStoredCodeForEveryInputType)
{
    for (int t = 0; t < kInputTypeCount; ++t) {
        // A fresh state per type, with OnOffAllowed false, so the proportional band must start
        // from 1; Datainitial fills unit 0's defaults.
        ProgramState state;
        state.types[0].InputType = static_cast<int16_t>(t);
        state.types[0].OnOffAllowed = false;
        Datainitial(state);
        for (const SettingCodeInfo& info : settingCodeTable()) {
            // Table entries without a field have no stored value to check.
            if (!info.field)
                continue;
            // A code with control2 is edited as two parts, and the stored value splits as value /
            // 60 and value % 60; for example 125 gives 2 and 5.
            const int parts = info.control2.empty() ? 1 : 2;
            for (int part = 0; part < parts; ++part) {
                // Unit 0, index 0 and the part set the limits, which are then checked against the
                // stored default.
                SelectItem(state, info.code, 0, part);
                int value = *readSetting(state.settings, 0, info.code, 0, 0);
                if (parts == 2)
                    value = part == 0 ? value / 60 : value % 60;
                EXPECT_GE(value, state.edit.EditLow) << "type " << t << " code " << info.code;
                EXPECT_LE(value, state.edit.EditHigh) << "type " << t << " code " << info.code;
            }
        }
    }
}

} // namespace
