// The values a send would write, judged by the limits the setting window
// gives them: nothing flagged in a store of defaults, each item flagged just
// beyond its limits and not at them, and the message naming what was found.
#include "settings/setting_range_check.h"

#include "core/input_types.h"
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "core/unit_bits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vantrel;

namespace {

namespace SC = SettingCode;

std::unique_ptr<ProgramState> defaultsOfType(int unit, int inputType)
{
    auto state = std::make_unique<ProgramState>();
    state->types[unit].InputType = static_cast<int16_t>(inputType);
    Datainitial(*state);
    return state;
}

TEST(SettingRangeCheck, DefaultsOfEveryInputAndAlarmTypeHaveNoFindings)
{
    for (int alarm = 0; alarm < static_cast<int>(kAlarmTypeTexts.size()); ++alarm) {
        for (bool onOff : {true, false}) {
            auto state = std::make_unique<ProgramState>();
            for (int u = 0; u < kMaxUnits; ++u) {
                // The input type cycles through kInputTypeCount + 2 codes starting at -1, so over
                // the rounds each unit sees -1 and kInputTypeCount, the two codes outside the
                // table, as well as every code in it.
                TypeRecord& t = state->types[u];
                // Every type code 0..33 and two outside the table, over the rounds.
                t.InputType = static_cast<int16_t>((u + alarm * 5) % (kInputTypeCount + 2) - 1);
                t.Alarm1Type = static_cast<int16_t>(alarm);
                // Alarm2Type counts down from kPatternEndAlarmType while Alarm1Type counts up, so
                // the second slot walks the alarm list from its other end.
                t.Alarm2Type = static_cast<int16_t>(kPatternEndAlarmType - alarm);
                t.OnOffAllowed = onOff;
            }
            Datainitial(*state);
            for (int u = 0; u < kMaxUnits; ++u) {
                SCOPED_TRACE("alarm type " + std::to_string(alarm) + ", input type " +
                             std::to_string(state->types[u].InputType));
                const auto findings = checkUnitRanges(*state, u);
                EXPECT_TRUE(findings.empty()) << rangeFindingsText(*state, findings);
            }
        }
    }
}

// What a finding must say; pattern and index -1 where the item has none.
struct Expected {
    // timePart 0 is the first part of a two-part time item and 1 the second; items holding a
    // single value use 0.
    int code, pattern, index, timePart;
    // value, low and high are in the stored integer form, and decimals says where the point falls,
    // so -1999..8500 with decimals 1 means -199.9..850.0.
    int value, low, high, decimals;
};

// Every case changes unit 0 only, so a finding matches only if it is for unit 0; Expected has no
// unit field of its own.
bool operator==(const RangeFinding& f, const Expected& e)
{
    return f.code == e.code && f.pattern == e.pattern && f.index == e.index && f.timePart == e.timePart &&
           f.value == e.value && f.low == e.low && f.high == e.high && f.decimals == e.decimals && f.unit == 0;
}

// Works for both RangeFinding and Expected because both have these field names, so a mismatch
// prints the two sides in the same form.
template <class F> std::string describe(const F& f)
{
    return "{code " + std::to_string(f.code) + ", pattern " + std::to_string(f.pattern) + ", index " +
           std::to_string(f.index) + ", part " + std::to_string(f.timePart) + ", " + std::to_string(f.value) + " in " +
           std::to_string(f.low) + ".." + std::to_string(f.high) + ", decimals " + std::to_string(f.decimals) + "}";
}

TEST(SettingRangeCheck, ItemsAtTheirLimitsPassAndJustBeyondAreFound)
{
    // Codes given to defaultsOfType as unit 0's input type; the StepSV, Sh and FSv findings below
    // take their limits from the ranges noted.
    constexpr int K = 0;     // -200..1370
    constexpr int R = 2;     // 0..1760
    constexpr int Pt100 = 6; // -199.9..850.0
    constexpr int DC4to20 = 12;
    // Sets both the scaling and Sl/Sh to 0..5000 with two decimals, so limits taken from either
    // come out as 0.00..50.00 until a case moves one.
    const auto dcUnit = [](UnitSettings& u) { // scaled 0.00..50.00
        u.other.Dp = 2;
        u.other.Stll = u.other.Sl = 0;
        u.other.Stlh = u.other.Sh = 5000;
    };
    // found lists the expected findings in the order checkUnitRanges returns them; an empty list
    // means the change must pass.
    const struct Case {
        const char* name;
        int inputType;
        std::function<void(ProgramState&, UnitSettings&)> set;
        // Tm holds a total that is split by 60 into two parts, each checked on its own. 100 * 60
        // gives 100 in part 0, above 99. C++ division truncates toward zero, so -1 gives 0 and -1,
        // and only part 1 is found. The Tson case's 6000 gives 100 in part 0.
        std::vector<Expected> found;
    } cases[] = {
        {"StepSV at the rated high", K, [](auto&, auto& u) { u.pattern[0].step[2].StepSV = 1370; }, {}},
        {"StepSV above the rated high",
         K,
         [](auto&, auto& u) { u.pattern[0].step[2].StepSV = 9999; },
         {{SC::StepSV, 0, 2, 0, 9999, -200, 1370, 0}}},
        {"StepSV below the rated low",
         K,
         [](auto&, auto& u) { u.pattern[9].step[9].StepSV = -201; },
         {{SC::StepSV, 9, 9, 0, -201, -200, 1370, 0}}},
        {"StepSV at a lowered Sh",
         K,
         [](auto&, auto& u) {
             // A lowered Sh narrows the StepSV limit. Here 1000 passes, and in the next case 1001
             // is reported against -200..1000 rather than -200..1370.
             u.other.Sh = 1000;
             u.pattern[5].step[0].StepSV = 1000;
         },
         {}},
        {"StepSV above a lowered Sh",
         K,
         [](auto&, auto& u) {
             u.other.Sh = 1000;
             u.pattern[5].step[0].StepSV = 1001;
         },
         {{SC::StepSV, 5, 0, 0, 1001, -200, 1000, 0}}},
        {"Sh above the range of another input",
         R,
         [](auto&, auto& u) { u.other.Sh = 1761; },
         {{SC::Sh, -1, -1, 0, 1761, 0, 1760, 0}}},
        {"tenths input, StepSV above 850.0",
         Pt100,
         [](auto&, auto& u) { u.pattern[1].step[1].StepSV = 8501; },
         {{SC::StepSV, 1, 1, 0, 8501, -1999, 8500, 1}}},
        {"DC input at its scaling",
         DC4to20,
         [&](auto&, auto& u) {
             // StepSV at the scaling high of 5000 and FSv at the scaling low of 0 both pass.
             dcUnit(u);
             u.pattern[0].step[0].StepSV = 5000;
             u.fixed.FSv = 0;
         },
         {}},
        {"DC input above its scaling",
         DC4to20,
         [&](auto&, auto& u) {
             dcUnit(u);
             u.pattern[0].step[0].StepSV = 5001;
         },
         {{SC::StepSV, 0, 0, 0, 5001, 0, 5000, 2}}},
        {"DC input, Sh beyond the scaling high",
         DC4to20,
         [&](auto&, auto& u) {
             dcUnit(u);
             // Sh is judged against Stlh rather than the input type's range, so the finding's high
             // is 5000.
             u.other.Sh = 6000;
             u.other.Stlh = 5000;
         },
         {{SC::Sh, -1, -1, 0, 6000, 0, 5000, 2}}},
        {"step time 99:59", K, [](auto&, auto& u) { u.pattern[1].step[3].Tm = 99 * 60 + 59; }, {}},
        {"step time's first part 100",
         K,
         [](auto&, auto& u) { u.pattern[1].step[3].Tm = 100 * 60; },
         {{SC::Tm, 1, 3, 0, 100, 0, 99, 0}}},
        {"step time below zero",
         K,
         [](auto&, auto& u) { u.pattern[1].step[3].Tm = -1; },
         {{SC::Tm, 1, 3, 1, -1, 0, 59, 0}}},
        {"ON time of the last time-signal block",
         K,
         [](auto&, auto& u) { u.tsblock[15].Tson = 6000; },
         {{SC::Tson, -1, 15, 0, 100, 0, 99, 0}}},
        {"block item at its limit", K, [](auto&, auto& u) { u.block[9].I = 3600; }, {}},
        {"block item above its limit",
         K,
         [](auto&, auto& u) { u.block[9].I = 3601; },
         {{SC::I, -1, 9, 0, 3601, 0, 3600, 0}}},
        {"output limits meeting",
         K,
         [](auto&, auto& u) {
             u.block[4].Oll = 20;
             // Equal output limits pass.
             u.block[4].Olh = 20;
         },
         {}},
        {"output limits crossed",
         K,
         [](auto&, auto& u) {
             u.block[4].Oll = 20;
             // Crossed by one, each limit is reported against the other. Olh 19 falls below Oll's
             // 20, and Oll 20 lies above Olh's 19, in that order.
             u.block[4].Olh = 19;
         },
         {{SC::Olh, -1, 4, 0, 19, 20, 105, 0}, {SC::Oll, -1, 4, 0, 20, -5, 19, 0}}},
        {"deviation alarm beyond the band",
         K,
         [](auto& s, auto& u) {
             // With alarm type 5 on the first alarm, A1 is judged against 0..1570, which equals
             // the width of the K range, 1370 minus -200.
             s.types[0].Alarm1Type = 5;
             u.block[3].A1 = -1;
         },
         {{SC::A1, -1, 3, 0, -1, 0, 1570, 0}}},
        {"repeat count, stored once for ten steps",
         K,
         [](auto&, auto& u) { u.pattern[3].Rep = 10000; },
         {{SC::Rep, 3, -1, 0, 10000, 0, 9999, 0}}},
        {"pattern link beyond its list",
         K,
         [](auto&, auto& u) { u.pattern[4].Chain = 2; },
         {{SC::Chain, 4, -1, 0, 2, 0, 1, 0}}},
        {"last alarm action of the list", K, [](auto&, auto& u) { u.other.Al3f = kPatternEndAlarmType; }, {}},
        {"alarm action beyond the list",
         K,
         [](auto&, auto& u) { u.other.Al3f = kPatternEndAlarmType + 1; },
         {{SC::Al3f, -1, -1, 0, kPatternEndAlarmType + 1, 0, kPatternEndAlarmType, 0}}},
        {"hysteresis of zero", K, [](auto&, auto& u) { u.other.A1hy = 0; }, {{SC::A1hy, -1, -1, 0, 0, 1, 1000, 1}}},
        {"fixed value mode's SV",
         K,
         [](auto&, auto& u) { u.fixed.FSv = 1371; },
         {{SC::FSv, -1, -1, 0, 1371, -200, 1370, 0}}},
    };
    // Each case starts from fresh defaults for unit 0 and compares the count before the fields.
    // ASSERT_EQ returns from the test body, so a count mismatch also skips the remaining cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = defaultsOfType(0, c.inputType);
        c.set(*state, state->settings.unit[0]);
        const auto findings = checkUnitRanges(*state, 0);
        ASSERT_EQ(findings.size(), c.found.size()) << rangeFindingsText(*state, findings);
        for (std::size_t i = 0; i < findings.size(); ++i)
            EXPECT_TRUE(findings[i] == c.found[i])
                << describe(findings[i]) << " found, " << describe(c.found[i]) << " expected";
    }
}

