/*
 * Turns raw 16-bit device values into display text and assembles the per-unit texts of the monitor
 * and parameter frames. Every number goes through FormatValue, whose state form looks up the
 * unit's input type and Dp and resolves kind 4 into a fixed-point kind. fixedPoint and timeText do
 * the rendering with integer arithmetic only. The frame builders read ProgramState and return
 * value structs, leaving fields empty for out-of-range units, patterns, steps or blocks.
 */
#include "core/format_value.h"

#include "core/input_types.h"

#include <cstdlib>

namespace vantrel {
namespace {

// value / 10^decimals with at least one integer digit, exactly (no binary fractions).
std::string fixedPoint(int value, int decimals)
{
    if (decimals == 0)
        return std::to_string(value);
    int scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const int magnitude = std::abs(value);
    std::string fraction = std::to_string(magnitude % scale);
    // Left-pads the remainder to exactly decimals digits. For -1234 with 2 decimals the scale is
    // 100, the integer part 12 and the fraction "34", giving "-12.34"; 5 with 3 decimals pads "5"
    // to "005" for "0.005".
    fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
    return (value < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

std::string twoDigits(int v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Minutes and seconds (or hours and minutes); a negative time keeps one sign
// in front instead of one per part.
std::string timeText(int value)
{
    const int magnitude = std::abs(value);
    // 125 gives "02:05" and -125 gives "-02:05"; a first part of 100 or more keeps all its digits,
    // since twoDigits only pads.
    return (value < 0 ? "-" : "") + twoDigits(magnitude / 60) + ":" + twoDigits(magnitude % 60);
}

int inputKind(int inputType, int dp)
{
    if (isTenthType(inputType))
        return ValueKind::Tenths;
    if (isDcType(inputType) && dp >= 0 && dp <= 3)
        return dp; // Dp 0..3 selects kind 0..3
    return ValueKind::Plain;
}

std::string plain(int v) { return std::to_string(v); }

} // namespace

std::string FormatValue(int kind, int16_t value, int inputType, int dp)
{
    if (kind == ValueKind::Input)
        kind = inputKind(inputType, dp);
    switch (kind) {
    case ValueKind::Plain:
    case ValueKind::Tenths:
    case ValueKind::Hundredths:
    // The kind number doubles as the decimal count, which is why Plain..Thousandths are 0..3.
    case ValueKind::Thousandths: return fixedPoint(value, kind);
    case ValueKind::Time: return timeText(value);
    default: return {};
    }
}

std::string FormatValue(const ProgramState& state, int kind, int16_t value, int unit)
{
    // With no valid unit the type is -1, which inputKind resolves to Plain, so kind 4 prints the
    // raw integer.
    if (!validUnit(unit))
        return FormatValue(kind, value, -1, 0);
    return FormatValue(kind, value, state.types[unit].InputType, state.settings.unit[unit].other.Dp);
}

MonitorTexts monitorTexts(const ProgramState& state, int unit)
{
    MonitorTexts t;
    if (!validUnit(unit))
        return t;
    const DeviceRow& row = state.devices[unit];
    // Zeros that were never read would pass for a unit at 0 in fixed mode, stopped.
    if (row.NeverRead) {
        t.prgCaption = "PROG";
        t.runCaption = "RUN";
        t.manuCaption = "MANU";
        return t;
    }
    const int16_t status = row.Status;
    auto input = [&](int16_t v) { return FormatValue(state, ValueKind::Input, v, unit); };

    t.pv = input(row.PV);
    t.sv = input(row.SV);
    t.mv1 = FormatValue(ValueKind::Tenths, row.MV1, 0, 0);
    t.mv2 = FormatValue(ValueKind::Tenths, row.MV2, 0, 0);
    // While StepMark is set the step time shows as 00:00, whatever StepTime holds.
    t.time = FormatValue(ValueKind::Time, (status & StatusBit::StepMark) ? int16_t{0} : row.StepTime, 0, 0);
    t.pattern = plain(shownPattern(status, row.PatternStep, row.RunPattern));
    t.step = plain(executingStep(row.PatternStep));
    t.manualMV = FormatValue(ValueKind::Tenths, row.ManualMV, 0, 0);

    const bool program = status & StatusBit::ProgramMode;
    const bool running = status & StatusBit::Running;
    const bool manual = status & StatusBit::Manual;
    t.modeLabel = program ? "PROGRAM    " : "FIX MODE";
    t.runLabel = running ? "RUN" : "STOP";
    t.prgCaption = program ? "FIX" : "PROG";
    t.runCaption = running ? "STOP" : "RUN";
    t.manuCaption = manual ? "AUTO" : "MANU";
    return t;
}

ControlParameterTexts controlParameterTexts(const ProgramState& state, int unit, int pattern, int step)
{
    ControlParameterTexts t;
    // Any bad index returns all texts empty rather than reading outside the tables.
    if (!validUnit(unit) || pattern < 0 || pattern >= kPatterns || step < 0 || step >= kSteps)
        return t;
    const UnitSettings& s = state.settings.unit[unit];
    const StepSettings& st = s.pattern[pattern].step[step];
    auto input = [&](int16_t v) { return FormatValue(state, ValueKind::Input, v, unit); };
    auto inBlocks = [](int b) { return b >= 0 && b < kBlocks; };

    // Each of the four block numbers is checked separately, so one out-of-range selection blanks
    // only its own frame.
    if (inBlocks(st.Pbk)) {
        const BlockSettings& b = s.block[st.Pbk];
        t.pidBlock = plain(st.Pbk);
        t.pid = {FormatValue(ValueKind::Tenths, b.P, 0, 0), plain(b.I), plain(b.D), plain(b.Arw),
                 FormatValue(ValueKind::Tenths, b.PB, 0, 0)};
    }
    if (inBlocks(st.Abk)) {
        const BlockSettings& b = s.block[st.Abk];
        t.alarmBlock = plain(st.Abk);
        t.alarm = {input(b.A1), input(b.A2), input(b.A3), input(b.A4)};
    }
    if (inBlocks(st.Obk)) {
        const BlockSettings& b = s.block[st.Obk];
        t.outputBlock = plain(st.Obk);
        t.output = {plain(b.Olh), plain(b.Oll), plain(b.Olhb), plain(b.Ollb), plain(b.Orat)};
    }
    if (inBlocks(st.Wbk)) {
        t.waitBlock = plain(st.Wbk);
        t.wait = input(s.block[st.Wbk].Wait);
    }
    for (size_t i = 0; i < st.Ts.size(); ++i) {
        const int tsBlock = st.Ts[i];
        // A Ts entry outside 0..15 leaves that signal's on and off texts empty, while the other
        // signals are still filled.
        if (tsBlock < 0 || tsBlock >= kTimeSignalBlocks)
            continue;
        t.tsOn[i] = FormatValue(ValueKind::Time, s.tsblock[tsBlock].Tson, 0, 0);
        t.tsOff[i] = FormatValue(ValueKind::Time, s.tsblock[tsBlock].Tsoff, 0, 0);
    }
    return t;
}

ControlParameterTexts fixedParameterTexts(const ProgramState& state, int unit)
{
    ControlParameterTexts t;
    if (!validUnit(unit))
        return t;
    const FixedSettings& f = state.settings.unit[unit].fixed;
    auto input = [&](int16_t v) { return FormatValue(state, ValueKind::Input, v, unit); };
    t.pid = {FormatValue(ValueKind::Tenths, f.FP, 0, 0), plain(f.FI), plain(f.FD), plain(f.FArw),
             FormatValue(ValueKind::Tenths, f.FPb, 0, 0)};
    t.alarm = {input(f.Falm1), input(f.Falm2), input(f.Falm3), input(f.Falm4)};
    t.output = {plain(f.FOlh), plain(f.FOll), plain(f.FOlhb), plain(f.FOllb), plain(f.FOrat)};
    return t;
}

std::string unitTitle(const ProgramState& state, int unit)
{
    const std::string number = "No. " + std::to_string(unit);
    if (!validUnit(unit))
        return number;
    const std::string& name = state.names[static_cast<std::size_t>(unit)].unit;
    // Unit 3 with no name gives "No. 3"; an out-of-range unit returns the number text without
    // touching the names table.
    return name.empty() ? number : name + " (" + number + ")";
}

} // namespace vantrel
