// Process, control, alarms and the monitor values of a unit.
#include "unit_model.h"

#include <algorithm>
#include <cmath>

namespace kv310sim {

namespace {

// Substeps keep the PID and the alarms reasonable; a long idle gap is covered
// in at most kMaxSubsteps coarser steps, since the sequencer is exact anyway.
constexpr double kSubstepSeconds = 0.5;
// This bounds the work for long gaps. Covering 1000 s would need 2000 half-second substeps, so it
// becomes 400 steps of 2.5 s instead.
constexpr int kMaxSubsteps = 400;
constexpr double kAmbientCelsius = 25.0;

// Rounds to the nearest value and saturates at the int16 limits, so 40000.4 reads as 32767 instead
// of wrapping.
std::int16_t toRaw(double v)
{
    const long r = std::lround(v);
    return static_cast<std::int16_t>(std::clamp<long>(r, INT16_MIN, INT16_MAX));
}

// Time-proportioned output, with mv in tenths of a percent. With a 20 s cycle and mv 250 (25%), it
// is on for the first 5 s of each cycle. A cycle below 1 s counts as 1 s.
bool dutyOn(double time, int cycleSeconds, double mvTenths)
{
    if (mvTenths <= 0)
        return false;
    if (mvTenths >= 1000)
        return true;
    const double cycle = std::max(1, cycleSeconds);
    return std::fmod(time, cycle) / cycle < mvTenths / 1000.0;
}

} // namespace

// Standby is armed from the start, so types that have it do not trip on the deviation found at
// power-up.
UnitModel::UnitModel(UnitVariant variant) : m_variant(variant), m_settings(defaultSettings(variant))
{
    m_pv = ambient();
    armStandby();
}

void UnitModel::advance(double seconds)
{
    // The negated comparison also turns away NaN as well as zero and negative spans.
    if (!(seconds > 0))
        return;
    // For example, 3 s gives ceil(6) = 6 substeps of 0.5 s, and 0.2 s gives one step of 0.2 s.
    const int n = std::clamp(static_cast<int>(std::ceil(seconds / kSubstepSeconds)), 1, kMaxSubsteps);
    const double dt = seconds / n;
    for (int i = 0; i < n; ++i)
        step(dt);
}

void UnitModel::step(double dt)
{
    m_time += dt;
    runProgram(dt);
    if (m_autoTuning) {
        m_autoTuneLeft -= dt;
        if (m_autoTuneLeft <= 0)
            finishAutoTune();
    }
    if (m_endOutput && m_endOutputLeft > 0) {
        m_endOutputLeft -= dt;
        if (m_endOutputLeft <= 0)
            m_endOutput = false;
    }

    // This is PV before this step's process move; updateControl differentiates against it.
    const double before = measuredPv();
    double target = ambient();
    if (m_manual) {
        const double top = processRange(m_settings, m_variant).high;
        // Manual output scales linearly from ambient to the top of the range. With ambient 25, top
        // 1200 and mv 500 (50%), the target is 612.5.
        target = ambient() + (m_mv1 / 1000.0) * (top - ambient());
    } else if (controlActive()) {
        target = workingSv();
    }
    // Each step closes a fraction 1-exp(-dt/τ) of the remaining gap. Chained steps multiply these
    // exponentials, so a span's result does not depend on how it is split into substeps.
    m_pv += (target - m_pv) * (1.0 - std::exp(-dt / kProcessLagSeconds));

    updateControl(dt, before);
    updateAlarms(dt);
    updateLoopBreak(dt);
}

void UnitModel::updateControl(double dt, double pvBefore)
{
    const auto lim = activeOutputLimits();
    const double olh = lim[outfield::Olh], oll = lim[outfield::Oll];
    const double olhb = lim[outfield::Olhb], ollb = lim[outfield::Ollb];
    double out1 = 0, out2 = 0; // %

    // Manual output comes from m_manualMv, in tenths, without the rate limit; out2 stays 0.
    if (m_manual) {
        out1 = m_manualMv / 10.0;
    } else if (!controlActive()) {
        // The integral is cleared while control is inactive, so a restart begins without old
        // accumulation.
        m_integral = 0;
    } else if (m_autoTuning) {
        // Relay action while tuning: full on below SV, off above.
        out1 = measuredPv() < workingSv() ? olh : oll;
        out2 = ollb;
    } else {
        const auto pid = activePid();
        const double e = workingSv() - measuredPv();
        // P of 0 selects on/off control. Heat switches on when PV is Hys or more below SV,
        // switches off once PV reaches SV, and keeps its state in between. Cooling runs while PV
        // is at least Hysb above SV.
        if (pid[pidfield::P] == 0) {
            const double hys = toPvUnits(m_settings.get(item::Hys), m_variant);
            if (e >= hys)
                m_onOffHeat = true;
            if (e <= 0)
                m_onOffHeat = false;
            out1 = m_onOffHeat ? olh : oll;
            const double hysb = toPvUnits(m_settings.get(item::Hysb), m_variant);
            out2 = e <= -hysb ? olhb : ollb;
        } else {
            // P is in tenths of a percent of span. P 50 on a span of 1000 gives a band of 50, so
            // an error of 10 gives pTerm 20%.
            const double band = pid[pidfield::P] / 1000.0 * span();
            const double pTerm = 100.0 * e / band;
            // Leaky integral: it helps during a change and fades once PV has
            // settled, since this process needs no offset to hold SV.
            if (pid[pidfield::I] > 0) {
                // The integral moves toward pTerm by the fraction dt/I each step and is clamped to
                // ±Arw.
                m_integral += (pTerm - m_integral) * std::min(1.0, dt / pid[pidfield::I]);
                m_integral = std::clamp(m_integral, -double(pid[pidfield::Arw]), double(pid[pidfield::Arw]));
            } else {
                m_integral = 0;
            }
            // The derivative acts on the measured PV, not the error, so a jump in SV gives no
            // kick.
            const double dTerm = dt > 0 ? -100.0 * pid[pidfield::D] * (measuredPv() - pvBefore) / dt / band : 0;
            const double top = processRange(m_settings, m_variant).high;
            // This feed-forward holding output is the share of the range SV sits above ambient. SV
            // 600, ambient 25 and top 1200 give 100*575/1175, about 48.9%.
            const double holding =
                std::clamp(100.0 * (workingSv() - ambient()) / std::max(1.0, top - ambient()), 0.0, 100.0);
            out1 = std::clamp(holding + pTerm + m_integral + dTerm, oll, olh);

            // Cooling starts once PV exceeds SV by more than Db. PB, in tenths, sets the cooling
            // band as a multiple of the heating band. A PB of 0 makes cooling all or nothing.
            const double coolError = -e - toPvUnits(m_settings.get(item::Db), m_variant);
            const double ratio = pid[pidfield::PB] / 10.0;
            const double cool = ratio > 0 ? 100.0 * coolError / (band * ratio) : (coolError > 0 ? 100.0 : 0.0);
            // The max keeps the clamp's upper bound at or above its lower one when olhb is below
            // ollb, as std::clamp requires.
            out2 = std::clamp(cool, ollb, std::max(ollb, olhb));
        }
        const double rate = lim[outfield::Orat];
        if (rate > 0)
            out1 = std::clamp(out1, m_mv1 / 10.0 - rate * dt, m_mv1 / 10.0 + rate * dt);
    }
    m_mv1 = out1 * 10.0;
    m_mv2 = out2 * 10.0;
}

void UnitModel::updateAlarms(double dt)
{
    const double pvm = measuredPv();
    // Deviation is taken from the working SV while control is active, otherwise from the reported
    // SV.
    const double dev = pvm - (controlActive() ? workingSv() : reportedSv());
    for (int k = 0; k < 4; ++k) {
        AlarmState& st = m_alarms[static_cast<std::size_t>(k)];
        const int type = alarmType(k);
        const double a = alarmPoint(k);
        const double hy = toPvUnits(m_settings.get(static_cast<std::uint16_t>(item::A1hy + k)), m_variant);
        bool cond = false, clear = true;
        switch (type) {
        case 1:
        case 2:
            // Type pairs share a condition; the even type adds standby, set in armStandby. With
            // point 10 and hysteresis 2, type 1 turns on at a deviation of 10 and off below 8.
            cond = dev >= a;
            clear = dev < a - hy;
            break;
        case 3:
        case 4:
            cond = dev <= -a;
            clear = dev > -a + hy;
            break;
        case 5:
        case 6:
            cond = std::abs(dev) >= a;
            clear = std::abs(dev) < a - hy;
            break;
        case 7:
        case 8:
            cond = std::abs(dev) <= a;
            clear = std::abs(dev) > a + hy;
            break;
        case 9:
        case 10:
            cond = pvm >= a;
            clear = pvm < a - hy;
            break;
        case 11:
        case 12:
            cond = pvm <= a;
            clear = pvm > a + hy;
            break;
        case 13:
            cond = m_endOutput;
            clear = !m_endOutput;
            break;
        default: break;
        }
        if (type >= 1 && type <= 12 && a == 0) { // an action point of 0 switches the alarm off
            cond = false;
            clear = true;
        }
        // Standby holds the alarm off until its condition has been false once.
        if (st.standby) {
            if (!cond)
                st.standby = false;
            cond = false;
        }
        if (!st.on) {
            // The condition must hold for A1dy+k seconds without a break; any break starts the
            // count again.
            st.heldFor = cond ? st.heldFor + dt : 0;
            const int delay = m_settings.get(static_cast<std::uint16_t>(item::A1dy + k));
            if (cond && st.heldFor >= delay)
                st.on = true;
        } else if (clear) {
            st.on = false;
            st.heldFor = 0;
        }
    }
}

void UnitModel::updateLoopBreak(double dt)
{
    const int minutes = m_settings.get(item::Lpt);
    // Lpt is in minutes. The loop is watched only under automatic control with no tuning running.
    if (minutes == 0 || m_manual || m_autoTuning || !controlActive()) {
        m_loopBreak = false;
        m_loopBreakSide = 0;
        return;
    }
    const auto lim = activeOutputLimits();
    // Side is 1 with mv1 at the upper limit and -1 at the lower, both compared in tenths; an
    // unsaturated output clears the watch.
    const int side = m_mv1 >= lim[outfield::Olh] * 10.0 ? 1 : (m_mv1 <= lim[outfield::Oll] * 10.0 ? -1 : 0);
    if (side == 0) {
        m_loopBreak = false;
        m_loopBreakSide = 0;
        return;
    }
    if (side != m_loopBreakSide) {
        m_loopBreakSide = side;
        m_loopBreakTimer = 0;
        m_loopBreakPv = measuredPv();
    }
    m_loopBreakTimer += dt;
    if (m_loopBreakTimer >= minutes * 60.0) {
        // After each Lpt period on one side, PV must have moved the output's way by at least Lph.
        // With Lpt 5 and Lph 3, if PV rose only 2 in 300 s under full heat, loop break is set; it
        // is judged again every period.
        const double moved = (measuredPv() - m_loopBreakPv) * side;
        m_loopBreak = moved < m_settings.get(item::Lph);
        m_loopBreakTimer = 0;
        m_loopBreakPv = measuredPv();
    }
}

void UnitModel::finishAutoTune()
{
    m_autoTuning = false;
    m_integral = 0;
    const double top = processRange(m_settings, m_variant).high;
    const double load = std::clamp((workingSv() - ambient()) / std::max(1.0, top - ambient()), 0.0, 1.0);
    // Tuned values follow the load fraction: an SV halfway up the range gives load 0.5, so P 40, I
    // 180 and D 45.
    int p = 15 + static_cast<int>(std::lround(load * 50));
    const int i = 120 + static_cast<int>(std::lround(load * 120));
    const int d = i / 4;
    auto apply = [&](std::int16_t& bp, std::int16_t& bi, std::int16_t& bd) {
        // A tuning run always leaves its mark, so the host sees new values.
        const int newP = (bp == p && bi == i && bd == d) ? p + 1 : p;
        bp = static_cast<std::int16_t>(newP);
        bi = static_cast<std::int16_t>(i);
        bd = static_cast<std::int16_t>(d);
    };
    auto& g = m_settings.general;
    // Fixed mode tunes FP/FI/FD. Program mode with ATmd 1 tunes every PID block; otherwise only
    // the current step's block is tuned.
    if (!m_programMode) {
        apply(g[item::FP], g[item::FI], g[item::FD]);
    } else if (m_settings.get(item::ATmd) == 1) {
        for (auto& b : m_settings.pid)
            apply(b[pidfield::P], b[pidfield::I], b[pidfield::D]);
    } else {
        auto& b = m_settings.pid[static_cast<std::size_t>(activePidBlock())];
        apply(b[pidfield::P], b[pidfield::I], b[pidfield::D]);
    }
}

bool UnitModel::controlActive() const
{
    if (!m_programMode)
        return true;
    // After a program ends, control continues only when Svhold is 1, holding the last step's SV.
    return m_running || (m_ended && m_settings.get(item::Svhold) == 1);
}

double UnitModel::ambient() const
{
    // An unknown input type falls back to the default type's range.
    const InputRange r = inputRange(m_variant.inputType).value_or(*inputRange(kDefaultInputType));
    const Limits pv = processRange(m_settings, m_variant);
    // DC inputs idle at the bottom of their range. Temperature inputs use 25 °C or 77 °F, ten
    // times that for tenth-degree ranges, clamped into the process range.
    if (r.dc)
        return pv.low;
    double a = r.fahrenheit ? kAmbientCelsius * 9.0 / 5.0 + 32.0 : kAmbientCelsius;
    if (r.tenth)
        a *= 10.0;
    return std::clamp(a, double(pv.low), double(pv.high));
}

// The Hosei offset shifts the PV that is both controlled and reported.
double UnitModel::measuredPv() const { return m_pv + toPvUnits(m_settings.get(item::Hosei), m_variant); }

double UnitModel::workingSv() const
{
    if (!m_programMode)
        return m_settings.get(item::FSv);
    if (m_running)
        return stepTarget();
    if (m_ended && m_settings.get(item::Svhold) == 1)
        return m_lastStepSv;
    return m_settings.get(item::Stsv);
}

double UnitModel::reportedSv() const
{
    // With Stptemp 1, a running step reports its final StepSV instead of the moving target.
    if (m_programMode && m_running && m_settings.get(item::Stptemp) == 1)
        return m_settings.step[m_pattern][m_step][stepfield::StepSV];
    return workingSv();
}

double UnitModel::span() const
{
    const Limits pv = processRange(m_settings, m_variant);
    // A span of at least 1 keeps the proportional band from reaching zero.
    return std::max(1, pv.high - pv.low);
}

int UnitModel::activePidBlock() const { return m_settings.step[m_pattern][m_step][stepfield::Pbk]; }

std::array<int, kPidFields> UnitModel::activePid() const
{
    std::array<int, kPidFields> out{};
    if (!m_programMode) {
        for (int k = 0; k < kPidFields; ++k)
            out[k] = m_settings.get(static_cast<std::uint16_t>(item::FP + k));
    } else {
        const auto& b = m_settings.pid[static_cast<std::size_t>(activePidBlock())];
        std::copy(b.begin(), b.end(), out.begin());
    }
    return out;
}

std::array<int, kOutputFields> UnitModel::activeOutputLimits() const
{
    if (!m_programMode) {
        const auto& g = m_settings.general;
        return {g[item::FOlh], g[item::FOll], g[item::FOlhb], g[item::FOllb], g[item::FOrat]};
    }
    const int block = m_settings.step[m_pattern][m_step][stepfield::Obk];
    const auto& o = m_settings.output[static_cast<std::size_t>(block)];
    return {o[0], o[1], o[2], o[3], o[4]};
}

int UnitModel::alarmPoint(int alarm) const
{
    if (!m_programMode)
        return m_settings.get(static_cast<std::uint16_t>(item::Falm1 + alarm));
    const int block = m_settings.step[m_pattern][m_step][stepfield::Abk];
    return m_settings.alarm[static_cast<std::size_t>(block)][static_cast<std::size_t>(alarm)];
}

int UnitModel::alarmType(int alarm) const
{
    switch (alarm) {
    case 0: return m_variant.alarm1Type;
    case 1: return m_variant.alarm2Type;
    case 2: return m_settings.get(item::Al3f);
    default: return m_settings.get(item::Al4f);
    }
}

void UnitModel::armStandby()
{
    for (int k = 0; k < 4; ++k)
        armStandby(k);
}

void UnitModel::armStandby(int alarm)
{
    const int type = alarmType(alarm);
    AlarmState& st = m_alarms[static_cast<std::size_t>(alarm)];
    // Standby is armed only for the even types 2 through 12.
    st.standby = type >= 2 && type <= 12 && type % 2 == 0;
    st.heldFor = 0;
}

std::int16_t UnitModel::pv() const { return toRaw(measuredPv()); }
std::int16_t UnitModel::sv() const { return toRaw(reportedSv()); }
std::int16_t UnitModel::mv1() const { return toRaw(m_mv1); }
std::int16_t UnitModel::mv2() const { return toRaw(m_mv2); }

std::int16_t UnitModel::alarmBits() const
{
    int bits = 0;
    // Out1 and Out2 follow the duty cycle, so repeated reads within one cycle can see them toggle.
    if (dutyOn(m_time, m_settings.get(item::Cyc), m_mv1))
        bits |= alarmbit::Out1;
    if (dutyOn(m_time, m_settings.get(item::Cycb), m_mv2))
        bits |= alarmbit::Out2;
    for (int k = 0; k < 4; ++k)
        if (m_alarms[static_cast<std::size_t>(k)].on)
            bits |= alarmbit::Alarm1 << k;
    if (m_loopBreak)
        bits |= alarmbit::LoopBreak;
    const Limits range = processRange(m_settings, m_variant);
    const int p = pv();
    // Over- and underscale compare the rounded PV with the process range.
    if (p > range.high)
        bits |= alarmbit::Overscale;
    if (p < range.low)
        bits |= alarmbit::Underscale;
    return static_cast<std::int16_t>(bits);
}

std::int16_t UnitModel::statusWord() const
{
    int s = 0;
    if (m_programMode)
        s |= status::ProgramMode;
    if (m_manual)
        s |= status::Manual;
    if (m_autoTuning)
        s |= status::AutoTuning;
    if (m_running)
        s |= status::Running;
    if (m_holding)
        s |= status::Holding;
    if (m_ended)
        s |= status::ProgramEnd;
    return static_cast<std::int16_t>(s);
}

} // namespace kv310sim
