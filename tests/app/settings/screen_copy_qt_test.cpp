// The on-screen copy dialog through its controls: opening preset to the
// setting window's unit and pattern, the whole-unit and the pattern copy, the
// range message for a list without a choice, and the cancel buttons.
#include "settings/screen_copy_qt.h"

#include "config/modal_step.h"
#include "core/setting_defaults.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Compares two units byte for byte, which amounts to field-by-field equality only because the
// assertion below rules out padding bytes.
bool sameSettings(const UnitSettings& a, const UnitSettings& b)
{
    // Fails the build if UnitSettings ever gets padding or other bytes that can differ between
    // equal values, since memcmp would then report false differences.
    static_assert(std::has_unique_object_representations_v<UnitSettings>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ScreenCopyWindow : public ::testing::Test {
protected:
    ScreenCopyWindow()
    {
        // With three units connected, every unit list in the dialog holds three names, as the
        // opening test checks.
        state->conditions.UnitCount = 3;
        for (int u = 0; u < 3; ++u)
            state->names[u].unit = "Kiln " + std::to_string(u);
        // The marks below are written after this call, so they are what the tests see whatever it
        // sets.
        Datainitial(*state);
        // Every unit and pattern tells itself apart.
        for (int u = 0; u < kMaxUnits; ++u) {
            UnitSettings& unit = state->settings.unit[u];
            for (int p = 0; p < kPatterns; ++p) {
                for (int s = 0; s < 10; ++s)
                    unit.pattern[p].step[s].StepSV = static_cast<int16_t>(u * 1000 + p * 10 + s);
                // Unit 0's pattern 7 gets 7, the value the pattern copy must leave in place.
                unit.pattern[p].Rep = static_cast<int16_t>(u * 10 + p);
            }
            unit.block[3].P = static_cast<int16_t>(100 + u);
            unit.fixed.FSv = static_cast<int16_t>(200 + u);
            // 300 + u lets the whole-unit copy check that the source's manual output moves with
            // its settings.
            state->devices[u].ManualMV = static_cast<int16_t>(300 + u);
        }
        // Each time the dialog reports a store change, the fake's redraw count rises, so tests can
        // count successful copies.
        dialog.storeChanged = [this] { ++fake.settingRedraws; };
    }

    QPushButton* button(const char* name) { return child<QPushButton>(&window, name); }
    QComboBox* list(const char* name) { return child<QComboBox>(&window, name); }
    // A frame counts as shown only when its group box is visible on screen, which needs the modal
    // window to be open.
    bool shown(const char* frame) { return child<QGroupBox>(&window, frame)->isVisible(); }
    bool modesEnabled() { return button("cmdFileall")->isEnabled() && button("cmdFilesel")->isEnabled(); }

    // Opens the dialog, runs `steps` and closes it with cmdFileCan.
    void run(const std::function<void()>& steps)
    {
        // The callback runs once the window's modal loop has started, so the steps act on the live
        // window; the cancel click ends that loop.
        onNextModal([&](QDialog& dialog) {
            EXPECT_EQ(&dialog, &window);
            steps();
            button("cmdFileCan")->click();
        });
        // Closing through cancel still gives Accepted, and the window opens preset to shownUnit
        // and shownPattern, which a test may change before calling run.
        EXPECT_EQ(window.openModal(shownUnit, shownPattern), QDialog::Accepted);
        EXPECT_FALSE(window.isVisible());
        // Both the Qt window and the dialog's own view state must end hidden.
        EXPECT_FALSE(dialog.view().Visible);
    }

    // Declared first so a QApplication exists before any widget member is built.
    QApplication& app = qtApp();
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    FakeHost fake;
    int shownUnit = 1, shownPattern = 4; // the setting window's
    // Declared before window because members are built in order and the window takes this dialog
    // by reference.
    ScreenCopyDialog dialog{*state, fake.prompter};
    SubDisp_File window{*state, dialog};
};

} // namespace

TEST_F(ScreenCopyWindow, OpensPresetToTheShownUnitAndPatternWithBothFramesClosed)
{
    run([&] {
        EXPECT_EQ(window.windowTitle(), "Setting value copy on the screen");
        for (const char* name : {"cmbName(0)", "cmbName(1)", "cmbName(2)", "cmbName(3)"}) {
            SCOPED_TRACE(name);
            // Three entries come from UnitCount, and index 1 is shownUnit in each of the four
            // lists.
            ASSERT_EQ(list(name)->count(), 3);
            EXPECT_EQ(list(name)->itemText(2), "Kiln 2");
            EXPECT_EQ(list(name)->currentIndex(), 1);
        }
        for (const char* name : {"cmbPtn(0)", "cmbPtn(1)"}) {
            ASSERT_EQ(list(name)->count(), 10);
            // Ten patterns, with both lists preset to shownPattern 4.
            EXPECT_EQ(list(name)->currentIndex(), 4) << name;
        }
        EXPECT_FALSE(shown("frmFileall"));
        EXPECT_FALSE(shown("frmFilesel"));
        EXPECT_TRUE(modesEnabled());
        EXPECT_EQ(child<QGroupBox>(&window, "frmFileall")->title(), "Setting value copy among the channel");
        EXPECT_EQ(child<QGroupBox>(&window, "frmFilesel")->title(), "Setting value copy among the patterns");
        EXPECT_TRUE(child<QLabel>(&window, "txtFilemsg")
                        ->text()
                        .startsWith("Data copy is for operation on the monitor software."));
    });
}

TEST_F(ScreenCopyWindow, BothCopyModesThroughTheirFrames)
{
    const auto before = std::make_unique<SettingStore>(state->settings);
    run([&] {
        // A whole unit: 0 onto 2.
        button("cmdFileall")->click();
        EXPECT_TRUE(shown("frmFileall"));
        EXPECT_FALSE(shown("frmFilesel"));
        EXPECT_FALSE(button("cmdFileall")->isEnabled() || button("cmdFilesel")->isEnabled());
        // Source unit 0 goes in the first list and destination unit 2 in the second.
        list("cmbName(0)")->setCurrentIndex(0);
        list("cmbName(1)")->setCurrentIndex(2);
        button("cmdFileallrun(0)")->click();
        // before holds the store as it was, so unit 2 must now equal unit 0's old settings while
        // units 0 and 1 stay as they were.
        EXPECT_TRUE(sameSettings(state->settings.unit[2], before->unit[0]));
        // 300 is unit 0's mark, so the manual output came across with the unit.
        EXPECT_EQ(state->devices[2].ManualMV, 300);
        EXPECT_TRUE(sameSettings(state->settings.unit[0], before->unit[0]));
        EXPECT_TRUE(sameSettings(state->settings.unit[1], before->unit[1]));
        // One successful copy gives one redraw.
        EXPECT_EQ(fake.settingRedraws, 1);
        EXPECT_FALSE(shown("frmFileall"));
        EXPECT_TRUE(modesEnabled());

        // A pattern: unit 1 pattern 3 onto unit 0 pattern 7; the repeat count stays.
        button("cmdFilesel")->click();
        EXPECT_TRUE(shown("frmFilesel"));
        EXPECT_FALSE(shown("frmFileall"));
        // The keyboard walks the frame as it reads.
        std::vector<std::string> tabs{window.focusWidget()->objectName().toStdString()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            tabs.push_back(window.focusWidget()->objectName().toStdString());
        }
        EXPECT_EQ(tabs, (std::vector<std::string>{"cmbName(2)", "cmbPtn(0)", "cmbName(3)", "cmbPtn(1)",
                                                  "cmdFileselrun(0)", "cmdFileselrun(1)"}));
        list("cmbName(2)")->setCurrentIndex(1);
        list("cmbPtn(0)")->setCurrentIndex(3);
        list("cmbName(3)")->setCurrentIndex(0);
        list("cmbPtn(1)")->setCurrentIndex(7);
        button("cmdFileselrun(0)")->click();
        const PatternSettings& copied = state->settings.unit[0].pattern[7];
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(copied.step[s].StepSV, 1000 + 30 + s) << "step " << s;
        // 7 is the repeat count of unit 0, pattern 7, so Rep was not copied.
        EXPECT_EQ(copied.Rep, 7);
        // Pattern 6 of unit 0 keeps its mark 0 + 60 + 0, so only pattern 7 was written.
        EXPECT_EQ(state->settings.unit[0].pattern[6].step[0].StepSV, 60);
        // The count is cumulative: one redraw from the unit copy and one from the pattern copy.
        EXPECT_EQ(fake.settingRedraws, 2);
        EXPECT_FALSE(shown("frmFilesel"));
        EXPECT_TRUE(modesEnabled());
    });
    EXPECT_TRUE(fake.prompter.messages.empty());
}

TEST_F(ScreenCopyWindow, AListWithoutAChoiceGivesTheRangeMessageAndCopiesNothing)
{
    // With shownUnit beyond the three list entries, the lists open with no current item, -1.
    shownUnit = 5; // shown in the setting window, but not among the three connected units
    const auto before = std::make_unique<SettingStore>(state->settings);
    run([&] {
        EXPECT_EQ(list("cmbName(0)")->currentIndex(), -1);
        for (const char* mode : {"cmdFileall", "cmdFilesel"}) {
            SCOPED_TRACE(mode);
            fake.prompter.messages.clear();
            button(mode)->click();
            const bool whole = std::strcmp(mode, "cmdFileall") == 0;
            // Only the source list gets a choice; the destination keeps -1.
            list(whole ? "cmbName(0)" : "cmbName(2)")->setCurrentIndex(0); // the destination stays unchosen
            button(whole ? "cmdFileallrun(0)" : "cmdFileselrun(0)")->click();
            EXPECT_EQ(fake.prompter.messageTexts(),
                      std::vector<std::string>{"The device number you selected is outside the range. Try again."});
            EXPECT_TRUE(shown(whole ? "frmFileall" : "frmFilesel")); // the frame stays for another choice
            // The second run button closes the frame without copying.
            button(whole ? "cmdFileallrun(1)" : "cmdFileselrun(1)")->click();
            EXPECT_FALSE(shown(whole ? "frmFileall" : "frmFilesel"));
            EXPECT_TRUE(modesEnabled());
        }
    });
    // None of the kMaxUnits units changed, and no redraw was asked for.
    for (int u = 0; u < kMaxUnits; ++u)
        ASSERT_TRUE(sameSettings(state->settings.unit[u], before->unit[u])) << "unit " << u;
    EXPECT_EQ(fake.settingRedraws, 0);
}
