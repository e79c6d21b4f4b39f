#include "config/unit_type_panels.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kLastPageStart = kMaxUnits - 2;

// Option 0 of each pair is "absent" / "allowed".
bool flagFromOption(int option) { return option == 0; }
int optionFromFlag(bool flag) { return flag ? 0 : 1; }

} // namespace

int specPageStart(int requested, int unitCount)
{
    // The arrows step by 2, so "past the last unit" means one page back; a typed
    // value may be further out and lands on the last page as well.
    const int lastPage = std::clamp((unitCount - 1) / 2 * 2, 0, kLastPageStart);
    int value = std::clamp(requested, 0, kLastPageStart);
    value -= value % 2;
    return std::min(value, lastPage);
}

bool specSecondPanelVisible(int first, int unitCount) { return !(first >= unitCount - 1 && unitCount % 2 == 1); }

SpecPanelChoice specPanelFromRecord(const TypeRecord& r)
{
    SpecPanelChoice c;
    c.inputRange = r.InputType >= 0 && r.InputType < kSpecInputRangeEntries ? r.InputType : -1;
    c.alarm1 = r.Alarm1Type;
    c.alarm2 = r.Alarm2Type;
    c.la = optionFromFlag(r.LaAbsent);
    c.dx = std::clamp<int>(r.DxOption, 0, 2);
    c.tx = optionFromFlag(r.TxAbsent);
    c.ts = optionFromFlag(r.TsAbsent);
    c.model = optionFromFlag(r.OnOffAllowed);
    return c;
}

TypeRecord specRecordFromPanel(const SpecPanelChoice& c, const TypeRecord& stored)
{
    TypeRecord r = stored;
    if (c.inputRange >= 0)
        r.InputType = static_cast<int16_t>(c.inputRange);
    if (c.alarm1 >= 0)
        r.Alarm1Type = static_cast<int16_t>(c.alarm1);
    if (c.alarm2 >= 0)
        r.Alarm2Type = static_cast<int16_t>(c.alarm2);
    r.LaAbsent = flagFromOption(c.la);
    r.DxOption = static_cast<int16_t>(std::clamp(c.dx, 0, 2));
    r.TxAbsent = flagFromOption(c.tx);
    r.TsAbsent = flagFromOption(c.ts);
    r.OnOffAllowed = flagFromOption(c.model);
    return r;
}

} // namespace vantrel
