// The scripted operator of unattended runs: what it understands, and that it
// drives the same objects the windows do, one command at a time.
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "settings/setting_files.h"
#include "startup/operator_script.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vantrel;
using namespace vantrel::test;

TEST(OperatorScriptText, UnderstandsEachCommandAndSkipsCommentsAndBlankLines)
{
    const ParsedScript parsed = parseOperatorScript("# operator\r\n"
                                                    "\n"
                                                    "at 90 op 3 run\r\n"
                                                    "  at 95.5 op 31 backadvance\n"
                                                    "at 180 send 5\n"
                                                    "at 240 receive 0\n"
                                                    "at 300 save all /tmp/with space/all.dat\n"
                                                    "at 301 save 4 /tmp/one.dat\n"
                                                    "at 302 wait-file /tmp/ready\n"
                                                    "at 303 load 4 /tmp/one.dat\n");
    ASSERT_EQ(parsed.error, "");
    struct Expected {
        int lineNumber;
        double at;
        ScriptAction action;
        int unit;
        std::string path;
    };
    // A save of all units carries unit -1; a wait-file carries unit 0 and only its path; an op
    // line's unit is the number after "op", so 31 is accepted here.
    const Expected expected[] = {
        {3, 90, ScriptAction::Operation, 3, ""},
        {4, 95.5, ScriptAction::Operation, 31, ""},
        {5, 180, ScriptAction::Send, 5, ""},
        {6, 240, ScriptAction::Receive, 0, ""},
        {7, 300, ScriptAction::Save, -1, "/tmp/with space/all.dat"},
        {8, 301, ScriptAction::Save, 4, "/tmp/one.dat"},
        {9, 302, ScriptAction::WaitFile, 0, "/tmp/ready"},
        {10, 303, ScriptAction::Load, 4, "/tmp/one.dat"},
    };
    // The size is checked first so the loop below can index both arrays without running past
    // either.
    ASSERT_EQ(parsed.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ScriptLine& got = parsed.lines[i];
        EXPECT_EQ(got.lineNumber, expected[i].lineNumber) << i;
        EXPECT_DOUBLE_EQ(got.at, expected[i].at) << i;
        EXPECT_EQ(got.action, expected[i].action) << i;
        EXPECT_EQ(got.unit, expected[i].unit) << i;
        EXPECT_EQ(got.path, expected[i].path) << i;
    }
    // Operation words are matched without regard to case here: "run" gives Run and "backadvance"
    // gives BackAdvance.
    EXPECT_EQ(parsed.lines[0].operation, Operation::Run);
    EXPECT_EQ(parsed.lines[1].operation, Operation::BackAdvance);
}

TEST(OperatorScriptText, ANonsenseLineIsNamedAndNothingRuns)
{
    for (const char* bad : {"at x op 3 run", "at -1 send 3", "op 3 run", "at 5 op 3 jump", "at 5 op 32 run",
                            "at 5 send 3 4", "at 5 load all /tmp/f", "at 5 save 3", "at 5 dance 3", "at 5 wait-file"}) {
        const ParsedScript parsed = parseOperatorScript(std::string("at 1 send 2\n") + bad + "\n");
        EXPECT_EQ(parsed.error, std::string("line 2: ") + bad);
        EXPECT_TRUE(parsed.lines.empty()) << bad;
    }
}

class OperatorScriptRun : public ::testing::Test {
protected:
    // A parse error fails the test but does not stop it; the script is still built from whatever
    // lines came back.
    OperatorScript script(const std::string& text)
    {
        const ParsedScript parsed = parseOperatorScript(text);
        EXPECT_EQ(parsed.error, "");
        return OperatorScript(state, line, host.prompter, dialog, parsed.lines);
    }
    // The polling tick takes the held job and ends it.
    void runHeldJob()
    {
        // This dereferences the held job, so it may only be called while one is held; it starts
        // the job, then ends it as Done with empty results.
        const LineJob job = *line->heldJob();
        line->start(job);
        line->finish({job, TransferResult::Done, {}, {}, {}});
    }

