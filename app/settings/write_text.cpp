/*
 * Turns a write request into the operator's words: the unit by name and number, the setting by its
 * code's name with pattern, step or block and its item number, and the value as the windows show
 * it. writeText joins those three parts, and writeEndText words how a write ended. writableItem
 * works the other way: it searches the setting table for the code, pattern and index whose item
 * number equals a given one.
 */
#include "settings/write_text.h"

#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "settings/setting_window_model.h"

namespace vantrel {

std::string writeUnitText(const ProgramState& state, int unit)
{
    const std::string number = "unit " + std::to_string(unit);
    // An invalid unit, or a unit with an empty name, gets the bare number; state.names is indexed
    // only after validUnit passes. For example, unit 3 named "Kiln" gives "Kiln (unit 3)".
    if (!validUnit(unit) || state.names[static_cast<size_t>(unit)].unit.empty())
        return number;
    return state.names[static_cast<size_t>(unit)].unit + " (" + number + ")";
}

std::string writeItemText(const WriteRequest& write)
{
    const SettingCodeInfo* info = settingCodeInfo(write.Code);
    // For a code the table does not know, only its number can be shown, such as "code 57".
    if (!info)
        return "code " + std::to_string(write.Code);
    std::string text(info->name);
    switch (info->group) {
    case SettingGroup::Step:
        text += ", pattern " + std::to_string(write.Pattern) + " step " + std::to_string(write.Index);
        break;
    case SettingGroup::Pattern: text += ", pattern " + std::to_string(write.Pattern); break;
    case SettingGroup::Block:
    case SettingGroup::TimeSignalBlock: text += ", block " + std::to_string(write.Index); break;
    default: break;
    }
    // A negative item from ItemForCode leaves out the parenthesis.
    const int item = ItemForCode(write.Code, write.Pattern, write.Index);
    if (item >= 0)
        text += " (item " + hex4(item) + ")";
    return text;
}

std::string writeValueText(const ProgramState& state, const WriteRequest& write)
{
    const SettingCodeInfo* info = settingCodeInfo(write.Code);
    // Without the code's facts or a valid unit there is no way to format the value, so the plain
    // number is shown.
    if (!info || !validUnit(write.Unit))
        return std::to_string(write.Value);
    if (!info->choices.empty()) {
        // A value outside the choice list is shown as its number, so the list is never indexed
        // past its end.
        if (write.Value >= 0 && write.Value < static_cast<int>(info->choices.size()))
            return std::string(info->choices[static_cast<size_t>(write.Value)]);
        return std::to_string(write.Value);
    }
    if (!info->control2.empty()) {
        // A code with a second control is a time held as total minutes: 125 becomes "2:05", with
        // the minutes padded to two digits.
        const int minutes = write.Value % 60;
        return std::to_string(write.Value / 60) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
    }
    // The decimals come from the unit's facts for the item, read with time part 0.
    const ItemFacts facts = EditedItemFacts(state, write.Unit, write.Pattern, write.Code, write.Index, 0);
    return RenderRaw(write.Value, facts.decimals);
}

std::string writeText(const ProgramState& state, const WriteRequest& write)
{
    return writeUnitText(state, write.Unit) + ": " + writeItemText(write) + " = " + writeValueText(state, write);
}

std::string_view writeEndText(WriteEnd end)
{
    switch (end) {
    case WriteEnd::Done: return "sent";
    case WriteEnd::Refused: return "refused by the unit";
    case WriteEnd::GivenUp: return "not sent: the unit does not answer";
    case WriteEnd::Dropped: return "not sent: the line was down or the program ended";
    case WriteEnd::Replaced: return "not sent: replaced by a newer value";
    case WriteEnd::Cancelled: return "not sent: cancelled";
    }
    return "?";
}

std::optional<WritableItem> writableItem(int item)
{
    for (const SettingCodeInfo& info : settingCodeTable()) {
        // Only codes in a group that a window edits, plus the two keypad operation codes, are
        // searched.
        const bool windowItem = info.group != SettingGroup::None && !info.control.empty();
        const bool keypadOperation =
            info.code == SettingCode::RunPatternSelect || info.code == SettingCode::ManualOutput;
        if (!windowItem && !keypadOperation)
            continue;
        // A group without patterns or indexes still gets one pass with 0. The search is
        // exhaustive, and the first code, pattern and index whose item matches is returned.
        const int patterns = std::max(groupPatternCount(info.group), 1);
        const int indexes = std::max(groupIndexCount(info.group), 1);
        for (int p = 0; p < patterns; ++p)
            for (int i = 0; i < indexes; ++i)
                if (ItemForCode(info.code, p, i) == item)
                    return WritableItem{info.code, static_cast<int16_t>(p), static_cast<int16_t>(i)};
    }
    return std::nullopt;
}

} // namespace vantrel
