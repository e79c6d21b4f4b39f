// The transfer dialog over kv310-sim: its buttons queue the send and receive
// jobs, the line's tick runs them while the dialog's modal loop runs, the bar
// follows the job, STOP pressed while a request is on the wire ends the job
// before its next request, and the close box waits for the job to end or be
// stopped.
#include "settings/transfer_dialog_qt.h"

#include "config/modal_step.h"
#include "dialog_rig.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace vantrel;
using namespace vantrel::test;
using Activity = SubDisp_TRS::Activity;

namespace {

// The static_assert rules out padding bytes, so a byte comparison with memcmp means field-by-field
// equality.
bool sameSettings(const UnitSettings& a, const UnitSettings& b)
{
    static_assert(std::has_unique_object_representations_v<UnitSettings>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every test starts the rig with two units named Oven A and Oven B. EditUnit is set to 0 so that a
// dialog wrongly opening on it would show. The window is built over the rig's state, its transfer
// dialog model and its line.
class TransferWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.start(2);
        rig.state.names[0].unit = "Oven A";
        rig.state.names[1].unit = "Oven B";
        rig.state.edit.EditUnit = 0; // the keypad's last unit: not what the dialog opens on
        window = std::make_unique<SubDisp_TRS>(rig.state, rig.transferDialog, rig.line);
    }

    QPushButton* button(const char* name) { return child<QPushButton>(window.get(), name); }
    QProgressBar* bar() { return child<QProgressBar>(window.get(), "prgTRsend"); }
    QComboBox* names() { return child<QComboBox>(window.get(), "cmbName"); }
    QString status() { return child<QLabel>(window.get(), "lblTRstatus")->text(); }
    // Idle means the list and the send, receive and end buttons are all enabled.
    bool idleControls()
    {
        return names()->isEnabled() && button("cmdTRsend")->isEnabled() && button("cmdTRecive")->isEnabled() &&
               button("cmdTRend")->isEnabled();
    }
    // Busy means those same controls are all disabled, with only STOP (cmdTRcancel) left enabled.
    bool busyControls()
    {
        return !names()->isEnabled() && !button("cmdTRsend")->isEnabled() && !button("cmdTRecive")->isEnabled() &&
               !button("cmdTRend")->isEnabled() && button("cmdTRcancel")->isEnabled();
    }
    // Spins the event loop through DialogRig::runUntil until the window reports Activity::Ended.
    // The tests assert that it returns true.
    bool jobEnded()
    {
        return DialogRig::runUntil([&] { return window->activity() == Activity::Ended; });
    }

    DialogRig rig;
    std::unique_ptr<SubDisp_TRS> window;
};

} // namespace

