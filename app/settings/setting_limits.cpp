/*
 * Computes the decimals and the low and high limits of the setting item an EditContext names, and
 * writes them back into that context. Each setting code's table entry chooses a DecimalsRule and a
 * LimitsRule. limitsFor sends the limits rule to bound resolution, the alarm-type helper or the
 * dead-band helper, which read the unit's type record and current settings; a DC input takes its
 * range and decimals from Stll, Stlh and Dp. When a rule cannot be resolved, the context keeps the
 * values it held, so callers preset any fallback they want. SelectItem, setdecimalpoint and
 * set_lim act on state.edit.
 */
#include "settings/setting_limits.h"

#include "core/setting_codes.h"
#include "core/unit_bits.h"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {

constexpr int kTenthSpanHigh = 1000; // wait and loop-break span of tenth and DC inputs
constexpr int kPlainSpanHigh = 100;
constexpr int kLimitHigh = 9999; // the largest four-digit entry
// The lowest entry a band or dead-band limit may reach; those limits are clipped to
// kLimitLow..kLimitHigh.
constexpr int kLimitLow = -1999;
constexpr int kType22 = 22;
constexpr int kType22ProcessHigh = 9000; // the unit refuses process alarms above 900.0 on this range

// Stored values may come from a file or a unit; keep every computed limit a 16-bit value.
int16_t toRaw(long long v)
{
    // Out-of-range values saturate rather than wrap: 40000 becomes 32767 and -40000 becomes
    // -32768.
    return static_cast<int16_t>(
        std::clamp<long long>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// n / d (d > 0) to the nearest integer, halves to the even neighbour: the
// rounding the earlier program versions used for these limits.
long long roundHalfEven(long long n, long long d)
{
    // C++ division truncates toward zero, so for a negative n the quotient is lowered and the
    // remainder made positive, which gives a floor division: -2500/1000 starts as q -2, r -500 and
    // becomes q -3, r 500.
    long long q = n / d;
    long long r = n % d;
    if (r < 0) {
        --q;
        r += d;
    }
    // A remainder of exactly half goes to the even quotient: for -2500, q -3 is odd and rises to
    // -2; 1500 gives q 1, which rises to 2; 2500 gives q 2, which stays.
    if (2 * r > d || (2 * r == d && (q % 2 != 0)))
        ++q;
    return q;
}

// Slots 1 and 2 read the type record and slots 3 and 4 the unit's other settings; any other slot
// gives -1, which alarmLimits rejects.
int alarmTypeOf(const ProgramState& state, int unit, int slot)
{
    const TypeRecord& type = state.types[unit];
    const OtherSettings& other = state.settings.unit[unit].other;
    switch (slot) {
    case 1: return type.Alarm1Type;
    case 2: return type.Alarm2Type;
    case 3: return other.Al3f;
    case 4: return other.Al4f;
    default: return -1;
    }
}

struct Limits {
    long long low;
    long long high;
};

std::optional<Limits> alarmLimits(const ProgramState& state, int unit, int slot)
{
    const int alarmType = alarmTypeOf(state, unit, slot);
    const std::optional<int> band = cal_scale_band(state, unit);
    // An unknown input type, or an alarm type outside 0..kPatternEndAlarmType, leaves the limits
    // unresolved.
    if (!band || alarmType < 0 || alarmType > kPatternEndAlarmType)
        return std::nullopt;
    // The band is symmetric and clipped: a span of 1200 gives -1200..1200, and a span of 12000
    // gives -1999..9999.
    if (alarmType <= 4 || alarmType == kPatternEndAlarmType) // deviation alarms, no alarm, pattern end
        return Limits{std::max(-*band, kLimitLow), std::min(*band, kLimitHigh)};
    if (alarmType <= 8) // high/low limit alarms
        return Limits{0, std::min(*band, kLimitHigh)};
    // Process alarms: the rated range of the input.
    const int inputType = state.types[unit].InputType;
    if (inputType == kType22)
        return Limits{kLimitLow, kType22ProcessHigh};
    const std::optional<RatedRange> rated = unitRatedRange(state, unit);
    return Limits{rated->low, rated->high};
}

std::optional<Limits> deadBandLimits(const ProgramState& state, int unit)
{
    const std::optional<int> band = cal_scale_band(state, unit);
    if (!band)
        return std::nullopt;
    // w = band x FP / 1000, kept exact as thousandths.
    const long long w1000 = static_cast<long long>(*band) * state.settings.unit[unit].fixed.FP;
    // The comparisons work on thousandths, so a product past the cap is never rounded. Band 1370 x
    // FP 50 gives 68500 thousandths: 68.5 rounds half-even to 68 and -68.5 to -68.
    const long long high = w1000 >= kLimitHigh * 1000LL ? kLimitHigh : roundHalfEven(w1000, 1000);
    const long long low = -w1000 < kLimitLow * 1000LL ? kLimitLow : roundHalfEven(-w1000, 1000);
    return Limits{low, high};
}

// One side of a Bounded rule; empty when it cannot be resolved.
std::optional<long long> resolveBound(const ProgramState& state, const EditContext& e, int unit, Bound bound,
                                      bool highSide)
{
    // Const yields the rule's own number; Field reads the stored setting whose code is in value,
    // at the edited pattern and index; Rated takes one side of the unit's rated range; RatedDcWide
    // gives -1999..9999 instead for DC inputs.
    switch (bound.kind) {
    case BoundKind::Const: return bound.value;
    case BoundKind::Field: {
        const std::optional<int16_t> v = readSetting(state.settings, unit, bound.value, e.EditPattern, e.EditIndex);
        if (!v)
            return std::nullopt;
        return *v;
    }
    case BoundKind::Rated:
    case BoundKind::RatedDcWide: {
        if (bound.kind == BoundKind::RatedDcWide && isDcType(state.types[unit].InputType))
            return highSide ? kLimitHigh : kLimitLow;
        const std::optional<RatedRange> rated = unitRatedRange(state, unit);
        if (!rated)
            return std::nullopt;
        return highSide ? rated->high : rated->low;
    }
    }
    // Reached only for a kind outside the enum's named cases.
    return std::nullopt;
}

std::optional<Limits> limitsFor(const ProgramState& state, const EditContext& edit, int unit, const SettingLimits& rule)
{
    const int inputType = state.types[unit].InputType;
    switch (rule.rule) {
    case LimitsRule::Bounded: {
        const std::optional<long long> low = resolveBound(state, edit, unit, rule.low, false);
        const std::optional<long long> high = resolveBound(state, edit, unit, rule.high, true);
        if (!low || !high)
            return std::nullopt;
        return Limits{*low, *high};
    }
    case LimitsRule::ProportionalBand:
        // Only the standard model may run ON/OFF action, i.e. a band of 0.
        return Limits{state.types[unit].OnOffAllowed ? 0 : 1, kLimitHigh};
    // Part 0 of a time item runs to 99; part 1 runs to 59 because it is the remainder of the
    // stored value divided by 60.
    case LimitsRule::TimePart: return Limits{0, edit.EditTimePart == 0 ? 99 : 59};
    case LimitsRule::WaitSpan:
        // Tenth-resolution and DC inputs get 0..1000; all others get 0..100.
        return Limits{0, (isTenthType(inputType) || isDcType(inputType)) ? kTenthSpanHigh : kPlainSpanHigh};
    case LimitsRule::Alarm: return alarmLimits(state, unit, rule.alarmSlot);
    case LimitsRule::DeadBand: return deadBandLimits(state, unit);
    }
    return std::nullopt;
}

} // namespace

std::optional<RatedRange> unitRatedRange(const ProgramState& state, int unit)
{
    if (!validUnit(unit))
        return std::nullopt;
    const int inputType = state.types[unit].InputType;
    const std::optional<InputType> type = vantrel::inputType(inputType);
    if (!type)
        return std::nullopt;
    RatedRange range = type->range;
    // DC types replace the table's range and decimals with the unit's own Stll, Stlh and Dp, so
    // the result follows edits to those settings.
    if (type->dc) {
        const OtherSettings& other = state.settings.unit[unit].other;
        range.low = other.Stll;
        range.high = other.Stlh;
        range.decimals = other.Dp;
    }
    return range;
}

std::optional<int> cal_scale_band(const ProgramState& state, int unit)
{
    const std::optional<RatedRange> range = unitRatedRange(state, unit);
    if (!range)
        return std::nullopt;
    // A rated range of -200..1370 gives a band of 1570.
    return static_cast<int>(range->high) - static_cast<int>(range->low);
}

// Only the code, index and time part are set; EditUnit and EditPattern must already name the item,
// as SetDispUpDate leaves them.
void SelectItem(ProgramState& state, int code, int index, int timePart)
{
    state.edit.EditCode = static_cast<int16_t>(code);
    state.edit.EditIndex = static_cast<int16_t>(index);
    state.edit.EditTimePart = static_cast<int16_t>(timePart);
    applyItemFacts(state, state.edit);
}

void applyItemFacts(const ProgramState& state, EditContext& e)
{
    applyDecimals(state, e);
    applyLimits(state, e);
}

void applyDecimals(const ProgramState& state, EditContext& e)
{
    const SettingCodeInfo* info = settingCodeInfo(e.EditCode);
    if (!info || !validUnit(e.EditUnit))
        return;
    const int inputType = state.types[e.EditUnit].InputType;
    const OtherSettings& other = state.settings.unit[e.EditUnit].other;

    std::optional<int> decimals;
    switch (info->decimals) {
    case DecimalsRule::Zero: decimals = 0; break;
    case DecimalsRule::One: decimals = 1; break;
    case DecimalsRule::Input: decimals = inputDecimals(inputType, other.Dp); break;
    case DecimalsRule::InputAtLeastOne:
        // Non-DC inputs always get one decimal; DC inputs follow Dp.
        decimals = isDcType(inputType) ? inputDecimals(inputType, other.Dp) : std::optional<int>(1);
        break;
    // A Trselect outside 0..2 sets nothing, so EditDecimals keeps its previous value.
    case DecimalsRule::Transmission:
        if (other.Trselect == 0 || other.Trselect == 1) // PV or SV transmission
            decimals = inputDecimals(inputType, other.Dp);
        else if (other.Trselect == 2) // OUT1 MV in percent
            decimals = 1;
        break;
    }
    if (decimals)
        e.EditDecimals = static_cast<int16_t>(*decimals);
}

void applyLimits(const ProgramState& state, EditContext& e)
{
    const SettingCodeInfo* info = settingCodeInfo(e.EditCode);
    if (!info || !validUnit(e.EditUnit))
        return;
    const std::optional<Limits> limits = limitsFor(state, e, e.EditUnit, info->limits);
    if (!limits)
        return;
    // Each side is clamped to int16 on its own.
    e.EditLow = toRaw(limits->low);
    e.EditHigh = toRaw(limits->high);
}

void setdecimalpoint(ProgramState& state) { applyDecimals(state, state.edit); }

void set_lim(ProgramState& state) { applyLimits(state, state.edit); }

} // namespace vantrel
