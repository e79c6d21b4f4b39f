/*
 * Tests the name file: 32 records of kNameRecordSize bytes. Each record holds the unit name and
 * eight time-signal names, each stored as a two-byte length followed by single-byte text. The
 * tests cover the default file, round trips of western characters, refusals, and single-record
 * saves. They also cover write failure and the recovery of a damaged file. There the file is
 * copied beside it, only bad records get their defaults, and the message names the affected units.
 */
#include "config/name_file.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>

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
        // Only the channel names are gathered, so whole tables of names can be compared in one
        // step.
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
        // The length is written as one byte plus a zero high byte and counts std::string bytes, so
        // it matches the file only for single-byte texts under 256 bytes.
        record.push_back(static_cast<char>(t.size()));
        record.push_back('\0');
        record += t;
    }
    // Pads with zeros to the full record size.
    record.resize(kNameRecordSize, '\0');
    return record;
}

TEST_F(NameFileTest, FirstLoadCreatesDefaultFileThatReadsBack)
{
    // First load creates the file without any message.
    EXPECT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(state.names[0].unit, "Channel 0");
    EXPECT_EQ(state.names[31].unit, "Channel 31");
    EXPECT_EQ(state.names[31].timeSignal[7], "TS8");

    const std::string bytes = readBytes(kNameFileName);
    // 32 records of 128 bytes each.
    ASSERT_EQ(bytes.size(), 4096u);
    // "Channel 0" takes 2 + 9 bytes and each "TSn" takes 2 + 3 bytes: 11 + 8 × 5 = 51. The
    // remaining 77 bytes are zeros.
    const std::string record0 =
        bytesOf({9,   0,   'C', 'h', 'a', 'n', 'n', 'e', 'l', ' ', '0', 3,   0,   'T', 'S', '1', 3,
                 0,   'T', 'S', '2', 3,   0,   'T', 'S', '3', 3,   0,   'T', 'S', '4', 3,   0,   'T',
                 'S', '5', 3,   0,   'T', 'S', '6', 3,   0,   'T', 'S', '7', 3,   0,   'T', 'S', '8'}) +
        std::string(128 - 51, '\0');
    EXPECT_EQ(bytes.substr(0, 128), record0);
    EXPECT_EQ(bytes.substr(128 * 31, 128),
              recordOf({"Channel 31", "TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS7", "TS8"}));

    ProgramState loaded;
    // The second load reads the file without rewriting it; its bytes stay the same.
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
    // The empty name is stored as length 0.
    EXPECT_EQ(bytes.substr(128 * 1, 2), bytesOf({0, 0}));
    // Each é becomes the single byte 0xE9, so the length is 12 characters, not 24 bytes.
    EXPECT_EQ(bytes.substr(128 * 2, 14), bytesOf({12, 0}) + std::string(12, '\xE9'));
    // 7 characters; ü and € each take one byte in the file.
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
    // Characters the code page lacks and malformed UTF-8 get the code-page message; 13 characters
    // get the length message. Each refusal leaves memory and the file unchanged.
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
    // A 13-character time-signal name gets its own length message, and the unit's names are kept.
    EXPECT_EQ(SaveTimeSignalNames(state, prompter, 0, signals), NameSaveResult::Refused);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kTimeSignalNameLengthMessage});
    EXPECT_EQ(state.names[0].timeSignal[0], "TS1");
    // Unit 32 is past the last unit, so it is refused.
    EXPECT_EQ(SaveTimeSignalNames(state, prompter, 32, {}), NameSaveResult::Refused);
}

