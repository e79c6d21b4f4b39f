// The setting window's model: caption texts with their clamp, the display of
// a unit and pattern, the type record's visibility rules, the origin text and
// the drop-down change rule.
#include "settings/setting_window_model.h"

#include "core/format_value.h"
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "fakes/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

// Each case gives the typed text, the decimals and the limits in stored form, then the expected
// text and clamp flag. "1234" with one decimal is 1234 tenths, shown as 123.4. "10000" is above
// 9999, so it shows the high limit, 999.9.
TEST(FormatSettingText, RendersAndClamps)
{
    struct Case {
        std::string text;
        int decimals, low, high;
        std::string shown;
        bool clamped;
    };
    const std::vector<Case> cases{
        {"1234", 1, -1999, 9999, "123.4", false},
        {"50", 2, -1999, 9999, "0.50", false},
        {"-5", 1, -1999, 9999, "-0.5", false},
        {"7", 3, -1999, 9999, "0.007", false},
        {" 25", 0, 0, 100, "25", false},            // a leading space is dropped
        {"120.45", 1, -1999, 9999, "120.5", false}, // a pointed text is re-rendered, rounded
        {"12.7", 0, -1999, 9999, "12", false},      // decimals 0: its integer part
        {"1234567", 0, 0, 999999, "234567", false}, // the last six characters only
        {"10000", 1, -1999, 9999, "999.9", true},   // above: the high limit
        {"-2000", 1, -1999, 9999, "-199.9", true},  // below: the low limit
        {"121", 0, 1, 120, "120", true},
        {"0", 0, 1, 120, "1", true},
        {"100.0", 1, 0, 999, "99.9", true}, // the pointed form is checked too
    };
    // A pointed text is turned back into stored units before the check. "100.0" with one decimal
    // is 1000, above 999, so it shows 99.9 and is flagged as clamped.
    for (const Case& c : cases) {
        const FormattedSetting f = FormatSettingText(c.text, c.decimals, c.low, c.high);
        EXPECT_EQ(f.text, c.shown) << '"' << c.text << '"';
        EXPECT_EQ(f.clamped, c.clamped) << '"' << c.text << '"';
    }
}

// This overload takes decimals and limits from the edit fields. "1001" is above 1000 and shows the
// high as 100.0, while "55" shows as 5.5.
TEST(FormatSettingText, UsesTheEditContext)
{
    EditContext e;
    e.EditDecimals = 1;
    e.EditLow = 1;
    e.EditHigh = 1000;
    EXPECT_EQ(FormatSettingText(e, "1001").text, "100.0");
    EXPECT_EQ(FormatSettingText(e, "55").text, "5.5");
}

class DisplayTest : public ::testing::Test {
protected:
    // The input type is set before Datainitial so the unit's defaults are those of a one-decimal
    // input.
    DisplayTest()
    {
        state.types[kUnit].InputType = 6; // Pt100, one decimal
        Datainitial(state);
    }

    UnitSettings& unit() { return state.settings.unit[kUnit]; }

    static constexpr int kUnit = 4;
    ProgramState state;
    // The write test queues on line; host provides the prompter that SetDispUpDate reports to.
    LineOwner line{state};
    test::FakeHost host;
    ProfileGeometry geometry{4800, 1000, 15};
};

