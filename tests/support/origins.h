// The units whose settings have one origin, as a mask (unit 0 = bit 0).
#pragma once

#include "core/program_state.h"

#include <cstdint>

namespace vantrel::test {

inline uint32_t unitsFrom(const SettingStore& store, SettingOrigin origin)
{
    uint32_t mask = 0;
    for (int u = 0; u < kMaxUnits; ++u)
        if (store.Origin[u] == origin)
            mask |= 1u << u;
    return mask;
}

} // namespace vantrel::test