TEST_F(TransferWindow, SendAndReceiveRunOnThePollingTickWithTheBarFollowing)
{
    UnitSettings& unit1 = rig.state.settings.unit[1];
    unit1.pattern[3].step[4].StepSV = 876;
    unit1.block[9].P = 1800;
    unit1.other.Hosei = -25;
    unit1.fixed.FSv = 500;
    const UnitSettings sent = unit1;

    // The bar is put back to 0 when a job ends. The largest value reached, and the maximum in
    // force at each change, are therefore kept as they happen.
    int highest = 0, maximum = 0;
    QObject::connect(bar(), &QProgressBar::valueChanged, [&](int value) {
        highest = std::max(highest, value);
        maximum = bar()->maximum();
    });
    bool busyWhileRunning = true;
    // The rig calls this while the job runs. Any single call that finds the controls not busy
    // clears the flag for good.
    rig.duringJob = [&] { busyWhileRunning = busyWhileRunning && busyControls(); };

    // The lambda runs once openModal's loop has started. Both jobs and END therefore happen inside
    // the modal loop, and openModal returns only after cmdTRend.
    onNextModal([&](QDialog& dialog) {
        EXPECT_EQ(&dialog, window.get());
        EXPECT_EQ(dialog.windowTitle(), "The sending and receiving of the setting value");
        EXPECT_EQ(rig.line->mode(), CommModeValue::Connected);
        ASSERT_EQ(names()->count(), 2);
        EXPECT_EQ(names()->itemText(0), "Oven A");
        EXPECT_EQ(names()->itemText(1), "Oven B");
        // Index 1 comes from openModal(1), not from EditUnit.
        EXPECT_EQ(names()->currentIndex(), 1);
        EXPECT_TRUE(idleControls());
        EXPECT_EQ(bar()->maximum(), 1933);
        EXPECT_EQ(bar()->value(), 0);

        const std::size_t beforeSend = rig.sim->logEntries().size();
        button("cmdTRsend")->click();
        EXPECT_TRUE(busyControls());
        EXPECT_EQ(status(), "Sending the setting values to Oven B...");
        ASSERT_TRUE(jobEnded());
        EXPECT_EQ(status(), "Sent to Oven B: 1843 items.");
        EXPECT_EQ(maximum, 1933);
        EXPECT_EQ(highest, 1933);
        EXPECT_EQ(bar()->value(), 0);
        EXPECT_TRUE(idleControls());
        rig.settleLog();
        // These are the write ("50") requests to unit 1 logged since the send began. The sent
        // values must give exactly one ACKed write per item.
        const auto writes = rig.settingRequests(1, "50", beforeSend);
        EXPECT_EQ(writes.size(), 1843u);
        EXPECT_TRUE(std::all_of(writes.begin(), writes.end(), [](const SimLogEntry& e) { return e.reply == "ACK"; }));
        // Item 1340 is the StepSV of pattern 3, step 4. The 876 set above is 0x036C in hex.
        const auto stepSV = std::find_if(writes.begin(), writes.end(), [](auto& e) { return e.item == "1340"; });
        ASSERT_NE(stepSV, writes.end());
        EXPECT_EQ(stepSV->data, "036C");
        // The send went only to the chosen unit, so unit 0 got no writes.
        EXPECT_TRUE(rig.settingRequests(0, "50", beforeSend).empty());

        // What the unit now holds comes back into a store that forgot it.
        Datainitial(rig.state);
        // Origin is set to File first, so the change to Unit after the receive shows that the
        // receive set it.
        rig.state.settings.Origin[1] = SettingOrigin::File;
        highest = maximum = 0;
        // The receive must redraw the setting window exactly once.
        const int redrawsBefore = rig.fake.settingRedraws;
        const std::size_t beforeReceive = rig.sim->logEntries().size();
        button("cmdTRecive")->click();
        EXPECT_TRUE(busyControls());
        EXPECT_EQ(status(), "Receiving the setting values from Oven B...");
        ASSERT_TRUE(jobEnded());
        EXPECT_EQ(status(), "Received from Oven B: 1843 items.");
        EXPECT_EQ(highest, 1933);
        EXPECT_EQ(bar()->value(), 0);
        EXPECT_TRUE(idleControls());
        EXPECT_TRUE(sameSettings(rig.state.settings.unit[1], sent));
        EXPECT_EQ(rig.state.settings.Origin[1], SettingOrigin::Unit);
        EXPECT_EQ(rig.fake.settingRedraws, redrawsBefore + 1);
        rig.settleLog();
        EXPECT_EQ(rig.settingRequests(1, "20", beforeReceive).size(), 1843u);

        button("cmdTRend")->click();
    });
    EXPECT_EQ(window->openModal(1), QDialog::Accepted); // the setting window shows unit 1
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rig.line->mode(), CommModeValue::Connected);
    EXPECT_EQ(rig.line->pendingJob(), PendingJobValue::None);
    EXPECT_TRUE(rig.fake.prompter.messages.empty());
    EXPECT_TRUE(rig.fake.prompter.notices.empty());
}

TEST_F(TransferWindow, StopEndsTheJobWhereItStandsAndTheCloseBoxWaitsForIt)
{
    constexpr int kStopAt = 100; // inside the first pattern
    bool pressed = false, openAfterCloseBox = false, openAfterEscape = false;
    QString refusal;
    // Pressed while the kStopAt-th write is on the wire: it is the last.
    rig.duringJob = [&] {
        // A bar at kStopAt - 1 (99) means 99 items are done and the 100th write is on the wire.
        // The pressed flag makes the whole block run only once.
        if (pressed || bar()->value() != kStopAt - 1)
            return;
        // While a job runs, neither the close box nor Escape closes the dialog. The status then
        // holds the refusal, which is captured before STOP is pressed.
        window->close();
        openAfterCloseBox = window->isVisible();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        openAfterEscape = window->isVisible();
        refusal = status();
        button("cmdTRcancel")->click();
        pressed = true;
    };

    onNextModal([&](QDialog&) {
        const std::size_t before = rig.sim->logEntries().size();
        button("cmdTRsend")->click();
        ASSERT_TRUE(jobEnded());
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(openAfterCloseBox);
        EXPECT_TRUE(openAfterEscape);
        EXPECT_TRUE(refusal.contains("press STOP before closing")) << refusal.toStdString();
        EXPECT_EQ(status(), "Stopped after 100 items: only part of the setting values was sent to Oven B.");
        EXPECT_EQ(rig.line->pendingJob(), PendingJobValue::None);
        EXPECT_EQ(rig.line->heldJob(), nullptr);
        EXPECT_TRUE(idleControls());
        EXPECT_EQ(bar()->value(), kStopAt); // the bar keeps how far the job came
        rig.settleLog();
        // Exactly kStopAt writes reached unit 1: the write on the wire when STOP came was the last
        // one.
        EXPECT_EQ(rig.settingRequests(1, "50", before).size(), static_cast<std::size_t>(kStopAt));

        window->close(); // now the close box ends the dialog like cmdTRend
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(window->openModal(1), QDialog::Accepted);
    // STOP and END leave the line connected, with no job pending.
    EXPECT_EQ(rig.line->mode(), CommModeValue::Connected);
    EXPECT_EQ(rig.line->pendingJob(), PendingJobValue::None);
}
