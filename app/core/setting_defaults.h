// The settings every unit starts with, before anything is received or loaded.
#pragma once

#include "core/program_state.h"

namespace vantrel {

// Resets the settings of all 32 units to their defaults. The ranges follow
// each unit's InputType in state.types; the store's flags and masks are kept.
void Datainitial(ProgramState& state);

} // namespace vantrel
