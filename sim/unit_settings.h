// The setting values a unit holds, their defaults and their ranges.
#pragma once

#include <array>
#include <cstdint>

#include "input_range.h"
#include "item_map.h"

namespace kv310sim {

// What the unit is, as fitted at the factory: the host cannot change it.
struct UnitVariant {
    int inputType = kDefaultInputType;
    int alarm1Type = 1; // high limit deviation
    int alarm2Type = 3; // low limit deviation
    bool onOffAllowed = true;
};

struct UnitSettings {
    std::array<std::int16_t, item::kGeneralEnd> general{}; // indexed by item number
    std::array<std::array<std::array<std::int16_t, kStepFields>, kSteps>, kPatterns> step{};
    std::array<std::array<std::int16_t, 2>, kPatterns> pattern{};
    std::array<std::array<std::int16_t, kPidFields>, kBlocks> pid{};
    std::array<std::int16_t, kBlocks> wait{};
    std::array<std::array<std::int16_t, kAlarmFields>, kBlocks> alarm{};
    std::array<std::array<std::int16_t, kOutputFields>, kBlocks> output{};
    std::array<std::array<std::int16_t, 2>, kTimeSignalBlocks> timeSignal{};

    std::int16_t& at(const SettingRef& ref);
    std::int16_t at(const SettingRef& ref) const;
    std::int16_t get(std::uint16_t generalItem) const { return general[generalItem]; }
};

UnitSettings defaultSettings(const UnitVariant& variant);

struct Limits {
    int low = 0;
    int high = 0;
    bool contains(int v) const { return v >= low && v <= high; }
};

// The range within which the unit accepts a write of the setting, given the
// unit's present values (pairs such as Sl/Sh bound each other).
Limits settingLimits(const SettingRef& ref, const UnitSettings& s, const UnitVariant& variant);

// Range of the process value: the rated range, or the scaling range of a DC input.
Limits processRange(const UnitSettings& s, const UnitVariant& variant);

// Items such as hysteresis and sensor correction are given with one decimal
// on whole-degree inputs; this brings them to PV raw units.
double toPvUnits(int oneDecimalValue, const UnitVariant& variant);

} // namespace kv310sim
