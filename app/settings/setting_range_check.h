// The stored values of a unit that the unit would refuse. A setting file or a
// hand edit can put any 16-bit value in the store; the setting window shows
// such a value marked, and a save or a send would pass it on as it is. Every value a whole-unit send writes is checked
// against the limits the window and the keypad give it, computed from the unit's own settings.
#pragma once

#include "core/program_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

struct RangeFinding {
    int unit = 0;
    int code = 0;
    int pattern = -1; // step and pattern items; -1 for the others
    int index = -1;   // step, block or time-signal block; -1 for single items
    int timePart = 0; // time items: 0 the first part (value div 60), 1 the second (value mod 60)
    std::string item; // as the window and the keypad name it: "Step SV", "Step time [h]"
    int16_t raw = 0;  // the stored value
    int value = 0;    // what was checked against low..high: raw, or the time item's part
    int low = 0;      // raw, like value
    int high = 0;
    int decimals = 0;
};

// Empty when every value a send writes lies within its limits; also for a
// unit outside 0..31. Drop-down items are checked against their list.
std::vector<RangeFinding> checkUnitRanges(const ProgramState& state, int unit);

// The findings in a sentence, the first `shown` by name:
// "1 setting value is out of the range: unit 0, Step SV, pattern 0, step 2: 9999 (-200 to 1370)."
// Empty for no findings.
std::string rangeFindingsText(const ProgramState& state, const std::vector<RangeFinding>& findings,
                              std::size_t shown = 3);

// What the user is told when a send to `unit` is refused for these findings:
// "Nothing was sent to unit 0. 1 setting value is out of the range: .... Correct it, then send again."
std::string rangeRefusalText(const ProgramState& state, int unit, const std::vector<RangeFinding>& findings);

// After a setting file was loaded: the findings of unitCount units from
// firstUnit on, told as one message; empty when all are in range.
std::string loadedRangeText(const ProgramState& state, int firstUnit, int unitCount);

} // namespace vantrel
