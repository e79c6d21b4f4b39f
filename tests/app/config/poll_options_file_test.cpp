/*
 * Tests the Polling.conf options file: the round trip through encodePollOptions and
 * decodePollOptions, the text that decoding accepts or refuses, loading at startup, and storing a
 * change with ApplyPollOptions. decodePollOptions returns an empty optional for text it cannot
 * read. loadPollOptions then falls back to the defaults, shows a box and, unless its flag is set,
 * keeps a damaged copy and writes the defaults over the file. ApplyPollOptions writes only its own
 * file, and writes only when the options change.
 */
#include "config/poll_options_file.h"

#include "config/comm_conditions_file.h"
#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/damaged_copy.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel {
namespace {

using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

TEST(PollOptionsFile, ReadsWhatItWritesAndRefusesWhatItCannotRead)
{
    for (bool on : {false, true}) {
        PollOptions options;
        options.AskSilentOnce = on;
        EXPECT_EQ(decodePollOptions(encodePollOptions(options)), options) << on;
    }
    // Lines take the form "name = value", with spaces or tabs allowed around each part. Comments,
    // blank lines and unknown names are skipped, and empty text gives the default of false. The
    // value must be yes or no; a missing value or a missing "=" counts as damage.
    const struct {
        const char* text;
        std::optional<bool> askSilentOnce; // nullopt: damaged
    } cases[] = {
        {"", false},
        {"silent_unit_one_item = yes\n", true},
        {"silent_unit_one_item=no", false},
        {"  silent_unit_one_item =\tyes  \r\n", true},
        {"# comment\n\nsilent_unit_one_item = yes\n", true},
        {"later_option = 3\nsilent_unit_one_item = yes\n", true}, // a later version's name is passed over
        {"silent_unit_one_item = maybe\n", std::nullopt},
        {"silent_unit_one_item = \n", std::nullopt},
        {"silent_unit_one_item yes\n", std::nullopt},
        {"\x01\x00\x00\x00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decodePollOptions(c.text);
        ASSERT_EQ(decoded.has_value(), c.askSilentOnce.has_value());
        if (decoded)
            EXPECT_EQ(decoded->AskSilentOnce, *c.askSilentOnce);
    }
}

TEST(PollOptionsFile, StartUpReadsTheFileAndReplacesADamagedOne)
{
    test::TempFolder folder{"poll-options"};
    ScriptedPrompter prompter;

    // Missing: the protocol's way, and nothing to say.
    EXPECT_FALSE(loadPollOptions(prompter, false).AskSilentOnce);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(kPollOptionsFileName));

    writeBytes(kPollOptionsFileName, "silent_unit_one_item = yes\n");
    EXPECT_TRUE(loadPollOptions(prompter, false).AskSilentOnce);
    EXPECT_TRUE(prompter.messages.empty());

    // Damaged: kept beside itself, told, and the defaults written over it.
    const std::string damaged = "silent_unit_one_item = sometimes\n";
    writeBytes(kPollOptionsFileName, damaged);
    // A damaged file still yields the defaults, with exactly one box; the side copy holds the
    // damaged text and the file now decodes to the defaults.
    EXPECT_FALSE(loadPollOptions(prompter, false).AskSilentOnce);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("Polling.conf is damaged"), std::string::npos);
    EXPECT_EQ(readBytes(damagedCopyPath(kPollOptionsFileName)), damaged);
    EXPECT_EQ(decodePollOptions(readBytes(kPollOptionsFileName)), PollOptions{});

    // In a folder the program does not write to, the file stays as it is.
    writeBytes(kPollOptionsFileName, damaged);
    // Removing the earlier copy means that its absence afterwards proves no copy was made with the
    // flag set; the box is still shown, which makes the count 2.
    std::filesystem::remove(damagedCopyPath(kPollOptionsFileName));
    EXPECT_FALSE(loadPollOptions(prompter, true).AskSilentOnce);
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(readBytes(kPollOptionsFileName), damaged);
    EXPECT_FALSE(std::filesystem::exists(damagedCopyPath(kPollOptionsFileName)));
}

// OK stores a changed option in its own file and leaves the conditions' record alone.
TEST(PollOptionsFile, OkStoresAChangedOptionBesideTheConditions)
{
    test::TempFolder folder{"poll-options"};
    ScriptedPrompter prompter;
    ProgramState state;
    // A conditions record with a non-default unit count gives the later comparison something to
    // show that storing the options leaves it alone.
    state.conditions.UnitCount = 8;
    ASSERT_TRUE(writeCommConditions(state.conditions));
    const std::string record = readBytes(kCommConditionsFileName);

    PollOptions on;
    on.AskSilentOnce = true;
    // Unchanged: nothing written.
    EXPECT_TRUE(ApplyPollOptions(state, prompter, PollOptions{}));
    EXPECT_FALSE(std::filesystem::exists(kPollOptionsFileName));

    EXPECT_TRUE(ApplyPollOptions(state, prompter, on));
    EXPECT_TRUE(state.pollOptions.AskSilentOnce);
    EXPECT_EQ(decodePollOptions(readBytes(kPollOptionsFileName)), on);
    EXPECT_EQ(readBytes(kCommConditionsFileName), record);
    EXPECT_EQ(record.size(), static_cast<size_t>(kCommConditionsRecordSize));
    EXPECT_TRUE(prompter.messages.empty());

    // A write that fails is told, and the option in use stays.
    const std::string nowhere = (folder.path() / "missing" / kPollOptionsFileName).string();
    EXPECT_FALSE(ApplyPollOptions(state, prompter, PollOptions{}, nowhere));
    EXPECT_TRUE(state.pollOptions.AskSilentOnce);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find(nowhere), std::string::npos);
}

} // namespace
} // namespace vantrel