TEST_F(NameFileTest, TimeSignalNamesChangeOnlyTheirUnitsRecord)
{
    ASSERT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    const std::string before = readBytes(kNameFileName);
    // "Horn 12 char" has exactly 12 characters and is accepted.
    const std::array<std::string, 8> signals{"Heat", "Cool", "", "Fan", "Door", "Gas", "Vent", "Horn 12 char"};
    ASSERT_EQ(SaveTimeSignalNames(state, prompter, 7, signals), NameSaveResult::Saved);

    const std::string after = readBytes(kNameFileName);
    ASSERT_EQ(after.size(), before.size());
    // The records before and after unit 7 keep their bytes.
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
    // The folder does not exist, so the write fails. The message is kFileFailureText alone, and
    // the new names stay in memory.
    EXPECT_EQ(SaveChannelNames(state, prompter, names, "no-such-folder/KV3NAME.DAT"), NameSaveResult::WriteFailed);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kFileFailureText});
    EXPECT_EQ(state.names[9].unit, "Unit 9");
}

// A file of the user's own names, so that a unit given its defaults shows.
UnitNameTable userNames()
{
    // These names differ from the defaults ("Channel n", "TSn"), so a record that was given its
    // defaults stands out.
    UnitNameTable table{};
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        table[unit].unit = "Kiln " + std::to_string(unit);
        for (int ts = 0; ts < 8; ++ts)
            table[unit].timeSignal[ts] = "Step " + std::to_string(ts + 1);
    }
    return table;
}

TEST_F(NameFileTest, DamagedFileIsKeptBesideAndOnlyItsBadRecordsAreDefaulted)
{
    // A well-formed image, which the cases then damage in chosen places.
    const std::string valid = *encodeUnitNames(userNames());
    // Overwrites two-byte length fields, low byte first. A negative length is stored in two's
    // complement, so -3 becomes 0xFD, 0xFF.
    auto withLengths = [&](std::vector<std::pair<std::size_t, int16_t>> lengths) {
        std::string image = valid;
        for (const auto& [offset, length] : lengths) {
            image[offset] = static_cast<char>(length & 0xFF);
            image[offset + 1] = static_cast<char>((length >> 8) & 0xFF);
        }
        return image;
    };
    auto withRecord = [&](int unit, const std::string& record) {
        std::string image = valid;
        image.replace(static_cast<std::size_t>(unit) * kNameRecordSize, kNameRecordSize, record);
        return image;
    };
    // The fixed seed gives the same 4096 noise bytes on every run.
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < kNameFileSize; ++i)
        noise.push_back(static_cast<char>(random() & 0xFF));
    std::vector<int> everyUnit(kMaxUnits);
    std::iota(everyUnit.begin(), everyUnit.end(), 0);
    // Where field 0 (unit name) .. 8 (TS8) of a unit's record starts.
    auto field = [](int unit, int index) {
        // Adds 2 plus the text length for each earlier field. For example, field(16, 1) is 16 ×
        // 128 + 2 + 7 ("Kiln 16") = 2057.
        std::size_t at = static_cast<std::size_t>(unit) * kNameRecordSize;
        const UnitNames names = userNames()[unit];
        for (int f = 0; f < index; ++f)
            at += 2 + (f == 0 ? names.unit : names.timeSignal[f - 1]).size();
        return at;
    };

    struct Case {
        const char* what;
        std::string image;
        std::vector<int> defaulted;
        std::string sentence;
    };
    // Lengths past the record (500, 200, 99), lengths below zero and a length of 13 each give only
    // their own unit the defaults. The message groups units into runs such as "3 to 5". A file cut
    // in unit 30's record defaults units 30 and 31. For random or empty bytes every unit is
    // defaulted and no "Only units" sentence appears.
    const Case cases[] = {
        {"two bad lengths after record 15",
         withLengths({{field(16, 0), 500}, {field(20, 1), -3}}),
         {16, 20},
         "Only units 16 and 20 get them; the other units keep their names."},
        {"a run of records",
         withLengths({{field(3, 8), 13}, {field(4, 0), 200}, {field(5, 4), -1}, {field(9, 0), 99}}),
         {3, 4, 5, 9},
         "Only units 3 to 5 and 9 get them; the other units keep their names."},
        {"last time-signal length -3",
         withLengths({{field(31, 8), -3}}),
         {31},
         "Only unit 31 gets them; the other units keep their names."},
        {"well-formed 13-character name",
         withRecord(6, recordOf({"Thirteen-char", "TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS7", "TS8"})),
         {6},
         "Only unit 6 gets them; the other units keep their names."},
        {"short file",
         valid.substr(0, 128 * 30 + 60),
         {30, 31},
         "Only units 30 and 31 get them; the other units keep their names."},
        {"random bytes", noise, everyUnit, ""},
        {"empty", "", everyUnit, ""},
    };
    const std::string copyPath = (folder.path() / "KV3NAME.DAT.damaged").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(kNameFileName, c.image);
        // A stale copy is planted, so the test proves the copy is replaced with this case's bytes.
        writeBytes(copyPath, "an older copy");
        ProgramState fresh;
        ScriptedPrompter boxes;

        EXPECT_EQ(NameLoad(fresh, boxes), NameLoadResult::Damaged);

        UnitNameTable expected = userNames();
        for (int unit : c.defaulted)
            expected[unit] = defaultUnitNames()[unit];
        EXPECT_EQ(readBytes(copyPath), c.image);
        EXPECT_EQ(boxes.messageTexts(),
                  std::vector<std::string>{"The file KV3NAME.DAT is damaged. Its default settings are used. " +
                                           (c.sentence.empty() ? "" : c.sentence + " ") +
                                           "The damaged file was kept as " + copyPath + "."});
        EXPECT_EQ(encodeUnitNames(fresh.names), encodeUnitNames(expected));
        EXPECT_EQ(fresh.names[c.defaulted.back()].timeSignal[7], "TS8");
        // No partial case touches unit 15, so it keeps "Kiln 15" unless every unit was defaulted.
        EXPECT_EQ(fresh.names[15].unit, c.defaulted.size() == kMaxUnits ? "Channel 15" : "Kiln 15");
        // The file is rewritten with the recovered table.
        EXPECT_EQ(readBytes(kNameFileName), *encodeUnitNames(expected));
    }
}

