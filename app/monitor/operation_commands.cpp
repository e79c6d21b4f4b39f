#include "monitor/operation_commands.h"

#include "settings/setting_codes.h"

namespace vantrel {

namespace {

constexpr int kProgramBit = 0x01;
constexpr int kManualBit = 0x02;
constexpr int kTuningBit = 0x04;
constexpr int kRunningBit = 0x08;
constexpr int kHoldingBit = 0x10;

void queue(ProgramState& state, int unit, int code, int value)
{
    state.edit.EditUnit = static_cast<int16_t>(unit);
    state.edit.EditCode = static_cast<int16_t>(code);
    state.edit.PendingValue = static_cast<int16_t>(value);
    state.PendingJob = 1;
}

} // namespace

bool requestOperation(ProgramState& state, Prompter& prompter, int unit, Operation op)
{
    if (unit < 0 || unit >= kMaxUnits)
        return false;
    const int status = state.devices[unit].Status;
    const bool running = status & kRunningBit;
    int code = 0;
    int value = 1;
    bool refused = false;
    switch (op) {
    case Operation::RunStop: code = SettingCode::RunStop; value = running ? 0 : 1; break;
    case Operation::Run: code = SettingCode::RunStop; value = 1; break;
    case Operation::Stop: code = SettingCode::RunStop; value = 0; break;
    case Operation::Hold: code = (status & kHoldingBit) ? SettingCode::RunStop : SettingCode::Hold; break;
    case Operation::Advance: code = SettingCode::Advance; refused = status & kTuningBit; break;
    case Operation::BackAdvance: code = SettingCode::BackAdvance; refused = status & kTuningBit; break;
    case Operation::ProgramFix:
        code = SettingCode::ProgramFixed;
        value = (status & kProgramBit) ? 0 : 1;
        refused = status & kManualBit;
        break;
    case Operation::AutoTune: code = SettingCode::AutoTune; value = (status & kTuningBit) ? 0 : 1; break;
    case Operation::AutoManual: code = SettingCode::AutoManual; value = (status & kManualBit) ? 0 : 1; break;
    }
    if (refused) {
        prompter.message(kOperationRefused);
        state.PendingJob = 0;
        return false;
    }
    queue(state, unit, code, value);
    return true;
}

bool manualValueChanged(ProgramState& state, int unit, int16_t value)
{
    if (unit < 0 || unit >= kMaxUnits || !(state.devices[unit].Status & kManualBit))
        return false;
    state.devices[unit].ManualMVSync = false;
    state.devices[unit].ManualMV = value;
    queue(state, unit, SettingCode::ManualOutput, value);
    return true;
}

bool patternSelectAllowed(const ProgramState& state, int unit)
{
    if (unit < 0 || unit >= kMaxUnits)
        return false;
    const int status = state.devices[unit].Status;
    return !(status & kRunningBit) && !(status & kManualBit);
}

bool preparePatternSelect(ProgramState& state, int unit)
{
    if (!patternSelectAllowed(state, unit))
        return false;
    state.edit.EditUnit = static_cast<int16_t>(unit);
    state.edit.EditCode = SettingCode::RunPatternSelect;
    return true;
}

} // namespace vantrel
