// Datainitial against the simulator's factory settings: after it, every stored
// field of every unit must hold what a simulated unit of the same input type
// holds for the same item, whatever the store held before.
#include "core/setting_codes.h"
#include "core/setting_defaults.h"

#include "settings/store_walk.h"

#include "item_map.h"
#include "unit_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

using namespace vantrel;

namespace {

// One stored field of a unit and the device item that carries it.
struct StoredField {
    const SettingCodeInfo* info;
    int pattern, index;
    int item;
};

// Every (code, pattern, index) with storage, through the setting code table.
std::vector<StoredField> storedFields()
{
    std::vector<StoredField> fields;
    for (const SettingCodeInfo& info : settingCodeTable()) {
        if (!info.field)
            continue;
        const int patterns = std::max(1, groupPatternCount(info.group));
        const int indexes = std::max(1, groupIndexCount(info.group));
        for (int p = 0; p < patterns; ++p)
            for (int i = 0; i < indexes; ++i)
                fields.push_back({&info, p, i, ItemForCode(info.code, p, i)});
    }
    return fields;
}

std::string describe(const StoredField& f)
{
    char item[16];
    std::snprintf(item, sizeof item, "%04X", static_cast<unsigned>(f.item));
    return std::string(f.info->name) + " pattern " + std::to_string(f.pattern) + " index " + std::to_string(f.index) +
           " item " + item;
}

// The comparison below only means something if the walk reaches every field.
TEST(DefaultsAgainstSimulator, TheFieldWalkReachesEveryStoredField)
{
    static_assert(std::is_trivially_copyable_v<UnitSettings> && sizeof(UnitSettings) % sizeof(int16_t) == 0);
    SettingStore store;
    for (const StoredField& f : storedFields())
        ASSERT_TRUE(writeSetting(store, 0, f.info->code, f.pattern, f.index, 1)) << describe(f);
    std::array<int16_t, sizeof(UnitSettings) / sizeof(int16_t)> words{};
    std::memcpy(words.data(), &store.unit[0], sizeof(UnitSettings));
    for (size_t w = 0; w < words.size(); ++w)
        EXPECT_EQ(words[w], 1) << "word " << w << " of UnitSettings is not reached";
}

struct TypeCase {
    const char* name;
    int16_t inputType;
};

// clang-format off
const TypeCase kTypes[] = {
    {"K thermocouple, deg.C", 0},
    {"Pt100 in tenths", 6},
    {"DC 4 to 20 mA", 12},
    {"Pt100, deg.F", 31},
    {"unlisted type 32", 32},
    {"unlisted type 33", 33},
};
// clang-format on

TEST(DefaultsAgainstSimulator, EveryFieldOfEveryUnitHoldsTheFactorySetting)
{
    ProgramState state;
    // Neighbouring units of different types: each unit follows its own type.
    for (int u = 0; u < kMaxUnits; ++u)
        state.types[u].InputType = kTypes[u % std::size(kTypes)].inputType;
    // Old values everywhere, to see that everything is reset.
    test::fillDistinct(state.settings, 7);
    Datainitial(state);

    const std::vector<StoredField> fields = storedFields();
    for (int u = 0; u < kMaxUnits; ++u) {
        const TypeCase& type = kTypes[u % std::size(kTypes)];
        const kv310sim::UnitModel unit(kv310sim::UnitVariant{type.inputType});
        std::vector<std::string> differences;
        for (const StoredField& f : fields) {
            const std::optional<int16_t> program = readSetting(state.settings, u, f.info->code, f.pattern, f.index);
            const kv310sim::ItemResult device = unit.readItem(static_cast<uint16_t>(f.item));
            if (!program || !device.ok) {
                differences.push_back(describe(f) + ": not readable on both sides");
                continue;
            }
            if (*program != device.value)
                differences.push_back(describe(f) + ": program " + std::to_string(*program) + ", simulator " +
                                      std::to_string(device.value));
        }
        std::string listed;
        for (size_t d = 0; d < differences.size() && d < 20; ++d)
            listed += "\n  " + differences[d];
        EXPECT_TRUE(differences.empty()) << "unit " << u << " (" << type.name << "), " << differences.size()
                                         << " fields differ:" << listed;
    }
}

// A code outside the table has no rated range to start from: the range fields
// stay 0 (the simulator has no such unit; it would fall back to K). The other
// fields are the factory settings all the same.
TEST(DefaultsAgainstSimulator, TypeOutsideTheTableGetsNoRange)
{
    ProgramState state;
    state.types[4].InputType = 34;
    test::fillDistinct(state.settings, 3);
    Datainitial(state);

    const OtherSettings& o = state.settings.unit[4].other;
    for (int16_t rangeField : {o.Sl, o.Sh, o.Stll, o.Stlh, o.Trsl, o.Trsh})
        EXPECT_EQ(rangeField, 0);

    const kv310sim::UnitModel unit;
    const std::vector<int16_t> rangeCodes{SettingCode::Sl,   SettingCode::Sh,   SettingCode::Stll,
                                          SettingCode::Stlh, SettingCode::Trsl, SettingCode::Trsh};
    for (const StoredField& f : storedFields()) {
        if (std::find(rangeCodes.begin(), rangeCodes.end(), f.info->code) != rangeCodes.end())
            continue;
        EXPECT_EQ(readSetting(state.settings, 4, f.info->code, f.pattern, f.index),
                  unit.readItem(static_cast<uint16_t>(f.item)).value)
            << describe(f);
    }
}

TEST(DefaultsAgainstSimulator, StoreFlagsAreNotSettings)
{
    ProgramState state;
    state.settings.Origin[0] = SettingOrigin::File;
    state.settings.Origin[2] = SettingOrigin::Unit;
    state.settings.UnitsVisitedMask = 0xFFFFFFFFu;
    Datainitial(state);
    EXPECT_EQ(state.settings.Origin[0], SettingOrigin::File);
    EXPECT_EQ(state.settings.Origin[2], SettingOrigin::Unit);
    EXPECT_EQ(state.settings.UnitsVisitedMask, 0xFFFFFFFFu);
}

} // namespace
