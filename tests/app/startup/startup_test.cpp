/*
 * Runs the start-up core against a temporary program folder and a fake host. The tests check the
 * folders and files it creates, the defaults it fills, and how it reports each problem. The
 * fixture records the Opuning and unit type dialog hooks as they are called. After each run it
 * appends the prompter's message texts to the same list, so in `events` the hook calls always come
 * before the boxes. A damaged data file is kept beside its replacement under a `.damaged` name,
 * and a message names that copy.
 */
#include "startup/startup.h"

#include "config/comm_conditions_file.h"
#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "monitor/alarm_history.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace vantrel {
namespace {

using test::bytesOf;
using test::readBytes;
using test::writeBytes;
namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, program state and fake host.
class StartupTest : public ::testing::Test {
protected:
    test::TempFolder folder{"startup"};
    ProgramState state;
    test::FakeHost fake;
    // Hook calls in call order, followed by the message box texts added by run().
    std::vector<std::string> events;
    StartupHooks hooks;

    void SetUp() override
    {
        hooks.showOpuning = [this] { events.push_back("Opuning"); };
        // The entry shows whether the settings were still unfilled (FP 0) when the dialog hook
        // ran, which shows its order relative to the default filling.
        hooks.showUnitTypeDialog = [this] {
            // The dialog comes before the setting defaults are filled.
            events.push_back(state.settings.unit[0].fixed.FP == 0 ? "dialog" : "dialog after Datainitial");
        };
        // A non-default row, so the test can see start-up reset it to 1.
        state.history.HistoryRow = 50;
    }
    // Runs start-up and then appends each message box. The default conditions message is shortened
    // to "default message"; notices are not added.
    StartupOutcome run(const std::string& programFolder)
    {
        const auto outcome = RunStartupCore(state, fake.host, programFolder, hooks);
        for (const auto& box : fake.prompter.messages)
            events.push_back(box.text == kDefaultConditionsMessage ? "default message" : box.text);
        return outcome;
    }
    std::string path(const char* name) const { return (folder.path() / name).string(); }
};

TEST_F(StartupTest, EmptyFolderGetsFoldersFilesAndDefaults)
{
    // A relative program folder, entered from its parent.
    fs::current_path(folder.path().parent_path());
    // The bare folder name is given, so start-up must resolve it against the current folder (its
    // parent).
    const StartupOutcome outcome = run(folder.path().filename().string());

    // Start-up leaves the current folder set to the program folder.
    EXPECT_EQ(fs::current_path(), folder.path());
    for (const char* sub : {"Logging", "History", "Setdata"})
        EXPECT_TRUE(fs::is_directory(folder.path() / sub)) << sub;
    // The history file is named from the fake host's clock and created inside History.
    EXPECT_EQ(state.history.HistoryFileName, path("History/His_2026_12_12_9_7.txt"));
    EXPECT_TRUE(fs::is_regular_file(state.history.HistoryFileName));
    // With no conditions file, the defaults are written out as these bytes.
    EXPECT_EQ(readBytes(path("KV3INIT.DAT")), bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readBytes(path("KV3CHART.DAT")).size(), 544u);
    // The type file is written only by the unit type dialog, never by start-up itself.
    EXPECT_FALSE(fs::exists(folder.path() / "KV3TYPE.DAT")) << "the unit type dialog writes it";

    EXPECT_EQ(outcome.defaultConditionsApplied, 1);
    EXPECT_TRUE(outcome.unitTypeDialogNeeded);
    EXPECT_EQ(outcome.typeLoad, TypeLoadResult::Missing);
    EXPECT_EQ(outcome.chartLoad, ChartLoadResult::Created);
    EXPECT_EQ(events, (std::vector<std::string>{"Opuning", "dialog", "default message"}));

    // The defaults are exactly a default-constructed CommConditions.
    EXPECT_TRUE(sameConditions(state.conditions, CommConditions{}));
    EXPECT_EQ(state.history.HistoryRow, 1);
    // FP is filled afterwards even though it was 0 when the dialog hook ran.
    EXPECT_EQ(state.settings.unit[0].fixed.FP, 25);
    EXPECT_EQ(state.log.LogInterval, 1);
}

TEST_F(StartupTest, ExistingFilesAreLoadedWithoutMessages)
{
    CommConditions conditions;
    conditions.UnitCount = 5;
    conditions.PortIndex = 2;
    conditions.ReadSettingsIndex = 1;
    // Every file is written beforehand with non-default values, so that loading them can be told
    // apart from defaults.
    ASSERT_TRUE(writeCommConditions(conditions, path("KV3INIT.DAT")));
    TypeTable types{};
    types[0].InputType = 3;
    writeBytes(path("KV3TYPE.DAT"), encodeTypeTable(types));
    ProgramState chart;
    setChartDefaults(chart);
    chart.chart.ChartRunning = 1;
    chart.log.LoggingActive = 1;
    chart.log.LogInterval = 60;
    writeBytes(path("KV3CHART.DAT"), encodeChartFile(chart));

    const StartupOutcome outcome = run(folder.path().string());

    // With the type file present, no dialog is shown and no box appears.
    EXPECT_EQ(events, std::vector<std::string>{"Opuning"});
    EXPECT_EQ(outcome.defaultConditionsApplied, 0);
    EXPECT_FALSE(outcome.unitTypeDialogNeeded);
    EXPECT_TRUE(sameConditions(state.conditions, conditions));
    EXPECT_EQ(state.types[0].InputType, 3);
    EXPECT_EQ(state.settings.unit[0].other.Sh, 1820) << "Datainitial runs on the loaded types";
    EXPECT_EQ(state.chart.ChartRunning, 1);
    EXPECT_EQ(state.log.LoggingActive, 1);
    EXPECT_EQ(state.log.LogInterval, 60);
}

TEST_F(StartupTest, DamagedConditionsFileIsKeptBesideAndReplacedByDefaults)
{
    // A conditions record that the loader rejects as damaged.
    writeBytes(path("KV3INIT.DAT"), bytesOf({99, 0, 0, 0, 0, 0, 0, 0}));
    const StartupOutcome outcome = run(folder.path().string());
    EXPECT_EQ(outcome.defaultConditionsApplied, 1);
    EXPECT_EQ(outcome.conditionsLoad, ConditionsLoadResult::Damaged);
    EXPECT_EQ(state.conditions.UnitCount, 1);
    // The file is replaced by the default bytes, and the rejected bytes are kept beside it.
    EXPECT_EQ(readBytes(path("KV3INIT.DAT")), bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readBytes(path("KV3INIT.DAT.damaged")), bytesOf({99, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fake.prompter.messageTexts(),
              std::vector<std::string>{damagedConditionsMessage({path("KV3INIT.DAT.damaged"), true})});
    // The Opuning hook still comes first, ahead of the box.
    EXPECT_EQ(events.front(), "Opuning");
}

TEST_F(StartupTest, EveryDamagedFileIsKeptBesideWhatReplacesIt)
{
    // Contents that the conditions and type loaders reject.
    const std::string init = bytesOf({3, 0, 1, 0});
    const std::string types = std::string(512, '\x5A');
    ProgramState chart;
    setChartDefaults(chart);
    chart.log.LoggingActive = true;
    chart.log.LogInterval = 30;
    chart.chart.ChartSelect[4] = true;
    std::string chartImage = encodeChartFile(chart);
    // Zeroes the chart image at offset 4 * (kChartPeriodRecord - 1), so that only the period is
    // damaged.
    chartImage[4 * (kChartPeriodRecord - 1)] = 0; // period 0
    writeBytes(path("KV3INIT.DAT"), init);
    writeBytes(path("KV3TYPE.DAT"), types);
    writeBytes(path("KV3CHART.DAT"), chartImage);

    const StartupOutcome outcome = run(folder.path().string());

    EXPECT_EQ(outcome.conditionsLoad, ConditionsLoadResult::Damaged);
    EXPECT_EQ(outcome.typeLoad, TypeLoadResult::Damaged);
    EXPECT_EQ(outcome.chartLoad, ChartLoadResult::Damaged);
    EXPECT_EQ(readBytes(path("KV3INIT.DAT.damaged")), init);
    EXPECT_EQ(readBytes(path("KV3TYPE.DAT.damaged")), types);
    EXPECT_EQ(readBytes(path("KV3CHART.DAT.damaged")), chartImage);
    const auto messages = fake.prompter.messageTexts();
    // One message for each damaged file, in the order conditions, type, chart.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("KV3INIT.DAT is damaged"), std::string::npos);
    EXPECT_NE(messages[1].find("was kept as " + path("KV3TYPE.DAT.damaged") + "."), std::string::npos);
    EXPECT_NE(messages[2].find("was kept as " + path("KV3CHART.DAT.damaged") + "."), std::string::npos);

    EXPECT_EQ(readBytes(path("KV3INIT.DAT")), bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readBytes(path("KV3TYPE.DAT")), types) << "left for the unit type dialog";
    EXPECT_TRUE(outcome.unitTypeDialogNeeded);
    // Only the chart's bad period is reset: logging resumes as it was.
    EXPECT_EQ(state.chart.ChartPeriodSec, 5);
    EXPECT_TRUE(state.log.LoggingActive);
    EXPECT_EQ(state.log.LogInterval, 30);
    EXPECT_TRUE(state.chart.ChartSelect[4]);
    // The chart file is rewritten from the repaired state.
    EXPECT_EQ(readBytes(path("KV3CHART.DAT")), encodeChartFile(state));
}

// An error before KV3INIT.DAT is read is told; the user's conditions are
// neither replaced in memory nor written over.
TEST_F(StartupTest, UnusableHistoryFolderIsToldAndTheConditionsAreKept)
{
    CommConditions conditions;
    conditions.UnitCount = 12;
    conditions.PortIndex = 3;
    conditions.SpeedIndex = 1;
    ASSERT_TRUE(writeCommConditions(conditions, path("KV3INIT.DAT")));
    const std::string before = readBytes(path("KV3INIT.DAT"));
    // A regular file where the History folder belongs, so creating that folder fails.
    writeBytes(path("History"), "not a folder");

    const StartupOutcome outcome = run(folder.path().string());

    // The failure comes before the conditions are read, so the file is neither replaced nor
    // rewritten.
    EXPECT_EQ(readBytes(path("KV3INIT.DAT")), before);
    EXPECT_TRUE(sameConditions(state.conditions, conditions));
    EXPECT_EQ(outcome.defaultConditionsApplied, 0);
    EXPECT_EQ(outcome.errorsReported, 1);
    // One message about the folder; the history file inside it is not told again.
    EXPECT_EQ(events, (std::vector<std::string>{"Opuning", "dialog", folderFailedMessage(path("History"))}));
    EXPECT_EQ(readBytes(path("History")), "not a folder");
    // The other folders are still made.
    EXPECT_TRUE(fs::is_directory(folder.path() / "Logging"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Setdata"));
    EXPECT_EQ(outcome.chartLoad, ChartLoadResult::Created);
    // The setting defaults are still filled, despite the error.
    EXPECT_EQ(state.settings.unit[0].fixed.FP, 25);
}

// A history file that cannot be made (here a folder holds its name; a full
// disk alike) is told with the reason in a box that does not hold up the start.
TEST_F(StartupTest, UnwritableHistoryFileIsToldWithoutWaitingAndGoesOn)
{
    // A folder sits at the exact path the history file would take, named from the same fake clock
    // start-up uses.
    const fs::path historyFile = folder.path() / "History" / historyFileName(fake.host.clock->now());
    fs::create_directories(historyFile);

    const StartupOutcome outcome = run(folder.path().string());

    EXPECT_EQ(outcome.errorsReported, 1);
    // The failure is a notice, which does not wait for an answer; run() does not add notices to
    // `events`.
    ASSERT_EQ(fake.prompter.notices.size(), 1u);
    // The reason is EISDIR, and its system text appears in the notice.
    EXPECT_EQ(fake.prompter.notices.front().text, historyFileFailedMessage(historyFile.string(), EISDIR));
    EXPECT_NE(fake.prompter.notices.front().text.find("Is a directory"), std::string::npos);
    // Only the missing conditions file waits for an answer; it gets the defaults.
    EXPECT_EQ(events, (std::vector<std::string>{"Opuning", "dialog", "default message"}));
    EXPECT_EQ(outcome.defaultConditionsApplied, 1);
    EXPECT_EQ(readBytes(path("KV3INIT.DAT")), bytesOf({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Setdata"));
    EXPECT_EQ(outcome.chartLoad, ChartLoadResult::Created);
}

TEST_F(StartupTest, MissingProgramFolderStillStartsWithDefaults)
{
    const fs::path gone = folder.path() / "gone";
    // Called directly, so no box texts are added to `events`.
    const StartupOutcome outcome = RunStartupCore(state, fake.host, gone.string(), hooks);
    EXPECT_GE(outcome.defaultConditionsApplied, 1);
    EXPECT_TRUE(outcome.unitTypeDialogNeeded);
    // Even without its folder, the program starts with the default unit count of 1.
    EXPECT_EQ(state.conditions.UnitCount, 1);
}

} // namespace
} // namespace vantrel
