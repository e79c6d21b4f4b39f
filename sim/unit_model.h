// One simulated controller: its settings, its program sequencer, a simple
// process (PV follows the working SV with a first-order lag), a PID for the
// outputs, alarms and time signals, and the items the host reads and writes.
#pragma once

#include <array>
#include <cstdint>

#include "codec.h"
#include "unit_settings.h"

namespace kv310sim {

namespace status {
inline constexpr int ProgramMode = 1 << 0;
inline constexpr int Manual = 1 << 1;
inline constexpr int AutoTuning = 1 << 2;
inline constexpr int Running = 1 << 3;
inline constexpr int Holding = 1 << 4;
inline constexpr int ProgramEnd = 1 << 5;
} // namespace status

namespace alarmbit {
inline constexpr int Out1 = 1 << 0;
inline constexpr int Out2 = 1 << 1;
inline constexpr int Alarm1 = 1 << 2; // Alarm n is Alarm1 << (n - 1)
inline constexpr int LoopBreak = 1 << 6;
inline constexpr int Overscale = 1 << 7;
inline constexpr int Underscale = 1 << 8;
} // namespace alarmbit

struct ItemResult {
    bool ok = false;
    std::int16_t value = 0; // for reads
    NakCode code = NakCode::UnknownItem;

    static ItemResult of(std::int16_t v) { return {true, v, NakCode::UnknownItem}; }
    static ItemResult done() { return {true, 0, NakCode::UnknownItem}; }
    static ItemResult refuse(NakCode c) { return {false, 0, c}; }
};

class UnitModel {
public:
    // Model seconds an auto-tuning run lasts.
    static constexpr double kAutoTuneSeconds = 5.0;
    // Time constant of the process; long enough against the default D (50 s)
    // that the PID output stays meaningful during a climb.
    static constexpr double kProcessLagSeconds = 120.0;
    // Configuration word the unit reports once the output limits are unlocked.
    static constexpr std::int16_t kOutputConfigReady = 1183;
    static constexpr std::int16_t kOutputConfigFactory = 0x0400;
    static constexpr std::uint16_t kAccessCode = 0x3A7C;

    explicit UnitModel(UnitVariant variant = {});

    // Runs the model forward by `seconds` of model time.
    void advance(double seconds);

    // Item access as on the line (standard read/write commands).
    ItemResult readItem(std::uint16_t item) const;
    ItemResult writeItem(std::uint16_t item, std::int16_t value);
    // The hidden command pair used before output-limit writes.
    ItemResult hiddenRead(std::uint16_t item) const;
    ItemResult hiddenWrite(std::uint16_t item, std::int16_t value);

    const UnitVariant& variant() const { return m_variant; }
    const UnitSettings& settings() const { return m_settings; }
    // Direct access for tests and start-up configuration, bypassing range checks.
    UnitSettings& settings() { return m_settings; }

    // Monitor values (the same numbers the monitor items return).
    std::int16_t pv() const;
    std::int16_t sv() const;
    std::int16_t mv1() const;
    std::int16_t mv2() const;
    std::int16_t stepTime() const;
    std::int16_t patternStep() const;
    std::int16_t alarmBits() const;
    std::int16_t timeSignalBits() const;
    std::int16_t statusWord() const;
    double modelTime() const { return m_time; }

private:
    struct AlarmState {
        bool on = false;
        bool standby = false; // suppressed until the condition has cleared once
        double heldFor = 0;   // how long the condition has held (delay)
    };

    // unit_model.cpp: process, control, alarms, outputs
    void step(double dt);
    void updateControl(double dt, double pvBefore);
    void updateAlarms(double dt);
    void updateLoopBreak(double dt);
    void finishAutoTune();
    bool controlActive() const;
    double ambient() const;
    double measuredPv() const;
    double workingSv() const;
    double reportedSv() const;
    double span() const;
    int activePidBlock() const;
    std::array<int, kPidFields> activePid() const;
    std::array<int, kOutputFields> activeOutputLimits() const;
    int alarmPoint(int alarm) const;
    int alarmType(int alarm) const;
    void armStandby();
    void armStandby(int alarm);

    // unit_program.cpp: pattern and step sequencing
    void runProgram(double dt);
    void startProgram();
    void startStep(int step, double rampFrom);
    void finishStep();
    void nextStep();
    void backStep();
    void endOfPattern();
    void endProgram();
    double stepDuration(int pattern, int step) const;
    double stepUnitSeconds() const;
    bool patternEmpty(int pattern) const;
    double stepTarget() const;

    // unit_operations.cpp: operation items
    ItemResult operate(std::uint16_t item, std::int16_t value);
    bool outputLimitItem(std::uint16_t item) const;

    UnitVariant m_variant;
    UnitSettings m_settings;
    double m_time = 0;

    // Mode and program state.
    bool m_programMode = true;
    bool m_running = false;
    bool m_holding = false;
    bool m_ended = false;
    bool m_waiting = false;
    int m_pattern = 0;
    int m_step = 0;
    int m_repeatsDone = 0;
    double m_stepElapsed = 0;
    double m_rampFrom = 0;
    double m_lastStepSv = 0; // SV the program ended on
    double m_endOutputLeft = 0;
    bool m_endOutput = false;
    std::int16_t m_runPattern = 0;

    // Output.
    bool m_manual = false;
    std::int16_t m_manualMv = 0;
    bool m_autoTuning = false;
    double m_autoTuneLeft = 0;

    // Process and control.
    double m_pv = 0;
    double m_mv1 = 0;      // 0.1 %
    double m_mv2 = 0;      // 0.1 %
    double m_integral = 0; // %
    bool m_onOffHeat = false;

    std::array<AlarmState, 4> m_alarms{};
    bool m_loopBreak = false;
    double m_loopBreakTimer = 0;
    double m_loopBreakPv = 0;
    int m_loopBreakSide = 0;

    // Output-limit access.
    bool m_unlocked = false;
    std::int16_t m_unlock1 = 0;
    std::int16_t m_unlock2 = 0;
};

} // namespace kv310sim
