// Decimals and limits of the item being edited, from the setting code table,
// the unit's type record and the unit's current settings.
#pragma once

#include "core/input_types.h"
#include "core/program_state.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel {

// The unit's rated range with DC types resolved to Stll..Stlh; empty for an
// input type outside 0..33 or a unit outside 0..31.
std::optional<RatedRange> unitRatedRange(const ProgramState& state, int unit);

// Band of the unit's input (rated high - rated low; DC: Stlh - Stll).
std::optional<int> cal_scale_band(const ProgramState& state, int unit);

// Makes (code, index, timePart) the edited item and sets its decimals and limits.
void SelectItem(ProgramState& state, int code, int index, int timePart);

// The decimals and limits of the item `e` names (its unit, pattern, code,
// index and time part), written into `e`; a field no rule applies to is left
// as it is. Nothing of the state changes.
void applyItemFacts(const ProgramState& state, EditContext& e);
void applyDecimals(const ProgramState& state, EditContext& e);
void applyLimits(const ProgramState& state, EditContext& e);

// EditDecimals of EditCode for EditUnit; left unchanged where no rule applies.
void setdecimalpoint(ProgramState& state);

// EditLow and EditHigh of EditCode for EditUnit, EditPattern, EditIndex and
// EditTimePart; left unchanged where no rule applies.
void set_lim(ProgramState& state);

} // namespace vantrel