// Captions are keyed by control name with the index in parentheses. Only the chosen pattern 3
// appears, so pattern 5's StepSV is not shown.
TEST_F(DisplayTest, CaptionsAndListIndexesByObjectName)
{
    unit().pattern[3].step[3].StepSV = 1234;
    // A Tm of 125 shows as 2 and 5, and a Tsoff of 61 as 1 and 1.
    unit().pattern[3].step[3].Tm = 125;
    unit().pattern[5].step[3].StepSV = 99; // another pattern: not shown
    unit().pattern[3].Rep = 12;
    unit().pattern[3].Chain = 1;
    unit().block[9].P = 250;
    unit().tsblock[15].Tsoff = 61;
    // FSv -50 shows with the input's one decimal as -5.0, and P 250 is expected as 25.0.
    unit().fixed.FSv = -50;
    unit().other.Dp = 2;
    unit().other.Trselect = 7; // no such list entry

    const SettingDisplay d = BuildSettingDisplay(state, kUnit, 3, geometry);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"lblSV(3)", "123.4"},  {"lblTmH(3)", "2"},     {"lblTmM(3)", "5"}, {"lblRep", "12"},   {"lblP(9)", "25.0"},
        {"lblTsoffH(15)", "1"}, {"lblTsoffM(15)", "1"}, {"lblFSv", "-5.0"}, {"lblA1hy", "1.0"}, {"lblCyc", "30"},
    };
    // lblA1hy and lblCyc are not set above, so their expected texts are Datainitial's defaults.
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(d.captions.count(name)) << name;
        EXPECT_EQ(d.captions.at(name), text) << name;
    }
    // Steps are indexed 0..9, so there is no lblSV(10) caption.
    EXPECT_FALSE(d.captions.count("lblSV(10)"));
    EXPECT_FALSE(d.captions.count("cmbDp"));
    // Drop-downs such as cmbDp report the stored index in listIndexes rather than a caption.
    // Trselect 7 has no list entry, so its index is -1.
    EXPECT_EQ(d.listIndexes.at("cmbDp"), 2);
    EXPECT_EQ(d.listIndexes.at("cmbChain"), 1);
    EXPECT_EQ(d.listIndexes.at("cmbTrselect"), -1);
    EXPECT_TRUE(d.outOfRange.empty());
    EXPECT_EQ(d.status, "Default when startup");
    EXPECT_EQ(d.profile.size(), 10u);
}

TEST_F(DisplayTest, DefaultsShowUnclampedForEveryInputType)
{
    // Datainitial is rerun for each input type and each OnOffAllowed value, and no default may be
    // marked. The failure text reads the first mark only when one exists.
    for (int inputType = 0; inputType <= 33; ++inputType) {
        for (bool model : {true, false}) {
            state.types[kUnit].InputType = static_cast<int16_t>(inputType);
            state.types[kUnit].OnOffAllowed = model;
            Datainitial(state);
            const SettingDisplay d = BuildSettingDisplay(state, kUnit, 0, geometry);
            EXPECT_TRUE(d.outOfRange.empty())
                << "input " << inputType << ": " << (d.outOfRange.empty() ? "" : d.outOfRange[0].name);
        }
    }
}

// A stored value the unit would refuse is shown as held, as the profile
// draws it and a send would write it, marked with the range it belongs in;
// the range message comes once per redraw.
TEST_F(DisplayTest, OutOfRangeValuesShowAsHeldAndMarkedWithTheirRange)
{
    // Each value lies outside the range its mark names: a unit-wide item, a block item, a step
    // time and a one-decimal time.
    unit().other.Cyc = 500;              // 1..120
    unit().block[2].Olh = 110;           // Oll..105
    // 7000 split by 60 is 116 and 40, so only the hour part is out of range.
    unit().pattern[0].step[8].Tm = 7000; // 116 h 40 min
    unit().other.Otim = 0;               // 0.1..999.9 s

    // Unlike BuildSettingDisplay, SetDispUpDate takes a prompter and reports the range message
    // through it.
    const SettingDisplay d = SetDispUpDate(state, kUnit, 0, geometry, host.prompter);
    EXPECT_EQ(d.captions.at("lblCyc"), "500");
    EXPECT_EQ(d.captions.at("lblOlh(2)"), "110");
    EXPECT_EQ(d.captions.at("lblTmH(8)"), "116");
    EXPECT_EQ(d.captions.at("lblTmM(8)"), "40");
    EXPECT_EQ(d.captions.at("lblOtim"), "0.0");
    std::vector<std::pair<std::string, std::string>> marks;
    for (const OutOfRangeMark& m : d.outOfRange)
        marks.emplace_back(m.name, m.range);
    // The marks come in this order. Olh's range starts at 0, the Oll this unit holds after
    // Datainitial.
    EXPECT_EQ(
        marks,
        (std::vector<std::pair<std::string, std::string>>{
            {"lblOlh(2)", "0 to 105"}, {"lblTmH(8)", "0 to 99"}, {"lblCyc", "1 to 120"}, {"lblOtim", "0.1 to 999.9"}}));
    EXPECT_EQ(OutOfRangeHint("1 to 120"),
              "Out of the range 1 to 120: the unit would refuse this value, and a send is refused until it is "
              "corrected.");
    // Four marks give a single message for the redraw, and the store keeps every out-of-range
    // value unchanged.
    EXPECT_EQ(host.prompter.messageTexts(),
              std::vector<std::string>{"The value is out of the range.\r\nGoes back to a former value."});
    EXPECT_EQ(unit().other.Cyc, 500);
    EXPECT_EQ(unit().block[2].Olh, 110);
    EXPECT_EQ(unit().pattern[0].step[8].Tm, 7000);
}

