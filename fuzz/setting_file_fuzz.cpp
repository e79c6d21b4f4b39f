// Settings .dat files through loadSettingFile: one-unit files as arbitrary
// text, and all-units files (too large to come from the fuzzer whole) as a
// written file with a stretch of it replaced by the input's bytes.
//
// Input layout (FuzzedDataProvider takes the settings from the end): the last
// byte chooses the kind. One unit: the byte before it is the unit, the rest is
// the file. All units: before the kind byte come the unit count the file is
// written with, a 32-bit offset and the number of bytes replaced there (one
// byte); the rest is what goes in their place.
#include "fuzz_files.h"
#include "settings/setting_files.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

using namespace vantrel;

static_assert(std::has_unique_object_representations_v<UnitSettings>, "compared byte for byte");

bool sameUnit(const UnitSettings& a, const UnitSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values the parser accepts print back as lines that parse to the same values.
void requirePrintable(const std::vector<int16_t>& values)
{
    std::string text;
    for (const int16_t v : values)
        text += settingFileLine(v);
    const auto again = parseSettingValues(text);
    REQUIRE(again && *again == values);
}

// Saved and loaded into another unit, a loaded unit comes back the same.
void requireSaveLoad(const UnitSettings& unit, const std::string& path)
{
    auto store = std::make_unique<SettingStore>();
    store->unit[3] = unit;
    REQUIRE(saveSettingFile(*store, SettingFileKind::OneUnit, 3, 1, path));
    auto loaded = std::make_unique<SettingStore>();
    REQUIRE(loadSettingFile(*loaded, SettingFileKind::OneUnit, 17, path) == SettingFileResult::Done);
    REQUIRE(sameUnit(loaded->unit[17], unit));
}

void oneUnitFile(FuzzedDataProvider& in, const fuzz::ScratchFolder& folder)
{
    const int unit = in.ConsumeIntegralInRange<int>(0, kMaxUnits - 1);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const auto values = parseSettingValues(text);
    if (values)
        requirePrintable(*values);

    const std::string path = folder.path("unit.dat");
    fuzz::writeBytes(path, text);
    auto store = std::make_unique<SettingStore>();
    store->unit[unit].other.Lock = 5; // a value of its own, which a refused load must keep
    store->Origin.fill(SettingOrigin::Changed);
    const auto before = std::make_unique<SettingStore>(*store);

    const SettingFileResult result = loadSettingFile(*store, SettingFileKind::OneUnit, unit, path);
    const bool fits = text.size() <= kSettingFileKindBoundary && values &&
                      values->size() == static_cast<std::size_t>(kUnitFileValues);
    REQUIRE((result == SettingFileResult::Done) == fits);
    for (int u = 0; u < kMaxUnits; ++u)
        if (u != unit || result != SettingFileResult::Done)
            REQUIRE(sameUnit(store->unit[u], before->unit[u]));
    if (result != SettingFileResult::Done) {
        REQUIRE(store->Origin == before->Origin);
    } else {
        for (int u = 0; u < kMaxUnits; ++u)
            REQUIRE(store->Origin[u] == (u == unit ? SettingOrigin::File : SettingOrigin::Changed));
        requireSaveLoad(store->unit[unit], folder.path("saved.dat"));
    }

    if (text.size() < kSettingFileKindBoundary) {
        auto all = std::make_unique<SettingStore>();
        REQUIRE(loadSettingFile(*all, SettingFileKind::AllUnits, 0, path) == SettingFileResult::WrongKind);
    }
}

// Settings of every unit from a small generator, stored through the one-unit values.
void fillStore(SettingStore& store, uint32_t seed)
{
    std::vector<int16_t> values(kUnitFileValues);
    for (UnitSettings& unit : store.unit) {
        for (int16_t& v : values) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<int16_t>(seed >> 16);
        }
        REQUIRE(applyOneUnitValues(unit, values));
    }
}

// The written store and the text of each unit count, made once: writing
// 60,000 lines would take most of the time of every input otherwise.
struct WrittenFile {
    std::unique_ptr<SettingStore> store;
    std::string text;
};

const WrittenFile& writtenFile(int unitCount)
{
    static std::array<WrittenFile, kMaxUnits + 1> cache;
    WrittenFile& file = cache[static_cast<std::size_t>(unitCount)];
    if (!file.store) {
        file.store = std::make_unique<SettingStore>();
        fillStore(*file.store, static_cast<uint32_t>(unitCount) * 7919u);
        file.text = allUnitsFileText(*file.store, unitCount);
    }
    return file;
}

void allUnitsFile(FuzzedDataProvider& in, const fuzz::ScratchFolder& folder)
{
    const int unitCount = in.ConsumeIntegralInRange<int>(1, kMaxUnits);
    const auto offset = in.ConsumeIntegral<uint32_t>();
    const auto replaced = in.ConsumeIntegral<uint8_t>();
    const std::string patch = in.ConsumeRemainingBytesAsString();

    const WrittenFile& written = writtenFile(unitCount);
    std::string text = written.text;
    const bool untouched = replaced == 0 && patch.empty();
    const std::size_t at = offset % (text.size() + 1);
    text.replace(at, std::min<std::size_t>(replaced, text.size() - at), patch);

    // The printer and parser are checked on one-unit files; here the count matters.
    const auto values = parseSettingValues(text);
    std::optional<int> units;
    if (values) {
        units = allUnitsFileUnitCount(values->size());
        if (units)
            REQUIRE(*units >= 1 && *units <= kMaxUnits &&
                    values->size() == static_cast<std::size_t>(kAllUnitsCommonValues + *units * kFixedSectionValues));
    }

    const std::string path = folder.path("all.dat");
    fuzz::writeBytes(path, text);
    auto store = std::make_unique<SettingStore>();
    const SettingFileResult result = loadSettingFile(*store, SettingFileKind::AllUnits, 0, path);
    const bool fits = units && text.size() >= kSettingFileKindBoundary && text.size() <= kSettingFileMaxBytes;
    REQUIRE((result == SettingFileResult::Done) == fits);
    if (untouched)
        REQUIRE(units == unitCount);
    if (result != SettingFileResult::Done) {
        REQUIRE(store->Origin[0] == SettingOrigin::Defaults);
        for (const UnitSettings& unit : store->unit)
            REQUIRE(sameUnit(unit, UnitSettings{}));
    } else if (untouched) {
        // Units beyond the count the file was written with keep their own fixed-value settings.
        for (int u = 0; u < kMaxUnits; ++u) {
            UnitSettings expected = written.store->unit[u];
            if (u >= unitCount)
                expected.fixed = FixedSettings{};
            REQUIRE(sameUnit(store->unit[u], expected));
        }
    }

    if (text.size() > kSettingFileKindBoundary) {
        auto one = std::make_unique<SettingStore>();
        REQUIRE(loadSettingFile(*one, SettingFileKind::OneUnit, 0, path) == SettingFileResult::WrongKind);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFolder folder;
    folder.clear();
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        allUnitsFile(in, folder);
    else
        oneUnitFile(in, folder);
    return 0;
}
