/*
 * Tests the eight-byte communication conditions record and the paths that load and store it.
 * Encoding and decoding are checked directly. Loading either creates the defaults, reads a good
 * file, or copies a damaged file aside under a ".damaged" name before the defaults replace it.
 * OpuningCommOK and MainCommOK each store the conditions shown in a dialog. Each test runs in its
 * own TempFolder, and bare names such as "KV3INIT.DAT.damaged" are expected to land inside it.
 * FileWatchingPrompter snapshots the file at every message, so a test can tell whether the user
 * was told before or after the file changed.
 */
#include "config/comm_conditions_file.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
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

// Remembers, with every box, what the conditions file held while it was shown.
class FileWatchingPrompter final : public Prompter {
public:
    // One entry per message() call, in the order they were shown.
    std::vector<std::string> texts;
    // Runs parallel to texts: entry i holds the conditions file's bytes at the moment message i
    // was shown.
    std::vector<std::string> fileWhileShown;

    // The title argument is ignored; only the text and a snapshot of the file by its bare name are
    // kept.
    void message(const std::string& text, const std::string&) override
    {
        texts.push_back(text);
        fileWhileShown.push_back(readBytes(kCommConditionsFileName));
    }
    // Every question is answered no and every file dialog is cancelled, so code that asks would
    // take its refusing branch.
    bool askYesNo(const std::string&, const std::string&, QuestionIcon) override { return false; }
    std::optional<std::string> saveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> openFileName(const FileDialogRequest&) override { return std::nullopt; }
};

class CommConditionsTest : public ::testing::Test {
protected:
    // Declared first, so the folder exists before state and prompter are built and is removed only
    // after they are gone.
    test::TempFolder folder{"comm-conditions"};
    ProgramState state;
    ScriptedPrompter prompter;

    // Sets the four fields by name, so the argument order is count, port, speed, reading. A
    // default-built CommConditions{} is what the default-state checks compare against.
    static CommConditions conditions(int16_t count, int16_t port, int16_t speed, int16_t read)
    {
        CommConditions c;
        c.UnitCount = count;
        c.PortIndex = port;
        c.SpeedIndex = speed;
        c.ReadSettingsIndex = read;
        return c;
    }
};

TEST_F(CommConditionsTest, DefaultsAreWrittenAndOpuningShowsBeforeTheMessage)
{
    // The starting values are all non-default, so the reset to CommConditions{} can be seen.
    state.conditions = conditions(7, 3, 2, 1);
    std::vector<std::string> order;
    // Records how many messages existed when the callback ran, so "Opuning with 0" proves it ran
    // once and before the message.
    auto showOpuning = [&] { order.push_back("Opuning with " + std::to_string(prompter.messages.size())); };
    EXPECT_TRUE(ApplyDefaultConditions(state, prompter, showOpuning));
    // The default record is unit count 1 with port, speed and reading 0, each held in two bytes,
    // low byte first.
    EXPECT_EQ(readBytes(kCommConditionsFileName), bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(sameConditions(state.conditions, CommConditions{}));
    EXPECT_EQ(order, std::vector<std::string>{"Opuning with 0"}); // shown once, before the message
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kDefaultConditionsMessage});
}

TEST_F(CommConditionsTest, RecordRoundTripsAndIsLittleEndian)
{
    const CommConditions c = conditions(32, 7, 3, 1);
    // Each int16_t field takes two bytes, low byte first: 32 becomes {32, 0} and 7 becomes {7, 0}.
    EXPECT_EQ(encodeCommConditions(c), bytesOf({32, 0, 7, 0, 3, 0, 1, 0}));
    ASSERT_TRUE(writeCommConditions(c));
    const auto back = readCommConditions();
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameConditions(*back, c));
}

