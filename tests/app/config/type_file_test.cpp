/*
 * Tests the unit type file. RegisterTypes asks before replacing an existing file, runs a store
 * callback that fills state.types, writes the encoded table and, only after a write, reinitialises
 * the unit settings. TypeLoad reads the file into state.types and reports Loaded, Missing or
 * Damaged. encodeTypeTable and decodeTypeTable convert between the table and the file image. Each
 * test runs in its own TempFolder, and relative paths such as kTypeFileName land in it.
 * ScriptedPrompter answers the yes/no question and records questions and messages, which proves
 * when something was or was not asked.
 */
#include "config/type_file.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
#include "settings/setting_window_model.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace vantrel {
namespace {

using test::bytesOf;
using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

class TypeFileTest : public ::testing::Test {
protected:
    test::TempFolder folder{"type-file"};
    ProgramState state;
    ScriptedPrompter prompter;
};

TEST_F(TypeFileTest, FirstRegistrationWritesWithoutAskingAndReadsBack)
{
    // 999 is a marker: finding 25 after the call shows the settings were reinitialised.
    state.settings.unit[3].fixed.FP = 999;
    int panelStores = 0;
    const auto result = RegisterTypes(state, prompter, [&] {
        ++panelStores;
        // The callback runs before the write, so the record it stores at index 5 appears in the
        // file.
        state.types[5] = TypeRecord{12, 3, 13, false, 2, false, true, false};
    });
    EXPECT_EQ(result, TypeRegistration::Written);
    EXPECT_EQ(panelStores, 1);
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(state.settings.unit[3].fixed.FP, 25) << "Datainitial must follow a registration";

    const std::string bytes = readBytes(kTypeFileName);
    // 512 bytes hold 32 records of 16 bytes each; 16 * 31 is the offset of the last record.
    ASSERT_EQ(bytes.size(), 512u);
    const std::string defaultRecord = bytesOf({0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // Records the callback left alone, the first and the last, carry the default record's
    // encoding.
    EXPECT_EQ(bytes.substr(0, 16), defaultRecord);
    EXPECT_EQ(bytes.substr(16 * 31, 16), defaultRecord);
    EXPECT_EQ(bytes.substr(16 * 5, 16), bytesOf({12, 0, 3, 0, 13, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0, 0}));

    ProgramState loaded;
    EXPECT_EQ(TypeLoad(loaded, prompter, kTypeFileName), TypeLoadResult::Loaded);
    EXPECT_EQ(loaded.types[5].InputType, 12);
    EXPECT_EQ(loaded.types[5].Alarm2Type, 13);
    EXPECT_EQ(loaded.types[5].LaAbsent, false);
    EXPECT_EQ(loaded.types[5].DxOption, 2);
    EXPECT_EQ(loaded.types[5].TsAbsent, true);
    EXPECT_EQ(loaded.types[5].OnOffAllowed, false);
    // Re-encoding the loaded table reproduces the file byte for byte.
    EXPECT_EQ(encodeTypeTable(loaded.types), bytes);
}

TEST_F(TypeFileTest, ExistingFileAsksFirstAndNoKeepsFileAndSettings)
{
    // An empty callback is allowed; this call only creates the file so the next one finds it.
    ASSERT_EQ(RegisterTypes(state, prompter, {}), TypeRegistration::Written);
    const std::string before = readBytes(kTypeFileName);
    state.settings.unit[0].fixed.FP = 999;

    // On No the callback is not run, the file and the settings stay as they were, and the
    // not-registered message is shown.
    prompter.yesNoAnswers = {false};
    bool stored = false;
    EXPECT_EQ(RegisterTypes(state, prompter,
                            [&] {
                                stored = true;
                                state.types[0].InputType = 7;
                            }),
              TypeRegistration::Declined);
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].text, kTypeRegisterQuestion);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kTypeNotRegisteredMessage});
    EXPECT_FALSE(stored);
    EXPECT_EQ(readBytes(kTypeFileName), before);
    EXPECT_EQ(state.settings.unit[0].fixed.FP, 999);

    prompter.yesNoAnswers = {true};
    EXPECT_EQ(RegisterTypes(state, prompter, [&] { state.types[0].InputType = 7; }), TypeRegistration::Written);
    EXPECT_EQ(readBytes(kTypeFileName)[0], 7);
    // After a Yes the settings are reinitialised, as on a first registration.
    EXPECT_EQ(state.settings.unit[0].fixed.FP, 25);
}

