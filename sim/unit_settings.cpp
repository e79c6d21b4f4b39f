/*
 * Works out the factory defaults of a unit's settings, the range each setting accepts, and the
 * mapping from a SettingRef to its stored value. Ranges come from the variant's input range and
 * from the present settings. Pairs such as Sl/Sh or an output high/low bound each other, so a
 * setting's range moves as its partner is written. settingLimits picks the rule by group: general
 * items go through generalLimits, and alarm values go through alarmLimits, whose alarm type comes
 * from the variant for alarms 1 and 2 and from Al3f/Al4f for alarms 3 and 4.
 */
#include "unit_settings.h"

#include <algorithm>
#include <cmath>

namespace kv310sim {

namespace {

// Outer bounds used wherever a range would otherwise be open; they clip the computed ranges of Db
// and of the alarm values.
constexpr int kRawMin = -1999;
constexpr int kRawMax = 9999;
// Upper bound for step times and time-signal times: 99 * 60 + 59 = 5999.
constexpr int kMaxTime = 99 * 60 + 59;
// Output limits may reach 5 below 0 and 5 above 100.
constexpr int kOutputLimitLow = -5;
constexpr int kOutputLimitHigh = 105;

// An input type with no entry falls back to the range of kDefaultInputType, whose lookup is
// dereferenced directly.
InputRange rangeOf(const UnitVariant& variant)
{
    return inputRange(variant.inputType).value_or(*inputRange(kDefaultInputType));
}

// Tenth-resolution and DC inputs count PV in finer units, which gives wait values a range ten
// times wider and keeps toPvUnits from dividing by 10.
bool fineResolution(const UnitVariant& variant)
{
    const InputRange r = rangeOf(variant);
    return r.tenth || r.dc;
}

// The width of the process range; for example, a range of 0..1200 gives 1200.
int scaleBand(const UnitSettings& s, const UnitVariant& variant)
{
    const Limits pv = processRange(s, variant);
    return pv.high - pv.low;
}

// Alarm is a 0-based index; any index above 2 takes its type from Al4f.
int alarmTypeFor(int alarm, const UnitSettings& s, const UnitVariant& variant)
{
    switch (alarm) {
    case 0: return variant.alarm1Type;
    case 1: return variant.alarm2Type;
    case 2: return s.get(item::Al3f);
    default: return s.get(item::Al4f);
    }
}

// Types 5–8 take 0 up to the span, types 9–12 take an absolute value, and every other type takes a
// signed deviation. With a span of 1200, a deviation type accepts -1200..1200. With a span of
// 20000, it is clipped to -1999..9999.
Limits alarmLimits(int alarmType, const UnitSettings& s, const UnitVariant& variant)
{
    const int band = scaleBand(s, variant);
    if (alarmType >= 5 && alarmType <= 8)
        return {0, std::min(band, kRawMax)};
    if (alarmType >= 9 && alarmType <= 12) {
        if (variant.inputType == 22)
            return {kRawMin, 9000};
        return processRange(s, variant);
    }
    return {std::max(-band, kRawMin), std::min(band, kRawMax)}; // deviation, none, pattern end
}

Limits waitLimits(const UnitVariant& variant) { return {0, fineResolution(variant) ? 1000 : 100}; }

Limits mainSettingLimits(const UnitSettings& s) { return {s.get(item::Sl), s.get(item::Sh)}; }

Limits generalLimits(std::uint16_t n, const UnitSettings& s, const UnitVariant& variant)
{
    const InputRange r = rangeOf(variant);
    switch (n) {
    case item::FSv:
    case item::Stsv: return mainSettingLimits(s);
    // A P of 0 is accepted only when the variant has onOffAllowed; otherwise the lowest P is 1.
    case item::FP: return {variant.onOffAllowed ? 0 : 1, kRawMax};
    case item::FI: return {0, 3600};
    case item::FD: return {0, 1800};
    case item::FArw:
    case item::FPb:
    case item::FOrat:
    case item::Filt: return {0, 100};
    // Each limit is bounded by its partner's present value, so the host must write them in an
    // order that keeps low <= high.
    case item::FOlh: return {s.get(item::FOll), kOutputLimitHigh};
    case item::FOll: return {kOutputLimitLow, s.get(item::FOlh)};
    case item::FOlhb: return {s.get(item::FOllb), kOutputLimitHigh};
    case item::FOllb: return {kOutputLimitLow, s.get(item::FOlhb)};
    case item::Al3f:
    case item::Al4f: return {0, 13};
    case item::Lpt: return {0, 200};
    case item::Lph: return waitLimits(variant);
    case item::Cyc:
    case item::Cycb: return {1, 120};
    case item::Hys:
    case item::Hysb:
    case item::Pdb: return {1, 1000};
    case item::Cact:
    case item::Trselect:
    case item::Stsel:
    case item::Rtyst: return {0, 2};
    case item::Db: {
        // The half-width is span * P / 1000, rounded and clipped to the raw bounds. For example, a
        // span of 1200 and a P of 25 give w = 30, so the range is -30..30.
        const double w = static_cast<double>(scaleBand(s, variant)) * s.get(item::FP) / 1000.0;
        const int high = w >= kRawMax ? kRawMax : static_cast<int>(std::lround(w));
        const int low = -w < kRawMin ? kRawMin : static_cast<int>(std::lround(-w));
        return {low, high};
    }
    case item::Otim:
    case item::Ctim: return {1, kRawMax};
    case item::Stlh: return {s.get(item::Stll), kRawMax};
    case item::Stll: return {kRawMin, s.get(item::Stlh)};
    case item::Dp: return {0, 3};
    case item::Hosei: return {-1000, 1000};
    // On DC inputs, Sl/Sh must stay within the scaling range Stll/Stlh; on other inputs they must
    // stay within the rated range.
    case item::Sh: return {s.get(item::Sl), r.dc ? s.get(item::Stlh) : r.high};
    case item::Sl: return {r.dc ? s.get(item::Stll) : r.low, s.get(item::Sh)};
    case item::Trsh: return {s.get(item::Trsl), r.dc ? kRawMax : r.high};
    case item::Trsl: return {r.dc ? kRawMin : r.low, s.get(item::Trsh)};
    case item::Petm: return {0, kRawMax};
    default: break;
    }
    // The four alarm values follow Falm1 in order, so the offset from Falm1 is the alarm index
    // 0..3.
    if (n >= item::Falm1 && n <= item::Falm1 + 3) {
        const int alarm = n - item::Falm1;
        return alarmLimits(alarmTypeFor(alarm, s, variant), s, variant);
    }
    if (n >= item::A1hy && n <= item::A1hy + 3)
        return {1, 1000};
    if (n >= item::A1dy && n <= item::A1dy + 3)
        return {0, kRawMax};
    return {0, 1}; // selections: ATmd, Lock, Tmsel, Stptime, Stptemp, Svhold, TS1sel..TS5sel
}

} // namespace

// The indices in ref select the element directly; for General, field is the item number itself.
std::int16_t& UnitSettings::at(const SettingRef& ref)
{
    switch (ref.group) {
    case SettingGroup::General: return general[static_cast<std::size_t>(ref.field)];
    case SettingGroup::Step: return step[ref.index][ref.step][ref.field];
    case SettingGroup::Pattern: return pattern[ref.index][ref.field];
    case SettingGroup::Pid: return pid[ref.index][ref.field];
    case SettingGroup::Wait: return wait[ref.index];
    case SettingGroup::Alarm: return alarm[ref.index][ref.field];
    case SettingGroup::Output: return output[ref.index][ref.field];
    case SettingGroup::TimeSignal: return timeSignal[ref.index][ref.field];
    }
    // Reached only for a group value outside the enumeration.
    return general[0];
}

// The const overload reuses the mutable lookup and returns the value by copy.
std::int16_t UnitSettings::at(const SettingRef& ref) const { return const_cast<UnitSettings*>(this)->at(ref); }

// Each array starts zeroed. The setting limits and scaling limits are set to the rated input
// range, so Sl/Sh and the related pairs begin at its full width.
UnitSettings defaultSettings(const UnitVariant& variant)
{
    const InputRange r = rangeOf(variant);
    UnitSettings s;
    auto set = [&s](std::uint16_t n, int v) { s.general[n] = static_cast<std::int16_t>(v); };
    set(item::Sl, r.low);
    set(item::Trsl, r.low);
    set(item::Stll, r.low);
    set(item::Sh, r.high);
    set(item::Trsh, r.high);
    set(item::Stlh, r.high);
    set(item::FP, 25);
    set(item::FI, 200);
    set(item::FD, 50);
    set(item::FArw, 50);
    set(item::FPb, 10);
    set(item::Al3f, 1);
    set(item::Al4f, 3);
    for (int i = 0; i < 4; ++i)
        set(static_cast<std::uint16_t>(item::A1hy + i), 10);
    set(item::Cyc, 30);
    set(item::Hys, 10);
    set(item::Cycb, 30);
    set(item::Hysb, 10);
    set(item::FOlh, 100);
    set(item::FOlhb, 100);
    set(item::Pdb, 30);
    set(item::Otim, 1);
    set(item::Ctim, 1);
    // Every PID block starts with the same five values, written in field order.
    for (auto& b : s.pid)
        b = {25, 200, 50, 50, 10};
    // Only the high limits are set; the low limits stay at 0, giving each block an output range of
    // 0..100.
    for (auto& o : s.output) {
        o[outfield::Olh] = 100;
        o[outfield::Olhb] = 100;
    }
    return s;
}

Limits settingLimits(const SettingRef& ref, const UnitSettings& s, const UnitVariant& variant)
{
    switch (ref.group) {
    case SettingGroup::General: return generalLimits(static_cast<std::uint16_t>(ref.field), s, variant);
    case SettingGroup::Step:
        switch (ref.field) {
        case stepfield::StepSV: return mainSettingLimits(s);
        case stepfield::Tm: return {0, kMaxTime};
        case stepfield::Pbk:
        case stepfield::Wbk:
        case stepfield::Abk:
        case stepfield::Obk: return {0, kBlocks - 1};
        default: return {0, kTimeSignalBlocks - 1}; // Ts1..Ts8
        }
    // A pattern's repeat count may go up to 9999; its other field accepts only 0 or 1.
    case SettingGroup::Pattern: return ref.field == patfield::Rep ? Limits{0, kRawMax} : Limits{0, 1};
    case SettingGroup::Pid:
        switch (ref.field) {
        case pidfield::P: return {variant.onOffAllowed ? 0 : 1, kRawMax};
        case pidfield::I: return {0, 3600};
        case pidfield::D: return {0, 1800};
        default: return {0, 100}; // Arw, PB
        }
    case SettingGroup::Wait: return waitLimits(variant);
    // Here ref.field is the alarm index, so each value's range follows its own alarm's present
    // type.
    case SettingGroup::Alarm: return alarmLimits(alarmTypeFor(ref.field, s, variant), s, variant);
    case SettingGroup::Output: {
        // The bounds come from the same block as ref.index, so a high and low bound each other
        // only within one block.
        const auto& o = s.output[static_cast<std::size_t>(ref.index)];
        switch (ref.field) {
        case outfield::Olh: return {o[outfield::Oll], kOutputLimitHigh};
        case outfield::Oll: return {kOutputLimitLow, o[outfield::Olh]};
        case outfield::Olhb: return {o[outfield::Ollb], kOutputLimitHigh};
        case outfield::Ollb: return {kOutputLimitLow, o[outfield::Olhb]};
        default: return {0, 100};
        }
    }
    case SettingGroup::TimeSignal: return {0, kMaxTime};
    }
    return {0, 0};
}

Limits processRange(const UnitSettings& s, const UnitVariant& variant)
{
    const InputRange r = rangeOf(variant);
    // On a DC input, PV spans the scaling range set by Stll/Stlh rather than a fixed rated range.
    if (r.dc)
        return {s.get(item::Stll), s.get(item::Stlh)};
    return {r.low, r.high};
}

double toPvUnits(int oneDecimalValue, const UnitVariant& variant)
{
    // For example, a value of 10 stays 10 raw units on a fine-resolution input and becomes 1.0 on
    // a whole-degree input.
    return fineResolution(variant) ? oneDecimalValue : oneDecimalValue / 10.0;
}

} // namespace kv310sim
