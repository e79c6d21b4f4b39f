// The numeric keypad: entry rules, cmdOK's outcomes and the write it queues.
#include "settings/keypad.h"

#include "core/format_value.h"
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "fakes/fake_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel;
using vantrel::test::writeSent;

namespace {

// Unit 3 and pattern 2 reappear in the expected titles as "No. 3" and "pattern 2".
constexpr int kUnit = 3;
constexpr int kPattern = 2;

// Members are built in declaration order, so state, host and line exist before keypad binds to
// them; moving keypad above them would hand it unbuilt objects.
class KeypadTest : public ::testing::Test {
protected:
    KeypadTest()
    {
        // Datainitial runs after the type is set; the one decimal the tests expect, as in "12.3",
        // comes from this pair.
        state.types[kUnit].InputType = 6; // Pt100, one decimal
        Datainitial(state);
    }

    UnitSettings& unit() { return state.settings.unit[kUnit]; }
    OtherSettings& other() { return unit().other; }

    // Switches the unit to input type 12 and runs Datainitial again, then sets Dp last so the
    // chosen decimals are the ones the keypad sees.
    void useDcInput(int dp)
    {
        state.types[kUnit].InputType = 12;
        Datainitial(state);
        other().Dp = static_cast<int16_t>(dp);
    }

    // Each character goes through typeKey, so '\b', '.' and '-' in the text act as keys.
    void keys(const std::string& typed)
    {
        for (char c : typed)
            keypad.typeKey(c);
    }

    // The single write the next polling tick would send.
    int queuedItem() const { return ItemForCode(state.edit.EditCode, state.edit.EditPattern, state.edit.EditIndex); }

    // The texts the fake prompter collected, in order, so a test can check what the user was told.
    std::vector<std::string> messages() const { return host.prompter.messageTexts(); }

    ProgramState state;
    test::FakeHost host;
    LineOwner line{state};
    Keypad keypad{state, line, host.prompter};
};

// The entry keeps the digits as typed (lblInput), and txtNewSet shows them with the item's
// decimals: "123" with one decimal reads "12.3". At most six digits are taken.
TEST_F(KeypadTest, DigitsShiftInFromTheRight)
{
    struct Case {
        int code;
        std::string typed;
        std::string input, shown;
    };
    const std::vector<Case> cases{
        {SettingCode::P, "123", "123", "12.3"},           // one decimal
        {SettingCode::P, "007", "7", "0.7"},              // leading zeros vanish
        {SettingCode::I, "3600", "3600", "3600"},         // no decimals
        {SettingCode::P, "1234567", "123456", "12345.6"}, // a seventh digit is not taken
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, c.code, 0, 0));
        keys(c.typed);
        EXPECT_EQ(keypad.texts().lblInput, c.input) << c.typed;
        EXPECT_EQ(keypad.texts().txtNewSet, c.shown) << c.typed;
        // Cancel between cases so that each one opens with an empty entry.
        keypad.cancel();
    }
}

// With Dp 2, typing 5 then 0 shows "0.50" but stores the raw 50. OK closes the keypad, updates the
// label and queues one write.
TEST_F(KeypadTest, TwoDecimalsEntryStoresTheRawValue)
{
    useDcInput(2);
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::StepSV, 4, 0));
    keypad.pressDigit(5);
    keypad.pressDigit(0);
    EXPECT_EQ(keypad.texts().txtNewSet, "0.50");

    const KeypadOutcome out = keypad.pressOK();
    EXPECT_EQ(out.result, KeypadResult::WriteQueued);
    EXPECT_TRUE(out.closed);
    EXPECT_FALSE(keypad.isOpen());
    EXPECT_EQ(out.control, "lblSV(4)");
    EXPECT_EQ(out.caption, "0.50");
    EXPECT_TRUE(out.redrawProfile);
    EXPECT_EQ(unit().pattern[kPattern].step[4].StepSV, 50);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(state.edit.EditUnit, kUnit);
    EXPECT_EQ(line.pendingWrite()->Value, 50);
    // Step SV items are laid out by pattern and step: 0x1000 + 2*0x100 + 4*0x10 = 0x1240 for
    // pattern 2, step 4.
    EXPECT_EQ(queuedItem(), 0x1000 + kPattern * 0x100 + 4 * 0x10);
    EXPECT_TRUE(keypad.texts().lblInput.empty());
    EXPECT_TRUE(keypad.texts().txtNewSet.empty());
}

