// A value the unit cannot take is not sent: against kv310-sim, a send or the
// send half of a copy whose store holds one ends before its first request and
// says which values; the unit's own settings are never taken for such values.
#include "device/transfer_items.h"
#include "plant_types.h"
#include "settings/setting_copy.h"
#include "settings/setting_files.h"
#include "settings/setting_range_check.h"
#include "settings/setting_window_model.h"
#include "settings/transfer_jobs.h"
#include "sim_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;

namespace {

class RangeRefusalOnTheLine : public ::testing::Test, protected SimJobs {
protected:
    // `types`: the input type of each unit, told to the simulator and the program alike.
    void start(const std::vector<int>& types)
    {
        std::vector<std::string> args{"--units", std::to_string(types.size())};
        for (std::size_t u = 0; u < types.size(); ++u) {
            args.insert(args.end(), {"--input-type", std::to_string(u) + "=" + std::to_string(types[u])});
            state.types[u].InputType = static_cast<int16_t>(types[u]);
        }
        startJobs(args, static_cast<int>(types.size()));
    }
    std::size_t writesIn(const std::vector<SimLogEntry>& log, std::size_t from = 0) const
    {
        std::size_t writes = 0;
        for (std::size_t i = from; i < log.size(); ++i)
            writes += log[i].command == "50";
        return writes;
    }

    // Receives units 0..count-1 whole and checks what arrived against the window's limits.
    void receiveEachWithoutFindings(int count)
    {
        for (int unit = 0; unit < count; ++unit) {
            SCOPED_TRACE("unit " + std::to_string(unit));
            ItemCounts counts;
            ASSERT_EQ(onLine([&] { return transfer->SetTRecive(unit, nullptr, counts); }), TransferResult::Done);
            EXPECT_EQ(counts.acknowledged, kTransferRequests);
            const auto findings = checkUnitRanges(state, unit);
            EXPECT_TRUE(findings.empty()) << rangeFindingsText(state, findings);
        }
    }

