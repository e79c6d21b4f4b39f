/*
 * Drives the specification dialog SubDisp_SSet, which shows two units' type records per page and
 * registers them through the type file on OK. Each record sits in a group box of lists and radio
 * groups. The helpers find children by object name, with the panel index k in parentheses. Radio
 * buttons are numbered across panels: two per panel for the two-way choices and three for optDx,
 * so button 2k + 1 is panel k's second choice. The tests cover paging through updDev, what OK, No
 * and Cancel do to the file, a failed write, and the modal startup entry runUnitTypeDialog.
 */
#include "config/unit_type_dialog_qt.h"

#include "config/modal_step.h"
#include "config/name_file.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::child;
using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

// Records a failure naming the object when it is missing, and returns the pointer either way.
template <class T> T* named(QWidget* parent, const QString& name)
{
    auto* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

class SpecDialogTest : public ::testing::Test {
protected:
    test::TempFolder folder{"unit-type-dialog"};

    void SetUp() override
    {
        test::qtApp();
        // Unit 2 gets its own name, so the panel title can be seen following the page.
        state.names = defaultUnitNames();
        state.names[2].unit = "Oven";
    }

    static QComboBox* list(QWidget* d, const char* name, int k)
    {
        // Builds names such as cmbSSReng(0) from the base name and the panel index.
        return named<QComboBox>(d, QString("%1(%2)").arg(name).arg(k));
    }
    static QRadioButton* option(QWidget* d, const char* name, int number)
    {
        return named<QRadioButton>(d, QString("%1(%2)").arg(name).arg(number));
    }
    static QGroupBox* panel(QWidget* d, int k) { return named<QGroupBox>(d, QString("frmDev(%1)").arg(k)); }
    static QSpinBox* updDev(QWidget* d) { return named<QSpinBox>(d, "updDev"); }

    // Fills panel k the way a user would.
    static void choose(QWidget* d, int k, int range, int alarm1, int alarm2, bool la, int dx, bool tx, bool ts,
                       bool secondModel)
    {
        list(d, "cmbSSReng", k)->setCurrentIndex(range);
        list(d, "cmbSSA1", k)->setCurrentIndex(alarm1);
        list(d, "cmbSSA2", k)->setCurrentIndex(alarm2);
        // For panel k, a true choice clicks button 2k + 1 and a false one 2k; optDx picks among
        // 3k, 3k + 1 and 3k + 2.
        option(d, "optLA", 2 * k + (la ? 1 : 0))->click();
        option(d, "optDx", 3 * k + dx)->click();
        option(d, "optTx", 2 * k + (tx ? 1 : 0))->click();
        option(d, "optTs", 2 * k + (ts ? 1 : 0))->click();
        option(d, "optType", 2 * k + (secondModel ? 1 : 0))->click();
    }

    // Maps dialog choices to the expected record: a second button checked means the matching
    // Absent flag is false, and the second model means OnOffAllowed is false.
    static TypeRecord recordOf(int range, int alarm1, int alarm2, bool la, int dx, bool tx, bool ts, bool secondModel)
    {
        TypeRecord r;
        r.InputType = static_cast<int16_t>(range);
        r.Alarm1Type = static_cast<int16_t>(alarm1);
        r.Alarm2Type = static_cast<int16_t>(alarm2);
        r.LaAbsent = la ? false : true;
        r.DxOption = static_cast<int16_t>(dx);
        r.TxAbsent = tx ? false : true;
        r.TsAbsent = ts ? false : true;
        r.OnOffAllowed = secondModel ? false : true;
        return r;
    }

    ProgramState state;
    ScriptedPrompter prompter;
};

void expectSameRecord(const TypeRecord& a, const TypeRecord& b)
{
    EXPECT_EQ(a.InputType, b.InputType);
    EXPECT_EQ(a.Alarm1Type, b.Alarm1Type);
    EXPECT_EQ(a.Alarm2Type, b.Alarm2Type);
    EXPECT_EQ(a.LaAbsent, b.LaAbsent);
    EXPECT_EQ(a.DxOption, b.DxOption);
    EXPECT_EQ(a.TxAbsent, b.TxAbsent);
    EXPECT_EQ(a.TsAbsent, b.TsAbsent);
    EXPECT_EQ(a.OnOffAllowed, b.OnOffAllowed);
}

TEST_F(SpecDialogTest, FirstRegistrationStoresTwoPagesOfUnitsWithoutAsking)
{
    // Four units make two pages of two panels.
    state.conditions.UnitCount = 4;
    // A missing file leaves the defaults, so the dialog opens on them and OK writes without
    // asking.
    ASSERT_EQ(TypeLoad(state, prompter), TypeLoadResult::Missing);
    SubDisp_SSet dialog(state, prompter);
    int refreshed = 0;
    dialog.setRegistered([&] { ++refreshed; });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "KV-310 The specification setting");
    EXPECT_EQ(panel(&dialog, 0)->title(), "Channel 0");
    EXPECT_EQ(list(&dialog, "cmbSSReng", 0)->currentText(), "K -200 to 1370 deg.C");
    EXPECT_EQ(list(&dialog, "cmbSSA2", 1)->currentText(), "No alarm action");
    // Button 2 is panel 1's first model choice, checked for a default record.
    EXPECT_TRUE(option(&dialog, "optType", 2)->isChecked());
    // Alarm lists hold 14 entries and range lists 32.
    EXPECT_EQ(list(&dialog, "cmbSSA1", 0)->count(), 14);
    EXPECT_EQ(list(&dialog, "cmbSSReng", 1)->count(), 32);

    choose(&dialog, 0, 6, 1, 13, true, 1, false, true, false);
    choose(&dialog, 1, 31, 8, 0, false, 2, true, false, true);
    // Moving updDev to 2 shows units 2 and 3. The first page's edits survive, as the stored file
    // shows both pages.
    updDev(&dialog)->setValue(2);
    EXPECT_EQ(dialog.firstUnit(), 2);
    EXPECT_EQ(panel(&dialog, 0)->title(), "Oven");
    EXPECT_EQ(list(&dialog, "cmbSSReng", 0)->currentIndex(), 0); // unit 2 shows its own record
    choose(&dialog, 0, 12, 2, 3, false, 0, false, false, false);
    choose(&dialog, 1, 28, 0, 0, true, 2, true, true, true);
    child<QPushButton>(&dialog, "cmdOK")->click();

    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_TRUE(prompter.messages.empty());
    // OK hides the dialog and calls the registered callback once.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.lastRegistration(), TypeRegistration::Written);
    EXPECT_EQ(refreshed, 1);

    const auto stored = decodeTypeTable(readBytes(kTypeFileName));
    ASSERT_TRUE(stored.has_value());
    const TypeRecord expected[] = {
        recordOf(6, 1, 13, true, 1, false, true, false),
        recordOf(31, 8, 0, false, 2, true, false, true),
        recordOf(12, 2, 3, false, 0, false, false, false),
        recordOf(28, 0, 0, true, 2, true, true, true),
    };
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        expectSameRecord((*stored)[unit], expected[unit]);
    }
    // Units past the unit count stay at the default record.
    for (int unit = 4; unit < kMaxUnits; ++unit)
        expectSameRecord((*stored)[unit], TypeRecord{});

    // Opened again, the dialog shows what was registered, starting at the first page.
    SubDisp_SSet again(state, prompter);
    EXPECT_EQ(updDev(&again)->value(), 0);
    EXPECT_EQ(list(&again, "cmbSSReng", 1)->currentIndex(), 31);
    EXPECT_EQ(list(&again, "cmbSSA1", 1)->currentIndex(), 8);
    // optLA(2) is panel 1's first button, because unit 1 was chosen with la false.
    EXPECT_TRUE(option(&again, "optLA", 2)->isChecked());
    EXPECT_TRUE(option(&again, "optDx", 5)->isChecked());
    EXPECT_TRUE(option(&again, "optTx", 3)->isChecked());
    EXPECT_TRUE(option(&again, "optTs", 2)->isChecked());
    EXPECT_TRUE(option(&again, "optType", 3)->isChecked());
    EXPECT_TRUE(option(&again, "optDx", 1)->isChecked());
}