TEST_F(KeypadTest, SignKeyNegatesAndChecks)
{
    // pressSign negates the whole entry and checks it against the range at once; a digit typed
    // after it still joins on the right.
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Hosei, 0, 0)); // -1000..1000
    keys("25");
    keypad.pressSign();
    EXPECT_EQ(keypad.texts().lblInput, "-25");
    EXPECT_EQ(keypad.texts().txtNewSet, "-2.5");
    keypad.pressDigit(3); // joins on the right of the negative number
    EXPECT_EQ(keypad.texts().lblInput, "-253");
    keypad.pressSign();
    EXPECT_EQ(keypad.texts().lblInput, "253");
    EXPECT_TRUE(messages().empty());
    keypad.cancel();

    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Cyc, 0, 0)); // 1..120
    keys("5");
    keypad.pressSign();
    // Cyc allows 1..120, so negating 5 to -5 is refused: the message is shown, the entry is
    // emptied and the keypad stays open.
    EXPECT_EQ(messages(), std::vector<std::string>{"The value is out of the range."});
    EXPECT_TRUE(keypad.texts().lblInput.empty());
    EXPECT_TRUE(keypad.isOpen());

    // A typed minus differs from the sign key: it negates without the check, so -5 stands until OK
    // and no second message appears.
    keys("5-"); // typed minus: negated without the check
    EXPECT_EQ(keypad.texts().lblInput, "-5");
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(KeypadTest, SignOnAnEmptyEntryDoesNothing)
{
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Cyc, 0, 0));
    // With nothing typed, both the sign key and a typed minus leave the entry empty and say
    // nothing.
    keypad.pressSign();
    keypad.typeMinus();
    EXPECT_TRUE(keypad.texts().lblInput.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(KeypadTest, ClearKeysEmptyTheEntry)
{
    // 'c' goes through clear(). Backspace and '.' are keys that empty the whole entry, so '.' is
    // not a decimal point here.
    for (char key : {'c', '\b', '.'}) {
        ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::P, 0, 0));
        keys("12");
        if (key == 'c')
            keypad.clear();
        else
            keypad.typeKey(key);
        EXPECT_TRUE(keypad.texts().lblInput.empty()) << int(key);
        EXPECT_TRUE(keypad.texts().txtNewSet.empty()) << int(key);
        keys("3");
        EXPECT_EQ(keypad.texts().lblInput, "3") << "starts afresh";
        keypad.cancel();
    }
}

TEST_F(KeypadTest, OpeningShowsTheCurrentValueAndRange)
{
    // Tm keeps hours and minutes as one count of minutes: 125 is 2 h 5 min, shown as part 0 = 2
    // and part 1 = 5.
    unit().block[7].P = 250;
    unit().pattern[kPattern].step[1].Tm = 125; // 2 h 5 min
    struct Case {
        int code, index, part;
        std::string now, limit;
    };
    // lblNow shows the stored integer (250, not 25.0) while lblLimit is written with the decimals.
    // Hours run 0..99 and minutes 0..59.
    const std::vector<Case> cases{
        {SettingCode::P, 7, 0, "250", " 0.0 to 999.9 "}, // the raw integer, no point
        {SettingCode::Tm, 1, 0, "2", "0 to 99 "},
        {SettingCode::Tm, 1, 1, "5", "0 to 59 "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, c.code, c.index, c.part));
        EXPECT_EQ(keypad.texts().lblNow, c.now) << c.code << "/" << c.part;
        EXPECT_EQ(keypad.texts().lblLimit, c.limit) << c.code << "/" << c.part;
        EXPECT_TRUE(keypad.texts().lblInput.empty());
    }
}

