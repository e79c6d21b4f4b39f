// The unit-to-unit copy window over kv310-sim: OK queues the copy job, the
// polling tick receives the source and sends it to the destination while the
// clip plays and the bar runs to the end; STOP ends it where it stands; the
// close box acts like END and waits for a running copy.
#include "settings/unit_copy_qt.h"

#include "dialog_rig.h"

#include <QComboBox>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Byte-wise comparison: the static_assert guarantees UnitSettings has no padding, so equal bytes
// mean equal members and equal values cannot differ in padding and fail memcmp.
bool sameSettings(const UnitSettings& a, const UnitSettings& b)
{
    static_assert(std::has_unique_object_representations_v<UnitSettings>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class UnitCopyWindow : public ::testing::Test {
protected:
    // EditUnit is set to 1 while openWindow gets 0, so the checks that both lists start at index 0
    // show the window follows the unit it was opened on, not the keypad's.
    void open(const std::string& programFolder)
    {
        rig.start(2);
        rig.state.names[0].unit = "Press 0";
        rig.state.names[1].unit = "Press 1";
        rig.state.edit.EditUnit = 1; // the keypad's last unit: not what the dialog opens on
        window = std::make_unique<SubDisp_Copy>(rig.state, rig.copyDialog, programFolder);
        window->openWindow(0); // the setting window shows unit 0
    }

    QPushButton* button(int index)
    {
        // Controls are found by object name, e.g. index 2 gives "cmdFileallrun(2)"; the tests use
        // button 0 as OK, 1 as STOP and 2 as END.
        return child<QPushButton>(window.get(), QString("cmdFileallrun(%1)").arg(index).toUtf8().constData());
    }
    QComboBox* list(int index)
    {
        return child<QComboBox>(window.get(), QString("cmbName(%1)").arg(index).toUtf8().constData());
    }
    QProgressBar* bar() { return child<QProgressBar>(window.get(), "ProgressBar1"); }
    QString status() { return child<QLabel>(window.get(), "lblStatus")->text(); }
    bool idleControls()
    {
        return list(0)->isEnabled() && list(1)->isEnabled() && button(0)->isEnabled() && button(1)->isEnabled() &&
               button(2)->isEnabled();
    }
    // While a copy runs only STOP stays enabled; both lists, OK and END are locked.
    bool copyControls()
    {
        return !list(0)->isEnabled() && !list(1)->isEnabled() && !button(0)->isEnabled() && button(1)->isEnabled() &&
               !button(2)->isEnabled();
    }
    bool copyEnded()
    {
        // Done when OK is enabled again and the line holds no job, so a copy that ended but still
        // holds its job does not count as ended.
        return DialogRig::runUntil([&] { return button(0)->isEnabled() && rig.line->heldJob() == nullptr; });
    }

    DialogRig rig;
    std::unique_ptr<SubDisp_Copy> window;
};

} // namespace

TEST_F(UnitCopyWindow, CopyRunsOnTheTickWithTheClipPlayingAndTheCloseBoxRefused)
{
    // This folder holds the clip; the second test opens a folder without one.
    open(VANTREL_SOURCE_DIR "/app/settings");
    EXPECT_TRUE(QMovie::supportedFormats().contains("gif"));
    ASSERT_NE(window->clip(), nullptr);
    EXPECT_GT(window->clip()->frameCount(), 1);
    EXPECT_EQ(window->clip()->state(), QMovie::NotRunning);
    EXPECT_EQ(window->windowTitle(), "Unit-to-unit Setting value copy");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    ASSERT_EQ(list(0)->count(), 2);
    EXPECT_EQ(list(1)->itemText(1), "Press 1");
    EXPECT_EQ(list(0)->currentIndex(), 0);
    EXPECT_EQ(list(1)->currentIndex(), 0);
    EXPECT_TRUE(idleControls());
    EXPECT_EQ(status(), "");

    // The source unit holds values apart from the store's defaults.
    ASSERT_EQ(ClassifyReply(rig.onLine([&] { return rig.commands->request(0, "P", 0x1340, hex4(876)); })),
              ReplyClass::Ack);
    // 1800 is 0x0708, the data the destination write of item 2900 must carry below.
    ASSERT_EQ(ClassifyReply(rig.onLine([&] { return rig.commands->request(0, "P", 0x2900, hex4(1800)); })),
              ReplyClass::Ack);
    list(1)->setCurrentIndex(1);

    // The slot keeps the highest value and the maximum seen, so the checks do not depend on where
    // the bar is left.
    int highest = 0, maximum = 0;
    QObject::connect(bar(), &QProgressBar::valueChanged, [&](int value) {
        highest = std::max(highest, value);
        maximum = bar()->maximum();
    });
    bool playing = true, locked = true, refusedOnce = false, stayedOpen = false;
    // Called while the job runs: every call must find the clip playing and the controls locked.
    rig.duringJob = [&] {
        playing = playing && window->clip()->state() == QMovie::Running;
        locked = locked && copyControls() && status().startsWith("Copying...");
        // 2500 is past the 1843 receives, so the close box and Escape are tried once during
        // sending and must both leave the window open.
        if (!refusedOnce && bar()->value() == 2500) { // in the send half
            window->close();
            QTest::keyClick(window.get(), Qt::Key_Escape);
            stayedOpen = window->isVisible();
            refusedOnce = true;
        }
    };

    // Only log entries after this point belong to this copy.
    const std::size_t before = rig.sim->logEntries().size();
    button(0)->click();
    EXPECT_TRUE(copyControls());
    EXPECT_EQ(status(), "Copying...");
    EXPECT_EQ(window->clip()->state(), QMovie::Running);
    EXPECT_EQ(rig.line->mode(), CommModeValue::Connected);
    EXPECT_EQ(rig.line->pendingJob(), PendingJobValue::Copy);
    ASSERT_TRUE(copyEnded());

    EXPECT_TRUE(playing);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(refusedOnce);
    EXPECT_TRUE(stayedOpen);
    // The bar's maximum and its highest value must match, so the bar reached its end.
    EXPECT_EQ(maximum, 3866);
    EXPECT_EQ(highest, 3866);
    EXPECT_EQ(bar()->value(), 3866) << "kept with the result until the next copy";
    EXPECT_EQ(window->clip()->state(), QMovie::NotRunning);
    EXPECT_EQ(status(), "Copied Press 0 to Press 1: 1843 items received, 1843 items sent.");
    EXPECT_TRUE(idleControls());
    EXPECT_EQ(rig.line->pendingJob(), PendingJobValue::None);
    EXPECT_TRUE(sameSettings(rig.state.settings.unit[1], rig.state.settings.unit[0]));
    // The 876 written to unit 0's item 1340 arrives in unit 1's pattern 3, step 4.
    EXPECT_EQ(rig.state.settings.unit[1].pattern[3].step[4].StepSV, 876);
    rig.settleLog();
    // Command 20 to unit 0 and command 50 to unit 1 each number 1843, the counts in the status;
    // the source gets no command 50.
    EXPECT_EQ(rig.settingRequests(0, "20", before).size(), 1843u);
    const auto writes = rig.settingRequests(1, "50", before);
    EXPECT_EQ(writes.size(), 1843u);
    const auto p = std::find_if(writes.begin(), writes.end(), [](auto& e) { return e.item == "2900"; });
    ASSERT_NE(p, writes.end());
    EXPECT_EQ(p->data, "0708");
    EXPECT_TRUE(rig.settingRequests(0, "50", before).empty());

    // Once the copy is over, closing acts as END: both the window and the dialog's view hide and
    // the line stays connected.
    window->close(); // END
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(rig.copyDialog.view().Visible);
    EXPECT_EQ(rig.line->mode(), CommModeValue::Connected);
    EXPECT_TRUE(rig.fake.prompter.messages.empty());
    EXPECT_TRUE(rig.fake.prompter.notices.empty());
}

TEST_F(UnitCopyWindow, StopEndsTheCopyBeforeAnythingIsSentAndAMissingClipChangesNothing)
{
    // The temporary folder has no clip, so clip() is null and the copy must run the same.
    open(rig.folder.path().string()); // no clip there
    EXPECT_EQ(window->clip(), nullptr);
    list(1)->setCurrentIndex(1);
    // Unit 1 before the copy, to show that stopping leaves it untouched.
    const UnitSettings destination = rig.state.settings.unit[1];

    // 500 is below the 1843 items received, so STOP comes during the receive.
    constexpr int kStopAt = 500; // in the receive
    bool pressed = false, okWaits = false, endFree = false;
    rig.duringJob = [&] {
        // Only the first call at exactly 500 presses STOP.
        if (pressed || bar()->value() != kStopAt)
            return;
        button(1)->click();
        pressed = true;
        // The job returns at its next request; until then OK waits, END does not.
        okWaits = !button(0)->isEnabled();
        endFree = button(2)->isEnabled();
    };

    const std::size_t before = rig.sim->logEntries().size();
    button(0)->click();
    ASSERT_TRUE(copyEnded());
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(okWaits);
    EXPECT_TRUE(endFree);
    EXPECT_TRUE(idleControls());
    EXPECT_EQ(status(), "Stopped while receiving Press 0: nothing was copied to Press 1.");
    // One request may already be under way when STOP is pressed, so the bar can end at 500 or 501.
    EXPECT_GE(bar()->value(), kStopAt) << "where the copy stopped";
    EXPECT_LE(bar()->value(), kStopAt + 1);
    EXPECT_EQ(rig.line->pendingJob(), PendingJobValue::None);
    EXPECT_TRUE(sameSettings(rig.state.settings.unit[1], destination));
    rig.settleLog();
    // STOP is served between two requests: at most the one already on its way follows it.
    const std::size_t reads = rig.settingRequests(0, "20", before).size();
    // The same one request in flight allows 500 or 501 reads in the log.
    EXPECT_GE(reads, static_cast<std::size_t>(kStopAt));
    EXPECT_LE(reads, static_cast<std::size_t>(kStopAt) + 1);
    // Stopping during the receive sends nothing to the destination.
    EXPECT_TRUE(rig.settingRequests(1, "50", before).empty());

    // END after the stop hides the window and keeps the line connected.
    button(2)->click(); // END
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rig.line->mode(), CommModeValue::Connected);
}
