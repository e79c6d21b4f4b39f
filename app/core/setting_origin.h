// How each unit's origin follows what happened to that unit's values.
#pragma once

#include "core/program_state.h"

namespace vantrel {

// Values changed here that the unit does not hold (an edit whose write did
// not reach it, a copy onto it, a receive that stopped part-way).
inline void markChanged(SettingStore& store, int unit)
{
    if (validUnit(unit))
        store.Origin[unit] = SettingOrigin::Changed;
}

// After a receive: a complete one makes the values the unit's; one that got
// some items leaves a mix, unless the rest was the unit's already.
inline void markReceived(SettingStore& store, int unit, bool complete)
{
    if (!validUnit(unit))
        return;
    SettingOrigin& origin = store.Origin[unit];
    if (complete)
        origin = SettingOrigin::Unit;
    else if (origin != SettingOrigin::Unit)
        origin = SettingOrigin::Changed;
}

// After a send the unit took whole: what was changed here is now the unit's.
// Values from a file or the defaults keep saying so; they are still that.
inline void markSent(SettingStore& store, int unit)
{
    if (validUnit(unit) && store.Origin[unit] == SettingOrigin::Changed)
        store.Origin[unit] = SettingOrigin::Unit;
}

inline void markAll(SettingStore& store, SettingOrigin origin) { store.Origin.fill(origin); }

} // namespace vantrel
