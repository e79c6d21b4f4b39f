// Arbitrary bytes as KV3NAME.DAT: the table decoder and NameLoad, which
// replaces what it cannot read and writes the table back.
#include "config/name_file.h"
#include "fuzz_files.h"
#include "platform/codepage.h"

#include <memory>

namespace {

using namespace vantrel;

bool sameNames(const UnitNameTable& a, const UnitNameTable& b)
{
    for (std::size_t unit = 0; unit < a.size(); ++unit)
        if (a[unit].unit != b[unit].unit || a[unit].timeSignal != b[unit].timeSignal)
            return false;
    return true;
}

// Every name fits the file again: one Windows-1252 byte a character, at most 12.
void requireStorable(const UnitNameTable& table)
{
    for (const UnitNames& names : table) {
        const auto unit = toCp1252(names.unit);
        REQUIRE(unit && unit->size() <= static_cast<std::size_t>(kMaxNameLength));
        for (const std::string& ts : names.timeSignal) {
            const auto text = toCp1252(ts);
            REQUIRE(text && text->size() <= static_cast<std::size_t>(kMaxNameLength));
        }
    }
}

// Every whole record of the input that decodes cleanly among default records
// is the unit's names after a load that salvaged the file.
void requireCleanRecordsKept(const std::string& bytes, const UnitNameTable& loaded)
{
    const auto defaults = encodeUnitNames(defaultUnitNames());
    REQUIRE(defaults);
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        const std::size_t at = static_cast<std::size_t>(unit) * kNameRecordSize;
        if (bytes.size() < at + kNameRecordSize)
            break;
        std::string alone = *defaults;
        alone.replace(at, kNameRecordSize, bytes, at, kNameRecordSize);
        const auto decoded = decodeUnitNames(alone);
        if (!decoded)
            continue;
        const UnitNames& kept = loaded[static_cast<std::size_t>(unit)];
        const UnitNames& record = (*decoded)[static_cast<std::size_t>(unit)];
        REQUIRE(kept.unit == record.unit && kept.timeSignal == record.timeSignal);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFolder folder;
    folder.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const auto decoded = decodeUnitNames(bytes);
    if (decoded) {
        requireStorable(*decoded);
        const auto encoded = encodeUnitNames(*decoded);
        REQUIRE(encoded && encoded->size() == static_cast<std::size_t>(kNameFileSize));
        const auto again = decodeUnitNames(*encoded);
        REQUIRE(again && sameNames(*again, *decoded));
    }

    const std::string path = folder.path(kNameFileName);
    fuzz::writeBytes(path, bytes);
    auto state = std::make_unique<ProgramState>();
    fuzz::RecordingPrompter prompter;
    const NameLoadResult result = NameLoad(*state, prompter, path);
    REQUIRE(result != NameLoadResult::Created); // the file was there
    requireStorable(state->names);
    if (result == NameLoadResult::Loaded) {
        REQUIRE(prompter.messages.empty());
        REQUIRE(decoded && sameNames(state->names, *decoded));
        REQUIRE(*fuzz::readBytes(path) == bytes);
        return 0;
    }
    // A file that was not taken as it stands is never replaced silently.
    REQUIRE(!prompter.messages.empty());
    fuzz::requireKeptCopyIsOriginal(path, bytes);
    requireCleanRecordsKept(bytes, state->names);
    if (result == NameLoadResult::WriteFailed)
        return 0;

    // What was written back reads back as the table in memory.
    auto reread = std::make_unique<ProgramState>();
    fuzz::RecordingPrompter quiet;
    REQUIRE(NameLoad(*reread, quiet, path) == NameLoadResult::Loaded);
    REQUIRE(quiet.messages.empty());
    REQUIRE(sameNames(reread->names, state->names));
    return 0;
}