TEST_F(KeypadTest, TitleNamesTheUnitAndTheItem)
{
    state.names[kUnit].unit = "Furnace A";
    // Title layout: the unit name, "(No. n) - ", the item with its pattern, step or block, then
    // the fixed caption.
    const std::string unitName = "Furnace A (No. 3) - ";
    const std::string caption = " - Setting value change display";
    struct Case {
        int code, index, part;
        int16_t stepTimeUnit; // Tmsel: 1 counts steps in minutes and seconds
        std::string item;
    };
    const std::vector<Case> cases{
        {SettingCode::StepSV, 5, 0, 0, "Step SV, pattern 2, step 5"},
        {SettingCode::Tm, 1, 0, 0, "Step time [h], pattern 2, step 1"},
        {SettingCode::Tm, 1, 1, 0, "Step time [min], pattern 2, step 1"},
        {SettingCode::Tm, 1, 1, 1, "Step time [sec], pattern 2, step 1"},
        {SettingCode::Rep, 0, 0, 0, "Repeat num., pattern 2"},
        {SettingCode::P, 7, 0, 0, "P  OUT1 prop. band [%], block 7"},
        {SettingCode::Tson, 12, 1, 0, "ON time [min], block 12"},
        {SettingCode::FSv, 0, 0, 0, "Main setting value"},
        {SettingCode::Stlh, 0, 0, 0, "Scaling high limit"},
    };
    for (const Case& c : cases) {
        // With Tmsel 1, part 1 of the step time is named in seconds instead of minutes.
        other().Tmsel = c.stepTimeUnit;
        ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, c.code, c.index, c.part)) << c.item;
        EXPECT_EQ(keypad.texts().title, unitName + c.item + caption);
    }
    ASSERT_TRUE(keypad.openRunPattern(kUnit));
    EXPECT_EQ(keypad.texts().title, unitName + "Pattern to run" + caption);
    ASSERT_TRUE(keypad.openManualOutput(kUnit));
    EXPECT_EQ(keypad.texts().title, unitName + "Manual output [%]" + caption);

    // A unit without a name is still told by its number.
    state.names[kUnit].unit.clear();
    // Without a name the title starts with the number alone, with no brackets.
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::FSv, 0, 0));
    EXPECT_EQ(keypad.texts().title, "No. 3 - Main setting value - Setting value change display");
}

// openSetting returns false, and nothing opens, for an item with no number to type. That covers a
// drop-down, the auto-tuning item, a step past the last, a second part of an item that is not a
// time, and unit 32.
TEST_F(KeypadTest, OnlyNumericLabelsOpenIt)
{
    EXPECT_FALSE(keypad.openSetting(kUnit, kPattern, SettingCode::Dp, 0, 0)); // a drop-down
    EXPECT_FALSE(keypad.openSetting(kUnit, kPattern, SettingCode::AutoTuneItem, 0, 0));
    EXPECT_FALSE(keypad.openSetting(kUnit, kPattern, SettingCode::StepSV, 10, 0)); // no step 10
    EXPECT_FALSE(keypad.openSetting(kUnit, kPattern, SettingCode::P, 0, 1));       // not a time item
    EXPECT_FALSE(keypad.openSetting(32, kPattern, SettingCode::P, 0, 0));
    EXPECT_FALSE(keypad.isOpen());
}

