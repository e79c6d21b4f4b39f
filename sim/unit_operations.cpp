// The items of a unit as the host sees them: reads, writes with range checks,
// operation commands and the output-limit access sequence.
#include <algorithm>

#include "unit_model.h"

namespace kv310sim {

namespace {

// Monitor items form one block of item numbers from Pv to Status. writeItem tests this first, so
// every write there is refused as read-only before any other check.
bool isMonitorItem(std::uint16_t n) { return n >= item::Pv && n <= item::Status; }

// Both ends are inclusive, and the bounds are int, so limits such as FOlh * 10 = 1050 compare
// without narrowing.
bool inRange(std::int16_t v, int low, int high) { return v >= low && v <= high; }

// hiddenRead compares Unlock1 and Unlock2 with these two words as unsigned 16-bit values to choose
// which configuration word it reports.
constexpr std::uint16_t kUnlockWord1 = 0x0069;
constexpr std::uint16_t kUnlockWord2 = 0xFFFB;

} // namespace

// Writes to these five setting items are refused until the access code has been written to Access.
bool UnitModel::outputLimitItem(std::uint16_t n) const
{
    return n == item::FOlh || n == item::FOll || n == item::FOlhb || n == item::FOllb || n == item::FOrat;
}

// Setting items are looked up first; operation items then report their present state, and monitor
// items report the computed values.
ItemResult UnitModel::readItem(std::uint16_t n) const
{
    if (const auto ref = settingForItem(n))
        return ItemResult::of(m_settings.at(*ref));
    switch (n) {
    // Access always reads 0, so reading it never shows whether the unit is unlocked.
    case item::Access: return ItemResult::of(0);
    case item::ManualSwitch: return ItemResult::of(m_manual ? 1 : 0);
    case item::ManualMV: return ItemResult::of(m_manualMv);
    case item::AutoTune: return ItemResult::of(m_autoTuning ? 1 : 0);
    case item::RunPattern: return ItemResult::of(m_runPattern);
    case item::ModeSwitch: return ItemResult::of(m_programMode ? 1 : 0);
    case item::RunStop: return ItemResult::of(m_running ? 1 : 0);
    case item::Hold: return ItemResult::of(m_holding ? 1 : 0);
    case item::Advance:
    case item::BackAdvance: return ItemResult::of(0);
    case item::Pv: return ItemResult::of(pv());
    case item::Mv1: return ItemResult::of(mv1());
    case item::Mv2: return ItemResult::of(mv2());
    case item::Sv: return ItemResult::of(sv());
    case item::StepTime: return ItemResult::of(stepTime());
    case item::PatternStep: return ItemResult::of(patternStep());
    case item::AlarmBits: return ItemResult::of(alarmBits());
    case item::TimeSignalBits: return ItemResult::of(timeSignalBits());
    case item::Status: return ItemResult::of(statusWord());
    default: return ItemResult::refuse(NakCode::UnknownItem);
    }
}

ItemResult UnitModel::writeItem(std::uint16_t n, std::int16_t value)
{
    if (isMonitorItem(n))
        return ItemResult::refuse(NakCode::ReadOnly);
    if (n == item::Access) {
        // Every write to Access sets the lock state again: the exact code unlocks and any other
        // value locks. The write itself is accepted either way.
        m_unlocked = static_cast<std::uint16_t>(value) == kAccessCode;
        return ItemResult::done();
    }
    if (const auto ref = settingForItem(n)) {
        // The lock is checked before the range, so a locked unit answers InvalidState even to an
        // out-of-range limit write.
        if (outputLimitItem(n) && !m_unlocked)
            return ItemResult::refuse(NakCode::InvalidState);
        // Ranges depend on present settings. For example, with FOll = 0 and FOlh = 100, FOll
        // cannot go to 101 until FOlh has been raised.
        if (!settingLimits(*ref, m_settings, m_variant).contains(value))
            return ItemResult::refuse(NakCode::OutOfRange);
        m_settings.at(*ref) = value;
        // A new alarm type starts from its standby state, as at power-up.
        if (n == item::Al3f)
            armStandby(2);
        if (n == item::Al4f)
            armStandby(3);
        return ItemResult::done();
    }
    return operate(n, value);
}

ItemResult UnitModel::operate(std::uint16_t n, std::int16_t value)
{
    const auto refuseState = ItemResult::refuse(NakCode::InvalidState);
    const auto refuseRange = ItemResult::refuse(NakCode::OutOfRange);
    switch (n) {
    case item::ManualSwitch:
        if (!inRange(value, 0, 1))
            return refuseRange;
        // Only a change of state does anything; writing 1 while in manual, or 0 while in
        // automatic, succeeds with no effect.
        if (value == 1 && !m_manual) {
            if (m_autoTuning)
                return refuseState;
            m_manual = true;
            // Bumpless: the manual output starts where the automatic one was.
            const int low = m_settings.get(item::FOll) * 10, high = m_settings.get(item::FOlh) * 10;
            m_manualMv = static_cast<std::int16_t>(std::clamp<int>(mv1(), low, std::max(low, high)));
        } else if (value == 0 && m_manual) {
            m_manual = false;
            // Clearing the integral makes automatic control start again from a zero integral.
            m_integral = 0;
        }
        return ItemResult::done();
    case item::ManualMV:
        // 0.1 % within the fixed-mode output limits (given in whole %).
        if (!inRange(value, m_settings.get(item::FOll) * 10, m_settings.get(item::FOlh) * 10))
            return refuseRange;
        // The value is accepted in either mode and only stored here.
        m_manualMv = value;
        return ItemResult::done();
    case item::AutoTune:
        if (!inRange(value, 0, 1))
            return refuseRange;
        if (value == 1 && !m_autoTuning) {
            // Tuning is refused in manual mode and whenever controlActive reports no active
            // control.
            if (m_manual || !controlActive())
                return refuseState;
            m_autoTuning = true;
            m_autoTuneLeft = kAutoTuneSeconds;
        } else if (value == 0) {
            m_autoTuning = false;
        }
        return ItemResult::done();
    case item::RunPattern:
        if (!inRange(value, 0, kPatterns - 1))
            return refuseRange;
        // The pattern cannot be changed while running; a change also moves the shown position to
        // step 0 of the new pattern.
        if (m_running)
            return refuseState;
        m_runPattern = value;
        m_pattern = value;
        m_step = 0;
        return ItemResult::done();
    case item::ModeSwitch: {
        if (!inRange(value, 0, 1))
            return refuseRange;
        const bool program = value == 1;
        // Re-selecting the present mode succeeds before the state checks, so it is accepted even
        // while running or in manual.
        if (program == m_programMode)
            return ItemResult::done();
        if (m_running || m_manual)
            return refuseState;
        // A mode change discards the end state, the end output, tuning and the integral, returns
        // to step 0 of the selected pattern, and re-arms alarm standby.
        m_programMode = program;
        m_ended = false;
        m_endOutput = false;
        m_autoTuning = false;
        m_integral = 0;
        m_pattern = m_runPattern;
        m_step = 0;
        armStandby();
        return ItemResult::done();
    }
    case item::RunStop:
        if (!inRange(value, 0, 1))
            return refuseRange;
        if (!m_programMode)
            return refuseState;
        if (value == 1) {
            if (m_running)
                m_holding = false; // RUN releases a hold
            else
                startProgram();
        } else {
            // STOP clears every run flag, including the end output and tuning, and returns to step
            // 0 of the selected pattern.
            m_running = m_holding = m_waiting = m_ended = m_endOutput = m_autoTuning = false;
            m_pattern = m_runPattern;
            m_step = 0;
            m_stepElapsed = 0;
        }
        return ItemResult::done();
    case item::Hold:
    case item::Advance:
    case item::BackAdvance:
        // These are one-shot commands; only the value 1 is accepted.
        if (value != 1)
            return refuseRange;
        if (!m_programMode || !m_running)
            return refuseState;
        if (n == item::Hold) {
            m_holding = true;
        } else {
            // Hold is allowed during tuning, but moving between steps is not.
            if (m_autoTuning)
                return refuseState;
            // A pending wait is dropped, so a manual step always leaves the waiting state.
            m_waiting = false;
            if (n == item::Advance)
                nextStep();
            else
                backStep();
        }
        return ItemResult::done();
    default: return ItemResult::refuse(NakCode::UnknownItem);
    }
}

ItemResult UnitModel::hiddenRead(std::uint16_t n) const
{
    // OutputConfig is the only item this command reads, and only while unlocked.
    if (n != item::OutputConfig)
        return ItemResult::refuse(NakCode::UnknownItem);
    if (!m_unlocked)
        return ItemResult::refuse(NakCode::InvalidState);
    const bool ready =
        static_cast<std::uint16_t>(m_unlock1) == kUnlockWord1 && static_cast<std::uint16_t>(m_unlock2) == kUnlockWord2;
    return ItemResult::of(ready ? kOutputConfigReady : kOutputConfigFactory);
}

ItemResult UnitModel::hiddenWrite(std::uint16_t n, std::int16_t value)
{
    if (n != item::Unlock1 && n != item::Unlock2)
        return ItemResult::refuse(NakCode::UnknownItem);
    // The unlock words are stored without a range check. Re-locking through Access does not clear
    // them, so they persist until they are overwritten.
    if (!m_unlocked)
        return ItemResult::refuse(NakCode::InvalidState);
    (n == item::Unlock1 ? m_unlock1 : m_unlock2) = value;
    return ItemResult::done();
}

} // namespace kv310sim