TEST_F(NameFileTest, DamagedFileThatCannotBeCopiedIsLeftAsItIs)
{
    std::string image = *encodeUnitNames(userNames());
    // Sets the low byte of unit 2's name length to 50, more than "Kiln 2" holds.
    image[128 * 2] = 50;
    writeBytes(kNameFileName, image);
    // A directory with the copy's name makes the copy impossible.
    std::filesystem::create_directory("KV3NAME.DAT.damaged");

    EXPECT_EQ(NameLoad(state, prompter), NameLoadResult::Damaged);

    const DamagedCopy notKept{(folder.path() / "KV3NAME.DAT.damaged").string(), false};
    // The message says no copy was made and still names unit 2.
    EXPECT_EQ(prompter.messageTexts(),
              std::vector<std::string>{damagedFileMessage(kNameFileName, notKept, salvagedNamesSentence({2}))});
    // The file is left unchanged, but memory uses the recovered table: unit 1 keeps its name and
    // unit 2 gets its default.
    EXPECT_EQ(readBytes(kNameFileName), image);
    EXPECT_EQ(state.names[1].unit, "Kiln 1");
    EXPECT_EQ(state.names[2].unit, "Channel 2");
}

TEST_F(NameFileTest, SavingOverADamagedFileKeepsItBeside)
{
    state.names = userNames();
    const std::string damaged = bytesOf({0xFF, 0xFF, 'x'});
    writeBytes(kNameFileName, damaged);
    // A save over a file that cannot be decoded first copies its bytes aside, then writes the
    // whole table.
    ASSERT_EQ(SaveTimeSignalNames(state, prompter, 0, state.names[0].timeSignal), NameSaveResult::Saved);
    EXPECT_EQ(readBytes("KV3NAME.DAT.damaged"), damaged);
    EXPECT_EQ(readBytes(kNameFileName), *encodeUnitNames(userNames()));

    // A good file being replaced leaves the copy alone.
    ASSERT_EQ(SaveTimeSignalNames(state, prompter, 1, state.names[1].timeSignal), NameSaveResult::Saved);
    EXPECT_EQ(readBytes("KV3NAME.DAT.damaged"), damaged);
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
} // namespace vantrel
