#include "settings/setting_range_check.h"

#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "device/transfer_items.h"
#include "settings/setting_captions.h"
#include "settings/setting_window_model.h"

#include <algorithm>
#include <memory>
#include <set>

namespace vantrel {

namespace {

constexpr int kSecondsPerMinute = 60; // time items: first part x 60 + second part

bool isTimeItem(const SettingCodeInfo& info) { return !info.control2.empty(); }
// A drop-down: no keypad range text. Its list, when the table has one, is its range.
bool isChoiceItem(const SettingCodeInfo& info) { return info.rangeText.empty() && info.control.starts_with("cmb"); }

void checkPass(const ProgramState& state, int unit, const TransferPass& pass, std::vector<RangeFinding>& findings)
{
    const SettingCodeInfo* info = settingCodeInfo(pass.code);
    if (!info)
        return;
    const int pattern = std::max(pass.pattern, 0);
    const int16_t raw = *pass.field;
    auto found = [&](int timePart, int value, int low, int high, int decimals) {
        RangeFinding f;
        f.unit = unit;
        f.code = pass.code;
        f.pattern = pass.pattern;
        f.index = groupIndexCount(info->group) > 0 ? pass.index : -1;
        f.timePart = timePart;
        f.item = itemCaption(state, unit, pass.code, timePart);
        f.raw = raw;
        f.value = value;
        f.low = low;
        f.high = high;
        f.decimals = decimals;
        findings.push_back(std::move(f));
    };

    if (isChoiceItem(*info)) {
        // A list the table does not count cannot be judged here.
        if (info->choices.empty())
            return;
        const int high = static_cast<int>(info->choices.size()) - 1;
        if (raw < 0 || raw > high)
            found(0, raw, 0, high, 0);
        return;
    }
    const int parts = isTimeItem(*info) ? 2 : 1;
    for (int part = 0; part < parts; ++part) {
        // The parts as the window shows them and the keypad limits them.
        int value = raw;
        if (parts == 2)
            value = part == 0 ? raw / kSecondsPerMinute : raw % kSecondsPerMinute;
        // Where no rule applies (an unknown input type) the window shows the
        // value as it is; so does this check.
        const ItemFacts facts = EditedItemFacts(state, unit, pattern, pass.code, pass.index, part);
        if (value < facts.low || value > facts.high)
            found(part, value, facts.low, facts.high, facts.decimals);
    }
}

std::string findingText(const ProgramState& state, const RangeFinding& f)
{
    std::string text = unitName(state, f.unit) + ", " + f.item;
    if (const std::string place = itemPlace(f.code, std::max(f.pattern, 0), std::max(f.index, 0)); !place.empty())
        text += ", " + place;
    return text + ": " + RenderRaw(f.value, f.decimals) + " (" + RenderRaw(f.low, f.decimals) + " to " +
           RenderRaw(f.high, f.decimals) + ")";
}

const char* itOrThem(std::size_t count) { return count == 1 ? "it" : "them"; }

} // namespace

std::vector<RangeFinding> checkUnitRanges(const ProgramState& state, int unit)
{
    std::vector<RangeFinding> findings;
    if (!validUnit(unit))
        return findings;
    // The pass lists hand out writable fields; they point into this copy.
    auto copy = std::make_unique<UnitSettings>(state.settings.unit[unit]);
    std::vector<TransferPass> passes = patternPasses(*copy);
    for (auto* group : {&blockPasses, &otherPasses, &fixedPasses}) {
        std::vector<TransferPass> more = (*group)(*copy);
        passes.insert(passes.end(), more.begin(), more.end());
    }
    // Rep and Chain travel with every step: each stored value is judged once.
    std::set<const int16_t*> seen;
    for (const TransferPass& pass : passes)
        if (pass.field && seen.insert(pass.field).second)
            checkPass(state, unit, pass, findings);
    return findings;
}

std::string rangeFindingsText(const ProgramState& state, const std::vector<RangeFinding>& findings, std::size_t shown)
{
    if (findings.empty())
        return {};
    const std::size_t count = findings.size();
    std::string text = std::to_string(count) +
                       (count == 1 ? " setting value is out of the range: " : " setting values are out of the range: ");
    const std::size_t named = std::min(count, std::max<std::size_t>(shown, 1));
    for (std::size_t i = 0; i < named; ++i)
        text += (i ? "; " : "") + findingText(state, findings[i]);
    if (named < count)
        text += "; and " + std::to_string(count - named) + " more";
    return text + ".";
}

std::string rangeRefusalText(const ProgramState& state, int unit, const std::vector<RangeFinding>& findings)
{
    return "Nothing was sent to " + unitName(state, unit) + ". " + rangeFindingsText(state, findings) + " Correct " +
           itOrThem(findings.size()) + ", then send again.";
}

std::string loadedRangeText(const ProgramState& state, int firstUnit, int unitCount)
{
    std::vector<RangeFinding> findings;
    const int last = std::min(firstUnit + std::max(unitCount, 1), kMaxUnits);
    for (int unit = std::max(firstUnit, 0); unit < last; ++unit) {
        std::vector<RangeFinding> more = checkUnitRanges(state, unit);
        findings.insert(findings.end(), more.begin(), more.end());
    }
    if (findings.empty())
        return {};
    // The file's values stay in the store as they are: the window shows each
    // marked, and a send refuses to pass them on.
    return "The file was loaded. " + rangeFindingsText(state, findings) + " A unit would refuse " +
           itOrThem(findings.size()) + ": correct " + itOrThem(findings.size()) + " before sending.";
}

} // namespace vantrel
