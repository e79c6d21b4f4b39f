// Decimals and limits of the item being edited, from the setting code table,
// the unit's type record and the unit's current settings.
#pragma once

#include "core/program_state.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel {

constexpr int kInputTypeCount = 34;  // input types 0..33

// Rated range of an input type in raw units. The DC rows hold the default
// scaling -1999..9999; a DC unit's own range is its Stll..Stlh.
struct RatedRange {
    int16_t low = 0;
    int16_t high = 0;
    int16_t decimals = 0;  // DC rows: 0, the unit's Dp applies
};

extern const std::array<RatedRange, kInputTypeCount> kRatedRanges;

bool isTenthType(int inputType);  // 6, 7, 10, 22, 23, 26
bool isDcType(int inputType);     // 12, 13, 14, 28, 29, 30

// The unit's rated range with DC types resolved to Stll..Stlh; empty for an
// input type outside 0..33 or a unit outside 0..31.
std::optional<RatedRange> unitRatedRange(const ProgramState& state, int unit);

// Band of the unit's input (rated high - rated low; DC: Stlh - Stll).
std::optional<int> cal_scale_band(const ProgramState& state, int unit);

// Decimals of a value measured in the input's units: tenth types 1, DC types
// their Dp (empty when Dp is not 0..3), all others 0.
std::optional<int> inputDecimals(int inputType, int dp);

// Makes (code, index, timePart) the edited item and sets its decimals and limits.
void SelectItem(ProgramState& state, int code, int index, int timePart);

// EditDecimals of EditCode for EditUnit; left unchanged where no rule applies.
void setdecimalpoint(ProgramState& state);

// EditLow and EditHigh of EditCode for EditUnit, EditPattern, EditIndex and
// EditTimePart; left unchanged where no rule applies.
void set_lim(ProgramState& state);

} // namespace vantrel
