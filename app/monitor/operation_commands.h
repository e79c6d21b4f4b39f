// The monitor views' buttons: each one queues one write for the next polling
// tick, its value chosen from the unit's current status word.
#pragma once

#include "core/program_state.h"
#include "device/line_owner.h"
#include "platform/host.h"

namespace vantrel {

enum class Operation {
    RunStop,     // cmdAMrun, cmdSelrun: toggles
    Run,         // cmdAM32run: always run
    Stop,        // cmdAM32stop
    Hold,        // cmdAMhold, cmdSelhold: hold, or run again to leave the hold
    Advance,     // cmdAMadv, cmdSeladv
    BackAdvance, // cmdAMbadv, cmdSelbadv
    ProgramFix,  // cmdAMprg, cmdSelprg
    AutoTune,    // cmdAMat, cmdSelat
    AutoManual,  // cmdAMmu, cmdSelmanu
};

inline constexpr const char* kOperationRefused = "The operation is invalid, or the setting is out of the range.";

// Queues the write with the line's owner, or shows why not and leaves every queued
// request as it was. Returns whether a write was queued.
bool requestOperation(ProgramState& state, LineOwner& owner, Prompter& prompter, int unit, Operation op);

// The manual-output spin control moved: only a unit in manual output takes it,
// and not while a settings transfer runs (told through `prompter`).
bool manualValueChanged(ProgramState& state, LineOwner& owner, Prompter& prompter, int unit, int16_t value);

// A pattern label was double-clicked: whether the unit lets its pattern be
// chosen now (not running, not in manual output). On true the request is
// prepared for the keypad (operation 95), which supplies the value.
bool preparePatternSelect(ProgramState& state, int unit);
bool patternSelectAllowed(const ProgramState& state, int unit);

} // namespace vantrel
