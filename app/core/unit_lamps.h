// The lamps of one unit on the monitor views: which are shown, which are lit,
// their colours and the alarm lamps' captions. The 8-channel frames, the
// 1 channel screen and the 32-channel status lamp all follow these rules.
#pragma once

#include "core/program_state.h"

#include <array>
#include <string_view>

namespace vantrel {

// The colours of a lamp: an output lamp is green when lit, an alarm lamp red
// with white text; both white when off.
enum class LampRole { Output, Alarm };

struct Lamp {
    bool shown = false;
    bool lit = false;
    LampRole role = LampRole::Output;
};

struct UnitLamps {
    Lamp out1, out2;
    std::array<Lamp, 4> alarm;                     // A1..A4
    std::array<std::string_view, 4> alarmCaptions; // "A1".."A4", "PE" for a pattern-end output
    Lamp loopBreak;
    Lamp scale;                     // over- or underscale
    Lamp anyAlarm;                  // the 32-channel status lamp: any alarm, loop break or scale
    std::array<Lamp, 8> timeSignal; // TS1..TS8
};

// Time signals are shown only when fitted and in program mode, the only mode
// that runs them: their lamps and, on the 1 channel screen, their times.
bool timeSignalsShown(const DeviceRow& row, const TypeRecord& type);

// A lamp of an option the type record lacks is hidden.
UnitLamps unitLamps(const DeviceRow& row, const TypeRecord& type, const OtherSettings& other);
// All lamps hidden for a unit outside 0..31.
UnitLamps unitLamps(const ProgramState& state, int unit);

} // namespace vantrel
