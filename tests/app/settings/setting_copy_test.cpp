// Copies inside the store and the two copy dialogs' controls.
#include "settings/setting_copy.h"

#include "../fakes/fake_host.h"
#include "monitor/polling_cycle.h"
#include "store_walk.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Each test starts from a store of distinct values and manual outputs 500 + u, with before as a
// full copy of that state for comparison.
class SettingCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<ProgramState>();
        fillDistinct(state->settings, 1);
        for (int u = 0; u < kMaxUnits; ++u)
            state->devices[u].ManualMV = static_cast<int16_t>(500 + u);
        // Taken after every value is set, so before is exactly the starting state; the line owner
        // is built afterwards on the live state.
        before = std::make_unique<ProgramState>(*state);
        line = std::make_unique<LineOwner>(*state);
    }

    // The store as it was before the test, with `change` applied: what it should be now.
    template <typename Change> std::vector<int64_t> expectedStore(Change change)
    {
        // Starts from the saved original store, applies the test's change and dumps the result, so
        // it can be compared with a dump of the live store.
        auto expected = std::make_unique<SettingStore>(before->settings);
        change(*expected);
        return dumpStore(*expected);
    }

    std::vector<int16_t> manualMVs() const
    {
        std::vector<int16_t> out;
        // One entry per device row, in row order, for comparison with expected manual outputs.
        for (const DeviceRow& row : state->devices)
            out.push_back(row.ManualMV);
        return out;
    }

    std::unique_ptr<ProgramState> state;
    std::unique_ptr<ProgramState> before;
    std::unique_ptr<LineOwner> line;
    FakeHost host;
};

} // namespace

TEST_F(SettingCopyTest, PatternCopyTakesTheStepsAndNotRepeatOrLink)
{
    // Source unit 1, destination unit 4, source pattern 2, destination pattern 7, as the patterns
    // read by the checks below show.
    FilecopyallPRG(state->settings, 1, 4, 2, 7);
    const PatternSettings& from = before->settings.unit[1].pattern[2];
    const PatternSettings& to = state->settings.unit[4].pattern[7];
    // All seven step fields of every step must equal the source's.
    for (int s = 0; s < kSteps; ++s) {
        EXPECT_EQ(to.step[s].StepSV, from.step[s].StepSV) << s;
        EXPECT_EQ(to.step[s].Tm, from.step[s].Tm) << s;
        EXPECT_EQ(to.step[s].Pbk, from.step[s].Pbk) << s;
        EXPECT_EQ(to.step[s].Ts, from.step[s].Ts) << s;
        EXPECT_EQ(to.step[s].Wbk, from.step[s].Wbk) << s;
        EXPECT_EQ(to.step[s].Abk, from.step[s].Abk) << s;
        EXPECT_EQ(to.step[s].Obk, from.step[s].Obk) << s;
    }
    // Repeat count and link keep the destination's old values, not the source's.
    EXPECT_EQ(to.Rep, before->settings.unit[4].pattern[7].Rep);
    EXPECT_EQ(to.Chain, before->settings.unit[4].pattern[7].Chain);

    // Nothing but those steps changed.
    EXPECT_EQ(dumpStore(state->settings), expectedStore([&](SettingStore& s) {
                  for (int st = 0; st < kSteps; ++st)
                      s.unit[4].pattern[7].step[st] = to.step[st];
              }));
}

TEST_F(SettingCopyTest, CopyingAPatternOntoItselfChangesNothing)
{
    // Pattern 3 of unit 0 onto itself and unit 6 onto itself must both leave the store as it was.
    FilecopyallPRG(state->settings, 0, 0, 3, 3);
    CopyWholeUnit(*state, 6, 6);
    EXPECT_EQ(dumpStore(state->settings), dumpStore(before->settings));
}

