/*
 * Builds what the setting window shows for one unit and pattern, and turns user choices into
 * stored values and queued writes. Controls are named from the setting code table: the control
 * name, plus control2 for a time item's second part, with an index suffix for grouped items.
 * FindSettingControl and SettingControlName map between these names and (code, index, time part).
 * BuildSettingDisplay reads each window item, renders it with the decimals and limits that
 * EditedItemFacts gives, marks values out of range and applies the visibility rules. SetDispUpDate
 * points state.edit at the shown unit and pattern before building. ChangeChoice writes a drop-down
 * choice to the store and queues it for the unit through LineOwner.
 */
#include "settings/setting_window_model.h"

#include "core/format_value.h"
#include "core/setting_codes.h"
#include "core/unit_bits.h"
#include "device/device_commands.h"
#include "settings/setting_limits.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace vantrel {
namespace {

constexpr std::size_t kShownCharacters = 6; // a label shows at most six characters
constexpr int kMaxDecimals = 3;
constexpr int kSecondsPerMinute = 60; // time items: first part x 60 + second part

// Callers clamp decimals to 0..3 first, so the scale is at most 1000.
long long pow10(int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

bool validPattern(int pattern) { return pattern >= 0 && pattern < kPatterns; }

// A number read the lenient way a label's text is read: leading blanks, a
// sign, digits, an optional fraction; anything after that ends it; no digits
// at all read as 0.
struct ParsedNumber {
    bool negative = false;
    long long whole = 0;
    std::string fraction; // the digits after the point
    bool hasPoint = false;
};

// '  -12.50x' gives negative, whole 12, fraction '50' and hasPoint; '.5' gives whole 0 with
// fraction '5'; '-' alone gives a negative zero.
ParsedNumber parseNumber(std::string_view text)
{
    ParsedNumber n;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        n.negative = text[i++] == '-';
    constexpr long long kCap = 1'000'000'000'000LL; // far beyond six characters; keeps the sum finite
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n.whole = std::min(kCap, n.whole * 10 + (text[i] - '0'));
    if (i < text.size() && text[i] == '.') {
        n.hasPoint = true;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            n.fraction.push_back(text[i]);
    }
    return n;
}

// value x 10^decimals to the nearest integer, halves away from zero, exactly.
long long scaledRounded(const ParsedNumber& n, int decimals)
{
    // Missing fraction digits count as zeros, and only the first dropped digit decides rounding.
    // '1.2345' at 2 decimals builds 123, and the dropped 4 keeps it; at 3 decimals it builds 1234,
    // and the dropped 5 makes 1235. The sign is applied last, so -1.235 at 2 decimals gives -124.
    long long magnitude = n.whole;
    for (int d = 0; d < decimals; ++d)
        magnitude = magnitude * 10 + (d < static_cast<int>(n.fraction.size()) ? n.fraction[d] - '0' : 0);
    if (static_cast<int>(n.fraction.size()) > decimals && n.fraction[decimals] >= '5')
        ++magnitude;
    return n.negative ? -magnitude : magnitude;
}

// A second control name marks a time item, whose stored value is split into two parts.
bool isTimeItem(const SettingCodeInfo& info) { return !info.control2.empty(); }
// A non-empty list of choices marks a drop-down, whose stored value is a list position.
bool isChoiceItem(const SettingCodeInfo& info) { return !info.choices.empty(); }
// The window's items: codes with a control of their own (not 94 and the operation codes).
bool isWindowItem(const SettingCodeInfo& info) { return info.group != SettingGroup::None && !info.control.empty(); }

// Alarm types 0 and kPatternEndAlarmType hide that alarm's items.
bool alarmShown(int alarmType) { return alarmType != 0 && alarmType != kPatternEndAlarmType; }

// Every predicate has the VisibilityRule shape; most read only the type record, while alarms 3 and
// 4 read the unit's settings.
bool isDcInput(const TypeRecord& t, const UnitSettings&) { return isDcType(t.InputType); }
bool alarm1Shown(const TypeRecord& t, const UnitSettings&) { return alarmShown(t.Alarm1Type); }
bool alarm2Shown(const TypeRecord& t, const UnitSettings&) { return alarmShown(t.Alarm2Type); }
bool alarm3Shown(const TypeRecord&, const UnitSettings& s) { return alarmShown(s.other.Al3f); }
bool alarm4Shown(const TypeRecord&, const UnitSettings& s) { return alarmShown(s.other.Al4f); }
bool loopBreakFitted(const TypeRecord& t, const UnitSettings&) { return !t.LaAbsent; }
bool out2Fitted(const TypeRecord& t, const UnitSettings&) { return t.DxOption != 0; }
bool transmissionFitted(const TypeRecord& t, const UnitSettings&) { return !t.TxAbsent; }
bool timeSignalFitted(const TypeRecord& t, const UnitSettings&) { return !t.TsAbsent; }
bool valveModel(const TypeRecord& t, const UnitSettings&) { return !t.OnOffAllowed; }

namespace SC = SettingCode;
constexpr int16_t kDcCodes[] = {SC::Stlh, SC::Stll, SC::Dp};
constexpr int16_t kA1Codes[] = {SC::A1, SC::A1hy, SC::A1dy, SC::Falm1};
constexpr int16_t kA2Codes[] = {SC::A2, SC::A2hy, SC::A2dy, SC::Falm2};
constexpr int16_t kA3Codes[] = {SC::A3, SC::A3hy, SC::A3dy, SC::Falm3};
constexpr int16_t kA4Codes[] = {SC::A4, SC::A4hy, SC::A4dy, SC::Falm4};
constexpr int16_t kLoopBreakCodes[] = {SC::Lpt, SC::Lph};
constexpr int16_t kOut2Codes[] = {SC::PB,   SC::Olhb, SC::Ollb, SC::FPb,   SC::Cycb,
                                  SC::Cact, SC::Hysb, SC::Db,   SC::FOlhb, SC::FOllb};
constexpr int16_t kTimeSignalCodes[] = {SC::TS1sel, SC::TS2sel, SC::TS3sel, SC::TS4sel, SC::TS5sel};
constexpr std::string_view kTransmissionFrames[] = {"frmOTtrs"};
constexpr std::string_view kTimeSignalFrames[] = {"frmTsbk"};
constexpr std::string_view kValveFrames[] = {"frmOTout95A"};

// Each rule's predicate sets the visibility of its codes' controls, including both parts of time
// items, and of its named frames. Rules are applied in order, so a name listed twice takes the
// later rule's result.
const std::array<VisibilityRule, 10> kVisibilityRules{{
    {"InputType is a DC type", &isDcInput, kDcCodes, {}},
    {"Alarm1Type is neither 0 nor 13", &alarm1Shown, kA1Codes, {}},
    {"Alarm2Type is neither 0 nor 13", &alarm2Shown, kA2Codes, {}},
    {"Al3f is neither 0 nor 13", &alarm3Shown, kA3Codes, {}},
    {"Al4f is neither 0 nor 13", &alarm4Shown, kA4Codes, {}},
    {"loop-break option fitted (LaAbsent 0)", &loopBreakFitted, kLoopBreakCodes, {}},
    {"OUT2 option fitted (DxOption not 0)", &out2Fitted, kOut2Codes, {}},
    {"transmission option fitted (TxAbsent 0)", &transmissionFitted, {}, kTransmissionFrames},
    {"time-signal option fitted (TsAbsent 0)", &timeSignalFitted, kTimeSignalCodes, kTimeSignalFrames},
    {"second model (OnOffAllowed 0)", &valveModel, {}, kValveFrames},
}};

// Base 'x' with index 3 gives 'x(3)', the form FindSettingControl parses.
std::string indexedName(std::string_view base, int index)
{
    return std::string(base) + "(" + std::to_string(index) + ")";
}

} // namespace

// Raw 1234 at 1 decimal gives '123.4'. Raw -5 at 2 decimals has magnitude 5, and its fraction '5'
// is padded to '05', giving '-0.05'.
std::string RenderRaw(long long raw, int decimals)
{
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (decimals == 0)
        return std::to_string(raw);
    const long long scale = pow10(decimals);
    const long long magnitude = raw < 0 ? -raw : raw;
    std::string fraction = std::to_string(magnitude % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return (raw < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

FormattedSetting FormatSettingText(std::string_view text, int decimals, int low, int high)
{
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // Only the last six characters are read: '1234567' reads as 234567.
    if (text.size() > kShownCharacters)
        text = text.substr(text.size() - kShownCharacters);
    const ParsedNumber n = parseNumber(text);
    long long raw = 0;
    // Text without a point is taken as a raw value even when decimals are above 0: '150' at 1
    // decimal is raw 150, shown as '15.0'. With a point and 0 decimals, the fraction is dropped,
    // not rounded.
    if (!n.hasPoint)
        raw = n.negative ? -n.whole : n.whole;
    else if (decimals == 0)
        raw = n.negative ? -n.whole : n.whole; // its integer part
    else
        raw = scaledRounded(n, decimals);

    // The limit replaces the value in the same format as any other caption.
    if (raw < low)
        return {RenderRaw(low, decimals), true};
    // A value past either limit comes back as that limit, flagged true: '123.45' at 1 decimal
    // rounds to raw 1235, and with limits 0..1000 it returns '100.0'.
    if (raw > high)
        return {RenderRaw(high, decimals), true};
    return {RenderRaw(raw, decimals), false};
}

FormattedSetting FormatSettingText(const EditContext& edit, std::string_view text)
{
    return FormatSettingText(text, edit.EditDecimals, edit.EditLow, edit.EditHigh);
}

ItemFacts EditedItemFacts(const ProgramState& state, int unit, int pattern, int code, int index, int timePart)
{
    // Works on a fresh context, so state.edit is untouched; this gives the facts for any item, not
    // only the one being edited.
    EditContext e;
    e.EditUnit = static_cast<int16_t>(unit);
    e.EditPattern = static_cast<int16_t>(pattern);
    e.EditCode = static_cast<int16_t>(code);
    e.EditIndex = static_cast<int16_t>(index);
    e.EditTimePart = static_cast<int16_t>(timePart);
    // Where no rule applies (an unknown input type), show the value as it is.
    e.EditDecimals = 0;
    e.EditLow = std::numeric_limits<int16_t>::min();
    e.EditHigh = std::numeric_limits<int16_t>::max();
    applyItemFacts(state, e);
    return {e.EditDecimals, e.EditLow, e.EditHigh};
}

std::optional<SettingControl> FindSettingControl(std::string_view objectName)
{
    std::string_view base = objectName;
    std::optional<int> index;
    if (const std::size_t open = objectName.find('('); open != std::string_view::npos) {
        // A suffix needs at least one character between the parentheses and must end the name:
        // 'x(1)' passes, while 'x()' and 'x(1)y' fail.
        if (objectName.back() != ')' || open + 2 >= objectName.size())
            return std::nullopt;
        const std::string_view digits = objectName.substr(open + 1, objectName.size() - open - 2);
        const bool allDigits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        // At most two digits, so indexes 0..99 can be read.
        if (digits.size() > 2 || !allDigits)
            return std::nullopt;
        index = std::atoi(std::string(digits).c_str());
        base = objectName.substr(0, open);
    }
    for (const SettingCodeInfo& info : settingCodeTable()) {
        if (!isWindowItem(info))
            continue;
        int timePart = 0;
        // The first window item whose control or control2 matches wins; a match on control2 gives
        // time part 1.
        if (info.control == base)
            timePart = 0;
        else if (isTimeItem(info) && info.control2 == base)
            timePart = 1;
        else
            continue;
        const int count = groupIndexCount(info.group);
        // Single items refuse an index suffix; grouped items need one below the group's count.
        if (count == 0) {
            if (index)
                return std::nullopt;
            return SettingControl{info.code, 0, timePart};
        }
        if (!index || *index >= count)
            return std::nullopt;
        return SettingControl{info.code, *index, timePart};
    }
    return std::nullopt;
}

std::string SettingControlName(int code, int index, int timePart)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    if (!info || !isWindowItem(*info))
        return {};
    // Time part 1 on an item that is not a time item falls back to the first control.
    const std::string_view base = (timePart == 1 && isTimeItem(*info)) ? info->control2 : info->control;
    if (groupIndexCount(info->group) == 0)
        return std::string(base);
    return indexedName(base, index);
}

std::span<const VisibilityRule> VisibilityRules() { return kVisibilityRules; }

ControlStates EvaluateControlStates(const ProgramState& state, int unit)
{
    ControlStates states;
    if (!validUnit(unit)) {
        // For an invalid unit the visibility map stays empty and editing is off.
        states.editingEnabled = false;
        return states;
    }
    const TypeRecord& type = state.types[unit];
    const UnitSettings& settings = state.settings.unit[unit];
    for (const VisibilityRule& rule : kVisibilityRules) {
        const bool shown = rule.shown(type, settings);
        for (int16_t code : rule.codes) {
            const SettingCodeInfo* info = settingCodeInfo(code);
            states.visible[std::string(info->control)] = shown;
            if (isTimeItem(*info))
                states.visible[std::string(info->control2)] = shown;
        }
        for (std::string_view frame : rule.frames)
            states.visible[std::string(frame)] = shown;
    }
    // Nothing can be edited while the unit tunes itself: it would overwrite the tuned values.
    states.editingEnabled = (state.devices[unit].Status & StatusBit::AutoTuning) == 0;
    return states;
}

// Names come in table order, with control2 after control for time items; grouped items appear
// once, without a suffix.
std::vector<std::string_view> EditingControls()
{
    std::vector<std::string_view> names;
    for (const SettingCodeInfo& info : settingCodeTable()) {
        if (!isWindowItem(info))
            continue;
        names.push_back(info.control);
        if (isTimeItem(info))
            names.push_back(info.control2);
    }
    return names;
}

std::string_view StatusText(const ProgramState& state, int unit)
{
    // Invalid units and the Defaults origin both give kStatusDefaults.
    if (!validUnit(unit))
        return kStatusDefaults;
    switch (state.settings.Origin[unit]) {
    case SettingOrigin::Unit: return kStatusFromUnit;
    case SettingOrigin::File: return kStatusFromFile;
    case SettingOrigin::Changed: return kStatusChanged;
    case SettingOrigin::Defaults: break;
    }
    return kStatusDefaults;
}

std::string_view StatusHint(std::string_view status)
{
    // Matches the exact texts StatusText returns; any other text gets the defaults hint.
    if (status == kStatusFromFile)
        return "The values were loaded from a file; the unit may hold others until they are sent.";
    if (status == kStatusFromUnit)
        return "The values were received from the unit.";
    if (status == kStatusChanged)
        return "Values were changed here (an edit the unit did not take, a copy, or a receive that stopped part-way); "
               "the unit may hold others until they are sent.";
    return "These are not the unit's settings: nothing was received from it yet. Receive them with User > Sending "
           "and receiving of the setting value.";
}

std::string OutOfRangeHint(std::string_view range)
{
    return "Out of the range " + std::string(range) +
           ": the unit would refuse this value, and a send is refused until it is corrected.";
}

SettingDisplay BuildSettingDisplay(ProgramState& state, int unit, int pattern, const ProfileGeometry& geometry)
{
    SettingDisplay d;
    d.unit = unit;
    d.pattern = pattern;
    // An invalid unit or pattern yields only the control states, with no captions, list indexes or
    // profile.
    if (!validUnit(unit) || !validPattern(pattern)) {
        d.controls = EvaluateControlStates(state, unit);
        return d;
    }
    for (const SettingCodeInfo& info : settingCodeTable()) {
        if (!isWindowItem(info))
            continue;
        // A drop-down stores its list position at index 0; a stored value outside the list, or an
        // unreadable one read as -1, shows no selection.
        if (isChoiceItem(info)) {
            const int16_t stored = readSetting(state.settings, unit, info.code, pattern, 0).value_or(-1);
            const bool listed = stored >= 0 && stored < static_cast<int>(info.choices.size());
            d.listIndexes[std::string(info.control)] = listed ? stored : -1;
            continue;
        }
        // Single items count as one index.
        const int indexes = std::max(1, groupIndexCount(info.group));
        const int parts = isTimeItem(info) ? 2 : 1;
        for (int i = 0; i < indexes; ++i) {
            const int16_t raw = readSetting(state.settings, unit, info.code, pattern, i).value_or(0);
            for (int part = 0; part < parts; ++part) {
                int shown = raw;
                if (isTimeItem(info))
                    shown = part == 0 ? raw / kSecondsPerMinute : raw % kSecondsPerMinute;
                const ItemFacts facts = EditedItemFacts(state, unit, pattern, info.code, i, part);
                const std::string name = SettingControlName(info.code, i, part);
                // The value held, as the profile draws it and a send would
                // write it; never its limit in its place.
                d.captions[name] = RenderRaw(shown, facts.decimals);
                // Limits come from the unit's current settings, so editing Dp or an alarm type can
                // move a value out of range without the value itself changing.
                if (shown < facts.low || shown > facts.high)
                    d.outOfRange.push_back(
                        {name, RenderRaw(facts.low, facts.decimals) + " to " + RenderRaw(facts.high, facts.decimals)});
            }
        }
    }
    d.controls = EvaluateControlStates(state, unit);
    d.profile = DrawPatternProfile(state, unit, pattern, geometry);
    d.status = StatusText(state, unit);
    return d;
}

SettingDisplay SetDispUpDate(ProgramState& state, int shownUnit, int shownPattern, const ProfileGeometry& geometry,
                             Prompter& prompter)
{
    // Clamping makes a selection out of range show the nearest unit or pattern.
    const int unit = std::clamp(shownUnit, 0, kMaxUnits - 1);
    const int pattern = std::clamp(shownPattern, 0, kPatterns - 1);
    // state.edit's unit and pattern are set before the build, so later SelectItem calls refer to
    // the shown item.
    state.edit.EditUnit = static_cast<int16_t>(unit);
    state.edit.EditPattern = static_cast<int16_t>(pattern);
    SettingDisplay d = BuildSettingDisplay(state, unit, pattern, geometry);
    // One box per redraw, not one per label: a damaged file could hold dozens.
    if (!d.outOfRange.empty())
        prompter.message(std::string(kClampMessage));
    return d;
}

std::string FirstChooseQuestion(const ProgramState& state, int unit)
{
    // The unit's own name is used when it is set, otherwise 'unit N'; origin File selects the file
    // wording, and any other origin the changed wording.
    const std::string name =
        validUnit(unit) && !state.names[unit].unit.empty() ? state.names[unit].unit : "unit " + std::to_string(unit);
    const bool fromFile = validUnit(unit) && state.settings.Origin[unit] == SettingOrigin::File;
    return "The settings of " + name + " are received from the unit when it is first chosen. The values this " +
           "program holds for " + name + (fromFile ? " were loaded from a file" : " were changed here") +
           " and were not sent; they would be replaced by the unit's.\n\nReceive the unit's settings now?";
}

bool ReceiveOnFirstChoose(ProgramState& state, Prompter& prompter, int unit)
{
    // Returns true without asking for an invalid unit, for a unit whose bit is set in
    // UnitsVisitedMask, or for one whose origin is neither Changed nor File.
    if (!validUnit(unit) || (state.settings.UnitsVisitedMask & (1u << unit)))
        return true;
    const SettingOrigin origin = state.settings.Origin[unit];
    if (origin != SettingOrigin::Changed && origin != SettingOrigin::File)
        return true;
    // When askChoice returns true the result is true and the mask is unchanged. Otherwise the
    // unit's bit is set, so later calls return true without asking, and false is returned.
    if (prompter.askChoice(FirstChooseQuestion(state, unit), std::string(kReceiveAnswer),
                           std::string(kKeepChangesAnswer), QuestionIcon::Warning))
        return true;
    state.settings.UnitsVisitedMask |= 1u << unit;
    return false;
}

ChoiceChange ChangeChoice(ProgramState& state, LineOwner& owner, Prompter& prompter, int unit, int pattern, int code,
                          int newIndex)
{
    ChoiceChange change;
    const SettingCodeInfo* info = settingCodeInfo(code);
    if (!info || !isWindowItem(*info) || !isChoiceItem(*info) || !validUnit(unit) || !validPattern(pattern))
        return change;
    // A cleared list reports -1; that is no choice and nothing to write.
    if (newIndex < 0 || newIndex >= static_cast<int>(info->choices.size()))
        return change;
    const std::optional<int16_t> stored = readSetting(state.settings, unit, code, pattern, 0);
    // An unreadable item, or an index already stored, writes nothing.
    if (!stored || *stored == newIndex)
        return change;
    // On refusal the store is untouched, and storedIndex reports the current choice, or -1 when
    // the stored value is off the list, so the caller can put the list back.
    if (!owner.checkWriteAllowed(prompter)) {
        change.refused = true;
        change.storedIndex = *stored >= 0 && *stored < static_cast<int>(info->choices.size()) ? *stored : -1;
        return change;
    }
    // The store is written before the write is queued, and state.edit is pointed at the item with
    // index and time part 0.
    writeSetting(state.settings, unit, code, pattern, 0, static_cast<int16_t>(newIndex));

    EditContext& e = state.edit;
    e.EditUnit = static_cast<int16_t>(unit);
    e.EditPattern = static_cast<int16_t>(pattern);
    e.EditCode = static_cast<int16_t>(code);
    e.EditIndex = 0;
    e.EditTimePart = 0;
    WriteRequest write;
    write.Unit = static_cast<int16_t>(unit);
    write.Pattern = static_cast<int16_t>(pattern);
    write.Code = static_cast<int16_t>(code);
    write.Value = static_cast<int16_t>(newIndex);
    // Every input-scaled caption changes once the unit has the new decimal point.
    write.RefreshAfterWrite = code == SettingCode::Dp;
    change.refreshAfterWrite = write.RefreshAfterWrite;
    owner.submitWrite(write);
    change.writeQueued = true;
    // Al3f and Al4f are the alarm types the visibility rules test for alarms 3 and 4, so changing
    // them changes which controls are shown.
    change.visibilityChanged = code == SettingCode::Al3f || code == SettingCode::Al4f;
    return change;
}

} // namespace vantrel