// OK writes hours*60 + minutes, using the typed part and the other part as shown; the largest time
// is 99*60 + 59 = 5999.
TEST_F(KeypadTest, TimePartsCombineWithTheShownOtherPart)
{
    struct Case {
        int stored, part;
        std::string typed;
        int expected;
    };
    // 5940 is 99 h 0 min, so typing 59 minutes keeps the 99 h: 99*60 + 59 = 5999. For 125 with 3 h
    // typed, the 5 min is kept: 3*60 + 5 = 185.
    const std::vector<Case> cases{
        {59, 0, "99", 5999},                       // 99 h 59 min, the largest time
        {5940, 1, "59", 5999}, {125, 0, "3", 185}, // 3 h, the 5 min kept
        {125, 1, "7", 127},                        // 2 h kept, 7 min
        {-5, 1, "30", 30},                         // a damaged negative value shows 0 h
    };
    for (const Case& c : cases) {
        unit().pattern[kPattern].step[6].Tm = static_cast<int16_t>(c.stored);
        // Clears the write queued by the previous case, since only one write waits at a time.
        writeSent(line);
        ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Tm, 6, c.part));
        keys(c.typed);
        const KeypadOutcome out = keypad.pressOK();
        EXPECT_EQ(out.result, KeypadResult::WriteQueued) << c.stored << " " << c.typed;
        EXPECT_EQ(unit().pattern[kPattern].step[6].Tm, c.expected) << c.stored << " " << c.typed;
        EXPECT_EQ(line.pendingWrite()->Value, c.expected);
        // The label caption is the typed part alone, not the combined minutes.
        EXPECT_EQ(out.caption, c.typed);
        EXPECT_EQ(out.control, c.part == 0 ? "lblTmH(6)" : "lblTmM(6)");
    }
}

TEST_F(KeypadTest, TimePartsAreBoundedPerPart)
{
    // Part 1 of Tson is minutes, so 60 is refused. The refusal empties the entry, so the 100 typed
    // next starts fresh and is dropped by the cancel.
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Tson, 15, 1));
    keys("60");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::RefusedOutOfRange);
    keys("100");
    keypad.cancel();
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Tson, 15, 0));
    // Part 0 is hours, 0..99, so 100 is refused too; neither refusal stores or queues anything.
    keys("100");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::RefusedOutOfRange);
    EXPECT_EQ(unit().tsblock[15].Tson, 0);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
}

TEST_F(KeypadTest, EqualValueIsNotWrittenAgain)
{
    // The stored value equals what will be typed, so OK finds nothing to change.
    unit().block[2].I = 200;
    // Another item's write is still waiting in the one-slot queue.
    WriteRequest waiting;
    waiting.Unit = kUnit;
    waiting.Pattern = 9;
    waiting.Code = SettingCode::Rep;
    waiting.Value = 77;
    // The slot is taken by another write first, to show that an unchanged entry neither replaces
    // nor clears it.
    ASSERT_EQ(line.submitWrite(waiting), LineRefusal::None);
    const WriteRequest before = *line.pendingWrite();

    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::I, 2, 0));
    keys("200");
    const KeypadOutcome out = keypad.pressOK();
    // Unchanged still closes the keypad and updates the label, with no message.
    EXPECT_EQ(out.result, KeypadResult::Unchanged);
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(out.caption, "200");
    EXPECT_EQ(out.control, "lblI(2)");
    EXPECT_TRUE(messages().empty());
    // The waiting write is left exactly as it was.
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line.pendingWrite()->Code, before.Code);
    EXPECT_EQ(line.pendingWrite()->Pattern, before.Pattern);
    EXPECT_EQ(line.pendingWrite()->Value, before.Value);
}