    // Members are built in declaration order, and the line and the dialog take the state and the
    // host, so those come first.
    TempFolder folder{"operator-script"};
    ProgramState state;
    FakeHost host;
    FakeLineOwner line{state, host};
    TransferDialog dialog{state, line, &host.prompter};
};

TEST_F(OperatorScriptRun, LinesWaitForTheirMomentAndForTheQueuedWriteBeforeThem)
{
    state.conditions.UnitCount = 8;
    state.devices[3].Status = 0x01; // stopped
    state.devices[4].Status = 0x09; // running
    OperatorScript run = script("at 10 op 3 run\nat 11 op 4 stop\n");
    run.tick(9.9);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);

    run.tick(12); // both due; the second waits for the first write to go out
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line->pendingWrite()->Unit, 3);
    EXPECT_EQ(line->pendingWrite()->Value, 1);
    EXPECT_EQ(run.linesDone(), 1u);

    writeSent(line); // the polling tick wrote it
    // The stamp shows the tick's time with one decimal, so 12.25 reads "12.2 s".
    run.tick(12.25);
    EXPECT_EQ(line->pendingWrite()->Unit, 4);
    EXPECT_EQ(line->pendingWrite()->Value, 0);
    EXPECT_TRUE(run.finished());
    ASSERT_EQ(run.journal().size(), 2u);
    EXPECT_EQ(run.journal()[1], "12.2 s line 2 at 11 op 4 stop: queued");
}

TEST_F(OperatorScriptRun, SendAndReceiveGoThroughTheTransferDialogAndCloseItWhenTheJobEnds)
{
    state.conditions.UnitCount = 8;
    OperatorScript run = script("at 0 send 5\nat 0 receive 6\n");
    run.tick(0);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Send);
    EXPECT_EQ(line->heldJob()->unit, 5);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_EQ(dialog.view().NameIndex, 5);

    line->start(*line->heldJob()); // the polling tick took the job
    // The job is running but has not ended, so the dialog stays and the receive waits.
    run.tick(1);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_EQ(run.linesDone(), 1u);

    line->finish({*line->heldJob(), TransferResult::Done, {}, {}, {}});
    run.tick(2); // the dialog is closed, then the receive starts
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Receive);
    EXPECT_EQ(line->heldJob()->unit, 6);
    EXPECT_EQ(dialog.view().NameIndex, 6);
    EXPECT_FALSE(run.finished());

    // Once the receive's job ends, the next tick closes the dialog and nothing is left to run.
    runHeldJob();
    run.tick(3);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_FALSE(dialog.view().Visible);
    EXPECT_TRUE(run.finished());
}

TEST_F(OperatorScriptRun, SettingFilesRoundTripAndAWaitHoldsUntilTheFileExists)
{
    state.conditions.UnitCount = 8;
    state.settings.unit[2].pattern[0].step[0].StepSV = 123;
    const std::string saved = (folder.path() / "two.dat").string();
    const std::string ready = (folder.path() / "ready").string();
    OperatorScript run = script("at 0 save 2 " + saved + "\nat 0 wait-file " + ready + "\nat 0 load 7 " + saved + "\n");
    run.tick(0);
    EXPECT_EQ(run.linesDone(), 1u);
    EXPECT_EQ(run.lineCount(), 3u);
    // The save's time on the disk is told once, apart from the program's.
    const double saveMs = run.takeFileMs();
    EXPECT_GT(saveMs, 0);
    EXPECT_EQ(run.takeFileMs(), 0);
    EXPECT_GE(run.longestFileMs(), saveMs);
    run.tick(5);
    EXPECT_EQ(state.settings.unit[7].pattern[0].step[0].StepSV, 0);
    EXPECT_FALSE(run.finished());

    // An empty file is enough to release the wait.
    std::ofstream(ready).close();
    run.tick(6);
    EXPECT_EQ(state.settings.unit[7].pattern[0].step[0].StepSV, 123);
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.journal().back(), "6.0 s line 3 at 0 load 7 " + saved + ": done");

    // A file that is no setting file is said so and loads nothing.
    std::ofstream(ready) << "not numbers\r\n";
    OperatorScript bad = script("at 0 load 1 " + ready + "\n");
    // A load that finds bad data does not count as done.
    bad.tick(0);
    EXPECT_EQ(bad.linesDone(), 0u);
    EXPECT_EQ(bad.journal().back(), "0.0 s line 1 at 0 load 1 " + ready + ": bad data");
}