TEST_F(CommConditionsTest, ShortOrOutOfRangeRecordsReadAsMissing)
{
    // Empty and 7 bytes are too short for the eight-byte record. The round-trip test reads back
    // count 32, port 7, speed 3 and reading 1. Count 0, count 99, port 8, speed 4 and reading 2
    // fail, and so does 0xFFFF, which is -1 as an int16_t. None of these returns a value.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"7 bytes", bytesOf({1, 0, 0, 0, 0, 0, 0})},
        {"count 0", bytesOf({0, 0, 0, 0, 0, 0, 0, 0})},
        {"count 99", bytesOf({99, 0, 0, 0, 0, 0, 0, 0})},
        {"count -1", bytesOf({0xFF, 0xFF, 0, 0, 0, 0, 0, 0})},
        {"port 8", bytesOf({1, 0, 8, 0, 0, 0, 0, 0})},
        {"speed 4", bytesOf({1, 0, 0, 0, 4, 0, 0, 0})},
        {"reading 2", bytesOf({1, 0, 0, 0, 0, 0, 2, 0})},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeBytes(kCommConditionsFileName, bytes);
        EXPECT_FALSE(readCommConditions());
    }
    // The optional path argument reads another file; a file that does not exist also reads as no
    // value.
    EXPECT_FALSE(readCommConditions("no-such-file"));
}

TEST_F(CommConditionsTest, DamagedFileIsKeptAndToldBeforeTheDefaultsReplaceIt)
{
    // The fixed seed gives the same eight bytes on every run. The ASSERT proves they really fail
    // to decode, so this case is truly a damaged one.
    std::mt19937 random(12);
    std::string noise;
    for (int i = 0; i < 8; ++i)
        noise.push_back(static_cast<char>(random() & 0xFF));
    ASSERT_FALSE(decodeCommConditions(noise));
    // The copy sits beside the file in the temp folder; its absolute path is what the message
    // quotes.
    const std::string copyPath = (folder.path() / "KV3INIT.DAT.damaged").string();
    const std::pair<const char*, std::string> cases[] = {
        {"4 bytes", bytesOf({5, 0, 1, 0})},
        {"random bytes", noise},
        {"99 units", bytesOf({99, 0, 2, 0, 1, 0, 0, 0})},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeBytes(kCommConditionsFileName, bytes);
        // A stale copy is planted first, so the test proves the copy is overwritten with the
        // damaged bytes.
        writeBytes(copyPath, "an older copy");
        ProgramState fresh;
        fresh.conditions = conditions(7, 3, 2, 1);
        FileWatchingPrompter boxes;
        int opuningShown = 0;
        // Fails if a message was already shown when the callback runs, fixing the order: callback,
        // then box.
        auto showOpuning = [&] {
            EXPECT_TRUE(boxes.texts.empty()) << "Opuning comes before the message";
            ++opuningShown;
        };

        EXPECT_EQ(loadCommConditions(fresh, boxes, showOpuning), ConditionsLoadResult::Damaged);

        EXPECT_EQ(opuningShown, 1);
        EXPECT_EQ(readBytes(copyPath), bytes);
        ASSERT_EQ(boxes.texts.size(), 1u);
        // A single box: the damaged-file sentence with the copy's path, a newline, then the
        // default-conditions message. It is not two separate boxes.
        EXPECT_EQ(boxes.texts[0], "The file KV3INIT.DAT is damaged. Its default settings are used. The damaged file "
                                  "was kept as " +
                                      copyPath + ".\n" + kDefaultConditionsMessage);
        // The snapshot taken while the box was up still holds the damaged bytes. Only after the
        // user was told does the file become the default record.
        EXPECT_EQ(boxes.fileWhileShown[0], bytes) << "not replaced before the user was told";
        EXPECT_EQ(readBytes(kCommConditionsFileName), bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(sameConditions(fresh.conditions, CommConditions{}));
    }
}

TEST_F(CommConditionsTest, MissingOrGoodFileMakesNoCopy)
{
    FileWatchingPrompter boxes;
    // No file yields Created. An empty std::function is passed where the callback goes.
    EXPECT_EQ(loadCommConditions(state, boxes, {}), ConditionsLoadResult::Created);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{kDefaultConditionsMessage});
    // Unlike the damaged path, the default record is already written when the message shows.
    EXPECT_EQ(boxes.fileWhileShown[0], bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(writeCommConditions(conditions(9, 1, 2, 1)));
    // A good file yields Loaded with no further message; texts stays at the single earlier entry.
    EXPECT_EQ(loadCommConditions(state, boxes, {}), ConditionsLoadResult::Loaded);
    EXPECT_TRUE(sameConditions(state.conditions, conditions(9, 1, 2, 1)));
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("KV3INIT.DAT.damaged"));
}

