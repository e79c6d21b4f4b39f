/*
 * Builds the ordered lists of passes a whole-unit transfer walks through, one list per setting
 * group. Each pass pairs a device item with a pointer into the given UnitSettings, so a list is
 * usable only while that unit object lives. Block lists are padded with empty passes for blocks
 * that have no block settings, so their length stays fixed for progress counting.
 */
#include "device/transfer_items.h"

#include "core/setting_codes.h"

namespace vantrel {

namespace {

void addGroup(std::vector<TransferPass>& passes, UnitSettings& unit, SettingGroup group, int pattern, int index,
              int patternTag = -1)
{
    for (int16_t code : codesInGroupOrder(group)) {
        const SettingCodeInfo* info = settingCodeInfo(code);
        // Only the FOlh and FOlhb codes are marked as needing the access sequence before they are
        // sent.
        const bool prepare = code == SettingCode::FOlh || code == SettingCode::FOlhb;
        // The field pointer comes from the code's info for this pattern and index; the index is
        // narrowed to int16_t for the pass.
        passes.push_back({ItemForCode(code, pattern, index), &info->field(unit, pattern, index), patternTag, prepare,
                          code, static_cast<int16_t>(index)});
    }
}

} // namespace

std::vector<TransferPass> patternPasses(UnitSettings& unit)
{
    std::vector<TransferPass> passes;
    // Capacity for every step's passes plus the pattern items repeated with each step, so the
    // vector does not regrow.
    passes.reserve(1600);
    for (int p = 0; p < kPatterns; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            addGroup(passes, unit, SettingGroup::Step, p, s, p);
            // Rep and Chain travel with every step: the unit expects them there.
            addGroup(passes, unit, SettingGroup::Pattern, p, 0, p);
        }
    }
    return passes;
}

std::vector<TransferPass> blockPasses(UnitSettings& unit)
{
    std::vector<TransferPass> passes;
    passes.reserve(272);
    // Measured once, so the padding matches the number of passes a real block produces.
    const size_t blockItems = codesInGroupOrder(SettingGroup::Block).size();
    for (int b = 0; b < kTimeSignalBlocks; ++b) {
        // Each of the kTimeSignalBlocks blocks gets its time-signal group, but only those below
        // kBlocks also get real block settings.
        if (b < kBlocks)
            addGroup(passes, unit, SettingGroup::Block, 0, b);
        else
            // Blocks 10..15 exist only as time-signal blocks; their other passes still count.
            passes.insert(passes.end(), blockItems, TransferPass{});
        addGroup(passes, unit, SettingGroup::TimeSignalBlock, 0, b);
    }
    return passes;
}

std::vector<TransferPass> otherPasses(UnitSettings& unit)
{
    std::vector<TransferPass> passes;
    addGroup(passes, unit, SettingGroup::Other, 0, 0);
    return passes;
}

std::vector<TransferPass> fixedPasses(UnitSettings& unit)
{
    std::vector<TransferPass> passes;
    addGroup(passes, unit, SettingGroup::Fixed, 0, 0);
    return passes;
}

} // namespace vantrel
