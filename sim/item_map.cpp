/*
 * Maps an item number to the setting it names. Numbers below kGeneralEnd are single items, kept
 * only where isGeneralSetting accepts them. Larger numbers are split into group, index and low
 * byte, and each group checks those against its own bounds.
 */
#include "item_map.h"

namespace kv310sim {

namespace {

// Numbers in the gaps, such as 0x0000, 0x000B, 0x000C, 0x000E and 0x003F..0x0045, are not settings
// and get nothing.
bool isGeneralSetting(std::uint16_t n)
{
    if (n >= 0x0001 && n <= 0x000A)
        return true; // fixed value mode
    if (n == item::ATmd)
        return true;
    if (n >= 0x000F && n <= 0x003E)
        return true; // other settings and output limits
    return n == item::Otim || n == item::Ctim;
}

} // namespace

std::optional<SettingRef> settingForItem(std::uint16_t n)
{
    if (n < item::kGeneralEnd) {
        if (!isGeneralSetting(n))
            return std::nullopt;
        return SettingRef{SettingGroup::General, 0, 0, n};
    }
    // For example, 0x1234 splits into group 1, index 2 and low 0x34, which the Step case reads as
    // step 3, field 4.
    const int group = n >> 12;
    const int index = (n >> 8) & 0x0F;
    const int low = n & 0xFF;
    switch (group) {
    case 1: {
        const int step = low >> 4;
        const int field = low & 0x0F;
        if (index >= kPatterns || step >= kSteps || field >= kStepFields)
            return std::nullopt;
        return SettingRef{SettingGroup::Step, index, step, field};
    }
    case 2:
        if (index >= kBlocks || low >= kPidFields)
            return std::nullopt;
        return SettingRef{SettingGroup::Pid, index, 0, low};
    case 3:
        if (index >= kBlocks || low != 0)
            return std::nullopt;
        return SettingRef{SettingGroup::Wait, index, 0, 0};
    case 4:
        if (index >= kBlocks || low >= kAlarmFields)
            return std::nullopt;
        return SettingRef{SettingGroup::Alarm, index, 0, low};
    case 5:
        if (index >= kBlocks || low >= kOutputFields)
            return std::nullopt;
        return SettingRef{SettingGroup::Output, index, 0, low};
    case 6:
        // The index nibble can only be 0..15, so it needs no check here.
        if (low >= 2)
            return std::nullopt; // all 16 indexes are time-signal blocks
        return SettingRef{SettingGroup::TimeSignal, index, 0, low};
    case 7:
        if (index >= kPatterns || low >= 2)
            return std::nullopt;
        return SettingRef{SettingGroup::Pattern, index, 0, low};
    // This case catches group 0 above kGeneralEnd, such as the monitor items from 0x0080, and
    // groups 8..15.
    default: return std::nullopt;
    }
}

} // namespace kv310sim