TEST_F(SettingCopyTest, WholeUnitCopyTakesEverySettingAndTheManualOutput)
{
    CopyWholeUnit(*state, 3, 30);
    EXPECT_EQ(dumpUnit(state->settings.unit[30]), dumpUnit(before->settings.unit[3]));
    // 503 is 500 + 3, unit 3's manual output.
    EXPECT_EQ(state->devices[30].ManualMV, 503);
    // The source and every other unit are as they were.
    EXPECT_EQ(dumpStore(state->settings),
              expectedStore([&](SettingStore& s) { s.unit[30] = before->settings.unit[3]; }));
    std::vector<int16_t> mvs;
    for (int u = 0; u < kMaxUnits; ++u)
        mvs.push_back(static_cast<int16_t>(u == 30 ? 503 : 500 + u));
    EXPECT_EQ(manualMVs(), mvs);
}

TEST_F(SettingCopyTest, EachPartOfTheWholeUnitCopyTakesItsOwnFields)
{
    FilecopyallBLK(state->settings, 2, 5);
    UnitSettings& to = state->settings.unit[5];
    // from and old are copies, so they keep the starting values while to follows the live unit.
    UnitSettings from = before->settings.unit[2];
    UnitSettings old = before->settings.unit[5];
    // This part takes the blocks and each pattern's repeat count and link, but leaves the steps,
    // the other section and the fixed section.
    EXPECT_EQ(values(handBlockSection(to)), values(handBlockSection(from)));
    for (int p = 0; p < kPatterns; ++p) {
        EXPECT_EQ(to.pattern[p].Rep, from.pattern[p].Rep);
        EXPECT_EQ(to.pattern[p].Chain, from.pattern[p].Chain);
        EXPECT_EQ(to.pattern[p].step[0].StepSV, old.pattern[p].step[0].StepSV) << "steps stay";
    }
    EXPECT_EQ(values(handOtherSection(to)), values(handOtherSection(old)));
    EXPECT_EQ(values(handFixedSection(to)), values(handFixedSection(old)));

    // Unit 5 is put back before the second part so its result is not mixed with the first.
    state->settings.unit[5] = old;
    // This part takes the other and fixed sections and the manual output (502 for unit 2), and
    // leaves patterns and blocks.
    FilecopyallOTR(*state, 2, 5);
    EXPECT_EQ(values(handOtherSection(to)), values(handOtherSection(from)));
    EXPECT_EQ(values(handFixedSection(to)), values(handFixedSection(from)));
    EXPECT_EQ(values(handPatternSection(to)), values(handPatternSection(old)));
    EXPECT_EQ(values(handBlockSection(to)), values(handBlockSection(old)));
    EXPECT_EQ(state->devices[5].ManualMV, 502);
}

TEST_F(SettingCopyTest, OutOfRangeArgumentsCopyNothing)
{
    // Units run 0..31 and patterns 0..9, so -1, 32 and 10 each fall just outside a range.
    const struct {
        int itd, its, ptnd, ptns;
    } cases[] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {32, 0, 0, 0}, {0, 32, 0, 0},
                 {0, 1, -1, 0}, {0, 1, 0, -1}, {0, 1, 10, 0}, {0, 1, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.itd << " " << c.its << " " << c.ptnd << " " << c.ptns);
        FilecopyallPRG(state->settings, c.itd, c.its, c.ptnd, c.ptns);
        // Cases with a bad pattern use units 0 and 1, which are in range, so the unit-only copies
        // run only for cases whose patterns are 0 and whose bad value is a unit.
        if (c.ptnd == 0 && c.ptns == 0) {
            FilecopyallBLK(state->settings, c.itd, c.its);
            CopyWholeUnit(*state, c.itd, c.its);
        }
        // Compared with the original store each time, so a copy made by any earlier case would
        // also show here.
        EXPECT_EQ(dumpStore(state->settings), dumpStore(before->settings));
        EXPECT_EQ(manualMVs(), [&] {
            std::vector<int16_t> mvs;
            for (const DeviceRow& row : before->devices)
                mvs.push_back(row.ManualMV);
            return mvs;
        }());
    }
}

