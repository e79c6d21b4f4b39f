// Input types of a unit: rated range and resolution of the raw values.
#pragma once

#include <cstdint>
#include <optional>

namespace kv310sim {

inline constexpr int kInputTypeCount = 34;  // codes 0..33
inline constexpr int kDefaultInputType = 0; // K thermocouple, -200..1370 deg.C

struct InputRange {
    int low = 0;        // raw
    int high = 0;       // raw
    bool tenth = false; // raw values carry one decimal
    bool dc = false;    // linear input scaled by Stll..Stlh and Dp
    bool fahrenheit = false;
};

// Rated range of a code; nothing for codes outside 0..33. For DC inputs the
// range is the widest scaling range, the unit narrows it by Stll/Stlh.
std::optional<InputRange> inputRange(int inputType);

} // namespace kv310sim