TEST_F(SpecDialogTest, PagingFollowsTheUnitCount)
{
    struct Case {
        int unitCount;
        bool secondPanelAtStart;
        int asked, page;
        bool secondPanel;
    };
    // With 5 units the last page starts at unit 4 with one panel shown, and asking for 6 also
    // lands on 4. With 4 units, asking for 4 falls back to 2, the last page. With 1 unit the
    // second panel is hidden and the page stays 0.
    const Case cases[] = {
        {5, true, 4, 4, false}, {5, true, 6, 4, false},  {5, true, 2, 2, true},
        {4, true, 4, 2, true},  {1, false, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unitCount << " units, page " << c.asked);
        state.conditions.UnitCount = static_cast<int16_t>(c.unitCount);
        SubDisp_SSet dialog(state, prompter);
        dialog.show();
        EXPECT_EQ(panel(&dialog, 1)->isVisible(), c.secondPanelAtStart);
        updDev(&dialog)->setValue(c.asked);
        EXPECT_EQ(updDev(&dialog)->value(), c.page);
        EXPECT_EQ(dialog.firstUnit(), c.page);
        EXPECT_EQ(panel(&dialog, 1)->isVisible(), c.secondPanel);
        // The first panel's title is the name of the page's first unit.
        EXPECT_EQ(panel(&dialog, 0)->title(), QString::fromStdString(state.names[c.page].unit));
    }
}

