/*
 * Models a numeric keypad that edits one setting or operation value at a time. One of the open
 * calls checks the item, records its unit, pattern, code, index and time part, and fills the
 * display texts. Digit, sign and clear keys then edit a pending integer in m_input, and setInput
 * copies it into the texts. pressOK checks auto-tuning and the range, then takes one of two paths:
 * an operation value is sent at once, while a setting is stored in the program state and its write
 * queued with the line owner. Limits come from currentFacts, which reads the recorded item again
 * at each check, so an open call must come first; close clears the entry and texts.
 */
#include "settings/keypad.h"

#include "core/format_value.h"
#include "core/setting_codes.h"
#include "settings/setting_captions.h"
#include "settings/setting_limits.h"
#include "settings/setting_window_model.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace vantrel {
namespace {

constexpr long long kMaxEntry = 999'999; // six digits: more than any raw value, far from overflow
constexpr int kSecondsPerMinute = 60;
constexpr int kManualOutputScale = 10; // output limits are whole percent, the manual value 0.1 %

// These are the two codes opened from the main window; pressOK sends them through acceptOperation
// rather than acceptSetting.
bool isOperationCode(int code) { return code == SettingCode::RunPatternSelect || code == SettingCode::ManualOutput; }

// Saturates rather than wrapping: 40000 becomes 32767 and -40000 becomes -32768 before the value
// is sent or stored.
int16_t toInt16(long long v)
{
    return static_cast<int16_t>(
        std::clamp<long long>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

Keypad::Keypad(ProgramState& state, LineOwner& owner, Prompter& prompter)
    : m_state(state), m_owner(owner), m_prompter(prompter)
{}

// Refuses an unknown code, a code with no group, no control, or a choice list, and a nonzero time
// part on an item that has no second control. A time item stores both parts in one value, and the
// keypad shows one part: a stored 125 shows 2 for part 0 (125 / 60) and 5 for part 1 (125 % 60).
bool Keypad::openSetting(int unit, int pattern, int code, int index, int timePart)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    if (!info || info->group == SettingGroup::None || info->control.empty() || !info->choices.empty())
        return false;
    const bool timeItem = !info->control2.empty();
    if (timePart != 0 && !timeItem)
        return false;
    // A value that cannot be read refuses the opening, so the keypad is not opened on an item with
    // nothing stored.
    const std::optional<int16_t> stored = readSetting(m_state.settings, unit, code, pattern, index);
    if (!stored)
        return false;
    int16_t now = *stored;
    if (timeItem)
        now = static_cast<int16_t>(timePart == 0 ? *stored / kSecondsPerMinute : *stored % kSecondsPerMinute);
    return open(unit, pattern, code, index, timePart, now, std::string(RangeText(code, timePart)));
}

bool Keypad::openRunPattern(int unit)
{
    if (!validUnit(unit))
        return false;
    return open(unit, 0, SettingCode::RunPatternSelect, 0, 0, m_state.devices[unit].RunPattern,
                std::string(RangeText(SettingCode::RunPatternSelect)));
}

bool Keypad::openManualOutput(int unit)
{
    if (!validUnit(unit))
        return false;
    // The empty limit text skips the words check in open; the line below then sets the limit text.
    if (!open(unit, 0, SettingCode::ManualOutput, 0, 0, m_state.devices[unit].ManualMV, {}))
        return false;
    // The code table has no range text for it; show the output limits it is checked against.
    const Facts f = currentFacts();
    // Shows the raw limits the entry is checked against: FOll 0 and FOlh 100 give 0 and 1000 from
    // currentFacts.
    m_texts.lblLimit = " " + RenderRaw(f.low, f.decimals) + " to " + RenderRaw(f.high, f.decimals) + " ";
    return true;
}

// Always returns true; the checks that can refuse are in the callers. The item members are
// assigned first because currentFacts reads them rather than its arguments.
bool Keypad::open(int unit, int pattern, int code, int index, int timePart, int16_t now, std::string limitText)
{
    m_open = true;
    m_unit = unit;
    m_pattern = pattern;
    m_code = code;
    m_index = index;
    m_timePart = timePart;
    // Decimals are fixed here for txtNewSet, while the range itself is looked up again at each
    // check.
    m_decimals = currentFacts().decimals;
    // Resetting the texts drops any title or limit left over from the previous item.
    m_texts = {};
    m_texts.lblNow = std::to_string(now);
    m_texts.lblLimit = std::move(limitText);
    // A range in words only ("Main setting low limit to main setting high
    // limit") leaves the operator to look the numbers up elsewhere.
    const bool words = !m_texts.lblLimit.empty() && std::none_of(m_texts.lblLimit.begin(), m_texts.lblLimit.end(),
                                                                 [](unsigned char c) { return std::isdigit(c) != 0; });
    // Only a text with no digit at all gets the numbers appended, so "X to Y" becomes "X to Y (0
    // to 50)"; a text that already holds numbers is shown unchanged.
    if (words) {
        const Facts f = currentFacts();
        m_texts.lblLimit += " (" + RenderRaw(f.low, f.decimals) + " to " + RenderRaw(f.high, f.decimals) + ")";
    }
    m_texts.title = keypadTitle(m_state, unit, pattern, code, index, timePart);
    // The entry starts empty, so OK before any key returns NoEntry and leaves the keypad open.
    setInput(std::nullopt);
    return true;
}

Keypad::Facts Keypad::currentFacts()
{
    const ItemFacts f = EditedItemFacts(m_state, m_unit, m_pattern, m_code, m_index, m_timePart);
    Facts facts{f.decimals, f.low, f.high};
    if (m_code == SettingCode::ManualOutput) {
        // The manual value is in 0.1 % while FOll..FOlh are whole percent.
        const FixedSettings& fixed = m_state.settings.unit[m_unit].fixed;
        // FOll 5 gives a low of 50, which is 5.0 % at 0.1 % resolution.
        facts.low = fixed.FOll * kManualOutputScale;
        facts.high = fixed.FOlh * kManualOutputScale;
    }
    return facts;
}

// This is the one place that keeps m_input and both input texts in step; an empty value clears
// both texts.
void Keypad::setInput(std::optional<long long> value)
{
    m_input = value;
    m_texts.lblInput = value ? std::to_string(*value) : std::string();
    m_texts.txtNewSet = value ? RenderRaw(*value, m_decimals) : std::string();
}

void Keypad::pressDigit(int digit)
{
    if (!m_open || digit < 0 || digit > 9)
        return;
    // An empty entry counts as 0, so a first digit 7 makes 7.
    const long long current = m_input.value_or(0);
    // The digit joins the text on the right: "-5" and 3 make "-53".
    const long long next = current < 0 ? current * 10 - digit : current * 10 + digit;
    // A seventh digit is dropped and the entry is kept: 999999 followed by 1 would be 9999991.
    if (next > kMaxEntry || next < -kMaxEntry)
        return;
    setInput(next);
}

// Unlike typeMinus, this checks the result against the current limits at once. A result out of
// range shows the message and empties the entry instead of keeping the old value: with a low of 0,
// negating 5 gives -5, which is refused.
void Keypad::pressSign()
{
    if (!m_open || !m_input)
        return;
    const long long negated = -*m_input;
    const Facts f = currentFacts();
    if (negated > f.high || negated < f.low) {
        m_prompter.message(std::string(kOutOfRangeMessage));
        setInput(std::nullopt);
        return;
    }
    setInput(negated);
}

void Keypad::typeMinus()
{
    // No range check is made here; an out-of-range result is refused only when OK is pressed.
    if (m_open && m_input)
        setInput(-*m_input);
}

void Keypad::clear()
{
    if (m_open)
        setInput(std::nullopt);
}

void Keypad::cancel() { close(); }

void Keypad::close()
{
    m_open = false;
    m_input.reset();
    m_texts = {};
}

std::optional<KeypadOutcome> Keypad::typeKey(char key)
{
    // Other keys are ignored. Only Enter produces an outcome; digits, minus and clear return
    // nullopt even when they change the entry.
    if (key >= '0' && key <= '9')
        pressDigit(key - '0');
    else if (key == '-')
        typeMinus();
    else if (key == '\b' || key == '.')
        clear();
    else if (key == '\r' || key == '\n')
        return pressOK();
    return std::nullopt;
}

KeypadOutcome Keypad::pressOK()
{
    KeypadOutcome out;
    if (!m_open)
        return out;
    // This check comes before the empty-entry check, so OK during auto-tuning closes the keypad
    // even when nothing was typed.
    if (m_state.devices[m_unit].Status & StatusBit::AutoTuning) {
        m_prompter.message(std::string(kAutoTuningRefusal));
        close();
        out.result = KeypadResult::RefusedAutoTuning;
        out.message = kAutoTuningRefusal;
        out.closed = true;
        return out;
    }
    if (!m_input)
        return out;
    // Limits now, not when opened: a partner value may have changed since.
    const Facts f = currentFacts();
    const long long value = *m_input;
    // An out-of-range value empties the entry, but the keypad stays open for another try.
    if (value > f.high || value < f.low) {
        m_prompter.message(std::string(kOutOfRangeMessage));
        setInput(std::nullopt);
        out.result = KeypadResult::RefusedOutOfRange;
        out.message = kOutOfRangeMessage;
        return out;
    }
    out = isOperationCode(m_code) ? acceptOperation(value) : acceptSetting(value, f.decimals);
    if (out.result == KeypadResult::RefusedTransfer)
        return out; // the entry stays for another OK once the transfer has ended
    close();
    out.closed = true;
    return out;
}

KeypadOutcome Keypad::refusedTransfer()
{
    KeypadOutcome out;
    out.result = KeypadResult::RefusedTransfer;
    out.message = kTransferRunningMessage;
    return out;
}

// The write is submitted before the state changes, so a refused transfer leaves the run pattern
// and the manual value as they were.
KeypadOutcome Keypad::acceptOperation(long long value)
{
    // A command to the unit, not a stored setting: always sent.
    const int16_t v = toInt16(value);
    WriteRequest write;
    write.Unit = static_cast<int16_t>(m_unit);
    write.Code = static_cast<int16_t>(m_code);
    write.Value = v;
    if (!m_owner.submitWrite(write, m_prompter))
        return refusedTransfer();
    // The sent item becomes the edited item, with index and time part 0.
    m_state.edit.EditUnit = static_cast<int16_t>(m_unit);
    SelectItem(m_state, m_code, 0, 0);
    DeviceRow& row = m_state.devices[m_unit];
    if (m_code == SettingCode::ManualOutput) {
        row.ManualMV = v;
        row.ManualMVSync = false; // polling must not overwrite it before the write is sent
    } else {
        row.RunPattern = v;
    }
    KeypadOutcome out;
    out.result = KeypadResult::WriteQueued;
    return out;
}

// The value is compared with the stored one before the line is asked for, so an equal entry closes
// as Unchanged with nothing stored or written.
KeypadOutcome Keypad::acceptSetting(long long value, int decimals)
{
    const SettingCodeInfo* info = settingCodeInfo(m_code);
    // If the item can no longer be read, 0 stands for the stored value.
    const int16_t stored = readSetting(m_state.settings, m_unit, m_code, m_pattern, m_index).value_or(0);
    long long combined = value;
    if (!info->control2.empty()) {
        // The other part as the window shows it (a stored part out of range shows its limit).
        const int hours = std::clamp(stored / kSecondsPerMinute, 0, 99);
        const int minutes = std::clamp(stored % kSecondsPerMinute, 0, 59);
        combined = m_timePart == 0 ? value * kSecondsPerMinute + minutes : hours * kSecondsPerMinute + value;
    }
    const int16_t newValue = toInt16(combined);

    KeypadOutcome out;
    out.control = SettingControlName(m_code, m_index, m_timePart);
    out.caption = RenderRaw(value, decimals);
    if (newValue == stored) {
        out.result = KeypadResult::Unchanged;
        return out;
    }
    // The store keeps what the unit has: nothing is stored that cannot be written.
    if (!m_owner.checkWriteAllowed(m_prompter))
        return refusedTransfer();

    WriteRequest write;
    write.Unit = static_cast<int16_t>(m_unit);
    write.Pattern = static_cast<int16_t>(m_pattern);
    write.Code = static_cast<int16_t>(m_code);
    write.Index = static_cast<int16_t>(m_index);
    write.Value = newValue;
    // The value is stored only after checkWriteAllowed has passed, and before the write is queued.
    writeSetting(m_state.settings, m_unit, m_code, m_pattern, m_index, newValue);
    OtherSettings& other = m_state.settings.unit[m_unit].other;
    switch (m_code) {
    // Lowering the scaling high limit below the main setting high limit pulls Sh down in the store
    // and asks for a refresh after the write. Stll does the same upward for Sl: for example, Stlh
    // 500 with Sh 800 sets Sh to 500.
    case SettingCode::Stlh:
        if (newValue < other.Sh) {
            other.Sh = newValue;
            write.RefreshAfterWrite = true;
        }
        break;
    case SettingCode::Stll:
        if (newValue > other.Sl) {
            other.Sl = newValue;
            write.RefreshAfterWrite = true;
        }
        break;
    // A changed step SV only flags the outcome; the caller redraws the profile.
    case SettingCode::StepSV: out.redrawProfile = true; break;
    default: break;
    }
    EditContext& e = m_state.edit;
    e.EditUnit = static_cast<int16_t>(m_unit);
    e.EditPattern = static_cast<int16_t>(m_pattern);
    SelectItem(m_state, m_code, m_index, m_timePart);
    m_owner.submitWrite(write);
    out.result = KeypadResult::WriteQueued;
    return out;
}

} // namespace vantrel
