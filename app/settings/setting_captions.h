// What the setting window calls each item, and the title of the keypad that
// edits one: which unit and which item, so an open keypad cannot be mistaken
// for another unit's.
#pragma once

#include "core/program_state.h"

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kKeypadCaption = "Setting value change display";

// The row caption of a setting code in the setting window; empty for codes
// without one (the time items take theirs from timeItemCaption).
std::string_view settingCaption(int code);

// The caption of one part of a time item: the step time by the unit's step
// time unit, the time-signal ON/OFF times in hours and minutes.
std::string timeItemCaption(const ProgramState& state, int unit, int code, int timePart);

// What the window and the keypad call an item: its row caption, the part's
// caption for a time item, else the device's short name.
std::string itemCaption(const ProgramState& state, int unit, int code, int timePart);

// Where an item sits: "pattern 2, step 5", "pattern 2", "block 3"; empty for
// a single item.
std::string itemPlace(int code, int pattern, int index);

// The keypad's window title for an item, e.g.
// "Furnace A (No. 3) - Step SV, pattern 2, step 5 - Setting value change display".
std::string keypadTitle(const ProgramState& state, int unit, int pattern, int code, int index, int timePart);

} // namespace vantrel