TEST(SettingRangeCheck, FindingsKeepTheStoredValueAndTheWindowsName)
{
    auto state = defaultsOfType(0, 0);
    // With Tmsel 1, -70 splits by truncating division into -1 minutes and -10 seconds. Both parts
    // are found, and each keeps the stored -70 in raw.
    state->settings.unit[0].other.Tmsel = 1; // steps counted in minutes and seconds
    state->settings.unit[0].pattern[2].step[7].Tm = -70;
    const auto findings = checkUnitRanges(*state, 0);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].item, "Step time [min]");
    EXPECT_EQ(findings[1].item, "Step time [sec]");
    EXPECT_EQ(findings[0].value, -1);
    EXPECT_EQ(findings[1].value, -10);
    EXPECT_EQ(findings[0].raw, -70);
    EXPECT_EQ(findings[1].raw, -70);
    // Asking for unit kMaxUnits, one past the last index, gives an empty list.
    EXPECT_TRUE(checkUnitRanges(*state, kMaxUnits).empty());
}

TEST(SettingRangeCheck, MessageNamesTheFirstThreeInTheirDecimals)
{
    // Unit 1 gets DC input type 12. Unit 0 keeps the type a fresh store has, whose limits the
    // message shows as -200 to 1370.
    auto state = defaultsOfType(1, 12);
    // Only unit 0 is named; unit 1's findings are labelled "unit 1".
    state->names[0].unit = "Furnace A";
    UnitSettings& a = state->settings.unit[0];
    a.pattern[0].step[2].StepSV = 9999;
    // 6000 splits into 100 in the first part, shown against 0 to 99.
    a.pattern[1].step[3].Tm = 6000;
    a.block[9].I = 3601;
    a.fixed.FSv = 1371;
    UnitSettings& dc = state->settings.unit[1];
    dc.other.Dp = 2;
    dc.other.Stll = dc.other.Sl = -500;
    dc.other.Stlh = dc.other.Sh = 5000;
    // With two decimals, -501 prints as -5.01, one below the scaling low of -500.
    dc.pattern[0].step[0].StepSV = -501;

    auto findings = checkUnitRanges(*state, 0);
    // By default the text names three findings and sums up the rest as "and 1 more". Passing 4 as
    // the limit below lists all four with no such tail.
    EXPECT_EQ(rangeFindingsText(*state, findings),
              "4 setting values are out of the range: Furnace A, Step SV, pattern 0, step 2: 9999 (-200 to 1370); "
              "Furnace A, Step time [h], pattern 1, step 3: 100 (0 to 99); "
              "Furnace A, I  Integral time [sec], block 9: 3601 (0 to 3600); and 1 more.");
    const std::string allFour = rangeFindingsText(*state, findings, 4);
    EXPECT_TRUE(allFour.ends_with("; Furnace A, Main setting value: 1371 (-200 to 1370).")) << allFour;
    EXPECT_EQ(allFour.find("more"), std::string::npos);

    const auto dcFindings = checkUnitRanges(*state, 1);
    // A single finding takes the singular "value is", and rangeRefusalText wraps the same text
    // between the refusal and the request to correct it.
    EXPECT_EQ(rangeFindingsText(*state, dcFindings),
              "1 setting value is out of the range: unit 1, Step SV, pattern 0, step 0: -5.01 (-5.00 to 50.00).");
    EXPECT_EQ(rangeRefusalText(*state, 1, dcFindings),
              "Nothing was sent to unit 1. 1 setting value is out of the range: unit 1, Step SV, pattern 0, step 0: "
              "-5.01 (-5.00 to 50.00). Correct it, then send again.");
    EXPECT_EQ(rangeFindingsText(*state, {}), "");

    // After a load, each unit the file filled is checked.
    findings.insert(findings.end(), dcFindings.begin(), dcFindings.end());
    // loadedRangeText checks count units from the first index given, here units 0 and 1, and picks
    // "them" or "it" by the number of findings. Units 2 onward hold defaults, so the last call
    // yields an empty string.
    EXPECT_EQ(loadedRangeText(*state, 0, 2), "The file was loaded. " + rangeFindingsText(*state, findings) +
                                                 " A unit would refuse them: correct them before sending.");
    EXPECT_EQ(loadedRangeText(*state, 1, 1), "The file was loaded. " + rangeFindingsText(*state, dcFindings) +
                                                 " A unit would refuse it: correct it before sending.");
    EXPECT_EQ(loadedRangeText(*state, 2, 30), "");
}

} // namespace