    TransferDialog dialog{state, line, &fake.prompter};
    UnitCopyDialog copyDialog{state, line, fake.prompter};
};

TEST_F(RangeRefusalOnTheLine, SettingsTheUnitsHoldHaveNoFindings)
{
    start({0, 6, 12, 22}); // whole degrees, tenths, a DC input, tenths in deg.F
    receiveEachWithoutFindings(4);
}

// The demonstration plant: every unit received through the line holds only
// values the setting window shows as they are, with the types the demo records.
TEST_F(RangeRefusalOnTheLine, TheDemonstrationPlantHasNoFindings)
{
    constexpr int kUnits = 8;
    for (int u = 0; u < kUnits; ++u)
        state.types[u] = vantrel_demo::plantTypeRecord(u);
    startJobs({"--units", std::to_string(kUnits), "--plant"}, kUnits);
    receiveEachWithoutFindings(kUnits);
    // What arrived is the plant's, not a unit's defaults: the kiln's firing curve
    // tops at 1200, the humidity chamber's input is scaled 0 to 100.
    int top = 0;
    for (const auto& step : state.settings.unit[0].pattern[0].step)
        top = std::max<int>(top, step.StepSV);
    EXPECT_EQ(top, 1200);
    EXPECT_EQ(state.settings.unit[5].other.Stll, 0);
    EXPECT_EQ(state.settings.unit[5].other.Stlh, 100);
}

TEST_F(RangeRefusalOnTheLine, LoadedValueBeyondItsLimitIsNamedAndItsSendRefusedBeforeAnyRequest)
{
    start({0});
    state.names[0].unit = "Furnace A";
    // A hand-edited file: one step SV far above the input's 1370.
    auto edited = std::make_unique<UnitSettings>(state.settings.unit[0]);
    edited->pattern[0].step[2].StepSV = 9999;
    const std::string path = (folder.path() / "edited.dat").string();
    std::ofstream(path, std::ios::binary) << oneUnitFileText(*edited);

    SettingFiles files(state, fake.host, folder.path().string());
    fake.prompter.openAnswers.push_back(path);
    ASSERT_EQ(files.load(SettingFileKind::OneUnit, 0), SettingFileResult::Done);
    const std::string named =
        "1 setting value is out of the range: Furnace A, Step SV, pattern 0, step 2: 9999 (-200 to 1370).";
    EXPECT_EQ(fake.prompter.messageTexts(),
              std::vector<std::string>{"The file was loaded. " + named +
                                       " A unit would refuse it: correct it before sending."});
    EXPECT_EQ(state.settings.unit[0].pattern[0].step[2].StepSV, 9999);
    // The setting window shows the value the store holds and a send would name, marked.
    const SettingDisplay shown = BuildSettingDisplay(state, 0, 0, ProfileGeometry{100, 100, 1});
    EXPECT_EQ(shown.captions.at("lblSV(2)"), "9999");
    ASSERT_EQ(shown.outOfRange.size(), 1u);
    EXPECT_EQ(shown.outOfRange[0].name, "lblSV(2)");
    EXPECT_EQ(shown.outOfRange[0].range, "-200 to 1370");

    const std::size_t before = sim->logEntries().size();
    dialog.open(0);
    dialog.cmdTRsend();
    tick();

    EXPECT_EQ(sim->logEntries().size(), before); // nothing went on the line
    const std::string refusal = "Nothing was sent to Furnace A. " + named + " Correct it, then send again.";
    ASSERT_TRUE(dialog.lastOutcome());
    EXPECT_EQ(dialog.lastOutcome()->result, TransferResult::OutOfRange);
    EXPECT_EQ(dialog.lastOutcome()->sent.total(), 0);
    EXPECT_EQ(jobResultText(state, *dialog.lastOutcome()), refusal);
    EXPECT_EQ(fake.prompter.noticeTexts(), std::vector<std::string>{refusal});
    EXPECT_EQ(fake.quits, 0);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_TRUE(dialog.view().SendEnabled && dialog.view().EndEnabled);
    EXPECT_EQ(state.settings.unit[0].pattern[0].step[2].StepSV, 9999); // the store is the user's to correct

    // The unit's own value is still what it was: a receive brings it back.
    EXPECT_EQ(readFromUnit(0, 0x1020), 0);
}

// The copy's source is a K input, its destination an R input (0..1760): the
// source's low limits, taken over in the store, are below what the
// destination can take. Nothing is written to it.
TEST_F(RangeRefusalOnTheLine, CopyToAUnitThatCannotTakeTheValuesSendsNothing)
{
    start({0, 2});
    const std::size_t setupLines = sim->logEntries().size();

    copyDialog.setNameIndex(0, 0);
    copyDialog.setNameIndex(1, 1);
    copyDialog.cmdFileallrun_Click(0);
    ASSERT_EQ(line->pendingJob(), PendingJobValue::Copy);
    tick();

    const auto log = sim->logEntries();
    EXPECT_EQ(writesIn(log, setupLines), 0u);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().unit, 0); // the last request was the source's
    ASSERT_TRUE(copyDialog.lastOutcome());
    EXPECT_EQ(copyDialog.lastOutcome()->result, TransferResult::OutOfRange);
    EXPECT_EQ(copyDialog.lastOutcome()->received.acknowledged, kTransferRequests);
    EXPECT_EQ(copyDialog.lastOutcome()->sent.total(), 0);
    const std::string refusal =
        "Received unit 0 and copied it to unit 1 in Vantrel. Nothing was sent to unit 1. 2 setting values are out "
        "of the range: unit 1, Main setting low limit: -200 (0 to 1370); unit 1, Transmission low limit: -200 (0 to "
        "1370). Correct them, then send again.";
    EXPECT_EQ(jobResultText(state, *copyDialog.lastOutcome()), refusal);
    EXPECT_EQ(fake.prompter.noticeTexts(), std::vector<std::string>{refusal});
    EXPECT_EQ(fake.quits, 0);
    EXPECT_EQ(state.settings.unit[1].other.Sl, -200); // copied in the store all the same
    EXPECT_TRUE(copyDialog.view().RunEnabled[0] && copyDialog.view().RunEnabled[2]);
    EXPECT_FALSE(copyDialog.view().AnimationPlaying);
    EXPECT_EQ(readFromUnit(1, 0x0028), 0); // the destination keeps its own Sl
}

} // namespace
