// The monitor lamps of a unit: the bit each lamp follows, its colours, the
// options and the mode that hide it, and the alarm lamps' captions.
#include "core/unit_lamps.h"

#include "core/unit_bits.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vantrel;

namespace {

// Pairs each lamp with its caption in a fixed order (OUT1, OUT2, A1–A4, LOOP, SCALE, ANY,
// TS1–TS8), 17 entries in all; lit and hidden keep this order, so every expected list below must
// follow it.
std::vector<std::pair<std::string, Lamp>> named(const UnitLamps& l)
{
    std::vector<std::pair<std::string, Lamp>> v{{"OUT1", l.out1},      {"OUT2", l.out2},   {"A1", l.alarm[0]},
                                                {"A2", l.alarm[1]},    {"A3", l.alarm[2]}, {"A4", l.alarm[3]},
                                                {"LOOP", l.loopBreak}, {"SCALE", l.scale}, {"ANY", l.anyAlarm}};
    // timeSignal[0] is captioned TS1, so time-signal bit 0 lights TS1 and bit 7 lights TS8 (0x81
    // gives TS1 and TS8).
    for (int n = 0; n < 8; ++n)
        v.emplace_back("TS" + std::to_string(n + 1), l.timeSignal[n]);
    return v;
}

// Captions of the lamps whose lit flag is set, in the order named gives.
std::vector<std::string> lit(const UnitLamps& l)
{
    std::vector<std::string> names;
    for (const auto& [name, lamp] : named(l))
        if (lamp.lit)
            names.push_back(name);
    return names;
}

// Captions of the lamps whose shown flag is clear, so an empty result means every lamp is visible.
std::vector<std::string> hidden(const UnitLamps& l)
{
    std::vector<std::string> names;
    for (const auto& [name, lamp] : named(l))
        if (!lamp.shown)
            names.push_back(name);
    return names;
}

// Every option fitted, program mode: every lamp shown.
TypeRecord fullyFitted()
{
    TypeRecord t;
    t.DxOption = 1;
    t.LaAbsent = false;
    t.TsAbsent = false;
    // A nonzero Alarm2Type keeps A2 shown; the hiding cases below show that 0 hides it.
    t.Alarm2Type = 1;
    return t;
}

// Bits 2 to 8 (A1–A4, LOOP, overscale, underscale) also light ANY, while the two output bits do
// not; overscale and underscale share the single SCALE lamp, and bits above 8 or time-signal bits
// above 7 light nothing.
TEST(UnitLamps, EachLampFollowsItsBit)
{
    struct Case {
        uint16_t alarmBits, timeSignalBits;
        std::vector<std::string> lit;
    };
    const Case cases[] = {
        {0x0000, 0x00, {}},
        {0x0001, 0x00, {"OUT1"}},
        {0x0002, 0x00, {"OUT2"}},
        {0x0004, 0x00, {"A1", "ANY"}},
        {0x0008, 0x00, {"A2", "ANY"}},
        {0x0010, 0x00, {"A3", "ANY"}},
        {0x0020, 0x00, {"A4", "ANY"}},
        {0x0040, 0x00, {"LOOP", "ANY"}},
        {0x0080, 0x00, {"SCALE", "ANY"}}, // overscale
        {0x0100, 0x00, {"SCALE", "ANY"}}, // underscale
        {0xFE00, 0x00, {}},               // bits the unit does not use
        {0x0003, 0x81, {"OUT1", "OUT2", "TS1", "TS8"}},
        {0x0000, 0x24, {"TS3", "TS6"}},
        {0x0000, 0xFF00, {}},
    };
    const TypeRecord type = fullyFitted();
    for (const Case& c : cases) {
        DeviceRow row;
        // Program mode keeps the time-signal lamps shown, so hidden must stay empty in every case.
        row.Status = StatusBit::ProgramMode;
        // 0xFE00 does not fit a positive int16_t and turns negative here; only its bit pattern
        // matters to unitLamps.
        row.AlarmBits = static_cast<int16_t>(c.alarmBits);
        row.TimeSignalBits = static_cast<int16_t>(c.timeSignalBits);
        const UnitLamps l = unitLamps(row, type, OtherSettings{});
        EXPECT_EQ(lit(l), c.lit) << std::hex << c.alarmBits << " " << c.timeSignalBits;
        EXPECT_TRUE(hidden(l).empty());
    }
}

// With no bit set the roles still hold: they come from the lamp alone, and SCALE and ANY count as
// alarm lamps.
TEST(UnitLamps, OutputsAndTimeSignalsLightGreenAlarmsRed)
{
    for (const auto& [name, lamp] : named(unitLamps(DeviceRow{}, fullyFitted(), OtherSettings{}))) {
        const bool output = name.starts_with("OUT") || name.starts_with("TS");
        EXPECT_EQ(lamp.role, output ? LampRole::Output : LampRole::Alarm) << name;
    }
}

// DxOption 0 hides OUT2, while 1 and 2 both show it; Alarm1Type 0 hides nothing, whereas
// Alarm2Type 0 hides A2, and a status without ProgramMode hides the time signals just as TsAbsent
// does.
TEST(UnitLamps, MissingOptionsAndFixedValueModeHideTheirLamps)
{
    const std::vector<std::string> allTimeSignals{"TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS7", "TS8"};
    struct Case {
        const char* what;
        int16_t dx;
        bool laAbsent, tsAbsent;
        int16_t alarm1, alarm2;
        int16_t status;
        std::vector<std::string> hidden;
    };
    using namespace StatusBit;
    const Case cases[] = {
        {"all fitted", 2, false, false, 1, 1, ProgramMode | Running, {}},
        {"no output 2", 0, false, false, 1, 1, ProgramMode, {"OUT2"}},
        {"no loop break", 1, true, false, 1, 1, ProgramMode, {"LOOP"}},
        {"no alarm 2", 1, false, false, 1, 0, ProgramMode, {"A2"}},
        {"alarm 1 has no option", 1, false, false, 0, 1, ProgramMode, {}},
        {"alarm 2 as pattern end", 1, false, false, 1, kPatternEndAlarmType, ProgramMode, {}},
        {"no time signals", 1, false, true, 1, 1, ProgramMode, allTimeSignals},
        {"fixed-value mode", 1, false, false, 1, 1, Running | Manual, allTimeSignals},
        {"nothing fitted, fixed",
         0,
         true,
         true,
         0,
         0,
         0,
         {"OUT2", "A2", "LOOP", "TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS7", "TS8"}},
    };
    for (const Case& c : cases) {
        TypeRecord type;
        type.DxOption = c.dx;
        type.LaAbsent = c.laAbsent;
        type.TsAbsent = c.tsAbsent;
        type.Alarm1Type = c.alarm1;
        type.Alarm2Type = c.alarm2;
        DeviceRow row;
        row.Status = c.status;
        row.AlarmBits = -1; // a hidden lamp still follows its bit
        row.TimeSignalBits = -1;
        const UnitLamps l = unitLamps(row, type, OtherSettings{});
        EXPECT_EQ(hidden(l), c.hidden) << c.what;
        // With every bit set all 17 lamps light, hidden ones included, so hiding never clears lit.
        EXPECT_EQ(lit(l).size(), named(l).size()) << c.what;
    }
}

// In these cases only the value 13 turns a caption into PE; 1 and 12 keep the plain caption.
TEST(UnitLamps, PatternEndAlarmsReadPE)
{
    // Alarms 1 and 2 take their type from the type record, 3 and 4 from the settings.
    struct Case {
        int16_t alarm1, alarm2, al3f, al4f;
        std::array<std::string_view, 4> captions;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {"A1", "A2", "A3", "A4"}},
        {13, 1, 12, 3, {"PE", "A2", "A3", "A4"}},
        {1, 13, 13, 12, {"A1", "PE", "PE", "A4"}},
        {12, 0, 1, 13, {"A1", "A2", "A3", "PE"}},
    };
    for (const Case& c : cases) {
        TypeRecord type;
        type.Alarm1Type = c.alarm1;
        type.Alarm2Type = c.alarm2;
        OtherSettings other;
        other.Al3f = c.al3f;
        other.Al4f = c.al4f;
        EXPECT_EQ(unitLamps(DeviceRow{}, type, other).alarmCaptions, c.captions)
            << c.alarm1 << " " << c.alarm2 << " " << c.al3f << " " << c.al4f;
    }
}

// unitLamps(state, unit) takes the unit's type record, device row and other settings from state;
// unit 31 is the last one read here.
TEST(UnitLamps, TakenFromTheUnitsRecords)
{
    ProgramState state;
    state.types[31] = fullyFitted();
    state.devices[31].Status = StatusBit::ProgramMode;
    // Bit 0x0040 lights LOOP and ANY, and time-signal bit 0x02 lights TS2.
    state.devices[31].AlarmBits = 0x0040;
    state.devices[31].TimeSignalBits = 0x02;
    state.settings.unit[31].other.Al4f = kPatternEndAlarmType;
    const UnitLamps l = unitLamps(state, 31);
    EXPECT_EQ(lit(l), (std::vector<std::string>{"LOOP", "ANY", "TS2"}));
    EXPECT_TRUE(hidden(l).empty());
    EXPECT_EQ(l.alarmCaptions[3], "PE");

    // Units outside the store, on either side, give lamps that are all hidden: every one of the 17
    // named lamps.
    for (const int unit : {-1, 32})
        EXPECT_EQ(hidden(unitLamps(state, unit)).size(), named(UnitLamps{}).size()) << unit;
}

} // namespace
