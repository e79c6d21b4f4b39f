// Arbitrary bytes as KV3TYPE.DAT: the table decoder, TypeLoad, and the
// registration that writes the table back.
#include "config/type_file.h"
#include "fuzz_files.h"

#include <memory>

namespace {

using namespace vantrel;

bool sameRecord(const TypeRecord& a, const TypeRecord& b)
{
    return a.InputType == b.InputType && a.Alarm1Type == b.Alarm1Type && a.Alarm2Type == b.Alarm2Type &&
           a.LaAbsent == b.LaAbsent && a.DxOption == b.DxOption && a.TxAbsent == b.TxAbsent &&
           a.TsAbsent == b.TsAbsent && a.OnOffAllowed == b.OnOffAllowed;
}

bool sameTable(const TypeTable& a, const TypeTable& b)
{
    for (std::size_t unit = 0; unit < a.size(); ++unit)
        if (!sameRecord(a[unit], b[unit]))
            return false;
    return true;
}

// The fields index the input type table and the alarm type list.
void requireInRange(const TypeTable& table)
{
    for (const TypeRecord& r : table) {
        REQUIRE(r.InputType >= 0 && r.InputType < kInputTypeCount);
        REQUIRE(r.Alarm1Type >= 0 && static_cast<std::size_t>(r.Alarm1Type) < kAlarmTypeTexts.size());
        REQUIRE(r.Alarm2Type >= 0 && static_cast<std::size_t>(r.Alarm2Type) < kAlarmTypeTexts.size());
        REQUIRE(r.DxOption >= 0 && r.DxOption <= 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFolder folder;
    folder.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const auto decoded = decodeTypeTable(bytes);
    if (decoded) {
        requireInRange(*decoded);
        // Every byte of the 512 is a field and every accepted value is written as read.
        REQUIRE(encodeTypeTable(*decoded) == bytes.substr(0, kTypeFileSize));
    }

    const std::string path = folder.path(kTypeFileName);
    fuzz::writeBytes(path, bytes);
    auto state = std::make_unique<ProgramState>();
    fuzz::RecordingPrompter prompter;
    const TypeLoadResult result = TypeLoad(*state, prompter, path);
    REQUIRE(result != TypeLoadResult::Missing);
    requireInRange(state->types);
    if (result == TypeLoadResult::Loaded) {
        REQUIRE(prompter.messages.empty());
        REQUIRE(decoded && sameTable(state->types, *decoded));
    } else {
        REQUIRE(!prompter.messages.empty());
        fuzz::requireKeptCopyIsOriginal(path, bytes);
    }

    // Registering what is in memory (the prompter answers Yes) stores it for the next start.
    const TypeTable shown = state->types;
    prompter.messages.clear();
    if (RegisterTypes(*state, prompter, {}, path) != TypeRegistration::Written)
        return 0;
    REQUIRE(prompter.messages.empty());
    auto reread = std::make_unique<ProgramState>();
    REQUIRE(TypeLoad(*reread, prompter, path) == TypeLoadResult::Loaded);
    REQUIRE(sameTable(reread->types, shown));
    return 0;
}
