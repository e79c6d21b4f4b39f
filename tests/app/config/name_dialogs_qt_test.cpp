/*
 * Tests the two name dialogs. SubDisp_Name edits the 32 channel names, and SubDisp_Tsname edits
 * the eight time-signal names of one unit. OK checks every entry: one refused entry blocks the
 * whole save, and a failed write keeps the dialog open. A successful save writes the name file and
 * calls the names-saved callback once. Cancel and Escape store nothing, and each show() refills
 * the boxes from ProgramState. SetUp lets NameLoad create the default file in a fresh temp folder,
 * so each test starts from "Channel n" and "TSn".
 */
#include "config/name_dialogs_qt.h"

#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
#include "temp_folder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::bytesOf;
using test::child;
using test::readBytes;
using test::ScriptedPrompter;

class NameDialogsTest : public ::testing::Test {
protected:
    test::TempFolder folder{"name-dialogs"};

    void SetUp() override
    {
        test::qtApp();
        // Created confirms the folder was empty, so the default file and names are the starting
        // point.
        ASSERT_EQ(NameLoad(state, prompter), NameLoadResult::Created);
    }

    static QLineEdit* box(QWidget* dialog, int index)
    {
        // The edit boxes are found by the object name "txtName(i)"; a missing one fails the test
        // but returns null.
        auto* edit = child<QLineEdit>(dialog, QString("txtName(%1)").arg(index).toUtf8().constData());
        EXPECT_NE(edit, nullptr) << index;
        return edit;
    }
    static void clickOK(QWidget* dialog) { child<QPushButton>(dialog, "cmdOK")->click(); }
    static std::string record(const std::string& bytes, int unit)
    {
        // Cuts out the kNameRecordSize bytes of one unit's record.
        return bytes.substr(static_cast<std::size_t>(unit) * kNameRecordSize, kNameRecordSize);
    }

    ProgramState state;
    ScriptedPrompter prompter;
};

TEST_F(NameDialogsTest, ChannelNamesAreWrittenAndReadBack)
{
    SubDisp_Name dialog(state, prompter);
    int refreshed = 0;
    // Counts callback calls; a successful OK calls it exactly once.
    dialog.setNamesSaved([&] { ++refreshed; });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "The channel name registration");
    EXPECT_EQ(box(&dialog, 0)->text(), "Channel 0");
    EXPECT_EQ(box(&dialog, 31)->text(), "Channel 31");

    box(&dialog, 0)->setText("Furnace A");
    box(&dialog, 5)->clear();
    box(&dialog, 31)->setText(QString::fromUtf8("Zone 12 \xc3\xa9t\xc3\xa9")); // "é" is one byte in the file
    box(&dialog, 7)->clear();
    box(&dialog, 7)->insert("ABCDEFGHIJKLM"); // typed: the 13th character is not taken
    EXPECT_EQ(box(&dialog, 7)->text(), "ABCDEFGHIJKL");
    clickOK(&dialog);

    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(dialog.isVisible());

    const std::string bytes = readBytes(kNameFileName);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kNameFileSize));
    // Each field is a two-byte length, low byte first, then its text. The 3, 0 after "Furnace A"
    // starts the first time-signal name.
    EXPECT_EQ(record(bytes, 0).substr(0, 14), bytesOf({9, 0, 'F', 'u', 'r', 'n', 'a', 'c', 'e', ' ', 'A', 3, 0, 'T'}));
    // A cleared name is stored as length 0, with the next field following at once.
    EXPECT_EQ(record(bytes, 5).substr(0, 5), bytesOf({0, 0, 3, 0, 'T'}));
    EXPECT_EQ(record(bytes, 7).substr(0, 14),
              bytesOf({12, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}));
    // Eleven characters make eleven bytes, each é taking one byte. The final 3 is the length of
    // the first time-signal name.
    EXPECT_EQ(record(bytes, 31).substr(0, 14),
              bytesOf({11, 0, 'Z', 'o', 'n', 'e', ' ', '1', '2', ' ', 0xE9, 't', 0xE9, 3}));

    ProgramState reloaded;
    ASSERT_EQ(NameLoad(reloaded, prompter), NameLoadResult::Loaded);
    EXPECT_EQ(reloaded.names[0].unit, "Furnace A");
    EXPECT_EQ(reloaded.names[5].unit, "");
    EXPECT_EQ(reloaded.names[7].unit, "ABCDEFGHIJKL");
    // Reading back turns the single bytes into UTF-8 again.
    EXPECT_EQ(reloaded.names[31].unit, "Zone 12 \xc3\xa9t\xc3\xa9");
    // Time signals not edited keep their defaults.
    EXPECT_EQ(reloaded.names[31].timeSignal[7], "TS8");
}

