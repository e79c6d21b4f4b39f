// A small plant for demonstrations: each unit gets the settings of what it
// controls (a kiln's firing curve, a dryer's cycle, a bath, a humidity chamber
// on a DC input ...), and is running, stopped, in fixed-value mode or in manual
// output as a plant that has been at work for a while would be.
#pragma once

#include <string>

#include "unit_model.h"

namespace kv310sim {

// What unit `index` of the plant is fitted with (input and alarm types).
UnitVariant plantVariant(int index);

// Writes the plant's settings into a unit built from plantVariant(index)
// through its ordinary item writes, operates it, and runs it forward to where
// the plant stands when the line opens. Empty on success; otherwise the write
// the unit refused.
std::string setUpPlantUnit(UnitModel& unit, int index);

} // namespace kv310sim