TEST_F(KeypadTest, CrossingAPartnerLimitIsRefused)
{
    struct Case {
        int code, index;
        std::string typed;
        bool negate;
    };
    // Each pair bounds itself: Olh may not go below Oll, Oll not above Olh, Sh not below Sl, and
    // Sl not above Sh. With one decimal, "1" negated is -0.1, which is below Sl 0, and raw 50001
    // exceeds Sh 5000.
    unit().block[5].Oll = 20;
    unit().block[5].Olh = 80;
    other().Sl = 0;
    other().Sh = 5000;
    const std::vector<Case> cases{
        {SettingCode::Olh, 5, "19", false},   // below its Oll
        {SettingCode::Oll, 5, "81", false},   // above its Olh
        {SettingCode::Sh, 0, "1", true},      // below Sl (-0.1)
        {SettingCode::Sl, 0, "50001", false}, // above Sh
        {SettingCode::StepSV, 0, "50001", false},
    };
    for (const Case& c : cases) {
        host.prompter.messages.clear();
        ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, c.code, c.index, 0));
        keys(c.typed);
        if (c.negate)
            keypad.typeMinus();
        const KeypadOutcome out = keypad.pressOK();
        EXPECT_EQ(out.result, KeypadResult::RefusedOutOfRange) << c.code;
        EXPECT_EQ(out.message, "The value is out of the range.");
        EXPECT_EQ(messages(), std::vector<std::string>{"The value is out of the range."}) << c.code;
        // A range refusal keeps the keypad open and empties the entry so the user can type again;
        // the message is both returned and shown.
        EXPECT_FALSE(out.closed);
        EXPECT_TRUE(keypad.isOpen());
        EXPECT_TRUE(keypad.texts().lblInput.empty());
        EXPECT_EQ(line.pendingJob(), PendingJobValue::None) << c.code;
        keypad.cancel();
    }
    EXPECT_EQ(unit().block[5].Olh, 80);
    EXPECT_EQ(unit().block[5].Oll, 20);
}

TEST_F(KeypadTest, LimitsAreTakenWhenOKIsPressed)
{
    unit().block[0].Oll = 0;
    unit().block[0].Olh = 100;
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Olh, 0, 0));
    keys("40");
    // Oll changes after typing. The partner limit is read at OK, so 40 now falls below 50 and Olh
    // keeps 100.
    unit().block[0].Oll = 50; // the partner changed while the keypad was open
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::RefusedOutOfRange);
    EXPECT_EQ(unit().block[0].Olh, 100);
}

TEST_F(KeypadTest, TransmissionLowOpensWithItsLimits)
{
    // Input type 0 is rated -200..1370; Trsl's range runs from the rated low limit up to Trsh,
    // here -200..500.
    state.types[kUnit].InputType = 0; // K, -200..1370
    Datainitial(state);
    other().Trsl = -150;
    other().Trsh = 500;
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Trsl, 0, 0));
    EXPECT_EQ(keypad.texts().lblNow, "-150");
    EXPECT_EQ(keypad.texts().lblLimit, "Rated low limit to rated high limit (-200 to 500)");
    // "201-" types 201 then a minus, giving -201, below -200; 501 is above Trsh. Each refused
    // entry is emptied, so the next value starts fresh, and 500, equal to Trsh, is taken.
    for (const std::string& refused : {std::string("201-"), std::string("501")}) {
        keys(refused);
        EXPECT_EQ(keypad.pressOK().result, KeypadResult::RefusedOutOfRange) << refused;
    }
    keys("500");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::WriteQueued);
    EXPECT_EQ(other().Trsl, 500);
}

TEST_F(KeypadTest, AutoTuningRefusesAndCloses)
{
    other().Cyc = 30;
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Cyc, 0, 0));
    keys("40");
    // The status changes after typing: auto-tuning is checked when OK is pressed, and the refusal
    // closes the keypad with nothing stored or queued.
    state.devices[kUnit].Status = StatusBit::AutoTuning | StatusBit::Running;
    const KeypadOutcome out = keypad.pressOK();
    EXPECT_EQ(out.result, KeypadResult::RefusedAutoTuning);
    EXPECT_TRUE(out.closed);
    EXPECT_FALSE(keypad.isOpen());
    EXPECT_EQ(messages(), std::vector<std::string>{"Unsetting:During auto- tuning. It ends setting operation."});
    EXPECT_EQ(other().Cyc, 30);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
}

