/*
 * Tests how operator presses on a unit become pending writes on the line, driven through
 * requestOperation, manualValueChanged and preparePatternSelect. Each case builds its own
 * ProgramState, LineOwner and FakeHost, sets the pressed unit's Status word, makes one or more
 * calls, then checks what write the line holds and what the host's prompter was told. An accepted
 * press replaces the line's pending write and shows nothing; a refused one leaves the earlier
 * request and the unit's values as they were and shows one message.
 */
#include "core/setting_codes.h"
#include "fakes/fake_host.h"
#include "monitor/operation_commands.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;

TEST(OperationCommands, ValueFollowsTheStatusWord)
{
    // Each row pairs a status word and an operation with the expected outcome; code and value are
    // only checked when queued is true, so refused rows carry zeros there.
    struct Case {
        const char* name;
        Operation op;
        int16_t status;
        bool queued;
        int16_t code;
        int16_t value;
    } cases[] = {
        {"run a stopped unit", Operation::RunStop, 0x01, true, 98, 1},
        {"stop a running unit", Operation::RunStop, 0x09, true, 98, 0},
        {"32-channel RUN always sends 1", Operation::Run, 0x09, true, 98, 1},
        {"32-channel STOP", Operation::Stop, 0x09, true, 98, 0},
        {"hold a running unit", Operation::Hold, 0x09, true, 99, 1},
        {"HOLD on a holding unit runs it again", Operation::Hold, 0x19, true, 98, 1},
        {"advance", Operation::Advance, 0x09, true, 96, 1},
        {"advance while tuning is refused", Operation::Advance, 0x0D, false, 0, 0},
        {"back-advance while tuning is refused", Operation::BackAdvance, 0x0D, false, 0, 0},
        {"program to fixed", Operation::ProgramFix, 0x01, true, 97, 0},
        {"fixed to program", Operation::ProgramFix, 0x00, true, 97, 1},
        {"mode switch in manual output is refused", Operation::ProgramFix, 0x03, false, 0, 0},
        {"start tuning", Operation::AutoTune, 0x00, true, 101, 1},
        {"stop tuning", Operation::AutoTune, 0x04, true, 101, 0},
        {"to manual", Operation::AutoManual, 0x00, true, 102, 1},
        {"to automatic", Operation::AutoManual, 0x02, true, 102, 0},
    };
    // Fresh state, host and line per row, so no pending write or prompter message carries over
    // from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        FakeHost host;
        LineOwner line(state);
        // Unit 6 is the one pressed; only its Status is set, and the other devices keep their
        // defaults.
        state.devices[6].Status = c.status;
        // An older request for another unit: replaced by a press, kept by a refusal.
        WriteRequest earlier;
        earlier.Unit = 2;
        earlier.Code = SettingCode::Hold;
        earlier.Value = 1;
        ASSERT_EQ(line.submitWrite(earlier), LineRefusal::None);
        EXPECT_EQ(requestOperation(state, line, host.prompter, 6, c.op), c.queued);
        EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
        if (c.queued) {
            EXPECT_EQ(line.pendingWrite()->Unit, 6);
            EXPECT_EQ(line.pendingWrite()->Code, c.code);
            EXPECT_EQ(line.pendingWrite()->Value, c.value);
            // An accepted press tells the user nothing.
            EXPECT_TRUE(host.prompter.messages.empty());
        } else {
            EXPECT_EQ(line.pendingWrite()->Unit, 2);
            EXPECT_EQ(line.pendingWrite()->Code, SettingCode::Hold);
            ASSERT_EQ(host.prompter.messageTexts().size(), 1u);
            // A refusal shows exactly one message, the kOperationRefused text.
            EXPECT_EQ(host.prompter.messageTexts()[0], kOperationRefused);
        }
    }
}

