// Program sequencing of a unit: steps, wait, repeat, link, pattern end, and the
// values that depend on the position in the program.
#include <algorithm>
#include <cmath>

#include "unit_model.h"

namespace kv310sim {

namespace {

// Guards against a pathological program (thousands of repeats of one-second
// steps) eating a long idle gap one transition at a time.
constexpr int kMaxTransitionsPerAdvance = 100000;

} // namespace

double UnitModel::stepUnitSeconds() const { return m_settings.get(item::Tmsel) == 1 ? 1.0 : 60.0; }

double UnitModel::stepDuration(int pattern, int step) const
{
    return m_settings.step[pattern][step][stepfield::Tm] * stepUnitSeconds();
}

// A pattern whose first step has no time has nothing to run.
bool UnitModel::patternEmpty(int pattern) const { return m_settings.step[pattern][0][stepfield::Tm] == 0; }

double UnitModel::stepTarget() const
{
    const double to = m_settings.step[m_pattern][m_step][stepfield::StepSV];
    const double duration = stepDuration(m_pattern, m_step);
    if (duration <= 0)
        return to;
    const double f = std::clamp(m_stepElapsed / duration, 0.0, 1.0);
    return m_rampFrom + (to - m_rampFrom) * f;
}

void UnitModel::runProgram(double dt)
{
    // Auto-tuning and hold both freeze the step clock.
    if (!m_programMode || !m_running || m_holding || m_autoTuning)
        return;
    for (int guard = 0; dt > 0 && m_running && guard < kMaxTransitionsPerAdvance; ++guard) {
        if (m_waiting) {
            const double band = m_settings.wait[m_settings.step[m_pattern][m_step][stepfield::Wbk]];
            if (std::abs(measuredPv() - stepTarget()) > band)
                return;
            m_waiting = false;
            nextStep();
            continue;
        }
        const double left = stepDuration(m_pattern, m_step) - m_stepElapsed;
        if (dt < left) {
            m_stepElapsed += dt;
            return;
        }
        dt -= left;
        m_stepElapsed = stepDuration(m_pattern, m_step);
        finishStep();
    }
}

void UnitModel::startProgram()
{
    m_running = true;
    m_holding = false;
    m_ended = false;
    m_waiting = false;
    m_endOutput = false;
    m_pattern = m_runPattern;
    m_repeatsDone = 0;
    armStandby();
    if (patternEmpty(m_pattern)) {
        m_step = 0;
        m_lastStepSv = m_settings.get(item::Stsv);
        endProgram();
        return;
    }
    const double from = m_settings.get(item::Stsel) == 2 ? double(m_settings.get(item::Stsv)) : measuredPv();
    startStep(0, from);
}

void UnitModel::startStep(int step, double rampFrom)
{
    m_step = step;
    m_stepElapsed = 0;
    m_rampFrom = rampFrom;
    m_waiting = false;
}

// End of the step time: wait for PV if the step's wait band asks for it.
void UnitModel::finishStep()
{
    const double band = m_settings.wait[m_settings.step[m_pattern][m_step][stepfield::Wbk]];
    if (band > 0 && std::abs(measuredPv() - stepTarget()) > band) {
        m_waiting = true;
        return;
    }
    nextStep();
}

void UnitModel::nextStep()
{
    const double from = stepTarget();
    const int next = m_step + 1;
    if (next >= kSteps || m_settings.step[m_pattern][next][stepfield::Tm] == 0) {
        m_lastStepSv = from;
        endOfPattern();
        return;
    }
    startStep(next, from);
}

void UnitModel::backStep()
{
    const double from = stepTarget();
    startStep(std::max(0, m_step - 1), from);
}

void UnitModel::endOfPattern()
{
    const double from = m_lastStepSv;
    if (m_repeatsDone < m_settings.pattern[m_pattern][patfield::Rep]) {
        ++m_repeatsDone;
        startStep(0, from);
        return;
    }
    if (m_settings.pattern[m_pattern][patfield::Chain] == 1) {
        const int linked = (m_pattern + 1) % kPatterns;
        if (!patternEmpty(linked)) {
            m_pattern = linked;
            m_repeatsDone = 0;
            startStep(0, from);
            return;
        }
    }
    endProgram();
}

void UnitModel::endProgram()
{
    m_running = false;
    m_holding = false;
    m_waiting = false;
    m_ended = true;
    m_stepElapsed = 0;
    const int minutes = m_settings.get(item::Petm);
    m_endOutput = true;
    m_endOutputLeft = minutes > 0 ? minutes * 60.0 : 0; // 0: on until the next start
}

std::int16_t UnitModel::stepTime() const
{
    if (!m_programMode || !m_running)
        return 0;
    if (m_settings.get(item::Stptime) == 1)
        return m_settings.step[m_pattern][m_step][stepfield::Tm];
    if (m_waiting)
        return 0;
    const double left = std::max(0.0, stepDuration(m_pattern, m_step) - m_stepElapsed);
    // Rounded up: a step shows its full time until a whole unit has passed.
    return static_cast<std::int16_t>(std::ceil(left / stepUnitSeconds() - 1e-9));
}

std::int16_t UnitModel::patternStep() const
{
    return static_cast<std::int16_t>(((m_step & 0x0F) << 4) | (m_pattern & 0x0F));
}

std::int16_t UnitModel::timeSignalBits() const
{
    int bits = 0;
    if (m_programMode && m_running) {
        const auto& st = m_settings.step[m_pattern][m_step];
        for (int n = 0; n < kTimeSignals; ++n) {
            const auto& block = m_settings.timeSignal[st[stepfield::Ts1 + n]];
            // Time-signal times count in minutes from the start of the step.
            const double on = block[tsfield::Tson] * 60.0;
            const double off = block[tsfield::Tsoff] * 60.0;
            if (m_stepElapsed >= on && m_stepElapsed < off)
                bits |= 1 << n;
        }
    }
    // TS1..TS5 may be switched to status outputs instead.
    const bool status[5] = {m_programMode && m_running, m_holding, m_waiting, false, m_programMode && !m_running};
    for (int n = 0; n < 5; ++n) {
        if (m_settings.get(static_cast<std::uint16_t>(item::TS1sel + n)) != 1)
            continue;
        bits = status[n] ? bits | (1 << n) : bits & ~(1 << n);
    }
    return static_cast<std::int16_t>(bits);
}

} // namespace kv310sim