TEST_F(NameDialogsTest, RefusedNameLeavesFileAndTableUnchanged)
{
    const std::string before = readBytes(kNameFileName);
    SubDisp_Name dialog(state, prompter);
    int refreshed = 0;
    dialog.setNamesSaved([&] { ++refreshed; });
    dialog.show();

    const std::string refused = "Ofen \xce\xa9"; // Greek capital omega: not in the file's code page
    // A valid rename goes along with the refused one, to show the refusal blocks it too.
    box(&dialog, 0)->setText("Renamed");
    box(&dialog, 3)->setText(QString::fromStdString(refused));
    clickOK(&dialog);

    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, codePageRefusedNameMessage(refused));
    EXPECT_TRUE(dialog.isVisible());
    // The dialog stays open with the refused text, and neither memory nor the file changes.
    EXPECT_EQ(box(&dialog, 3)->text(), QString::fromStdString(refused)); // the entry stays for correction
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(readBytes(kNameFileName), before);
    EXPECT_EQ(state.names[0].unit, "Channel 0");
    EXPECT_EQ(state.names[3].unit, "Channel 3");
}

TEST_F(NameDialogsTest, WriteFailureKeepsDialogOpenWithNamesInMemory)
{
    // The fourth argument points the dialog at a file in a folder that does not exist, so the
    // write fails.
    SubDisp_Name dialog(state, prompter, nullptr, (folder.path() / "missing" / kNameFileName).string());
    int refreshed = 0;
    dialog.setNamesSaved([&] { ++refreshed; });
    dialog.show();
    box(&dialog, 2)->setText("Kiln");
    clickOK(&dialog);

    ASSERT_EQ(prompter.messages.size(), 1u);
    // The message is kFileFailureText with nothing after it.
    EXPECT_EQ(prompter.messages[0].text, kFileFailureText);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(refreshed, 0);
    // The new name is kept in memory even though the file write failed.
    EXPECT_EQ(state.names[2].unit, "Kiln");
}

TEST_F(NameDialogsTest, ReopeningShowsTheStoredNamesNotAbandonedEntries)
{
    SubDisp_Name dialog(state, prompter);
    dialog.show();
    box(&dialog, 4)->setText("Not saved");
    dialog.close();
    // State is changed while the dialog is hidden; the next show() must pick it up.
    state.names[6].unit = "Loaded later";
    dialog.show();
    EXPECT_EQ(box(&dialog, 4)->text(), "Channel 4");
    EXPECT_EQ(box(&dialog, 6)->text(), "Loaded later");
}