TEST_F(DisplayTest, RedrawLeavesAWaitingWriteAlone)
{
    // A write for Olh of block 6 in pattern 1 waits on the line, and the edit context points at
    // the same item with no decimals.
    WriteRequest waiting;
    waiting.Unit = kUnit;
    waiting.Pattern = 1;
    waiting.Code = SettingCode::Olh;
    waiting.Index = 6;
    waiting.Value = 90;
    ASSERT_EQ(line.submitWrite(waiting), LineRefusal::None);
    state.edit.EditUnit = kUnit;
    state.edit.EditPattern = 1;
    state.edit.EditCode = SettingCode::Olh;
    state.edit.EditIndex = 6;
    state.edit.EditDecimals = 0;

    // Redrawing the pattern being edited must keep the edit context and the waiting write as they
    // are.
    SetDispUpDate(state, kUnit, 1, geometry, host.prompter);
    EXPECT_EQ(state.edit.EditCode, SettingCode::Olh);
    EXPECT_EQ(state.edit.EditIndex, 6);
    EXPECT_EQ(state.edit.EditDecimals, 0);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line.pendingWrite()->Unit, kUnit);
    EXPECT_EQ(line.pendingWrite()->Code, SettingCode::Olh);
    EXPECT_EQ(line.pendingWrite()->Index, 6);
    EXPECT_EQ(line.pendingWrite()->Value, 90);
}

TEST_F(DisplayTest, SelectionSetsTheEditedUnitAndPattern)
{
    // A unit of -1 selects unit 0, and the edit unit and pattern follow each selection.
    SettingDisplay d = SetDispUpDate(state, -1, 7, geometry, host.prompter);
    EXPECT_EQ(d.unit, 0);
    EXPECT_EQ(state.edit.EditUnit, 0);
    EXPECT_EQ(state.edit.EditPattern, 7);
    d = SetDispUpDate(state, kUnit, 2, geometry, host.prompter);
    EXPECT_EQ(state.edit.EditUnit, kUnit);
    EXPECT_EQ(state.edit.EditPattern, 2);
}

TEST(SettingControls, NamesAndLookupsAgree)
{
    // Covers every code with a group and a control, every index of its group (at least one) and
    // each time part (two when control2 is set). Each built name must map back through
    // FindSettingControl to the same code, index and part.
    for (const SettingCodeInfo& info : settingCodeTable()) {
        if (info.group == SettingGroup::None || info.control.empty())
            continue;
        const int indexes = std::max(1, groupIndexCount(info.group));
        const int parts = info.control2.empty() ? 1 : 2;
        for (int i = 0; i < indexes; ++i)
            for (int part = 0; part < parts; ++part) {
                const std::string name = SettingControlName(info.code, i, part);
                const std::optional<SettingControl> found = FindSettingControl(name);
                ASSERT_TRUE(found) << name;
                EXPECT_EQ(found->code, info.code) << name;
                EXPECT_EQ(found->index, i) << name;
                EXPECT_EQ(found->timePart, part) << name;
            }
    }
    // Rejected names: one missing its index, an index past the group, an index on an unindexed
    // control, a non-numeric or unclosed index, and an unknown name.
    for (const char* bad : {"lblSV", "lblSV(10)", "lblFSv(1)", "lblTsonH(16)", "lblSV(x)", "lblNothing", "lblSV(3"})
        EXPECT_FALSE(FindSettingControl(bad)) << bad;
    // A code with no control gives an empty name.
    EXPECT_EQ(SettingControlName(SettingCode::RunPatternSelect, 0), "");
}