// A registration fills every unit with defaults: the setting window must no
// longer call them the file's or the unit's. A registration that did not
// happen leaves the marks alone.
TEST_F(TypeFileTest, RegistrationResetsTheOriginMarksButKeepsTheVisits)
{
    struct Case {
        const char* name;
        bool answer; // to the question (the file exists from the first case on)
        const char* path;
        TypeRegistration result;
    } cases[] = {
        {"written", true, kTypeFileName, TypeRegistration::Written},
        {"declined", false, kTypeFileName, TypeRegistration::Declined},
        {"write failed", true, "no-such-folder/KV3TYPE.DAT", TypeRegistration::WriteFailed},
    };
    ASSERT_EQ(RegisterTypes(state, prompter, {}), TypeRegistration::Written); // so the file exists
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const SettingOrigin before : {SettingOrigin::File, SettingOrigin::Unit, SettingOrigin::Changed}) {
            ProgramState s;
            s.settings.Origin.fill(before);
            // Units 0 to 2 are marked visited, and the marks must survive every outcome.
            s.settings.UnitsVisitedMask = 0x7u;
            s.StartupReadDone = true;
            prompter.yesNoAnswers = {c.answer};
            // The fourth argument replaces the file path; a missing folder makes the write fail.
            ASSERT_EQ(RegisterTypes(s, prompter, {}, c.path), c.result);
            // Only a written registration resets the origin marks to Defaults and clears
            // StartupReadDone; a declined or failed one leaves both untouched.
            const bool reset = c.result == TypeRegistration::Written;
            EXPECT_EQ(s.settings.Origin[0], reset ? SettingOrigin::Defaults : before);
            EXPECT_EQ(s.settings.Origin[31], reset ? SettingOrigin::Defaults : before);
            EXPECT_EQ(s.StartupReadDone, !reset);
            EXPECT_EQ(s.settings.UnitsVisitedMask, 0x7u); // no receive starts when a unit is chosen
            if (reset) {
                // After the reset, the status text for any unit reads as defaults.
                EXPECT_EQ(StatusText(s, 0), kStatusDefaults);
                EXPECT_EQ(StatusText(s, 2), kStatusDefaults);
            }
        }
    }
}

TEST_F(TypeFileTest, WriteFailureShowsFileMessageAndSkipsReinitialisation)
{
    state.settings.unit[0].fixed.FP = 999;
    // A failed write shows the shared file-failure text and skips reinitialisation, so FP stays
    // 999.
    EXPECT_EQ(RegisterTypes(state, prompter, {}, "no-such-folder/KV3TYPE.DAT"), TypeRegistration::WriteFailed);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kFileFailureText});
    EXPECT_EQ(state.settings.unit[0].fixed.FP, 999);
}

