// The input types of a unit: one row per type code 0..33 with its rated range,
// whether it measures in tenths or is a DC input, and the caption the type
// dialog lists. Limits, formatting, the type dialog and the CSV log read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel {

constexpr int kInputTypeCount = 34; // input types 0..33
constexpr int kMaxInputType = kInputTypeCount - 1;
// Types the type dialog lists (0..31); 32 and 33 are known to the limits only.
constexpr int kListedInputTypes = 32;

// Rated range of an input type in raw units. The DC rows hold the default
// scaling -1999..9999; a DC unit's own range is its Stll..Stlh.
struct RatedRange {
    int16_t low = 0;
    int16_t high = 0;
    int16_t decimals = 0; // tenth types 1; DC rows 0, the unit's Dp applies
};

struct InputType {
    RatedRange range;
    bool tenths = false;           // measured in 0.1 degree
    bool dc = false;               // a DC input: its decimal point is the unit's Dp
    const char* caption = nullptr; // null for the unlisted types
};

extern const std::array<InputType, kInputTypeCount> kInputTypes;

// nullopt outside 0..33.
std::optional<InputType> inputType(int code);

bool isTenthType(int inputType); // 6, 7, 10, 22, 23, 26
bool isDcType(int inputType);    // 12, 13, 14, 28, 29, 30

// Decimals of a value measured in the input's units: tenth types 1, DC types
// their Dp (empty when Dp is not 0..3), all others 0.
std::optional<int> inputDecimals(int inputType, int dp);

} // namespace vantrel
