// The bit words a unit reports: its status word, its alarm word, its
// time-signal word and the packed pattern/step of its program.
#pragma once

#include <cstdint>

namespace vantrel {

// Status word bits.
namespace StatusBit {
enum : int16_t {
    ProgramMode = 1 << 0,
    Manual = 1 << 1,
    AutoTuning = 1 << 2,
    Running = 1 << 3,
    Holding = 1 << 4,
    StepMark = 1 << 5, // TIME shows 00:00, STEP shown inverted; no SV dot on the chart
};
}

// Alarm word (AlarmBits): the bit number of each output and alarm.
namespace AlarmBit {
enum : int { Output1 = 0, Output2, Alarm1, Alarm2, Alarm3, Alarm4, LoopBreak, OverScale, UnderScale };
}
// The alarm type (Alarm1Type, Alarm2Type, Al3f, Al4f) whose alarm bit
// reports the end of the pattern instead of an alarm.
constexpr int kPatternEndAlarmType = 13;

// Any of alarms 1-4, loop break, over- or underscale.
constexpr uint16_t kAnyAlarmMask = ((1u << (AlarmBit::UnderScale + 1)) - 1) & ~((1u << AlarmBit::Alarm1) - 1);
static_assert(kAnyAlarmMask == 0x1FC);

// Time-signal word: time signal n (1..8) is bit n - 1.
constexpr int timeSignalBit(int signal) { return signal - 1; }

constexpr bool hasStatus(int16_t status, int16_t bit) { return (status & bit) != 0; }
// Bit number `bit` of a word (alarm or time-signal word).
constexpr bool bitSet(int16_t word, int bit) { return ((static_cast<uint16_t>(word) >> bit) & 1u) != 0; }

// PatternStep: the executing pattern in the low nibble, the step in the next.
constexpr int executingPattern(int16_t patternStep) { return patternStep & 0x0F; }
constexpr int executingStep(int16_t patternStep) { return (patternStep >> 4) & 0x0F; }

// The pattern a unit shows: the executing one while it runs, else the chosen one.
constexpr int shownPattern(int16_t status, int16_t patternStep, int16_t runPattern)
{
    return hasStatus(status, StatusBit::Running) ? executingPattern(patternStep) : runPattern;
}

} // namespace vantrel