TEST_F(SettingCopyTest, ScreenCopyDialogOpensOnTheShownUnitAndPattern)
{
    // Six connected units give the name lists six entries.
    state->conditions.UnitCount = 6;
    // The keypad's item is elsewhere: the dialog follows the setting window.
    state->edit.EditUnit = 1;
    state->edit.EditPattern = 2;
    ScreenCopyDialog dialog(*state, host.prompter);
    // Opening the dialog must close a frame that was left open.
    dialog.cmdFileall_Click(); // a frame left open before
    dialog.mnuSvCopy_Click(4, 8);
    const ScreenCopyDialogState& d = dialog.view();
    EXPECT_TRUE(d.Visible);
    EXPECT_EQ(d.NameCount, 6);
    // All four unit lists take 4 and both pattern lists take 8.
    EXPECT_EQ(d.NameIndex, (std::array<int16_t, 4>{4, 4, 4, 4}));
    EXPECT_EQ(d.PtnIndex, (std::array<int16_t, 2>{8, 8}));
    EXPECT_FALSE(d.FileallVisible);
    EXPECT_FALSE(d.FileselVisible);
    EXPECT_TRUE(d.FileallEnabled && d.FileselEnabled);

    dialog.cmdFilesel_Click();
    EXPECT_TRUE(d.FileselVisible);
    // While a frame is open, both mode buttons are disabled.
    EXPECT_FALSE(d.FileallEnabled || d.FileselEnabled);
    // Run button 1 closes the frame and enables the mode buttons again.
    dialog.cmdFileselrun_Click(1); // cancel
    EXPECT_FALSE(d.FileselVisible);
    EXPECT_TRUE(d.FileallEnabled && d.FileselEnabled);
    dialog.cmdFileCan_Click();
    EXPECT_FALSE(d.Visible);
    EXPECT_EQ(dumpStore(state->settings), dumpStore(before->settings));
}

