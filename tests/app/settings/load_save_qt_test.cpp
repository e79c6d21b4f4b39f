// The two settings file dialogs through their buttons, with the file dialogs
// and questions answered by a scripted prompter: save with the replace
// question, load into the chosen unit, and the kind check of each dialog.
#include "settings/load_save_qt.h"

#include "config/modal_step.h"
#include "core/setting_defaults.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <type_traits>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Compares two unit settings byte for byte. The static_assert stops the build if UnitSettings has
// padding or members whose bytes can differ for equal values, so memcmp cannot report a false
// difference.
bool sameSettings(const UnitSettings& a, const UnitSettings& b)
{
    static_assert(std::has_unique_object_representations_v<UnitSettings>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A few values apart from the defaults, different for every unit.
void markUnit(UnitSettings& unit, int16_t seed)
{
    // In the fixture unit u gets seed u+1, so unit 2 holds StepSV 103, Rep 3, I 303 and Tson 63.
    // FOrat takes seed % 100, so a seed of 150 would give 50.
    unit.pattern[2].step[5].StepSV = static_cast<int16_t>(100 + seed);
    unit.pattern[9].Rep = seed;
    unit.block[4].I = static_cast<int16_t>(300 + seed);
    unit.tsblock[12].Tson = static_cast<int16_t>(60 + seed);
    unit.other.Filt = seed;
    unit.fixed.FOrat = static_cast<int16_t>(seed % 100);
}

class LoadSaveWindows : public ::testing::Test {
protected:
    // Setdata must exist before any dialog runs, because both file dialogs are expected to open in
    // it. The marks are applied after Datainitial so that they sit on top of whatever it sets.
    LoadSaveWindows()
    {
        std::filesystem::create_directory(folder.path() / "Setdata");
        state->conditions.UnitCount = 4;
        for (int u = 0; u < 4; ++u)
            state->names[u].unit = "Line " + std::to_string(u);
        Datainitial(*state);
        // Every unit up to kMaxUnits is marked, not only the connected four, so each unit differs
        // from the others.
        for (int u = 0; u < kMaxUnits; ++u)
            markUnit(state->settings.unit[u], static_cast<int16_t>(u + 1));
        state->edit.EditUnit = 0; // the keypad's last unit: not what the dialog opens on
        // Counts redraw requests so tests can compare against a baseline: each successful save or
        // load adds one, and a refused load adds none.
        files.redrawSettings = [this] { ++fake.settingRedraws; };
    }

    // Full path of a file inside the Setdata folder, which is where the dialogs point.
    std::string setdata(const std::string& name) const { return (folder.path() / "Setdata" / name).string(); }

    // Opens `window` modally and runs `steps` on it, then End.
    void run(LoadSaveDialog& window, const std::function<void()>& steps)
    {
        // The callback is registered before openModal and runs inside the dialog's modal loop.
        // After the steps, clicking End (Command1(2)) closes the dialog with Accepted, which
        // openModal is then expected to return.
        onNextModal([&](QDialog& dialog) {
            EXPECT_EQ(&dialog, &window);
            steps();
            child<QPushButton>(&window, "Command1(2)")->click();
        });
        // shownUnit (2) is what the dialog opens on, which differs from EditUnit 0.
        EXPECT_EQ(window.openModal(shownUnit), QDialog::Accepted);
        EXPECT_FALSE(window.isVisible());
    }
    static void click(QWidget& window, int index)
    {
        // The buttons are named by index: 0 is Load, 1 is Save and 2 is End, so index 1 gives
        // "Command1(1)".
        child<QPushButton>(&window, QString("Command1(%1)").arg(index).toUtf8().constData())->click();
    }

    QApplication& app = qtApp();
    int shownUnit = 2; // the setting window's unit
    TempFolder folder{"load-save"};
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    FakeHost fake;
    // Members are initialized in declaration order, so files and both dialogs, which take *state
    // and fake.host, must stay below those members.
    SettingFiles files{*state, fake.host, folder.path().string()};
    SubDisp_LoadSave oneUnit{*state, files};
    SubDisp_AllLoadSave allUnits{*state, files};
};

} // namespace

TEST_F(LoadSaveWindows, OneUnitSavedUnderANewNameAfterNoThenLoadedIntoAnotherUnit)
{
    // An existing old.dat with known bytes shows that the replace question is asked and that
    // answering No leaves the file untouched.
    writeBytes(setdata("old.dat"), "old");
    // A snapshot of unit 2, the unit the dialog opens on. The save writes this unit, so the later
    // load into unit 3 must reproduce it.
    const UnitSettings unit2 = state->settings.unit[2];
    const int redrawsBefore = fake.settingRedraws;

    run(oneUnit, [&] {
        EXPECT_EQ(oneUnit.windowTitle(), "Load/Save(1 unit)");
        auto* names = child<QComboBox>(&oneUnit, "cmbName");
        ASSERT_EQ(names->count(), 4);
        EXPECT_EQ(names->itemText(3), "Line 3");
        EXPECT_EQ(names->currentIndex(), 2); // the setting window's unit
        EXPECT_EQ(child<QPushButton>(&oneUnit, "Command1(0)")->text(), "<<Load");
        EXPECT_EQ(child<QPushButton>(&oneUnit, "Command1(1)")->text(), "Save>>");
        EXPECT_EQ(child<QPushButton>(&oneUnit, "Command1(2)")->text(), "End");

        // "No" to replacing old.dat offers the save dialog again.
        fake.prompter.saveAnswers = {setdata("old.dat"), setdata("new.dat")};
        // The script runs as follows: the first save dialog picks old.dat, the question is
        // answered No, and the second save dialog picks new.dat. That gives one question and two
        // save dialogs.
        fake.prompter.yesNoAnswers = {false};
        click(oneUnit, 1);
        EXPECT_EQ(oneUnit.lastResult(), SettingFileResult::Done);
        ASSERT_EQ(fake.prompter.questions.size(), 1u);
        EXPECT_EQ(fake.prompter.questions[0].text,
                  "The file of the same name exists. Would you like to replace the existing file with this one?");
        EXPECT_EQ(fake.prompter.questions[0].icon, QuestionIcon::Warning);
        ASSERT_EQ(fake.prompter.saveDialogs.size(), 2u);
        EXPECT_EQ(fake.prompter.saveDialogs[0].folder, (folder.path() / "Setdata").string());
        EXPECT_EQ(fake.prompter.saveDialogs[0].filter, "*.dat(Data file)|*.dat");
        EXPECT_EQ(readBytes(setdata("old.dat")), "old");
        EXPECT_EQ(fake.settingRedraws, redrawsBefore + 1);
        auto* result = child<QLabel>(&oneUnit, "lblResult");
        EXPECT_EQ(result->text().toStdString(), "Saved the settings of Line 2 to " + setdata("new.dat") + ".");

        // Into unit 3, chosen in the list.
        names->setCurrentIndex(3);
        // All origins are set to Unit so that only unit 3 turning to File can be observed.
        state->settings.Origin.fill(SettingOrigin::Unit);
        fake.prompter.openAnswers = {setdata("new.dat")};
        click(oneUnit, 0);
        EXPECT_EQ(oneUnit.lastResult(), SettingFileResult::Done);
        EXPECT_EQ(fake.prompter.openDialogs.at(0).folder, (folder.path() / "Setdata").string());
        // new.dat holds unit 2's settings, so unit 3 becomes a byte copy of them while unit 2
        // itself stays as it was.
        EXPECT_TRUE(sameSettings(state->settings.unit[3], unit2));
        EXPECT_TRUE(sameSettings(state->settings.unit[2], unit2));
        EXPECT_EQ(state->settings.Origin[3], SettingOrigin::File);
        EXPECT_EQ(state->settings.Origin[2], SettingOrigin::Unit) << "another unit's origin is its own";
        EXPECT_EQ(fake.settingRedraws, redrawsBefore + 2);
        EXPECT_EQ(result->text().toStdString(),
                  "Loaded the settings of Line 3 from " + setdata("new.dat") + ". Not sent yet.");

        // A cancelled file dialog says nothing, and the old line goes.
        fake.prompter.saveAnswers = {std::nullopt};
        // nullopt plays a cancelled save dialog. The result is Cancelled and the result label is
        // cleared.
        click(oneUnit, 1);
        EXPECT_EQ(oneUnit.lastResult(), SettingFileResult::Cancelled);
        EXPECT_EQ(result->text(), "");
    });
    // No message box appeared during the whole run, and the prompter recorded no unanswered
    // prompt.
    EXPECT_TRUE(fake.prompter.messages.empty());
    EXPECT_EQ(fake.prompter.unanswered, 0);
}

TEST_F(LoadSaveWindows, EachDialogRefusesTheOtherKindOfFile)
{
    // One file of each kind, saved through its own dialog.
    run(oneUnit, [&] {
        fake.prompter.saveAnswers = {setdata("unit.dat")};
        click(oneUnit, 1);
    });
    run(allUnits, [&] {
        EXPECT_EQ(allUnits.windowTitle(), "Load/Save (32 units)");
        EXPECT_EQ(child<QLabel>(&allUnits, "lblAll")->text(), "All setting values for 32 units");
        EXPECT_EQ(child<QComboBox>(&allUnits, "cmbName"), nullptr);
        fake.prompter.saveAnswers = {setdata("all.dat")};
        click(allUnits, 1);
    });
    // File size alone separates the kinds: a one-unit file is below kSettingFileKindBoundary and
    // an all-units file is at or above it. These asserts make the refusals below about kind, not
    // about a malformed file.
    ASSERT_LT(std::filesystem::file_size(setdata("unit.dat")), kSettingFileKindBoundary);
    ASSERT_GE(std::filesystem::file_size(setdata("all.dat")), kSettingFileKindBoundary);
    const auto saved = std::make_unique<SettingStore>(state->settings);

    // Each unit is re-marked with seed 50+u, so a load that wrongly went through would show up in
    // the comparison against changed.
    for (int u = 0; u < kMaxUnits; ++u)
        markUnit(state->settings.unit[u], static_cast<int16_t>(50 + u));
    const auto changed = std::make_unique<SettingStore>(state->settings);
    const int redrawsBefore = fake.settingRedraws;
    // Each dialog is offered the file of the other kind.
    const struct {
        LoadSaveDialog* window;
        const char* file;
    } cases[] = {{&allUnits, "unit.dat"}, {&oneUnit, "all.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Messages are cleared for each case, so messageTexts holds only this case's refusal.
        fake.prompter.messages.clear();
        run(*c.window, [&] {
            fake.prompter.openAnswers = {setdata(c.file)};
            click(*c.window, 0);
            EXPECT_EQ(c.window->lastResult(), SettingFileResult::WrongKind);
            EXPECT_EQ(child<QLabel>(c.window, "lblResult")->text(), "Nothing was loaded.");
        });
        EXPECT_EQ(fake.prompter.messageTexts(),
                  std::vector<std::string>{"The data contained in the file dose not match the type of data you are "
                                           "attempting to load. Please enter your selection again."});
        for (int u = 0; u < kMaxUnits; ++u)
            ASSERT_TRUE(sameSettings(state->settings.unit[u], changed->unit[u])) << "unit " << u;
        // No load has run yet in this test, so File here would mean a refused load still marked
        // its origin.
        EXPECT_NE(state->settings.Origin[0], SettingOrigin::File);
    }
    // Neither refusal asked for a redraw.
    EXPECT_EQ(fake.settingRedraws, redrawsBefore);

    // The right dialog takes it: every unit as saved (four units connected,
    // so four fixed-value sections).
    run(allUnits, [&] {
        fake.prompter.openAnswers = {setdata("all.dat")};
        click(allUnits, 0);
        EXPECT_EQ(allUnits.lastResult(), SettingFileResult::Done);
    });
    // Only the four connected units are compared with the snapshot taken after the saves.
    for (int u = 0; u < 4; ++u)
        EXPECT_TRUE(sameSettings(state->settings.unit[u], saved->unit[u])) << "unit " << u;
    EXPECT_EQ(state->settings.Origin[0], SettingOrigin::File);
    // The accepted all-units load asks for exactly one redraw.
    EXPECT_EQ(fake.settingRedraws, redrawsBefore + 1);
}