TEST(OperationCommands, ASecondPressBeforeTheTickReplacesTheFirst)
{
    ProgramState state;
    FakeHost host;
    LineOwner line(state);
    // No tick runs between the two presses, so the line keeps only the second: unit 5 with Stop's
    // value 0.
    requestOperation(state, line, host.prompter, 2, Operation::Run);
    requestOperation(state, line, host.prompter, 5, Operation::Stop);
    EXPECT_EQ(line.pendingWrite()->Unit, 5);
    EXPECT_EQ(line.pendingWrite()->Value, 0);
}

TEST(OperationCommands, ManualValueAndPatternChoice)
{
    ProgramState state;
    FakeHost host;
    LineOwner line(state);
    state.devices[1].Status = 0x00; // automatic
    // With status 0x00 the change is ignored: false is returned, nothing is queued, ManualMVSync
    // stays true and no message is shown.
    EXPECT_FALSE(manualValueChanged(state, line, host.prompter, 1, 300));
    EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
    EXPECT_TRUE(state.devices[1].ManualMVSync);
    EXPECT_TRUE(host.prompter.messages.empty()); // ignored silently
    state.devices[1].Status = 0x02;              // manual
    // With status 0x02 the value is stored in ManualMV and ManualMVSync is cleared alongside the
    // queued write.
    EXPECT_TRUE(manualValueChanged(state, line, host.prompter, 1, 300));
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line.pendingWrite()->Code, 103);
    EXPECT_EQ(state.devices[1].ManualMV, 300);
    EXPECT_FALSE(state.devices[1].ManualMVSync);

    state.devices[4].Status = 0x09; // running
    // preparePatternSelect does not use the line; when it returns true it has filled state.edit
    // with the code and unit.
    EXPECT_FALSE(preparePatternSelect(state, 4));
    state.devices[4].Status = 0x03; // manual output
    EXPECT_FALSE(preparePatternSelect(state, 4));
    state.devices[4].Status = 0x01;
    EXPECT_TRUE(preparePatternSelect(state, 4));
    EXPECT_EQ(state.edit.EditCode, 95);
    EXPECT_EQ(state.edit.EditUnit, 4);
}

// A press while a send, receive or copy job runs or waits would take the job's
// slot: refused with a message, the job and the unit's values left alone.
TEST(OperationCommands, RefusedWhileATransferRunsOrWaits)
{
    // Each row is a job kind and whether it is only queued or already started when the press
    // comes.
    struct Job {
        const char* name;
        PendingJobValue pending;
        bool running;
    } jobs[] = {
        {"send queued", PendingJobValue::Send, false},
        {"receive queued", PendingJobValue::Receive, false},
        {"copy queued", PendingJobValue::Copy, false},
        {"copy running", PendingJobValue::Copy, true},
        {"settings read running", PendingJobValue::SettingsRead, true},
    };
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.name);
        ProgramState state;
        FakeHost host;
        LineOwner line(state);
        line.setMode(CommModeValue::Connected);
        // Connected mode is set first so the job can be submitted for unit 9; a zero return stops
        // the row.
        ASSERT_NE(line.submit(j.pending, 9, 10), 0u);
        // Starting the held job makes the press meet a running job instead of a waiting one.
        if (j.running)
            line.start(*line.heldJob());
        state.devices[3].Status = 0x02; // manual output
        state.devices[3].ManualMV = 120;

        EXPECT_FALSE(requestOperation(state, line, host.prompter, 3, Operation::RunStop));
        EXPECT_FALSE(manualValueChanged(state, line, host.prompter, 3, 300));
        EXPECT_EQ(line.pendingJob(), j.pending);
        EXPECT_EQ(line.heldJob()->unit, 9); // the job's own units stay as they were
        EXPECT_EQ(line.pendingWrite(), nullptr);
        EXPECT_EQ(state.devices[3].ManualMV, 120);
        EXPECT_TRUE(state.devices[3].ManualMVSync);
        // Both calls are refused, one message each, and it is the transfer text rather than
        // kOperationRefused.
        EXPECT_EQ(host.prompter.messageTexts(),
                  (std::vector<std::string>{kTransferRunningMessage, kTransferRunningMessage}));
    }
}
