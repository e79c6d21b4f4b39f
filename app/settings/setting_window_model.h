// What the setting window shows for one unit and one pattern, as data the Qt
// window binds to by object name: label captions, drop-down indexes, which
// controls the unit's type record shows, the origin text and the pattern
// profile; plus the drop-down change rule. Everything is driven by the
// setting code table, so a control's name, storage and limits live in one place.
#pragma once

#include "core/pattern_profile.h"
#include "core/program_state.h"
#include "device/line_owner.h"
#include "platform/host.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr std::string_view kOutOfRangeMessage = "The value is out of the range.";
inline constexpr std::string_view kClampMessage = "The value is out of the range.\r\nGoes back to a former value.";
inline constexpr std::string_view kAutoTuningRefusal = "Unsetting:During auto- tuning. It ends setting operation.";

inline constexpr std::string_view kStatusFromFile = "The reading value of the file";
inline constexpr std::string_view kStatusFromUnit = "The reading value of the KV-310";
inline constexpr std::string_view kStatusDefaults = "Default when startup";
inline constexpr std::string_view kStatusChanged = "Changed here, not sent to the KV-310";

// A raw value with `decimals` decimals ("###0.0", "###0.00", "###0.000"; 0: the integer).
std::string RenderRaw(long long raw, int decimals);

struct FormattedSetting {
    std::string text;
    bool clamped = false; // the value was out of range; text shows the violated limit
};

// The caption of a numeric label from the decimal text of a raw value (or of a
// value already carrying a decimal point), checked against low..high (raw).
FormattedSetting FormatSettingText(std::string_view text, int decimals, int low, int high);
// The same with EditDecimals, EditLow and EditHigh.
FormattedSetting FormatSettingText(const EditContext& edit, std::string_view text);

// Decimals and limits of one item, as SelectItem finds them, leaving the
// edit context alone.
struct ItemFacts {
    int decimals = 0;
    int low = 0;
    int high = 0;
};
ItemFacts EditedItemFacts(const ProgramState& state, int unit, int pattern, int code, int index, int timePart);

// A setting control named by its object name: "lblSV(3)", "lblTmM(3)", "cmbDp".
struct SettingControl {
    int16_t code = 0;
    int index = 0;    // step, block or time-signal block; 0 for single items
    int timePart = 0; // 1 for the second-part label of a time item
};
std::optional<SettingControl> FindSettingControl(std::string_view objectName);
// The object name of a code's label (or drop-down); empty for a code without one.
std::string SettingControlName(int code, int index, int timePart = 0);

// The visibility rules of the unit's type record. A rule names setting
// codes (their controls follow, indexed sets as a whole, each with its
// caption) and frames (with everything inside them).
struct VisibilityRule {
    std::string_view condition;
    bool (*shown)(const TypeRecord& type, const UnitSettings& settings);
    std::span<const int16_t> codes;
    std::span<const std::string_view> frames;
};
std::span<const VisibilityRule> VisibilityRules();

struct ControlStates {
    std::map<std::string, bool> visible; // by control base name ("lblA1", "cmbDp") or frame name
    bool editingEnabled = true;          // every numeric label and drop-down
};
// Empty visibility and editing disabled for a unit outside 0..31.
ControlStates EvaluateControlStates(const ProgramState& state, int unit);
// Base names of every numeric label and drop-down of the window.
std::vector<std::string_view> EditingControls();

// lblStatus: where the shown values came from.
std::string_view StatusText(const ProgramState& state, int unit);
// What that origin means for the values shown, and how to get the unit's own.
std::string_view StatusHint(std::string_view status);

// A numeric label whose stored value lies outside what the unit takes: it
// shows the value held, marked, with the range it should lie in.
struct OutOfRangeMark {
    std::string name;  // the label's object name
    std::string range; // "1 to 120", in the label's decimals
};
// The tool tip of a marked label.
std::string OutOfRangeHint(std::string_view range);

// Everything SetDispUpDate puts on the window.
struct SettingDisplay {
    int unit = 0;
    int pattern = 0;
    std::map<std::string, std::string> captions; // numeric labels by object name
    std::map<std::string, int> listIndexes;      // drop-downs; -1 when the stored value has no entry
    std::vector<OutOfRangeMark> outOfRange;      // labels whose stored value is out of range
    ControlStates controls;
    std::vector<ProfileLine> profile;
    std::string_view status;
};

// The display of a unit and pattern; the edit context is left as it was.
SettingDisplay BuildSettingDisplay(ProgramState& state, int unit, int pattern, const ProfileGeometry& geometry);
// The window's redraw: makes the shown unit (below 0 counts as 0) and pattern
// the edited ones, builds the display and, when a stored value is out of its
// range, tells the user once.
SettingDisplay SetDispUpDate(ProgramState& state, int shownUnit, int shownPattern, const ProfileGeometry& geometry,
                             Prompter& prompter);

inline constexpr std::string_view kReceiveAnswer = "Receive";
inline constexpr std::string_view kKeepChangesAnswer = "Keep my changes";

// A unit is received when it is first chosen. Values held for it that were
// changed here or loaded from a file and never sent would go without a word,
// so the user is asked first. True when the receive goes on (nothing to ask,
// or the user chose to receive); false for "Keep my changes": the values and
// their origin stay, and the unit counts as chosen, so no later choice
// receives it either. A unit chosen before asks nothing.
bool ReceiveOnFirstChoose(ProgramState& state, Prompter& prompter, int unit);
std::string FirstChooseQuestion(const ProgramState& state, int unit);

struct ChoiceChange {
    bool writeQueued = false;       // stored and the write queued
    bool refreshAfterWrite = false; // redraw once the unit accepted it (cmbDp)
    bool visibilityChanged = false; // re-evaluate the control states (cmbAl3f, cmbAl4f)
    bool refused = false;           // a settings transfer runs: nothing stored (the user was told)
    int storedIndex = -1;           // when refused: the list index to put the drop-down back to
};
// A drop-down's new list index. Nothing happens when it equals the stored
// value, is not an entry of the list, or the code is not a drop-down. While a
// settings transfer runs the change is refused with a message through `prompter`.
ChoiceChange ChangeChoice(ProgramState& state, LineOwner& owner, Prompter& prompter, int unit, int pattern, int code,
                          int newIndex);

} // namespace vantrel