class VisibilityTest : public ::testing::Test {
protected:
    ControlStates evaluate() { return EvaluateControlStates(state, kUnit); }
    TypeRecord& type() { return state.types[kUnit]; }

    static constexpr int kUnit = 11;
    ProgramState state;
};

// Each case replaces the whole type record and sets Al3f and Al4f. Every listed name, hidden ones
// included, must be present in the visible map with the expected flag.
TEST_F(VisibilityTest, UnitTypesShowTheirItems)
{
    struct TypeCase {
        std::string what;
        TypeRecord type;
        int16_t al3f, al4f;
        std::vector<std::string> shown, hidden;
    };
    TypeRecord dcWithOptions;
    dcWithOptions.InputType = 28;
    dcWithOptions.Alarm1Type = 5;
    dcWithOptions.Alarm2Type = 13;
    dcWithOptions.LaAbsent = 0;
    dcWithOptions.DxOption = 2;
    dcWithOptions.TxAbsent = 0;
    dcWithOptions.TsAbsent = 0;

    // A default-constructed TypeRecord serves as nothing fitted and no alarms; only the input type
    // and OnOffAllowed are set.
    TypeRecord valveBare; // the defaults: nothing fitted, no alarms
    valveBare.InputType = 0;
    valveBare.OnOffAllowed = 0;

    TypeRecord firstModelNoTs;
    firstModelNoTs.InputType = 6;
    firstModelNoTs.Alarm1Type = 1;
    firstModelNoTs.DxOption = 1;
    firstModelNoTs.TsAbsent = true;

    const std::vector<TypeCase> typeCases{
        {"DC input, every option",
         dcWithOptions,
         0,
         9,
         {"lblStlh", "lblStll",  "cmbDp",    "lblA1",    "lblA1hy", "lblA1dy",   "lblFalm1", "lblA4",   "lblFalm4",
          "lblLpt",  "lblLph",   "lblPB",    "lblOlhb",  "lblOllb", "lblFPb",    "lblCycb",  "cmbCact", "lblHysb",
          "lblDb",   "lblFOlhb", "lblFOllb", "frmOTtrs", "frmTsbk", "cmbTS1sel", "cmbTS5sel"},
         {"lblA2", "lblA2hy", "lblA2dy", "lblFalm2", "lblA3", "lblA3hy", "lblA3dy", "lblFalm3", "frmOTout95A"}},
        {"valve model, nothing fitted",
         valveBare,
         1,
         13,
         {"frmOTout95A", "lblA3", "lblFalm3"},
         {"lblStlh", "lblStll", "cmbDp", "lblA1", "lblA2", "lblA4", "lblA4hy", "lblLpt", "lblLph", "lblPB", "cmbCact",
          "lblDb", "frmOTtrs", "frmTsbk", "cmbTS1sel", "cmbTS3sel"}},
        {"tenth input, no time-signal option",
         firstModelNoTs,
         0,
         0,
         {"lblA1", "lblPB", "lblFOllb"},
         {"frmTsbk", "cmbTS1sel", "cmbTS2sel", "cmbTS3sel", "cmbTS4sel", "cmbTS5sel", "frmOTout95A", "lblStlh",
          "frmOTtrs"}},
    };
    for (const TypeCase& s : typeCases) {
        type() = s.type;
        state.settings.unit[kUnit].other.Al3f = s.al3f;
        state.settings.unit[kUnit].other.Al4f = s.al4f;
        const ControlStates c = evaluate();
        for (const std::string& name : s.shown) {
            ASSERT_TRUE(c.visible.count(name)) << s.what << ": " << name;
            EXPECT_TRUE(c.visible.at(name)) << s.what << ": " << name;
        }
        for (const std::string& name : s.hidden) {
            ASSERT_TRUE(c.visible.count(name)) << s.what << ": " << name;
            EXPECT_FALSE(c.visible.at(name)) << s.what << ": " << name;
        }
        // No device status is set in these cases, so editing stays enabled for each of them.
        EXPECT_TRUE(c.editingEnabled);
    }
}

