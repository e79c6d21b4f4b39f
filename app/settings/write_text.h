// A write in the operator's words: which unit and item, the value as the
// windows show it, and how it ended. For the waiting-writes list, the boxes
// that name writes not sent, and the scripted operator's journal.
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// "Kiln (unit 3)", or "unit 3" for a unit without a name.
std::string writeUnitText(const ProgramState& state, int unit);
// "StepSV, pattern 2 step 4 (item 1243)", "Olh, block 1 (item 2109)", "RunStop (item 0042)".
std::string writeItemText(const WriteRequest& write);
// The value in display form: decimals of the unit's input, hours:minutes for
// a time, the text of a drop-down choice.
std::string writeValueText(const ProgramState& state, const WriteRequest& write);
// "Kiln (unit 3): StepSV, pattern 2 step 4 (item 1243) = 120.0"
std::string writeText(const ProgramState& state, const WriteRequest& write);
// How it ended, as the journal says it: "sent", "refused by the unit", ...
std::string_view writeEndText(WriteEnd end);

// A setting the windows let an operator write, found by the item number the
// frame carries (four hexadecimal digits); nullopt for an item no window
// writes. The keypad's two operation codes (pattern to run, manual output)
// count; the operation buttons' codes do not (they are op commands).
struct WritableItem {
    int16_t code = 0;
    int16_t pattern = 0;
    int16_t index = 0;
};
std::optional<WritableItem> writableItem(int item);

} // namespace vantrel