TEST_F(CommConditionsTest, DamagedFileThatCannotBeCopiedIsLeftAsItIs)
{
    const std::string damaged = bytesOf({99, 0, 0, 0, 0, 0, 0, 0});
    writeBytes(kCommConditionsFileName, damaged);
    // A directory with the copy's name makes the copy impossible.
    std::filesystem::create_directory("KV3INIT.DAT.damaged"); // the copy cannot take this name
    FileWatchingPrompter boxes;

    EXPECT_EQ(loadCommConditions(state, boxes, {}), ConditionsLoadResult::Damaged);

    const std::string copyPath = (folder.path() / "KV3INIT.DAT.damaged").string();
    // damagedConditionsMessage with kept = false yields the "could not be made" wording checked
    // next. The damaged file is left untouched, yet memory still falls back to the defaults.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{damagedConditionsMessage({copyPath, false})});
    EXPECT_NE(
        boxes.texts[0].find("A copy could not be made as " + copyPath + ", so the damaged file is left as it is."),
        std::string::npos);
    EXPECT_EQ(readBytes(kCommConditionsFileName), damaged);
    EXPECT_TRUE(sameConditions(state.conditions, CommConditions{}));
}

TEST_F(CommConditionsTest, OpuningOkEndsTheProgramOnAnyChange)
{
    state.conditions = conditions(4, 1, 1, 0);
    ASSERT_TRUE(writeCommConditions(state.conditions));

    // The shown values match the file, so the result is Unchanged and no message is shown.
    EXPECT_EQ(OpuningCommOK(state, prompter, conditions(4, 1, 1, 0)), OpuningCommOkOutcome::Unchanged);
    EXPECT_TRUE(prompter.messages.empty());

    // A changed count is written, memory is updated and the conditions-changed message is shown.
    // The result tells the caller to end the program.
    EXPECT_EQ(OpuningCommOK(state, prompter, conditions(5, 1, 1, 0)), OpuningCommOkOutcome::EndProgram);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kConditionsChangedMessage});
    EXPECT_EQ(readBytes(kCommConditionsFileName), bytesOf({5, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(state.conditions.UnitCount, 5);
}

TEST_F(CommConditionsTest, OpuningOkComparesWithTheFileNotWithMemory)
{
    state.conditions = conditions(4, 1, 1, 0);
    ASSERT_TRUE(writeCommConditions(conditions(4, 2, 1, 0)));
    // Memory already equals the shown values, but the file holds port 2. A change is still
    // reported and the shown values are written, proving the comparison is made against the file.
    EXPECT_EQ(OpuningCommOK(state, prompter, conditions(4, 1, 1, 0)), OpuningCommOkOutcome::EndProgram);
    EXPECT_EQ(readBytes(kCommConditionsFileName), bytesOf({4, 0, 1, 0, 1, 0, 0, 0}));

    // A damaged file never holds the shown values: they are stored, the file kept beside.
    writeBytes(kCommConditionsFileName, bytesOf({99, 0}));
    // A two-byte file decodes to nothing, so it never equals the shown values. The shown values
    // are stored, and the damaged bytes are first copied to the ".damaged" file.
    EXPECT_EQ(OpuningCommOK(state, prompter, conditions(4, 1, 1, 0)), OpuningCommOkOutcome::EndProgram);
    EXPECT_EQ(readBytes(kCommConditionsFileName), bytesOf({4, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(readBytes("KV3INIT.DAT.damaged"), bytesOf({99, 0}));
}

// The system's reason follows the program's text.
std::string missingFolderMessage()
{
    // The expected text is kFileFailureText, a blank line as two CR LF pairs, then the absolute
    // form of the relative path and the system's reason.
    return std::string(kFileFailureText) + "\r\n\r\n" +
           std::filesystem::absolute("no-such-folder/KV3INIT.DAT").string() + ": No such file or directory.";
}

TEST_F(CommConditionsTest, OpuningOkWriteFailureChangesNothing)
{
    state.conditions = conditions(4, 1, 1, 0);
    // The write into a folder that does not exist fails, so the result is FileError. The count in
    // memory stays 4, not 6.
    EXPECT_EQ(OpuningCommOK(state, prompter, conditions(6, 1, 1, 0), "no-such-folder/KV3INIT.DAT"),
              OpuningCommOkOutcome::FileError);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{missingFolderMessage()});
    EXPECT_EQ(state.conditions.UnitCount, 4);
}

// MainCommOK always writes the shown values and applies them to memory. Only a change of port,
// speed or reading adds the restart message; a count-only change does not.
TEST_F(CommConditionsTest, MainOkWarnsOnlyWhenMoreThanTheCountChanged)
{
    struct Case {
        const char* what;
        CommConditions shown;
        bool restartMessage;
    };
    const Case cases[] = {
        {"nothing", conditions(4, 1, 1, 0), false}, {"count only", conditions(9, 1, 1, 0), false},
        {"port", conditions(4, 2, 1, 0), true},     {"speed", conditions(4, 1, 3, 0), true},
        {"reading", conditions(4, 1, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.conditions = conditions(4, 1, 1, 0);
        ScriptedPrompter boxes;
        const MainCommOkResult result = MainCommOK(state, boxes, c.shown);
        EXPECT_TRUE(result.applied);
        EXPECT_EQ(result.restartMessageShown, c.restartMessage);
        EXPECT_EQ(boxes.messageTexts(),
                  c.restartMessage ? std::vector<std::string>{kRestartToApplyMessage} : std::vector<std::string>{});
        EXPECT_TRUE(sameConditions(state.conditions, c.shown));
        // The file ends up holding exactly the encoding of the shown values in every case.
        EXPECT_EQ(readBytes(kCommConditionsFileName), encodeCommConditions(c.shown));
    }
}

TEST_F(CommConditionsTest, MainOkKeepsADamagedFileBesideOnlyWhenItIsDamaged)
{
    state.conditions = conditions(4, 1, 1, 0);
    // Three bytes cannot decode, so the first save copies them aside before writing.
    writeBytes(kCommConditionsFileName, bytesOf({4, 0, 1}));
    ASSERT_TRUE(MainCommOK(state, prompter, conditions(5, 1, 1, 0)).applied);
    EXPECT_EQ(readBytes("KV3INIT.DAT.damaged"), bytesOf({4, 0, 1}));

    ASSERT_TRUE(MainCommOK(state, prompter, conditions(6, 1, 1, 0)).applied);
    // The second save replaces a good file and leaves the earlier copy as it was.
    EXPECT_EQ(readBytes("KV3INIT.DAT.damaged"), bytesOf({4, 0, 1})) << "a good file is replaced without a copy";
    EXPECT_EQ(readBytes(kCommConditionsFileName), bytesOf({6, 0, 1, 0, 1, 0, 0, 0}));
}

TEST_F(CommConditionsTest, MainOkWriteFailureKeepsTheConditions)
{
    state.conditions = conditions(4, 1, 1, 0);
    // The missing folder makes the write fail. applied is false and the count in memory stays 4,
    // not 8.
    const MainCommOkResult result = MainCommOK(state, prompter, conditions(8, 1, 1, 0), "no-such-folder/KV3INIT.DAT");
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{missingFolderMessage()});
    EXPECT_EQ(state.conditions.UnitCount, 4);
}

} // namespace
} // namespace vantrel
