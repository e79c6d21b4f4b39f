#include "config/name_file.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::bytesOf;
using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

class NameFileTest : public ::testing::Test {
protected:
    test::TempFolder folder{"name-file"};
    ProgramState state;
    ScriptedPrompter prompter;

    static std::array<std::string, kMaxUnits> unitNamesOf(const ProgramState& s)
    {
        std::array<std::string, kMaxUnits> names;
        for (int u = 0; u < kMaxUnits; ++u)
            names[u] = s.names[u].unit;
        return names;
    }
};

// One record as the file holds it: length-prefixed texts, then zeros.
std::string recordOf(const std::vector<std::string>& texts)
{
    std::string record;
    for (const std::string& t : texts) {
        record.push_back(static_cast<char>(t.size()));
        record.push_back('\0');
        record += t;
    }
    record.resize(kNameRecordSize, '\0');
    return record;
}

TEST_F(NameFileTest, FirstLoadCreatesDefaultFileThatReadsBack)
{
    EXPECT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(state.names[0].unit, "Channel 0");
    EXPECT_EQ(state.names[31].unit, "Channel 31");
    EXPECT_EQ(state.names[31].timeSignal[7], "TS8");

    const std::string bytes = readBytes(kNameFileName);
    ASSERT_EQ(bytes.size(), 4096u);
    const std::string record0 =
        bytesOf({9,   0,   'C', 'h', 'a', 'n', 'n', 'e', 'l', ' ', '0', 3,   0,   'T', 'S', '1', 3,
                 0,   'T', 'S', '2', 3,   0,   'T', 'S', '3', 3,   0,   'T', 'S', '4', 3,   0,   'T',
                 'S', '5', 3,   0,   'T', 'S', '6', 3,   0,   'T', 'S', '7', 3,   0,   'T', 'S', '8'}) +
        std::string(128 - 51, '\0');
    EXPECT_EQ(bytes.substr(0, 128), record0);
    EXPECT_EQ(bytes.substr(128 * 31, 128),
              recordOf({"Channel 31", "TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS7", "TS8"}));

    ProgramState loaded;
    EXPECT_EQ(NameLoad(loaded, prompter), NameLoadResult::Loaded);
    EXPECT_EQ(unitNamesOf(loaded), unitNamesOf(state));
    EXPECT_EQ(readBytes(kNameFileName), bytes);
}

TEST_F(NameFileTest, WesternTextsRoundTripAsSingleBytes)
{
    ASSERT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    auto entered = unitNamesOf(state);
    entered[0] = "Oven-12chars"; // 12
    entered[1] = "";
    entered[2] = "éééééééééééé"; // 12 characters, 24 UTF-8 bytes
    entered[3] = "Düse €5";
    ASSERT_EQ(SaveChannelNames(state, prompter, entered), NameSaveResult::Saved);
    EXPECT_TRUE(prompter.messages.empty());

    const std::string bytes = readBytes(kNameFileName);
    EXPECT_EQ(bytes.substr(128 * 1, 2), bytesOf({0, 0}));
    EXPECT_EQ(bytes.substr(128 * 2, 14), bytesOf({12, 0}) + std::string(12, '\xE9'));
    EXPECT_EQ(bytes.substr(128 * 3, 9), bytesOf({7, 0, 'D', 0xFC, 's', 'e', ' ', 0x80, '5'}));

    ProgramState loaded;
    ASSERT_EQ(NameLoad(loaded, prompter), NameLoadResult::Loaded);
    EXPECT_EQ(unitNamesOf(loaded), entered);
}