// An entry accepted while a transfer job runs or waits would take the job's
// slot and be lost: refused, nothing stored, the entry kept for a later OK.
TEST_F(KeypadTest, RefusedWhileATransferRunsAndAcceptedOnceItEnded)
{
    // Each case opens one kind of entry and reads the field that entry changes, so one loop covers
    // a setting, the run pattern and the manual output.
    struct Case {
        const char* name;
        bool (*open)(Keypad&);
        const char* typed;
        int16_t (*stored)(ProgramState&); // what the entry changes, 0 before
    } cases[] = {
        {"setting", [](Keypad& k) { return k.openSetting(kUnit, kPattern, SettingCode::Petm, 0, 0); }, "12",
         [](ProgramState& s) { return s.settings.unit[kUnit].other.Petm; }},
        {"run pattern", [](Keypad& k) { return k.openRunPattern(kUnit); }, "3",
         [](ProgramState& s) { return s.devices[kUnit].RunPattern; }},
        {"manual output", [](Keypad& k) { return k.openManualOutput(kUnit); }, "300",
         [](ProgramState& s) { return s.devices[kUnit].ManualMV; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.prompter.messages.clear();
        // A Receive job is submitted and started, so a transfer holds the line's job slot while
        // the entry is made.
        ASSERT_NE(line.submit(PendingJobValue::Receive, kUnit), 0u);
        line.start(*line.heldJob());
        ASSERT_TRUE(c.open(keypad));
        keys(c.typed);
        const KeypadOutcome refused = keypad.pressOK();
        EXPECT_EQ(refused.result, KeypadResult::RefusedTransfer);
        EXPECT_FALSE(refused.closed);
        EXPECT_TRUE(keypad.isOpen());
        EXPECT_EQ(messages(), std::vector<std::string>{kTransferRunningMessage});
        EXPECT_EQ(c.stored(state), 0);
        // A refused entry leaves ManualMVSync as it was.
        EXPECT_TRUE(state.devices[kUnit].ManualMVSync);
        EXPECT_EQ(line.pendingJob(), PendingJobValue::Receive);

        // Finishing the job frees the slot. The entry was kept, so a second OK without typing
        // queues the write.
        line.finish({*line.heldJob(), TransferResult::Done, {}, {}, {}});
        EXPECT_EQ(keypad.pressOK().result, KeypadResult::WriteQueued);
        EXPECT_EQ(c.stored(state), std::stoi(c.typed));
        EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
        EXPECT_EQ(line.pendingWrite()->Value, std::stoi(c.typed));
        // Reset for the next case: the queued write is taken out of the way, and ManualMVSync,
        // which an accepted manual output clears, is set back.
        writeSent(line);
        state.devices[kUnit].ManualMVSync = true;
    }
}

TEST_F(KeypadTest, EmptyEntryKeepsTheKeypadOpen)
{
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Cyc, 0, 0));
    const KeypadOutcome out = keypad.pressOK();
    EXPECT_EQ(out.result, KeypadResult::NoEntry);
    EXPECT_FALSE(out.closed);
    EXPECT_TRUE(keypad.isOpen());
    EXPECT_TRUE(messages().empty());
}

TEST_F(KeypadTest, EnterActsAsOKAndCancelStoresNothing)
{
    other().Petm = 5;
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Petm, 0, 0));
    keys("12");
    keypad.cancel();
    EXPECT_FALSE(keypad.isOpen());
    EXPECT_EQ(other().Petm, 5);
    // Once cancelled, the keypad has nothing to confirm, so OK reports NoEntry and Petm stays 5.
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::NoEntry);

    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Petm, 0, 0));
    keys("12");
    // typeKey gives back an optional; for Enter it holds the outcome of OK.
    const std::optional<KeypadOutcome> out = keypad.typeKey('\r');
    ASSERT_TRUE(out);
    EXPECT_EQ(out->result, KeypadResult::WriteQueued);
    EXPECT_EQ(other().Petm, 12);
    EXPECT_EQ(queuedItem(), 0x0038);
}

