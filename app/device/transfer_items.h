// The device items of a whole-unit transfer, group by group, in the order
// they travel, each tied to its field of the unit's settings.
#pragma once

#include "core/program_state.h"

#include <cstdint>
#include <vector>

namespace vantrel {

struct TransferPass {
    int item = 0;                    // device item number
    int16_t* field = nullptr;        // null: a counted pass that sends nothing
    int pattern = -1;                // pattern of a pattern-group pass (monitor refresh at each new one)
    bool prepareOutputLimit = false; // FOlh and FOlhb need the access sequence first
    int16_t code = -1;               // setting code of the field; -1 with no field
    int16_t index = 0;               // step, block or time-signal block of the field
};

std::vector<TransferPass> patternPasses(UnitSettings& unit); // 1600
std::vector<TransferPass> blockPasses(UnitSettings& unit);   // 272, of which 90 send nothing
std::vector<TransferPass> otherPasses(UnitSettings& unit);   // 46
std::vector<TransferPass> fixedPasses(UnitSettings& unit);   // 15

constexpr int kTransferProgressMax = 1600 + 272 + 46 + 15; // 1933
constexpr int kTransferRequests = 1600 + 182 + 46 + 15;    // 1843

} // namespace vantrel
