// The scripted operator of unattended runs: what it understands, and that it
// drives the same objects the windows do, one command at a time.
#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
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
    ASSERT_EQ(parsed.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ScriptLine& got = parsed.lines[i];
        EXPECT_EQ(got.lineNumber, expected[i].lineNumber) << i;
        EXPECT_DOUBLE_EQ(got.at, expected[i].at) << i;
        EXPECT_EQ(got.action, expected[i].action) << i;
        EXPECT_EQ(got.unit, expected[i].unit) << i;
        EXPECT_EQ(got.path, expected[i].path) << i;
    }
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
    OperatorScript script(const std::string& text)
    {
        const ParsedScript parsed = parseOperatorScript(text);
        EXPECT_EQ(parsed.error, "");
        return OperatorScript(state, line, host.prompter, dialog, parsed.lines);
    }
    // The polling tick takes the held job and ends it.
    void runHeldJob()
    {
        const LineJob job = *line->heldJob();
        line->start(job);
        line->finish({job, TransferResult::Done, {}, {}, {}});
    }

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

    line->endWrite(WriteEnd::Done); // the polling tick wrote it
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
    EXPECT_EQ(line->mode(), CommModeValue::Transfer);
    EXPECT_EQ(dialog.view().NameIndex, 5);

    line->start(*line->heldJob()); // the polling tick took the job
    run.tick(1);
    EXPECT_EQ(line->mode(), CommModeValue::Transfer);
    EXPECT_EQ(run.linesDone(), 1u);

    line->finish({*line->heldJob(), TransferResult::Done, {}, {}, {}});
    run.tick(2); // the dialog is closed, then the receive starts
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Receive);
    EXPECT_EQ(line->heldJob()->unit, 6);
    EXPECT_EQ(dialog.view().NameIndex, 6);
    EXPECT_FALSE(run.finished());

    runHeldJob();
    run.tick(3);
    EXPECT_EQ(line->mode(), CommModeValue::Monitoring);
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

    std::ofstream(ready).close();
    run.tick(6);
    EXPECT_EQ(state.settings.unit[7].pattern[0].step[0].StepSV, 123);
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.journal().back(), "6.0 s line 3 at 0 load 7 " + saved + ": done");

    // A file that is no setting file is said so and loads nothing.
    std::ofstream(ready) << "not numbers\r\n";
    OperatorScript bad = script("at 0 load 1 " + ready + "\n");
    bad.tick(0);
    EXPECT_EQ(bad.linesDone(), 0u);
    EXPECT_EQ(bad.journal().back(), "0.0 s line 1 at 0 load 1 " + ready + ": bad data");
}

// An unattended load says what a send of the unit would refuse; the send
// then puts nothing on the line and the journal says why.
TEST_F(OperatorScriptRun, LoadedValueOutOfTheRangeIsToldAndItsSendRefused)
{
    state.conditions.UnitCount = 8;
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
    EXPECT_EQ(host.prompter.noticeTexts(), (std::vector<std::string>{told(3), told(4)}));
    EXPECT_TRUE(host.prompter.messages.empty()); // nobody is there to press OK

    // The polling tick runs the send.
    ASSERT_EQ(line->pendingJob(), PendingJobValue::Send);
    FakeLink link;
    DeviceCommands commands{state, line, link, host.host};
    SettingsTransfer transfer{commands};
    transfer.runJob(*line->heldJob());
    run.tick(1);
    EXPECT_TRUE(link.sent.empty());
    const std::string refusal = "Nothing was sent to unit 4. 1 setting value is out of the range: unit 4" + named +
                                " Correct it, then send again.";
    EXPECT_EQ(run.journal().back(), "1.0 s transfer ended: " + refusal);
    EXPECT_EQ(host.prompter.noticeTexts().back(), refusal);
    EXPECT_TRUE(run.finished());
}