// An unattended load says what a send of the unit would refuse; the send
// then puts nothing on the line and the journal says why.
TEST_F(OperatorScriptRun, LoadedValueOutOfTheRangeIsToldAndItsSendRefused)
{
    state.conditions.UnitCount = 8;
    // The defaults fill in the ranges, and 9999 lies outside the -200 to 1370 that Step SV allows.
    Datainitial(state);
    state.settings.unit[2].pattern[0].step[0].StepSV = 9999;
    const std::string saved = (folder.path() / "two.dat").string();
    OperatorScript run =
        script("at 0 save 2 " + saved + "\nat 0 load 3 " + saved + "\nat 0 load 4 " + saved + "\nat 0 send 4\n");
    run.tick(0);
    const std::string named = ", Step SV, pattern 0, step 0: 9999 (-200 to 1370).";
    const auto told = [&](int unit) {
        return "The file was loaded. 1 setting value is out of the range: unit " + std::to_string(unit) + named +
               " A unit would refuse it: correct it before sending.";
    };
    // The save into a file gives no notice; each of the two loads gives one, and both go to
    // notices rather than to message boxes.
    EXPECT_EQ(host.prompter.noticeTexts(), (std::vector<std::string>{told(3), told(4)}));
    EXPECT_TRUE(host.prompter.messages.empty()); // nobody is there to press OK

    // The line's tick runs the send; the script looks again on the windows' side.
    ASSERT_EQ(line->pendingJob(), PendingJobValue::Send);
    // The send is run as the line's thread would run it: GatedLine runs the transfer job as the
    // tick, then the script's tick on the windows' side, so the refusal reaches the journal.
    FakeLink link;
    DeviceCommands commands{state, line, link, host.host};
    GatedLine gated{commands};
    SettingsTransfer transfer{commands};
    gated.tick([&] { transfer.runJob(*line->heldJob()); });
    gated.windows([&] { run.tick(1); });
    // The refusal comes before any request, so nothing reaches the link.
    EXPECT_TRUE(link.sent.empty());
    const std::string refusal = "Nothing was sent to unit 4. 1 setting value is out of the range: unit 4" + named +
                                " Correct it, then send again.";
    EXPECT_EQ(run.journal().back(), "1.0 s transfer ended: " + refusal);
    EXPECT_EQ(host.prompter.noticeTexts().back(), refusal);
    EXPECT_TRUE(run.finished());
}

TEST(OperatorScriptText, ASetNamesItsItemInFourHexDigits)
{
    const ParsedScript parsed = parseOperatorScript("at 5 set 3 003f 2\nat 6 set 0 2109 -12.5\n");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.lines.size(), 2u);
    EXPECT_EQ(parsed.lines[0].action, ScriptAction::Set);
    EXPECT_EQ(parsed.lines[0].unit, 3);
    EXPECT_EQ(parsed.lines[0].item, 0x003F);
    EXPECT_EQ(parsed.lines[1].item, 0x2109);
    EXPECT_EQ(parsed.lines[1].value, "-12.5");
    for (const char* bad :
         {"at 5 set 3 3F 2", "at 5 set 3 003G 2", "at 5 set 3 003F", "at 5 set 32 003F 1", "at 5 set 3 003F 1 2"})
        EXPECT_EQ(parseOperatorScript(bad).error, std::string("line 1: ") + bad);
}