TEST_F(VisibilityTest, AutoTuningDisablesEditing)
{
    // Only the AutoTuning bit in this unit's own status turns editing off. Running with
    // ProgramMode does not, and neither does another unit tuning.
    state.devices[kUnit].Status = StatusBit::AutoTuning;
    EXPECT_FALSE(evaluate().editingEnabled);
    state.devices[kUnit].Status = StatusBit::Running | StatusBit::ProgramMode;
    EXPECT_TRUE(evaluate().editingEnabled);
    state.devices[kUnit + 1].Status = StatusBit::AutoTuning; // another unit tuning does not matter
    EXPECT_TRUE(evaluate().editingEnabled);
}

TEST_F(VisibilityTest, AlarmThreeFollowsItsDropDownAtOnce)
{
    state.settings.unit[kUnit].other.Al3f = 0;
    EXPECT_FALSE(evaluate().visible.at("lblA3"));
    test::ScriptedPrompter prompter;
    LineOwner line(state);
    // Entry 9 for Al3f reports a visibility change, and the next evaluation already shows alarm
    // 3's controls from the updated store.
    const ChoiceChange change = ChangeChoice(state, line, prompter, kUnit, 0, SettingCode::Al3f, 9);
    EXPECT_TRUE(change.visibilityChanged);
    EXPECT_TRUE(evaluate().visible.at("lblA3"));
    EXPECT_TRUE(evaluate().visible.at("lblA3dy"));
}