TEST_F(TypeFileTest, MissingFileGivesDefaultsWithoutMessage)
{
    // A missing file still replaces the table with defaults, such as InputType 0 and OnOffAllowed
    // true, and shows no message.
    state.types[2].InputType = 9;
    EXPECT_EQ(TypeLoad(state, prompter), TypeLoadResult::Missing);
    EXPECT_EQ(state.types[2].InputType, 0);
    EXPECT_EQ(state.types[2].OnOffAllowed, true);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(TypeFileTest, CodesWithoutListEntryAreKept)
{
    TypeTable table{};
    // 33 has no list entry but is kept, while 34 counts as damage in the next test.
    table[0].InputType = 33;
    writeBytes(kTypeFileName, encodeTypeTable(table));
    EXPECT_EQ(TypeLoad(state, prompter), TypeLoadResult::Loaded);
    EXPECT_EQ(state.types[0].InputType, 33);
}

TEST_F(TypeFileTest, DamagedFilesGiveDefaultsAndAreKeptBeside)
{
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(3);
    std::string noise;
    for (int i = 0; i < kTypeFileSize; ++i)
        noise.push_back(static_cast<char>(random() & 0xFF));
    struct Case {
        const char* what;
        std::size_t offset; // field to overwrite in a valid image (SIZE_MAX: truncate, NOISE: random bytes)
        int16_t value;
    };
    // SIZE_MAX and SIZE_MAX - 1 are sentinels that no field offset in a 512-byte image reaches.
    constexpr std::size_t kNoise = SIZE_MAX - 1;
    // Each case breaks one field of an otherwise valid image. Offsets count bytes from the file's
    // start: 16 * 4 + 0 is the first field of record 4, and 16 * 31 + 14 the last field of record
    // 31.
    const Case cases[] = {
        {"short file", SIZE_MAX, 0}, {"input type 34", 16 * 4 + 0, 34},    {"input type -1", 0, -1},
        {"alarm 1 type 14", 2, 14},  {"alarm 2 type 99", 16 * 31 + 4, 99}, {"LA flag 1", 6, 1},
        {"Dx option 3", 8, 3},       {"model flag 2", 16 * 31 + 14, 2},    {"random bytes", kNoise, 0},
    };
    const std::string copyPath = (folder.path() / "KV3TYPE.DAT.damaged").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramState fresh;
        // Preset to 5, so reading 0 afterwards proves the defaults replaced the table.
        fresh.types[1].InputType = 5;
        ScriptedPrompter boxes;
        TypeTable table{};
        table[1].InputType = 5;
        std::string image = encodeTypeTable(table);
        if (c.offset == SIZE_MAX) {
            // One byte short of a full file.
            image.resize(511);
        } else if (c.offset == kNoise) {
            image = noise;
        } else {
            // The value goes into two bytes at the offset, low byte first.
            image[c.offset] = static_cast<char>(c.value & 0xFF);
            image[c.offset + 1] = static_cast<char>((c.value >> 8) & 0xFF);
        }
        writeBytes(kTypeFileName, image);
        // An older copy is already there, to show the new damaged image overwrites it.
        writeBytes(copyPath, "an older copy");
        EXPECT_EQ(TypeLoad(fresh, boxes), TypeLoadResult::Damaged);
        EXPECT_EQ(fresh.types[1].InputType, 0);
        EXPECT_EQ(boxes.messageTexts(),
                  std::vector<std::string>{"The file KV3TYPE.DAT is damaged. Its default settings are used. The "
                                           "damaged file was kept as " +
                                           copyPath + "."});
        EXPECT_EQ(readBytes(copyPath), image);
        EXPECT_EQ(readBytes(kTypeFileName), image) << "the unit type dialog replaces it";
    }
}

TEST_F(TypeFileTest, RegistrationOverADamagedFileKeepsItBeside)
{
    // Three bytes cannot be a valid file, so this one counts as damaged.
    const std::string damaged = bytesOf({1, 2, 3});
    writeBytes(kTypeFileName, damaged);
    prompter.yesNoAnswers = {true};
    EXPECT_EQ(RegisterTypes(state, prompter, {}), TypeRegistration::Written);
    // Replacing a damaged file first keeps it beside, then writes the current table.
    EXPECT_EQ(readBytes("KV3TYPE.DAT.damaged"), damaged);
    EXPECT_EQ(readBytes(kTypeFileName), encodeTypeTable(state.types));

    // Replacing a good file makes no copy.
    std::filesystem::remove("KV3TYPE.DAT.damaged");
    prompter.yesNoAnswers = {true};
    EXPECT_EQ(RegisterTypes(state, prompter, {}), TypeRegistration::Written);
    EXPECT_FALSE(std::filesystem::exists("KV3TYPE.DAT.damaged"));
}

} // namespace
} // namespace vantrel