TEST_F(NameDialogsTest, CancelStoresNothingAndTheNextShowingHasTheStoredNames)
{
    const std::string before = readBytes(kNameFileName);
    SubDisp_Name dialog(state, prompter);
    int refreshed = 0;
    dialog.setNamesSaved([&] { ++refreshed; });
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    // Both ways out are run on the same dialog in turn.
    const Way ways[] = {
        {"Cancel button", [&] { child<QPushButton>(&dialog, "cmdCancel")->click(); }},
        {"Escape", [&] { QTest::keyClick(box(&dialog, 2), Qt::Key_Escape); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        dialog.show();
        box(&dialog, 2)->setText("Typed, not saved");
        box(&dialog, 9)->clear();
        way.leave();
        EXPECT_FALSE(dialog.isVisible());
        // Both reject the dialog; no message, callback or write follows, and memory keeps the
        // stored names.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(refreshed, 0);
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_EQ(readBytes(kNameFileName), before);
        EXPECT_EQ(state.names[2].unit, "Channel 2");
        EXPECT_EQ(state.names[9].unit, "Channel 9");

        dialog.show();
        EXPECT_EQ(box(&dialog, 2)->text(), "Channel 2");
        EXPECT_EQ(box(&dialog, 9)->text(), "Channel 9");
        // Hidden again, so the next way starts from a fresh show().
        dialog.hide();
    }
}

TEST_F(NameDialogsTest, TimeSignalDialogTitleNamesTheUnit)
{
    state.names[6].unit = "Kiln";
    state.names[7].unit = "";
    SubDisp_Tsname dialog(state, prompter);
    // With a name, the title is "name (No. n) - …"; with an empty name, only "No. n - …".
    const std::pair<int, QString> cases[] = {
        {6, "Kiln (No. 6) - The time signal name registration"},
        {7, "No. 7 - The time signal name registration"}, // no name: the number alone
        {31, "Channel 31 (No. 31) - The time signal name registration"},
    };
    for (const auto& [unit, title] : cases) {
        dialog.setUnit(unit);
        EXPECT_EQ(dialog.windowTitle(), title) << unit;
    }
    // kMaxUnits is one past the last unit, so the dialog keeps unit 31 and its title.
    dialog.setUnit(kMaxUnits); // refused: the dialog still names the unit it edits
    EXPECT_EQ(dialog.unit(), 31);
    EXPECT_EQ(dialog.windowTitle(), cases[2].second);
}

TEST_F(NameDialogsTest, TimeSignalNamesOfOneUnitChangeOnlyItsRecord)
{
    const std::string before = readBytes(kNameFileName);
    SubDisp_Tsname dialog(state, prompter);
    int refreshedUnit = -1;
    // The callback receives the unit whose names were saved.
    dialog.setNamesSaved([&](int unit) { refreshedUnit = unit; });
    dialog.setUnit(4);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Channel 4 (No. 4) - The time signal name registration");
    EXPECT_EQ(box(&dialog, 0)->text(), "TS1");
    EXPECT_EQ(box(&dialog, 7)->text(), "TS8");

    box(&dialog, 0)->setText("Heater on");
    box(&dialog, 7)->setText("");
    clickOK(&dialog);

    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(refreshedUnit, 4);
    EXPECT_FALSE(dialog.isVisible());
    const std::string after = readBytes(kNameFileName);
    ASSERT_EQ(after.size(), before.size());
    // Every record except unit 4's keeps its bytes.
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        if (unit != 4) {
            EXPECT_EQ(record(after, unit), record(before, unit)) << unit;
        }
    }
    ProgramState reloaded;
    ASSERT_EQ(NameLoad(reloaded, prompter), NameLoadResult::Loaded);
    EXPECT_EQ(reloaded.names[4].unit, "Channel 4");
    EXPECT_EQ(reloaded.names[4].timeSignal[0], "Heater on");
    EXPECT_EQ(reloaded.names[4].timeSignal[1], "TS2");
    EXPECT_EQ(reloaded.names[4].timeSignal[7], "");

    // The next unit's dialog shows that unit's names.
    dialog.setUnit(5);
    EXPECT_EQ(box(&dialog, 0)->text(), "TS1");
}

TEST_F(NameDialogsTest, RefusedTimeSignalNameStoresNothing)
{
    const std::string before = readBytes(kNameFileName);
    SubDisp_Tsname dialog(state, prompter);
    int refreshed = 0;
    dialog.setNamesSaved([&](int) { ++refreshed; });
    dialog.setUnit(1);
    dialog.show();
    // A name that the save refuses, so one message is shown and nothing is stored.
    box(&dialog, 2)->setText(QString::fromUtf8("\xe7\x82\x89"));
    clickOK(&dialog);

    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(readBytes(kNameFileName), before);
    EXPECT_EQ(state.names[1].timeSignal[2], "TS3");
}

} // namespace
} // namespace vantrel