TEST(EditingControls, CoverLabelsAndDropDowns)
{
    // The list holds base names without an index, such as lblSV for the step SV captions.
    const std::vector<std::string_view> names = EditingControls();
    for (std::string_view name :
         {"lblSV", "lblTmH", "lblTmM", "lblTsoffM", "cmbChain", "cmbATmd", "lblCtim", "lblFOrat"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(StatusText, OriginOfTheShownValues)
{
    struct Case {
        std::string what;
        SettingOrigin origin;
        int unit;
        std::string text;
    };
    const std::vector<Case> cases{
        {"loaded from a file", SettingOrigin::File, 0, "The reading value of the file"},
        {"received", SettingOrigin::Unit, 31, "The reading value of the KV-310"},
        {"changed, not sent", SettingOrigin::Changed, 3, "Changed here, not sent to the KV-310"},
        {"nothing read", SettingOrigin::Defaults, 0, "Default when startup"},
    };
    for (const Case& c : cases) {
        ProgramState state;
        // StartupReadDone is set and every other unit is given the Unit origin, so the text can
        // follow only this unit's own origin.
        state.StartupReadDone = true; // says nothing of a unit's own values
        state.settings.Origin.fill(SettingOrigin::Unit);
        state.settings.Origin[c.unit] = c.origin;
        EXPECT_EQ(StatusText(state, c.unit), c.text) << c.what;
        // Only values that are not the unit's point to where its own come from.
        EXPECT_EQ(StatusHint(StatusText(state, c.unit)).find("Receive them with User > Sending and receiving") !=
                      std::string_view::npos,
                  c.text == "Default when startup")
            << c.what;
    }
}

class ChoiceTest : public ::testing::Test {
protected:
    // Maps the edit context's code, pattern and index to the item number of the write that
    // ChangeChoice queued.
    int queuedItem() const { return ItemForCode(state.edit.EditCode, state.edit.EditPattern, state.edit.EditIndex); }
    ProgramState state;
    LineOwner line{state};
    test::ScriptedPrompter prompter;
};

TEST_F(ChoiceTest, ANewIndexIsStoredAndWritten)
{
    // A new Dp index on unit 2 is stored and sets the edit context. The write it queues asks for a
    // refresh once done.
    const ChoiceChange change = ChangeChoice(state, line, prompter, 2, 0, SettingCode::Dp, 2);
    EXPECT_TRUE(change.writeQueued);
    EXPECT_TRUE(change.refreshAfterWrite);
    EXPECT_EQ(state.settings.unit[2].other.Dp, 2);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(state.edit.EditUnit, 2);
    EXPECT_EQ(state.edit.EditCode, SettingCode::Dp);
    EXPECT_EQ(line.pendingWrite()->Value, 2);
    EXPECT_TRUE(line.pendingWrite()->RefreshAfterWrite);
    EXPECT_EQ(queuedItem(), 0x002E);
}

TEST_F(ChoiceTest, PatternLinkGoesToTheShownPattern)
{
    // Chain belongs to a pattern, so the change goes into pattern 6, the one shown, and leaves
    // pattern 5 alone. Unlike Dp, it asks for no refresh.
    const ChoiceChange change = ChangeChoice(state, line, prompter, 0, 6, SettingCode::Chain, 1);
    EXPECT_TRUE(change.writeQueued);
    EXPECT_FALSE(change.refreshAfterWrite);
    EXPECT_EQ(state.settings.unit[0].pattern[6].Chain, 1);
    EXPECT_EQ(state.settings.unit[0].pattern[5].Chain, 0);
    EXPECT_EQ(queuedItem(), 0x7601);
}

TEST_F(ChoiceTest, NothingHappensWithoutARealChange)
{
    state.settings.unit[1].other.Tmsel = 1;
    struct Case {
        std::string what;
        int code, index;
    };
    // Index 2 lies past Tmsel's list. Cyc has no list and AutoTuneItem no control, so neither can
    // change through a drop-down.
    const std::vector<Case> cases{
        {"same index", SettingCode::Tmsel, 1},        {"cleared list", SettingCode::Tmsel, -1},
        {"past the list", SettingCode::Tmsel, 2},     {"a numeric item", SettingCode::Cyc, 1},
        {"no control", SettingCode::AutoTuneItem, 1},
    };
    for (const Case& c : cases) {
        const ChoiceChange change = ChangeChoice(state, line, prompter, 1, 0, c.code, c.index);
        EXPECT_FALSE(change.writeQueued) << c.what;
        EXPECT_EQ(line.pendingJob(), PendingJobValue::None) << c.what;
    }
    EXPECT_EQ(state.settings.unit[1].other.Tmsel, 1);
    // Cyc stays 0 because this fixture's store never ran Datainitial.
    EXPECT_EQ(state.settings.unit[1].other.Cyc, 0);
}

// While a transfer job runs or waits, a drop-down change would take the job's
// slot: refused, the store unchanged, the list put back.
TEST_F(ChoiceTest, RefusedWhileATransferRunsOrWaits)
{
    struct Case {
        std::string what;
        PendingJobValue pending;
        bool jobRunning;
    };
    const std::vector<Case> cases{
        {"send queued", PendingJobValue::Send, false},
        {"receive queued", PendingJobValue::Receive, false},
        {"copy queued", PendingJobValue::Copy, false},
        {"copy running", PendingJobValue::Copy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own store, prompter and line, so a job left by one case cannot reach
        // the next.
        ProgramState s;
        test::ScriptedPrompter p;
        s.settings.unit[3].other.Cact = 1;
        LineOwner owner(s);
        // The job covers units 1 and 2 while the change is for unit 3, so the refusal holds
        // whichever units the job covers.
        ASSERT_NE(owner.submit(c.pending, 1, 2), 0u);
        if (c.jobRunning)
            owner.start(*owner.heldJob());
        const ChoiceChange change = ChangeChoice(s, owner, p, 3, 0, SettingCode::Cact, 2);
        EXPECT_TRUE(change.refused);
        EXPECT_FALSE(change.writeQueued);
        // storedIndex is the Cact still stored, 1, which the window puts the list back to.
        EXPECT_EQ(change.storedIndex, 1);
        EXPECT_EQ(s.settings.unit[3].other.Cact, 1);
        EXPECT_EQ(owner.pendingJob(), c.pending);
        EXPECT_EQ(p.messageTexts(), std::vector<std::string>{kTransferRunningMessage});
    }
    // With the copy dialog merely open, the change goes through.
    line.setMode(CommModeValue::Connected);
    const ChoiceChange change = ChangeChoice(state, line, prompter, 3, 0, SettingCode::Cact, 2);
    EXPECT_FALSE(change.refused);
    EXPECT_TRUE(change.writeQueued);
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace

namespace {

// The first choice of a unit receives it; values held for it that were never
// sent are not replaced without the user's word, and "Keep my changes" leaves
// them and their origin and counts the unit as chosen.
TEST(FirstChoose, AsksBeforeUnsentValuesAreReplaced)
{
    constexpr int kUnit = 2;
    struct Case {
        std::string what;
        SettingOrigin origin;
        bool chosenBefore;
        std::optional<bool> answer; // none: no question expected
        bool receive;
    };
    const std::vector<Case> cases{
        {"changed here, receive", SettingOrigin::Changed, false, true, true},
        {"changed here, keep", SettingOrigin::Changed, false, false, false},
        {"loaded from a file, keep", SettingOrigin::File, false, false, false},
        {"the unit's values", SettingOrigin::Unit, false, std::nullopt, true},
        {"the defaults", SettingOrigin::Defaults, false, std::nullopt, true},
        {"chosen before", SettingOrigin::Changed, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh defaults with unit 2 named and its origin set. Its StepSV is
        // changed, so a replacement of the store would show.
        auto state = std::make_unique<ProgramState>();
        Datainitial(*state);
        state->names[kUnit].unit = "Kiln";
        state->settings.Origin[kUnit] = c.origin;
        state->settings.unit[kUnit].pattern[1].step[3].StepSV = 777; // e.g. a pattern copied onto it
        // A set bit in UnitsVisitedMask marks the unit as chosen before.
        if (c.chosenBefore)
            state->settings.UnitsVisitedMask = 1u << kUnit;
        test::ScriptedPrompter prompter;
        // An answer is scripted only when a question is expected; true stands for Receive.
        if (c.answer)
            prompter.yesNoAnswers.push_back(*c.answer);

        // Only Changed and File origins on a unit not chosen before lead to a question. Unit and
        // Defaults origins, and a unit chosen before, receive without asking.
        EXPECT_EQ(ReceiveOnFirstChoose(*state, prompter, kUnit), c.receive);
        ASSERT_EQ(prompter.questions.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(prompter.unanswered, 0);
        if (c.answer) {
            const auto& q = prompter.questions[0];
            EXPECT_EQ(q.text, FirstChooseQuestion(*state, kUnit));
            // The question names the unit and where its unsent values came from.
            EXPECT_NE(q.text.find(c.origin == SettingOrigin::File ? "Kiln were loaded from a file"
                                                                  : "Kiln were changed here"),
                      std::string::npos)
                << q.text;
            EXPECT_EQ(q.yes, "Receive");
            EXPECT_EQ(q.no, "Keep my changes");
            EXPECT_EQ(q.icon, QuestionIcon::Warning);
        }
        // Nothing here receives: the store and the origin are the caller's to change.
        EXPECT_EQ(state->settings.unit[kUnit].pattern[1].step[3].StepSV, 777);
        EXPECT_EQ(state->settings.Origin[kUnit], c.origin);
        // Only the answer "Keep my changes" sets the unit's bit; otherwise the bit stays as it was
        // before the call.
        const bool keptAsChosen = c.answer == std::optional<bool>(false);
        EXPECT_EQ((state->settings.UnitsVisitedMask >> kUnit) & 1u, c.chosenBefore || keptAsChosen ? 1u : 0u);
        EXPECT_EQ(state->settings.UnitsVisitedMask & ~(1u << kUnit), 0u) << "other units are not touched";
    }
}

} // namespace