TEST_F(KeypadTest, ScalingLimitsPullTheMainSettingLimitsAlong)
{
    useDcInput(0); // Stll -1999, Stlh 9999, Sl -1999, Sh 9999
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Stlh, 0, 0));
    keys("5000");
    // Lowering Stlh from 9999 to 5000 pulls Sh down to 5000 with it and marks the write to refresh
    // afterwards.
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::WriteQueued);
    EXPECT_EQ(other().Stlh, 5000);
    EXPECT_EQ(other().Sh, 5000);
    EXPECT_TRUE(line.pendingWrite()->RefreshAfterWrite);
    EXPECT_EQ(line.pendingWrite()->Value, 5000);
    EXPECT_EQ(queuedItem(), 0x002C);

    writeSent(line);
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Stll, 0, 0));
    keys("100");
    // Stll -100 lies above Sl -1999, so Sl is raised to -100 in the same way.
    keypad.pressSign();
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::WriteQueued);
    EXPECT_EQ(other().Stll, -100);
    EXPECT_EQ(other().Sl, -100);
    EXPECT_TRUE(line.pendingWrite()->RefreshAfterWrite);

    // Widening the scale leaves the main setting limits alone.
    writeSent(line);
    ASSERT_TRUE(keypad.openSetting(kUnit, kPattern, SettingCode::Stlh, 0, 0));
    keys("6000");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::WriteQueued);
    // Sh 5000 already lies inside a scale reaching 6000, so only Stlh changes and no refresh is
    // asked for.
    EXPECT_EQ(other().Sh, 5000);
    EXPECT_FALSE(line.pendingWrite()->RefreshAfterWrite);
}

TEST_F(KeypadTest, RunPatternFromTheMainWindow)
{
    state.devices[7].RunPattern = 4;
    // The run pattern is opened by unit alone, with no pattern or item; the allowed patterns are
    // 0..9.
    ASSERT_TRUE(keypad.openRunPattern(7));
    EXPECT_EQ(keypad.texts().lblNow, "4");
    EXPECT_EQ(keypad.texts().lblLimit, " 0 to 9 ");
    keys("10");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::RefusedOutOfRange);

    // Unlike a setting, choosing the pattern already shown is not Unchanged. It is queued as
    // RunPatternSelect with item 0x003F and no label to update.
    keys("4"); // the same pattern is still a command to send
    const KeypadOutcome out = keypad.pressOK();
    EXPECT_EQ(out.result, KeypadResult::WriteQueued);
    EXPECT_TRUE(out.control.empty());
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(state.edit.EditUnit, 7);
    EXPECT_EQ(state.edit.EditCode, SettingCode::RunPatternSelect);
    EXPECT_EQ(line.pendingWrite()->Value, 4);
    EXPECT_EQ(queuedItem(), 0x003F);
}

TEST_F(KeypadTest, ManualOutputIsCheckedInTenthsOfAPercent)
{
    // FOll and FOlh are whole percents while the entry counts tenths: 0..100 reads as 0.0 to
    // 100.0, so 1001 is refused and 500 is 50.0.
    state.settings.unit[9].fixed.FOll = 0;
    state.settings.unit[9].fixed.FOlh = 100;
    state.devices[9].ManualMV = 123;
    ASSERT_TRUE(keypad.openManualOutput(9));
    EXPECT_EQ(keypad.texts().lblNow, "123");
    EXPECT_EQ(keypad.texts().lblLimit, " 0.0 to 100.0 ");
    keys("1001");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::RefusedOutOfRange);

    keys("500");
    EXPECT_EQ(keypad.texts().txtNewSet, "50.0");
    EXPECT_EQ(keypad.pressOK().result, KeypadResult::WriteQueued);
    EXPECT_EQ(state.edit.EditCode, SettingCode::ManualOutput);
    EXPECT_EQ(line.pendingWrite()->Value, 500);
    EXPECT_EQ(state.devices[9].ManualMV, 500);
    // The accepted value is stored in ManualMV at once, and ManualMVSync is cleared.
    EXPECT_FALSE(state.devices[9].ManualMVSync);
    EXPECT_EQ(queuedItem(), 0x000C);
}

} // namespace