TEST_F(NameFileTest, NamesThatDoNotFitAreRefusedAndNothingChanges)
{
    ASSERT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    const std::string before = readBytes(kNameFileName);
    struct Case {
        const char* name;
        std::string expectedMessage;
    };
    const Case cases[] = {
        {"Ofen 温度", codePageRefusedNameMessage("Ofen 温度")},
        {"Kiln \xF0\x9F\x94\xA5", codePageRefusedNameMessage("Kiln \xF0\x9F\x94\xA5")},
        {"bad \xC3", codePageRefusedNameMessage("bad \xC3")}, // malformed UTF-8
        {"Thirteen-char", kChannelNameLengthMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter boxes;
        auto entered = unitNamesOf(state);
        entered[4] = c.name;
        EXPECT_EQ(SaveChannelNames(state, boxes, entered), NameSaveResult::Refused);
        EXPECT_EQ(boxes.messageTexts(), std::vector<std::string>{c.expectedMessage});
        EXPECT_EQ(state.names[4].unit, "Channel 4");
        EXPECT_EQ(readBytes(kNameFileName), before);
    }

    std::array<std::string, 8> signals{"a", "b", "c", "d", "e", "f", "g", "Thirteen-char"};
    EXPECT_EQ(SaveTimeSignalNames(state, prompter, 0, signals), NameSaveResult::Refused);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kTimeSignalNameLengthMessage});
    EXPECT_EQ(state.names[0].timeSignal[0], "TS1");
    EXPECT_EQ(SaveTimeSignalNames(state, prompter, 32, {}), NameSaveResult::Refused);
}

TEST_F(NameFileTest, TimeSignalNamesChangeOnlyTheirUnitsRecord)
{
    ASSERT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    const std::string before = readBytes(kNameFileName);
    const std::array<std::string, 8> signals{"Heat", "Cool", "", "Fan", "Door", "Gas", "Vent", "Horn 12 char"};
    ASSERT_EQ(SaveTimeSignalNames(state, prompter, 7, signals), NameSaveResult::Saved);

    const std::string after = readBytes(kNameFileName);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 128 * 7), before.substr(0, 128 * 7));
    EXPECT_EQ(after.substr(128 * 8), before.substr(128 * 8));
    EXPECT_EQ(after.substr(128 * 7, 128),
              recordOf({"Channel 7", "Heat", "Cool", "", "Fan", "Door", "Gas", "Vent", "Horn 12 char"}));
}

TEST_F(NameFileTest, WriteFailureKeepsNewNamesInMemory)
{
    std::array<std::string, kMaxUnits> names;
    for (int u = 0; u < kMaxUnits; ++u)
        names[u] = "Unit " + std::to_string(u);
    EXPECT_EQ(SaveChannelNames(state, prompter, names, "no-such-folder/KV3NAME.DAT"), NameSaveResult::WriteFailed);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kFileFailureText});
    EXPECT_EQ(state.names[9].unit, "Unit 9");
}

TEST_F(NameFileTest, DamagedFilesAreReplacedByDefaultsWithMessage)
{
    const std::string valid = *encodeUnitNames(defaultUnitNames());
    auto withLength = [&](std::size_t offset, int16_t length) {
        std::string image = valid;
        image[offset] = static_cast<char>(length & 0xFF);
        image[offset + 1] = static_cast<char>((length >> 8) & 0xFF);
        return image;
    };
    auto withRecord = [&](int unit, const std::string& record) {
        std::string image = valid;
        image.replace(static_cast<std::size_t>(unit) * kNameRecordSize, kNameRecordSize, record);
        return image;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"short file", valid.substr(0, 4095)},
        {"unit name length 200", withLength(128 * 5, 200)},
        {"unit name length -1", withLength(128 * 31, -1)},
        {"last time-signal length 200", withLength(128 * 2 + 11 + 5 * 7, 200)},
        {"well-formed 13-character name",
         withRecord(6, recordOf({"Thirteen-char", "TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS7", "TS8"}))},
    };
    for (const auto& [what, image] : cases) {
        SCOPED_TRACE(what);
        writeBytes(kNameFileName, image);
        ProgramState fresh;
        ScriptedPrompter boxes;
        EXPECT_EQ(NameLoad(fresh, boxes), NameLoadResult::Damaged);
        EXPECT_EQ(boxes.messageTexts(), std::vector<std::string>{damagedFileMessage(kNameFileName)});
        EXPECT_EQ(fresh.names[5].unit, "Channel 5");
        EXPECT_EQ(readBytes(kNameFileName), valid);
    }
}

} // namespace
} // namespace vantrel