TEST_F(SettingCopyTest, ScreenCopyRunsCheckTheirIndexes)
{
    const struct {
        const char* name;
        bool wholeUnit;
        std::array<int16_t, 2> units;
        std::array<int16_t, 2> patterns;
        bool copies;
        // clang-format off
    } cases[] = {
        {"whole unit", true, {2, 9}, {0, 0}, true},
        {"whole unit, no source chosen", true, {-1, 9}, {0, 0}, false},
        {"whole unit, destination beyond 31", true, {2, 32}, {0, 0}, false},
        {"pattern", false, {2, 9}, {1, 6}, true},
        {"pattern, no destination unit", false, {2, -1}, {1, 6}, false},
        {"pattern, no source pattern", false, {2, 9}, {-1, 6}, false},
        {"pattern, destination pattern 10", false, {2, 9}, {1, 10}, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *state = *before;
        host.prompter.messages.clear();
        int redraws = 0;
        ScreenCopyDialog dialog(*state, host.prompter);
        dialog.storeChanged = [&] { ++redraws; };
        dialog.mnuSvCopy_Click(0, 0);
        const ScreenCopyDialogState& d = dialog.view();
        // The whole-unit copy reads unit lists 0 and 1 and the pattern copy reads lists 2 and 3;
        // both pattern lists are set in every case.
        const int first = c.wholeUnit ? 0 : 2;
        dialog.setNameIndex(first, c.units[0]);
        dialog.setNameIndex(first + 1, c.units[1]);
        dialog.setPtnIndex(0, c.patterns[0]);
        dialog.setPtnIndex(1, c.patterns[1]);
        if (c.wholeUnit) {
            dialog.cmdFileall_Click();
            dialog.cmdFileallrun_Click(0);
        } else {
            dialog.cmdFilesel_Click();
            dialog.cmdFileselrun_Click(0);
        }

        // A copy shows no message, redraws once, closes its frame and leaves every mode and run
        // button enabled.
        if (c.copies) {
            EXPECT_TRUE(host.prompter.messages.empty());
            EXPECT_EQ(redraws, 1);
            EXPECT_FALSE(d.FileallVisible || d.FileselVisible);
            EXPECT_TRUE(d.FileallEnabled && d.FileselEnabled && d.FileallRunEnabled && d.FileselRunEnabled);
            if (c.wholeUnit) {
                EXPECT_EQ(dumpUnit(state->settings.unit[9]), dumpUnit(before->settings.unit[2]));
            } else {
                // Step 5's time shows the pattern came across, while the repeat count below stays
                // the destination's.
                EXPECT_EQ(state->settings.unit[9].pattern[6].step[5].Tm,
                          before->settings.unit[2].pattern[1].step[5].Tm);
                EXPECT_EQ(state->settings.unit[9].pattern[6].Rep, before->settings.unit[9].pattern[6].Rep);
            }
        } else {
            // An index outside its list (-1, 32 for a unit, 10 for a pattern) gives the one range
            // message and copies nothing.
            EXPECT_EQ(host.prompter.messageTexts(),
                      std::vector<std::string>{"The device number you selected is outside the range. Try again."});
            EXPECT_EQ(dumpStore(state->settings), dumpStore(before->settings));
            EXPECT_EQ(redraws, 0);
            EXPECT_TRUE(c.wholeUnit ? d.FileallVisible : d.FileselVisible) << "the frame stays for another try";
        }
    }
}

TEST_F(SettingCopyTest, UnitCopyDialogStartsStopsAndEndsTheJob)
{
    // Four units are connected; the keypad's unit 3 must not decide the preset, which comes from
    // the argument 2 below.
    state->conditions.UnitCount = 4;
    state->edit.EditUnit = 3; // a main-window operation moved the keypad's unit
    line->setMode(CommModeValue::Connected);
    UnitCopyDialog dialog(*state, *line, host.prompter);
    dialog.mnuDevCopy_Click(2);
    const UnitCopyDialogState& d = dialog.view();
    EXPECT_TRUE(d.Visible);
    EXPECT_EQ(d.NameCount, 4);
    EXPECT_EQ(d.NameIndex, (std::array<int16_t, 2>{2, 2}));

    // Source unit 1, destination unit 3.
    dialog.setNameIndex(0, 1);
    dialog.setNameIndex(1, 3);
    // OK only queues a copy job on the line; the line stays Connected and nothing is copied yet.
    dialog.cmdFileallrun_Click(0); // OK
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    ASSERT_EQ(line->pendingJob(), PendingJobValue::Copy);
    // The job carries the units chosen when OK was pressed.
    dialog.setNameIndex(0, 0);
    EXPECT_EQ(line->heldJob()->unit, 1);
    EXPECT_EQ(line->heldJob()->destination, 3);
    // Starting the held job is what the polling tick does when it takes it.
    line->start(*line->heldJob()); // the polling tick took it
    EXPECT_EQ(d.Status, "Copying...");
    EXPECT_TRUE(d.AnimationPlaying);
    EXPECT_FALSE(d.NamesEnabled);
    // While the job runs, only STOP, the second run button, is enabled, and the unit lists are
    // locked.
    EXPECT_EQ(d.RunEnabled, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(dumpStore(state->settings), dumpStore(before->settings)) << "the job copies, not the button";

    // 900 of 3866 requests are done, and the dialog shows 900 as its progress value.
    dialog.jobProgress(*line->heldJob(), 900, 3866, {}); // the job got this far
    EXPECT_EQ(d.ProgressValue, 900);
    // STOP asks the line to stop this job and restores the controls at once, but the bar keeps
    // 900.
    dialog.cmdFileallrun_Click(1); // STOP
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_TRUE(line->stopRequested(dialog.jobId())); // it ends at its next request
    EXPECT_EQ(d.Status, "");
    EXPECT_FALSE(d.AnimationPlaying);
    EXPECT_TRUE(d.NamesEnabled);
    EXPECT_EQ(d.RunEnabled, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(d.ProgressValue, 900) << "the bar shows how far the copy got";

    // Once the line reports that the job ended as Stopped, the dialog drops its job id and keeps
    // the outcome.
    line->finish({*line->heldJob(), TransferResult::Stopped, {}, {}, {}});
    EXPECT_EQ(dialog.jobId(), 0u);
    ASSERT_TRUE(dialog.lastOutcome());
    EXPECT_EQ(dialog.lastOutcome()->result, TransferResult::Stopped);

    // END hides the dialog without changing the line's mode.
    dialog.cmdFileallrun_Click(2); // END
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_FALSE(d.Visible);
    EXPECT_TRUE(host.prompter.messages.empty());
}

TEST_F(SettingCopyTest, UnitCopyWithoutAChosenUnitDoesNotStart)
{
    UnitCopyDialog dialog(*state, *line, host.prompter);
    dialog.mnuDevCopy_Click(0);
    dialog.setNameIndex(0, 0);
    dialog.setNameIndex(1, -1);
    // The line is connected only after the lists are set, so the refusal must come from the empty
    // destination list.
    line->setMode(CommModeValue::Connected);
    dialog.cmdFileallrun_Click(0);
    EXPECT_EQ(host.prompter.messageTexts(),
              std::vector<std::string>{"The device number you selected is outside the range. Try again."});
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_TRUE(dialog.view().NamesEnabled);
    EXPECT_EQ(dialog.view().Status, "");
}

// Receiving the source replaces what the program holds for it: values that
// the unit does not have are not replaced without a question, and a unit is
// not copied onto itself.
TEST_F(SettingCopyTest, UnitCopyAsksBeforeReplacingUnsentValuesAndRefusesASelfCopy)
{
    state->conditions.UnitCount = 4;
    state->names[1].unit = "Kiln";
    line->setMode(CommModeValue::Connected);
    UnitCopyDialog dialog(*state, *line, host.prompter);
    // Each case sets the source unit's origin, the destination and the queued yes/no answers, and
    // records whether a question should come and whether the job should start.
    struct Case {
        const char* name;
        SettingOrigin source;
        int destination;
        std::deque<bool> answers;
        bool asked, started;
        std::vector<std::string> messages;
    } cases[] = {
        {"received values", SettingOrigin::Unit, 2, {}, false, true, {}},
        {"defaults", SettingOrigin::Defaults, 2, {}, false, true, {}},
        {"from a file, confirmed", SettingOrigin::File, 2, {true}, true, true, {}},
        {"changed here, declined", SettingOrigin::Changed, 2, {false}, true, false, {}},
        {"onto itself", SettingOrigin::Changed, 1, {}, false, false, {kCopySameUnitMessage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.prompter.questions.clear();
        host.prompter.messages.clear();
        // The fake's yes/no questions use these answers in order.
        host.prompter.yesNoAnswers = c.answers;
        // The dialog opens on unit 1, so unit 1 is the source whose origin decides the question.
        state->settings.Origin[1] = c.source;
        dialog.mnuDevCopy_Click(1);
        dialog.setNameIndex(1, static_cast<int16_t>(c.destination));
        dialog.cmdFileallrun_Click(0);
        ASSERT_EQ(host.prompter.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(host.prompter.questions[0].icon, QuestionIcon::Warning);
            // The question names the source by its unit name, Kiln, and says where its values came
            // from.
            EXPECT_NE(host.prompter.questions[0].text.find(
                          c.source == SettingOrigin::File ? "values this program holds for Kiln were loaded from "
                                                            "a file"
                                                          : "values this program holds for Kiln were changed here"),
                      std::string::npos)
                << host.prompter.questions[0].text;
        }
        EXPECT_EQ(host.prompter.messageTexts(), c.messages);
        EXPECT_EQ(line->pendingJob(), c.started ? PendingJobValue::Copy : PendingJobValue::None);
        // The unit lists lock only when a job started.
        EXPECT_EQ(dialog.view().NamesEnabled, !c.started);
        if (c.started)
            dialog.cmdFileallrun_Click(1); // STOP before the tick takes it
        EXPECT_EQ(line->heldJob(), nullptr);
        // Asking, declining or starting never changes the source's origin.
        EXPECT_EQ(state->settings.Origin[1], c.source);
    }
}

TEST_F(SettingCopyTest, ListChoicesOutsideTheDialogsListsAreIgnored)
{
    ScreenCopyDialog screen(*state, host.prompter);
    UnitCopyDialog units(*state, *line, host.prompter);
    screen.mnuSvCopy_Click(0, 0);
    units.mnuDevCopy_Click(0);
    const ScreenCopyDialogState screenBefore = screen.view();
    const UnitCopyDialogState unitsBefore = units.view();
    // The screen dialog has unit lists 0..3 and pattern lists 0..1, and the unit dialog has lists
    // 0..1, so -1, 4 and 2 each lie one past an end.
    for (int list : {-1, 4})
        screen.setNameIndex(list, 7);
    for (int list : {-1, 2}) {
        screen.setPtnIndex(list, 7);
        units.setNameIndex(list, 7);
    }
    EXPECT_EQ(screen.view().NameIndex, screenBefore.NameIndex);
    EXPECT_EQ(screen.view().PtnIndex, screenBefore.PtnIndex);
    EXPECT_EQ(units.view().NameIndex, unitsBefore.NameIndex);

    screen.setNameIndex(3, 7);
    screen.setPtnIndex(1, 7);
    units.setNameIndex(1, 7);
    // Only the last valid list of each kind takes 7; the rest keep the 0 set by the opening calls.
    EXPECT_EQ(screen.view().NameIndex, (std::array<int16_t, 4>{0, 0, 0, 7}));
    EXPECT_EQ(screen.view().PtnIndex, (std::array<int16_t, 2>{0, 7}));
    EXPECT_EQ(units.view().NameIndex, (std::array<int16_t, 2>{0, 7}));
}

// STOP ends the dialog's own copy and nothing else: a single write waiting
// for its unit is still sent, and a copy refused because of it was never the
// dialog's.
TEST_F(SettingCopyTest, UnitCopyStopLeavesAWaitingWrite)
{
    state->conditions.UnitCount = 4;
    UnitCopyDialog dialog(*state, *line, host.prompter);
    dialog.mnuDevCopy_Click(1);
    dialog.setNameIndex(1, 2);
    // With the line up, a single write for unit 3 then waits on it.
    line->lineUp();
    WriteRequest write;
    write.Unit = 3;
    write.Code = 98;
    write.Value = 1;
    ASSERT_EQ(line->submitWrite(write), LineRefusal::None);

    // OK is refused with the waiting-write message while that write is pending, and no job id is
    // given.
    dialog.cmdFileallrun_Click(0); // refused: the write would lose its slot
    EXPECT_EQ(host.prompter.messageTexts(), std::vector<std::string>{kWriteWaitingMessage});
    EXPECT_EQ(dialog.jobId(), 0u);
    // STOP with no job of the dialog's own leaves the write where it was.
    dialog.cmdFileallrun_Click(1); // STOP
    ASSERT_NE(line->pendingWrite(), nullptr);
    EXPECT_EQ(line->pendingWrite()->Unit, 3);

    // Once the write has gone, the same OK starts a job.
    writeSent(*line);
    dialog.cmdFileallrun_Click(0);
    ASSERT_NE(dialog.jobId(), 0u);
    // A job stopped before the polling tick took it ends at once, with Stopped as its outcome.
    dialog.cmdFileallrun_Click(1); // STOP before the tick took it: it ends at once
    EXPECT_EQ(line->heldJob(), nullptr);
    ASSERT_TRUE(dialog.lastOutcome());
    EXPECT_EQ(dialog.lastOutcome()->result, TransferResult::Stopped);
}
