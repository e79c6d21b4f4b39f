// The keypad window: its controls show the keypad model, its keys (clicked
// or typed, wherever the focus is) reach it, and OK / Cancel close it.
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "settings/tenkey_qt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantrel;
using test::child;

namespace {

// Each test gets a fresh fixture: unit 2 is given a one-decimal input type, the defaults, run
// pattern 6 and a name, and a keypad window is built over a keypad model tied to the line owner
// and the fake host's prompter.
class TenkeyWindow : public ::testing::Test {
protected:
    TenkeyWindow()
    {
        state.types[kUnit].InputType = 6; // one decimal
        Datainitial(state);
        state.devices[kUnit].RunPattern = 6;
        state.names[kUnit].unit = "Dryer 1";
    }

    // Looks the name up as a label first, then as a line edit. If neither exists it records a
    // non-fatal failure and returns an empty string, so a misspelt name fails the test instead of
    // passing as "".
    QString text(const char* name)
    {
        if (auto* l = child<QLabel>(&window, name))
            return l->text();
        if (auto* e = child<QLineEdit>(&window, name))
            return e->text();
        ADD_FAILURE() << name;
        return {};
    }
    void click(const char* name) { child<QPushButton>(&window, name)->click(); }

    // Unit 2 is what the titles below show as "No. 2".
    static constexpr int kUnit = 2;
    QApplication& app = test::qtApp(); // before the window
    ProgramState state;
    test::FakeHost host;
    LineOwner line{state};
    Keypad keypad{state, line, host.prompter};
    SubDisp_Tenkey window{keypad};
};

TEST_F(TenkeyWindow, ThePatternToRunIsSentWhenAccepted)
{
    ASSERT_TRUE(window.openRunPattern(kUnit));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Dryer 1 (No. 2) - Pattern to run - Setting value change display");
    EXPECT_EQ(text("lblNow"), "6");
    // The limit text keeps its leading and trailing spaces, so the comparison must include them.
    EXPECT_EQ(text("lblLimit"), " 0 to 9 ");
    EXPECT_EQ(text("txtNewSet"), "");

    QSignalSpy finished(&window, &SubDisp_Tenkey::entryFinished);
    click("Ten_key(3)");
    EXPECT_EQ(text("txtNewSet"), "3");
    EXPECT_EQ(text("lblInput"), "3");
    // OK does not send anything itself. It queues a single write on the line owner, which the
    // checks below read back as the pending job with its unit, code and value.
    click("cmdOK");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line.pendingWrite()->Unit, kUnit);
    EXPECT_EQ(line.pendingWrite()->Code, SettingCode::RunPatternSelect);
    EXPECT_EQ(line.pendingWrite()->Value, 3);
}

TEST_F(TenkeyWindow, AnOutOfRangeEntryIsRefusedAndTheWindowStays)
{
    ASSERT_TRUE(window.openRunPattern(kUnit));
    // 12 is outside 0 to 9, so OK below is refused.
    click("Ten_key(1)");
    click("Ten_key(2)");
    click("cmdOK");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(host.prompter.messageTexts(), std::vector<std::string>{"The value is out of the range."});
    // After the refusal the entry is emptied and nothing is queued, so the user starts over in the
    // same window.
    EXPECT_EQ(text("txtNewSet"), "");
    EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
}

TEST_F(TenkeyWindow, TypedKeysReachTheEntryWhereverTheFocusIs)
{
    // Status 0x02 puts the unit in manual output, and openManualOutput is then expected to
    // succeed.
    state.devices[kUnit].Status = 0x02; // manual output
    state.settings.unit[kUnit].fixed.FOlh = 100;
    ASSERT_TRUE(window.openManualOutput(kUnit));
    window.activateWindow();
    // Keys sent to a button and to the entry box alike.
    QTest::keyClicks(child<QPushButton>(&window, "Ten_key(7)"), "5");
    QTest::keyClicks(child<QLineEdit>(&window, "txtNewSet"), "05");
    EXPECT_EQ(text("txtNewSet"), "50.5");
    // Backspace on the clear key empties the whole entry, not just the last digit.
    QTest::keyClick(child<QPushButton>(&window, "cmdCE"), Qt::Key_Backspace);
    EXPECT_EQ(text("txtNewSet"), "");
    // Keys typed at the window itself also reach the entry.
    QTest::keyClicks(&window, "42");
    QTest::keyClick(child<QPushButton>(&window, "cmdCAN"), Qt::Key_Return); // Enter is OK, not the focused button
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(line.pendingWrite()->Code, SettingCode::ManualOutput);
    EXPECT_EQ(line.pendingWrite()->Value, 42);
    // The accepted manual output is written into the device state at once as well as queued for
    // the line.
    EXPECT_EQ(state.devices[kUnit].ManualMV, 42);
}

TEST_F(TenkeyWindow, CancelAndTheCloseBoxStoreNothing)
{
    // Both ways of leaving run on the same fixture, and the window is reopened each time. So the
    // second pass also shows that a window left by cancelling can be opened again.
    for (bool closeBox : {false, true}) {
        ASSERT_TRUE(window.openRunPattern(kUnit));
        click("Ten_key(4)");
        if (closeBox)
            window.close();
        else
            click("cmdCAN");
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(keypad.isOpen());
        EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
        // The value still holds the 6 set in the constructor, so the 4 keyed was discarded.
        EXPECT_EQ(state.devices[kUnit].RunPattern, 6);
    }
}

TEST_F(TenkeyWindow, ASettingEntryReportsTheLabelToUpdate)
{
    ASSERT_TRUE(window.openSetting(kUnit, 1, SettingCode::StepSV, 3, 0));
    EXPECT_EQ(window.windowTitle(), "Dryer 1 (No. 2) - Step SV, pattern 1, step 3 - Setting value change display");
    QSignalSpy finished(&window, &SubDisp_Tenkey::entryFinished);
    // With one decimal, keys 2, 5, 0 read 25.0, and cmdNot flips the sign to -25.0. It is stored
    // as the raw -250.
    for (const char* key : {"Ten_key(2)", "Ten_key(5)", "Ten_key(0)"})
        click(key);
    click("cmdNot");
    EXPECT_EQ(text("txtNewSet"), "-25.0");
    click("cmdOK");
    ASSERT_EQ(finished.count(), 1);
    // The signal's first argument carries the KeypadOutcome, which names the label to update and
    // its new caption.
    const auto outcome = finished.at(0).at(0).value<KeypadOutcome>();
    EXPECT_EQ(outcome.control, "lblSV(3)");
    EXPECT_EQ(outcome.caption, "-25.0");
    EXPECT_TRUE(outcome.redrawProfile);
    EXPECT_EQ(state.settings.unit[kUnit].pattern[1].step[3].StepSV, -250);

    // Not a numeric label: the window stays closed.
    EXPECT_FALSE(window.openSetting(kUnit, 1, SettingCode::Chain, 0, 0));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TenkeyWindow, AutoTuningClosesTheKeypadWithItsMessage)
{
    ASSERT_TRUE(window.openRunPattern(kUnit));
    click("Ten_key(1)");
    // The status changes after the window opened and before OK. OK therefore sees auto-tuning only
    // at the moment it is pressed, closes the window and queues nothing.
    state.devices[kUnit].Status = 0x04;
    click("cmdOK");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(host.prompter.messageTexts(),
              std::vector<std::string>{"Unsetting:During auto- tuning. It ends setting operation."});
    EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
}

} // namespace
