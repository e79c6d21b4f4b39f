/*
 * Works out, from a unit's device row, its type record and its other settings, which of its lamps
 * the monitor views show and which are lit. The second overload picks those three records out of
 * the program state by unit index.
 */
#include "core/unit_lamps.h"

#include "core/unit_bits.h"

namespace vantrel {

bool timeSignalsShown(const DeviceRow& row, const TypeRecord& type)
{
    // Both are needed: the type record must not mark time signals absent, and the status must
    // carry the program-mode bit.
    return !type.TsAbsent && hasStatus(row.Status, StatusBit::ProgramMode);
}

UnitLamps unitLamps(const DeviceRow& row, const TypeRecord& type, const OtherSettings& other)
{
    const int16_t alarms = row.AlarmBits;
    auto output = [](bool shown, bool lit) { return Lamp{shown, lit, LampRole::Output}; };
    auto alarm = [](bool shown, bool lit) { return Lamp{shown, lit, LampRole::Alarm}; };

    UnitLamps l;
    l.out1 = output(true, bitSet(alarms, AlarmBit::Output1));
    l.out2 = output(type.DxOption != 0, bitSet(alarms, AlarmBit::Output2));
    // Alarms 1 and 2 take their type from the type record, alarms 3 and 4 from the other settings.
    // Any of them set to the pattern-end type is captioned PE instead of its number.
    const std::array<int, 4> alarmTypes{type.Alarm1Type, type.Alarm2Type, other.Al3f, other.Al4f};
    constexpr std::array<std::string_view, 4> kCaptions{"A1", "A2", "A3", "A4"};
    for (size_t a = 0; a < 4; ++a) {
        // Alarm 2 is optional: type 0 in the type record means the unit has none.
        const bool shown = a != 1 || type.Alarm2Type != 0;
        // The alarm bits are read as consecutive from Alarm1, so alarm index 2 reads bit Alarm1 +
        // 2.
        l.alarm[a] = alarm(shown, bitSet(alarms, AlarmBit::Alarm1 + static_cast<int>(a)));
        l.alarmCaptions[a] = alarmTypes[a] == kPatternEndAlarmType ? "PE" : kCaptions[a];
    }
    l.loopBreak = alarm(!type.LaAbsent, bitSet(alarms, AlarmBit::LoopBreak));
    l.scale = alarm(true, bitSet(alarms, AlarmBit::OverScale) || bitSet(alarms, AlarmBit::UnderScale));
    l.anyAlarm = alarm(true, (static_cast<uint16_t>(alarms) & kAnyAlarmMask) != 0);
    const bool timeSignals = timeSignalsShown(row, type);
    for (int n = 1; n <= 8; ++n)
        l.timeSignal[n - 1] = output(timeSignals, bitSet(row.TimeSignalBits, timeSignalBit(n)));
    return l;
}

UnitLamps unitLamps(const ProgramState& state, int unit)
{
    if (!validUnit(unit))
        return {};
    return unitLamps(state.devices[unit], state.types[unit], state.settings.unit[unit].other);
}

} // namespace vantrel