// A set is the keypad's write: the same range check, the same queue, and it
// does not wait for the writes before it; the journal tells how each ended.
TEST_F(OperatorScriptRun, SetsQueueLikeTheKeypadAndTheJournalSaysHowEachEnded)
{
    state.conditions.UnitCount = 8;
    Datainitial(state);
    const std::string cyc = hex4(ItemForCode(SettingCode::Cyc, 0, 0));
    const std::string stepTime = hex4(ItemForCode(SettingCode::Tm, 1, 2));
    const std::string dp = hex4(ItemForCode(SettingCode::Dp, 0, 0));
    OperatorScript run = script("at 1 set 2 " + cyc + " 25\n" +        // queued
                                "at 1 set 3 " + cyc + " 25\n" +        // queued behind it, no waiting
                                "at 1 set 3 " + cyc + " 9999\n" +      // out of range: refused
                                "at 1 set 3 0080 1\n" +                // PV: no window writes it
                                "at 1 set 4 " + stepTime + " 1:05\n" + // a time: hours, then minutes
                                "at 1 set 5 " + dp + " 1\n" +          // a drop-down: its list position
                                "at 1 set 6 " + cyc + " 3.5\n");       // Cyc has no decimals
    run.tick(1);
    // Sets do not wait for the writes before them, so all four are queued by one tick.
    const std::vector<WriteRequest> queued = line->writes();
    ASSERT_EQ(queued.size(), 4u) << ::testing::PrintToString(run.journal());
    EXPECT_EQ(queued[0].Unit, 2);
    EXPECT_EQ(queued[1].Unit, 3);
    // The hours part was queued, then replaced by the minutes part (the same item).
    EXPECT_EQ(queued[2].Code, SettingCode::Tm);
    // "1:05" is stored as 1 × 60 + 5 = 65, both in the queued write and in the settings.
    EXPECT_EQ(queued[2].Value, 65);
    EXPECT_EQ(queued[3].Code, SettingCode::Dp);
    EXPECT_EQ(state.settings.unit[4].pattern[1].step[2].Tm, 65);
    const std::vector<std::string>& j = run.journal();
    ASSERT_EQ(j.size(), 7u);
    // Write numbers count each write queued, including the hours part that was later replaced, so
    // the time's line is write 4, not 3, and the drop-down's is write 5.
    EXPECT_EQ(j[0], "1.0 s line 1 at 1 set 2 " + cyc + " 25: queued as write 1");
    EXPECT_EQ(j[1], "1.0 s line 2 at 1 set 3 " + cyc + " 25: queued as write 2");
    EXPECT_EQ(j[2], "1.0 s line 3 at 1 set 3 " + cyc + " 9999: refused: the value is out of the range");
    EXPECT_EQ(j[3], "1.0 s line 4 at 1 set 3 0080 1: refused: no window writes item 0080");
    EXPECT_EQ(j[4], "1.0 s line 5 at 1 set 4 " + stepTime + " 1:05: queued as write 4");
    EXPECT_EQ(j[5], "1.0 s line 6 at 1 set 5 " + dp + " 1: queued as write 5");
    EXPECT_EQ(j[6], "1.0 s line 7 at 1 set 6 " + cyc + " 3.5: refused: not a value with at most 0 decimals");
    EXPECT_FALSE(run.finished()); // its writes have not ended

    // One write ends as sent and one is given up; the entries they add carry the 1.0 s stamp of
    // the line that queued them, not the 2 s of this tick.
    line->endWrite(queued[0].Id, WriteEnd::Done);
    line->endWrite(queued[1].Id, WriteEnd::GivenUp);
    run.tick(2);
    ASSERT_EQ(run.journal().size(), 9u);
    EXPECT_EQ(run.journal()[7], "1.0 s line 1 write 1: unit 2: Cyc (item " + cyc + ") = 25: sent");
    // Only the start of the reason is checked, since the unit's own message text follows it.
    EXPECT_NE(run.journal()[8].find("line 2 write 2: unit 3: Cyc (item " + cyc +
                                    ") = 25: not sent: the unit does not answer (\"unit 3 does not answer."),
              std::string::npos)
        << run.journal()[8];
}
