// Arbitrary bytes as KV3INIT.DAT: the record decoder, the file reader and the
// defaults written in place of a file that could not be used.
#include "config/comm_conditions_file.h"
#include "fuzz_files.h"

#include <memory>

namespace {

using namespace vantrel;

// Ranges written out here rather than taken from isValidCommConditions: the
// check is what is under test.
void requireInRange(const CommConditions& c)
{
    REQUIRE(c.UnitCount >= 1 && c.UnitCount <= kMaxUnits);
    REQUIRE(c.PortIndex >= 0 && c.PortIndex < 8);
    REQUIRE(c.SpeedIndex >= 0 && c.SpeedIndex < 4);
    REQUIRE(c.ReadSettingsIndex >= 0 && c.ReadSettingsIndex < 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFolder folder;
    folder.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const auto decoded = decodeCommConditions(bytes);
    if (decoded) {
        requireInRange(*decoded);
        // The four fields are the first eight bytes; anything after them is ignored.
        REQUIRE(encodeCommConditions(*decoded) == bytes.substr(0, kCommConditionsRecordSize));
    }

    const std::string path = folder.path(kCommConditionsFileName);
    fuzz::writeBytes(path, bytes);
    const auto read = readCommConditions(path);
    REQUIRE(read.has_value() == decoded.has_value());
    if (read)
        REQUIRE(sameConditions(*read, *decoded));
    REQUIRE(*fuzz::readBytes(path) == bytes); // reading never writes

    if (!read) {
        // What start-up does with a file it cannot use: defaults, stored.
        auto state = std::make_unique<ProgramState>();
        state->conditions.UnitCount = 7;
        fuzz::RecordingPrompter prompter;
        const bool written = ApplyDefaultConditions(*state, prompter, {}, path);
        REQUIRE(sameConditions(state->conditions, CommConditions{}));
        REQUIRE(!prompter.messages.empty());
        if (written) {
            const auto again = readCommConditions(path);
            REQUIRE(again && sameConditions(*again, CommConditions{}));
        }
        fuzz::requireKeptCopyIsOriginal(path, bytes);
    }
    return 0;
}
