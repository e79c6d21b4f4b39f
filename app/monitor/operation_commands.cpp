/*
 * Turns a monitor button press into one write request for the line owner. requestOperation reads
 * the unit's status word to choose the setting code and value, and refuses presses that the status
 * rules out. manualValueChanged sends the manual output and records it in the program state. The
 * pattern-select pair checks the status and stores the edit target for the keypad.
 */
#include "monitor/operation_commands.h"

#include "core/setting_codes.h"
#include "core/unit_bits.h"

namespace vantrel {

namespace {

// Operation codes address no pattern or index.
WriteRequest operationWrite(int unit, int code, int value)
{
    WriteRequest write;
    write.Unit = static_cast<int16_t>(unit);
    write.Code = static_cast<int16_t>(code);
    write.Value = static_cast<int16_t>(value);
    return write;
}

} // namespace

// RunStop toggles from the Running bit: a running unit gets 0 and a stopped one gets 1. Hold while
// holding writes RunStop with 1 to leave the hold. Advance and back advance are refused during
// auto-tuning, and program fix is refused in manual output.
bool requestOperation(ProgramState& state, LineOwner& owner, Prompter& prompter, int unit, Operation op)
{
    if (!validUnit(unit) || !owner.checkWriteAllowed(prompter))
        return false;
    const int status = state.devices[unit].Status;
    const bool running = status & StatusBit::Running;
    int code = 0;
    int value = 1;
    bool refused = false;
    switch (op) {
    case Operation::RunStop:
        code = SettingCode::RunStop;
        value = running ? 0 : 1;
        break;
    case Operation::Run:
        code = SettingCode::RunStop;
        value = 1;
        break;
    case Operation::Stop:
        code = SettingCode::RunStop;
        value = 0;
        break;
    case Operation::Hold: code = (status & StatusBit::Holding) ? SettingCode::RunStop : SettingCode::Hold; break;
    case Operation::Advance:
        code = SettingCode::Advance;
        refused = status & StatusBit::AutoTuning;
        break;
    case Operation::BackAdvance:
        code = SettingCode::BackAdvance;
        refused = status & StatusBit::AutoTuning;
        break;
    case Operation::ProgramFix:
        code = SettingCode::ProgramFixed;
        value = (status & StatusBit::ProgramMode) ? 0 : 1;
        refused = status & StatusBit::Manual;
        break;
    case Operation::AutoTune:
        code = SettingCode::AutoTune;
        value = (status & StatusBit::AutoTuning) ? 0 : 1;
        break;
    case Operation::AutoManual:
        code = SettingCode::AutoManual;
        value = (status & StatusBit::Manual) ? 0 : 1;
        break;
    }
    if (refused) {
        // Only this press is refused: a write queued before it still goes.
        prompter.message(kOperationRefused);
        return false;
    }
    owner.submitWrite(operationWrite(unit, code, value));
    return true;
}

bool manualValueChanged(ProgramState& state, LineOwner& owner, Prompter& prompter, int unit, int16_t value)
{
    if (!validUnit(unit) || !(state.devices[unit].Status & StatusBit::Manual))
        return false;
    if (!owner.submitWrite(operationWrite(unit, SettingCode::ManualOutput, value), prompter))
        return false;
    // The local ManualMV takes the sent value at once and is marked as not synchronised with the
    // unit.
    state.devices[unit].ManualMVSync = false;
    state.devices[unit].ManualMV = value;
    return true;
}

bool patternSelectAllowed(const ProgramState& state, int unit)
{
    if (!validUnit(unit))
        return false;
    const int status = state.devices[unit].Status;
    return !(status & StatusBit::Running) && !(status & StatusBit::Manual);
}

// Only the unit and the code are set; the keypad supplies the value.
bool preparePatternSelect(ProgramState& state, int unit)
{
    if (!patternSelectAllowed(state, unit))
        return false;
    state.edit.EditUnit = static_cast<int16_t>(unit);
    state.edit.EditCode = SettingCode::RunPatternSelect;
    return true;
}

} // namespace vantrel
