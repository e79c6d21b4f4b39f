// The numeric keypad SubDisp_Tenkey as a model: its texts, its keys and what
// cmdOK did. Used by the setting window for its numeric labels and by the main
// window for the pattern to run (code 95) and the manual output value (103).
//
// The keypad remembers the item it was opened for; an accepted entry becomes
// the edited item and the queued write.
#pragma once

#include "core/program_state.h"
#include "device/line_owner.h"
#include "platform/host.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

struct KeypadTexts {
    std::string lblNow;    // the current value (raw integer text; time items: the part)
    std::string lblLimit;  // the item's range text
    std::string txtNewSet; // lblInput with the item's decimals
    std::string lblInput;  // the pending entry as a raw integer text, or empty
    std::string title;     // the window title: the unit and the item being edited
};

enum class KeypadResult : uint8_t {
    NoEntry,           // nothing entered (or the keypad is not open): nothing happens
    RefusedAutoTuning, // the unit is auto-tuning: closed, nothing stored
    RefusedOutOfRange, // entry emptied, keypad stays open
    RefusedTransfer,   // a settings transfer runs: nothing stored, entry kept, keypad stays open
    Unchanged,         // equal to the stored value: closed, nothing written
    WriteQueued,       // stored, the write queued with the line's owner: closed
};

struct KeypadOutcome {
    KeypadResult result = KeypadResult::NoEntry;
    std::string message; // the box shown, empty when none
    bool closed = false;
    std::string control;        // the edited label's object name; empty for the main window's codes
    std::string caption;        // its new caption (Unchanged, WriteQueued)
    bool redrawProfile = false; // a StepSV changed
};

class Keypad {
public:
    Keypad(ProgramState& state, LineOwner& owner, Prompter& prompter);

    // A numeric label of the setting window (unit and pattern it shows). False,
    // and the keypad stays closed, for anything that is not a numeric label.
    bool openSetting(int unit, int pattern, int code, int index, int timePart);
    // The main window: the pattern number to run and the manual output value.
    bool openRunPattern(int unit);
    bool openManualOutput(int unit);

    bool isOpen() const { return m_open; }
    const KeypadTexts& texts() const { return m_texts; }
    int unit() const { return m_unit; }
    int pattern() const { return m_pattern; }
    int code() const { return m_code; }

    void pressDigit(int digit); // Ten_key(digit) or a typed digit
    void pressSign();           // cmdNot: negate, then check the range
    void typeMinus();           // "-" typed: negate without the check
    void clear();               // cmdCE, Backspace, "."
    KeypadOutcome pressOK();    // cmdOK, Enter
    void cancel();              // cmdCAN

    // A key typed into the keypad (also while a button has focus): digits,
    // '-', Backspace, '.', Enter ('\r' or '\n'). Enter returns cmdOK's outcome.
    std::optional<KeypadOutcome> typeKey(char key);

private:
    struct Facts {
        int decimals = 0;
        int low = 0;
        int high = 0;
    };
    bool open(int unit, int pattern, int code, int index, int timePart, int16_t now, std::string limitText);
    Facts currentFacts();
    void setInput(std::optional<long long> value);
    void close();
    KeypadOutcome acceptOperation(long long value);
    KeypadOutcome acceptSetting(long long value, int decimals);
    KeypadOutcome refusedTransfer();

    ProgramState& m_state;
    LineOwner& m_owner;
    Prompter& m_prompter;
    bool m_open = false;
    int m_unit = 0;
    int m_pattern = 0;
    int m_code = 0;
    int m_index = 0;
    int m_timePart = 0;
    int m_decimals = 0;
    std::optional<long long> m_input;
    KeypadTexts m_texts;
};

} // namespace vantrel