TEST_F(SpecDialogTest, AnsweringNoKeepsTheFileAndCancelWritesNothing)
{
    state.conditions.UnitCount = 2;
    TypeTable original{};
    original[1].InputType = 33; // a code without a list entry
    writeBytes(kTypeFileName, encodeTypeTable(original));
    ASSERT_EQ(TypeLoad(state, prompter), TypeLoadResult::Loaded);
    const std::string before = readBytes(kTypeFileName);

    {
        SubDisp_SSet dialog(state, prompter);
        dialog.show();
        // After an edit and a No, the question and the not-registered message appear, the dialog
        // still closes, and the file is unchanged.
        list(&dialog, "cmbSSA1", 0)->setCurrentIndex(5);
        prompter.yesNoAnswers = {false};
        child<QPushButton>(&dialog, "cmdOK")->click();
        ASSERT_EQ(prompter.questions.size(), 1u);
        EXPECT_EQ(prompter.questions[0].text, kTypeRegisterQuestion);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, kTypeNotRegisteredMessage);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(readBytes(kTypeFileName), before);
    }
    {
        SubDisp_SSet dialog(state, prompter);
        dialog.show();
        list(&dialog, "cmbSSA1", 0)->setCurrentIndex(7);
        // Cancel closes the dialog without touching the file.
        child<QPushButton>(&dialog, "cmdCancel")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(readBytes(kTypeFileName), before);
    }

    // Yes registers; unit 1's code without a list entry is kept as it was.
    prompter.yesNoAnswers = {true};
    SubDisp_SSet dialog(state, prompter);
    dialog.show();
    // Code 33 has no entry in the range list, so that list shows no selection (-1), and
    // registering still stores 33 for unit 1.
    EXPECT_EQ(list(&dialog, "cmbSSReng", 1)->currentIndex(), -1);
    list(&dialog, "cmbSSA1", 0)->setCurrentIndex(9);
    child<QPushButton>(&dialog, "cmdOK")->click();
    EXPECT_EQ(dialog.lastRegistration(), TypeRegistration::Written);
    const auto stored = decodeTypeTable(readBytes(kTypeFileName));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)[0].Alarm1Type, 9);
    EXPECT_EQ((*stored)[1].InputType, 33);
}

TEST_F(SpecDialogTest, WriteFailureKeepsTheDialogOpen)
{
    // The last argument points the file into a folder that does not exist, so OK's write fails.
    SubDisp_SSet dialog(state, prompter, nullptr, (folder.path() / "missing" / kTypeFileName).string());
    int refreshed = 0;
    dialog.setRegistered([&] { ++refreshed; });
    dialog.show();
    list(&dialog, "cmbSSReng", 0)->setCurrentIndex(4);
    child<QPushButton>(&dialog, "cmdOK")->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, kFileFailureText);
    // After the failure the dialog stays open, and the registered callback is not called.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(state.types[0].InputType, 4); // stored into the table all the same
}

TEST_F(SpecDialogTest, StartupEntryRunsModallyAndRegisters)
{
    ASSERT_EQ(TypeLoad(state, prompter), TypeLoadResult::Missing);
    test::onNextModal([](QDialog& dialog) {
        // The modal dialog is recognised by its object name.
        EXPECT_EQ(dialog.objectName(), "SubDisp_SSet");
        child<QPushButton>(&dialog, "cmdOK")->click();
    });
    // OK returns true, and with nothing edited the file holds the default table.
    EXPECT_TRUE(runUnitTypeDialog(state, prompter));
    EXPECT_EQ(readBytes(kTypeFileName), encodeTypeTable(TypeTable{}));

    test::onNextModal([](QDialog& dialog) { child<QPushButton>(&dialog, "cmdCancel")->click(); });
    // Cancel makes the startup entry return false.
    EXPECT_FALSE(runUnitTypeDialog(state, prompter));
}

} // namespace
} // namespace vantrel
