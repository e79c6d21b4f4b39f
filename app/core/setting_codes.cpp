/*
 * Describes each setting code 0..103 in one constant table, indexed directly by code, and reaches
 * every stored value through that table. Each row is built by one of four helpers (numeric, time,
 * choice, operation) and holds a function pointer made from a template, one instance per stored
 * field, which returns a reference into a UnitSettings for a given pattern and index. fieldPointer
 * checks the code, the unit and the group's pattern and index ranges before it calls that
 * accessor. readSetting and writeSetting both go through fieldPointer, so a bad argument gives
 * empty or false and never touches storage. ItemForCode turns a row's base and strides into a
 * device item, and codesInGroupOrder sorts a group's rows by their order column.
 */
#include "core/setting_codes.h"

#include <algorithm>

namespace vantrel {
namespace {

// Field accessors, one instantiation per stored field.
template <auto M> int16_t& stepField(UnitSettings& u, int p, int s) { return u.pattern[p].step[s].*M; }
// K picks one element of the step's Ts array, so each of Ts1..Ts8 (codes 20..27, K 0..7) gets its
// own function with the shared FieldAccessor signature.
template <int K> int16_t& stepTs(UnitSettings& u, int p, int s) { return u.pattern[p].step[s].Ts[K]; }
// Parameters left unnamed are ignored: pattern fields have no index, block and time-signal fields
// have no pattern, and fixed and other fields have neither, so any value may be passed there.
template <auto M> int16_t& patternField(UnitSettings& u, int p, int) { return u.pattern[p].*M; }
template <auto M> int16_t& blockField(UnitSettings& u, int, int b) { return u.block[b].*M; }
template <auto M> int16_t& tsField(UnitSettings& u, int, int t) { return u.tsblock[t].*M; }
template <auto M> int16_t& fixedField(UnitSettings& u, int, int) { return u.fixed.*M; }
template <auto M> int16_t& otherField(UnitSettings& u, int, int) { return u.other.*M; }

using S = StepSettings;
using Pt = PatternSettings;
using B = BlockSettings;
using T = TimeSignalBlock;
using F = FixedSettings;
using O = OtherSettings;
using G = SettingGroup;
using Dec = DecimalsRule;

// Both strides are 0, so ItemForCode returns the base whatever pattern and index it is given.
constexpr ItemRule single(int item) { return {item, 0, 0}; }
// Each pattern adds 0x100 and each step adds 0x10 to the item. Example: StepSV (k 0) for pattern
// 2, step 3 gives 0x1000 + 0x200 + 0x30 = 0x1230.
constexpr ItemRule stepItem(int k) { return {0x1000 + k, 0x100, 0x10}; }
// Only the pattern moves the item. Example: Chain (k 1) for pattern 4 gives 0x7001 + 0x400 =
// 0x7401.
constexpr ItemRule patternItem(int k) { return {0x7000 + k, 0x100, 0}; }
// The block or time-signal index moves the item in steps of 0x100. Example: I (base 0x2001) for
// block 2 gives 0x2201.
constexpr ItemRule blockItem(int base) { return {base, 0, 0x100}; }

// A Field bound names another code whose current stored value limits this side. Rows such as Olh
// and Oll point at each other, so raising one's limit depends on the other's value.
constexpr Bound k(int v) { return {BoundKind::Const, static_cast<int16_t>(v)}; }
constexpr Bound fieldOf(int code) { return {BoundKind::Field, static_cast<int16_t>(code)}; }
constexpr Bound kRated{BoundKind::Rated, 0};
constexpr Bound kRatedDcWide{BoundKind::RatedDcWide, 0};

// Both sides are constants and alarmSlot stays 0, as with every non-alarm rule.
constexpr SettingLimits range(int lo, int hi) { return {LimitsRule::Bounded, k(lo), k(hi), 0}; }
constexpr SettingLimits between(Bound lo, Bound hi) { return {LimitsRule::Bounded, lo, hi, 0}; }
// Both bounds keep their defaults; the rule alone decides the limits.
constexpr SettingLimits byRule(LimitsRule r) { return {r, {}, {}, 0}; }
// The slot is narrowed to int8_t and is only read with LimitsRule::Alarm.
constexpr SettingLimits alarm(int slot) { return {LimitsRule::Alarm, {}, {}, static_cast<int8_t>(slot)}; }

// Shared by the rows whose limits follow the rated range or the Sl/Sh pair, so the keypad shows
// the same wording for all of them.
constexpr std::string_view kRatedText = "Rated low limit to rated high limit";
constexpr std::string_view kMainSet = "Main setting low limit to main setting high limit";

// Each list's length sets its choice item's upper limit through choice(), so adding an entry
// widens the allowed range.
constexpr std::array<std::string_view, 2> kChain{"None", "Link"};
constexpr std::array<std::string_view, 3> kCact{"Air cooling", "Oil cooling", "Water cooling"};
// Four entries, so Dp may hold 0..3.
constexpr std::array<std::string_view, 4> kDp{"xxxx", "xxx.x", "xx.xx", "x.xxx"};
constexpr std::array<std::string_view, 3> kTrselect{"Process variable transmission", "Main setting value transmission ",
                                                    "OUT1 manipulating value transmission"};
constexpr std::array<std::string_view, 2> kLock{"No setting value lock", "Setting value lock"};
constexpr std::array<std::string_view, 3> kStsel{"PV start", "PVR start", "SV start"};
constexpr std::array<std::string_view, 3> kRtyst{"Stops performing program and turns to Standby mode",
                                                 "Continues performing program", "Halts performing program"};
constexpr std::array<std::string_view, 2> kTmsel{"Hours:Minutes", "Minutes:Seconds"};
constexpr std::array<std::string_view, 2> kStptime{"Remaining time", "Step time setting value"};
constexpr std::array<std::string_view, 2> kStptemp{"Setting value correspond to the step time progress",
                                                   "Step temperature setting value"};
constexpr std::array<std::string_view, 2> kSvhold{"No hold action", "Hold action"};
constexpr std::array<std::string_view, 2> kTS1sel{"Timsignal output", "Status output(RUN)"};
constexpr std::array<std::string_view, 2> kTS2sel{"Timsignal output", "Status output(HOLD)"};
constexpr std::array<std::string_view, 2> kTS3sel{"Timsignal output", "Status output(WAIT)"};
constexpr std::array<std::string_view, 2> kTS4sel{"Timsignal output", "Status output(FAST)"};
constexpr std::array<std::string_view, 2> kTS5sel{"Timsignal output", "Status output(STOP)"};
constexpr std::array<std::string_view, 2> kATmd{"Normal mode", "Multi mode"};

// clang-format off
// A numeric item.
constexpr SettingCodeInfo num(int code, std::string_view name, G group, int order, FieldAccessor field,
                              std::string_view control, ItemRule item, Dec dec, SettingLimits lim,
                              std::string_view rangeText)
{
    // Numeric rows have no second label, no second range text and no choice list. order is
    // narrowed to int8_t, so it must stay within that type.
    return {static_cast<int16_t>(code), name, group, static_cast<int8_t>(order), field, control, {}, item, dec,
            lim, rangeText, {}, {}};
}

// A time item: two labels, two range texts.
constexpr SettingCodeInfo timeItem(int code, std::string_view name, G group, int order, FieldAccessor field,
                               std::string_view control, std::string_view control2, ItemRule item,
                               std::string_view range1, std::string_view range2)
{
    // Time items always use zero decimals and the TimePart rule. range1 and range2 are what
    // RangeText returns for timePart 0 and 1.
    return {static_cast<int16_t>(code), name, group, static_cast<int8_t>(order), field, control, control2, item,
            Dec::Zero, byRule(LimitsRule::TimePart), range1, range2, {}};
}

// A choice item (drop-down list, no keypad range text).
constexpr SettingCodeInfo choice(int code, std::string_view name, G group, int order, FieldAccessor field,
                                 std::string_view control, ItemRule item, std::span<const std::string_view> list)
{
    // Limits run from 0 to one less than the list size. Example: kCact has three entries, giving
    // 0..2. The range texts stay empty, so RangeText returns an empty view for choice rows.
    return {static_cast<int16_t>(code), name, group, static_cast<int8_t>(order), field, control, {}, item,
            Dec::Zero, range(0, static_cast<int>(list.size()) - 1), {}, {}, list};
}

// An operation command: no storage in the settings.
constexpr SettingCodeInfo op(int code, std::string_view name, int item, Dec dec, SettingLimits lim,
                             std::string_view rangeText = {})
{
    // Operation rows get group None, order -1 and no accessor. fieldPointer therefore returns
    // nullptr for them, and codesInGroupOrder never lists them.
    return {static_cast<int16_t>(code), name, G::None, -1, nullptr, {}, {}, single(item), dec, lim, rangeText, {},
            {}};
}
// clang-format on

// clang-format off
constexpr std::array<SettingCodeInfo, kSettingCodeCount> kTable{{
    num(0,  "P",    G::Block, 0,  &blockField<&B::P>,    "lblP",    blockItem(0x2000), Dec::One,  byRule(LimitsRule::ProportionalBand), " 0.0 to 999.9 "),
    num(1,  "I",    G::Block, 1,  &blockField<&B::I>,    "lblI",    blockItem(0x2001), Dec::Zero, range(0, 3600), " 0 to 3600 "),
    num(2,  "D",    G::Block, 2,  &blockField<&B::D>,    "lblD",    blockItem(0x2002), Dec::Zero, range(0, 1800), " 0 to 1800 "),
    num(3,  "Arw",  G::Block, 3,  &blockField<&B::Arw>,  "lblArw",  blockItem(0x2003), Dec::Zero, range(0, 100),  " 0 to 100 "),
    num(4,  "PB",   G::Block, 4,  &blockField<&B::PB>,   "lblPB",   blockItem(0x2004), Dec::One,  range(0, 100),  " 0.0 to 10.0 "),
    num(5,  "A1",   G::Block, 6,  &blockField<&B::A1>,   "lblA1",   blockItem(0x4000), Dec::Input, alarm(1), kRatedText),
    num(6,  "A2",   G::Block, 7,  &blockField<&B::A2>,   "lblA2",   blockItem(0x4001), Dec::Input, alarm(2), kRatedText),
    num(7,  "A3",   G::Block, 8,  &blockField<&B::A3>,   "lblA3",   blockItem(0x4002), Dec::Input, alarm(3), kRatedText),
    num(8,  "A4",   G::Block, 9,  &blockField<&B::A4>,   "lblA4",   blockItem(0x4003), Dec::Input, alarm(4), kRatedText),
    num(9,  "Olh",  G::Block, 10, &blockField<&B::Olh>,  "lblOlh",  blockItem(0x5000), Dec::Zero, between(fieldOf(10), k(105)), " -5 to 105 "),
    num(10, "Oll",  G::Block, 11, &blockField<&B::Oll>,  "lblOll",  blockItem(0x5001), Dec::Zero, between(k(-5), fieldOf(9)),   " -5 to 105 "),
    num(11, "Olhb", G::Block, 12, &blockField<&B::Olhb>, "lblOlhb", blockItem(0x5002), Dec::Zero, between(fieldOf(12), k(105)), " -5 to 105 "),
    num(12, "Ollb", G::Block, 13, &blockField<&B::Ollb>, "lblOllb", blockItem(0x5003), Dec::Zero, between(k(-5), fieldOf(11)),  " -5 to 105 "),
    num(13, "Orat", G::Block, 14, &blockField<&B::Orat>, "lblOrat", blockItem(0x5004), Dec::Zero, range(0, 100), " 0.0 to 100.0 "),
    timeItem(14, "Tsoff", G::TimeSignalBlock, 0, &tsField<&T::Tsoff>, "lblTsoffH", "lblTsoffM", blockItem(0x6000), " 0 to 99 ", " 0 to 59 "),
    timeItem(15, "Tson",  G::TimeSignalBlock, 1, &tsField<&T::Tson>,  "lblTsonH",  "lblTsonM",  blockItem(0x6001), " 0 to 99 ", " 0 to 59 "),
    num(16, "Wait", G::Block, 5,  &blockField<&B::Wait>, "lblWait", blockItem(0x3000), Dec::Input, byRule(LimitsRule::WaitSpan), " 0 to 100 "),

    num(17, "StepSV", G::Step, 0, &stepField<&S::StepSV>, "lblSV", stepItem(0), Dec::Input, between(fieldOf(75), fieldOf(74)), kMainSet),
    timeItem(18, "Tm",    G::Step, 1, &stepField<&S::Tm>, "lblTmH", "lblTmM", stepItem(1), "0 to 99 ", "0 to 59 "),
    num(19, "Pbk",    G::Step, 2,  &stepField<&S::Pbk>, "lblPbk", stepItem(2),  Dec::Zero, range(0, 9),  " 0 to 9 "),
    num(20, "Ts1",    G::Step, 3,  &stepTs<0>,          "lblTs1", stepItem(3),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(21, "Ts2",    G::Step, 4,  &stepTs<1>,          "lblTs2", stepItem(4),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(22, "Ts3",    G::Step, 5,  &stepTs<2>,          "lblTs3", stepItem(5),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(23, "Ts4",    G::Step, 6,  &stepTs<3>,          "lblTs4", stepItem(6),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(24, "Ts5",    G::Step, 7,  &stepTs<4>,          "lblTs5", stepItem(7),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(25, "Ts6",    G::Step, 8,  &stepTs<5>,          "lblTs6", stepItem(8),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(26, "Ts7",    G::Step, 9,  &stepTs<6>,          "lblTs7", stepItem(9),  Dec::Zero, range(0, 15), " 0 to 15 "),
    num(27, "Ts8",    G::Step, 10, &stepTs<7>,          "lblTs8", stepItem(10), Dec::Zero, range(0, 15), " 0 to 15 "),
    num(28, "Wbk",    G::Step, 11, &stepField<&S::Wbk>, "lblWbk", stepItem(11), Dec::Zero, range(0, 9),  " 0 to 9 "),
    num(29, "Abk",    G::Step, 12, &stepField<&S::Abk>, "lblAbk", stepItem(12), Dec::Zero, range(0, 9),  " 0 to 9 "),
    num(30, "Obk",    G::Step, 13, &stepField<&S::Obk>, "lblObk", stepItem(13), Dec::Zero, range(0, 9),  " 0 to 9 "),
    num(31, "Rep",      G::Pattern, 0, &patternField<&Pt::Rep>, "lblRep", patternItem(0), Dec::Zero, range(0, 9999), " 0 to 9999 "),
    choice(32, "Chain", G::Pattern, 1, &patternField<&Pt::Chain>, "cmbChain", patternItem(1), kChain),

    num(33, "FSv",   G::Fixed, 0,  &fixedField<&F::FSv>,   "lblFSv",   single(0x0001), Dec::Input, between(fieldOf(75), fieldOf(74)), kMainSet),
    num(34, "FP",    G::Fixed, 1,  &fixedField<&F::FP>,    "lblFP",    single(0x0002), Dec::One,  byRule(LimitsRule::ProportionalBand), " 0.0 to 999.9 "),
    num(35, "FI",    G::Fixed, 2,  &fixedField<&F::FI>,    "lblFI",    single(0x0003), Dec::Zero, range(0, 3600), " 0 to 3600 "),
    num(36, "FD",    G::Fixed, 3,  &fixedField<&F::FD>,    "lblFD",    single(0x0004), Dec::Zero, range(0, 1800), " 0 to 1800 "),
    num(37, "FArw",  G::Fixed, 4,  &fixedField<&F::FArw>,  "lblFArw",  single(0x0005), Dec::Zero, range(0, 100),  " 0 to 100 "),
    num(38, "FPb",   G::Fixed, 5,  &fixedField<&F::FPb>,   "lblFPb",   single(0x0006), Dec::One,  range(0, 100),  " 0 to 10.0 "),
    num(39, "Falm1", G::Fixed, 6,  &fixedField<&F::Falm1>, "lblFalm1", single(0x0007), Dec::Input, alarm(1), " 0 to 100 "),
    num(40, "Falm2", G::Fixed, 7,  &fixedField<&F::Falm2>, "lblFalm2", single(0x0008), Dec::Input, alarm(2), " 0 to 100 "),
    num(41, "Falm3", G::Fixed, 8,  &fixedField<&F::Falm3>, "lblFalm3", single(0x0009), Dec::Input, alarm(3), " 0 to 100 "),
    num(42, "Falm4", G::Fixed, 9,  &fixedField<&F::Falm4>, "lblFalm4", single(0x000A), Dec::Input, alarm(4), " 0 to 100 "),
    num(43, "FOlh",  G::Fixed, 10, &fixedField<&F::FOlh>,  "lblFOlh",  single(0x001C), Dec::Zero, between(fieldOf(44), k(105)), " -5 to 105 "),
    num(44, "FOll",  G::Fixed, 11, &fixedField<&F::FOll>,  "lblFOll",  single(0x001D), Dec::Zero, between(k(-5), fieldOf(43)),  " -5 to 105 "),
    num(45, "FOlhb", G::Fixed, 12, &fixedField<&F::FOlhb>, "lblFOlhb", single(0x0022), Dec::Zero, between(fieldOf(46), k(105)), " -5 to 105 "),
    num(46, "FOllb", G::Fixed, 13, &fixedField<&F::FOllb>, "lblFOllb", single(0x0023), Dec::Zero, between(k(-5), fieldOf(45)),  " -5 to 105 "),
    num(47, "FOrat", G::Fixed, 14, &fixedField<&F::FOrat>, "lblFOrat", single(0x001F), Dec::Zero, range(0, 100), " 0 to 100 "),

    choice(48, "Al3f", G::Other, 0, &otherField<&O::Al3f>, "cmbAl3f", single(0x000F), kAlarmTypeTexts),
    choice(49, "Al4f", G::Other, 1, &otherField<&O::Al4f>, "cmbAl4f", single(0x0010), kAlarmTypeTexts),
    num(50, "A1hy", G::Other, 2,  &otherField<&O::A1hy>, "lblA1hy", single(0x0011), Dec::InputAtLeastOne, range(1, 1000), " 0.1 to 100.0 "),
    num(51, "A2hy", G::Other, 3,  &otherField<&O::A2hy>, "lblA2hy", single(0x0012), Dec::InputAtLeastOne, range(1, 1000), " 0.1 to 100.0 "),
    num(52, "A3hy", G::Other, 4,  &otherField<&O::A3hy>, "lblA3hy", single(0x0013), Dec::InputAtLeastOne, range(1, 1000), " 0.1 to 100.0 "),
    num(53, "A4hy", G::Other, 5,  &otherField<&O::A4hy>, "lblA4hy", single(0x0014), Dec::InputAtLeastOne, range(1, 1000), " 0.1 to 100.0 "),
    num(54, "A1dy", G::Other, 6,  &otherField<&O::A1dy>, "lblA1dy", single(0x0015), Dec::Zero, range(0, 9999), " 0 to 9999 "),
    num(55, "A2dy", G::Other, 7,  &otherField<&O::A2dy>, "lblA2dy", single(0x0016), Dec::Zero, range(0, 9999), " 0 to 9999 "),
    num(56, "A3dy", G::Other, 8,  &otherField<&O::A3dy>, "lblA3dy", single(0x0017), Dec::Zero, range(0, 9999), " 0 to 9999 "),
    num(57, "A4dy", G::Other, 9,  &otherField<&O::A4dy>, "lblA4dy", single(0x0018), Dec::Zero, range(0, 9999), " 0 to 9999 "),
    num(58, "Lpt",  G::Other, 10, &otherField<&O::Lpt>,  "lblLpt",  single(0x0019), Dec::Zero, range(0, 200),  " 0 to 200 "),
    num(59, "Lph",  G::Other, 11, &otherField<&O::Lph>,  "lblLph",  single(0x001A), Dec::Input, byRule(LimitsRule::WaitSpan), " 0 to 100.0 "),
    num(60, "Cyc",  G::Other, 12, &otherField<&O::Cyc>,  "lblCyc",  single(0x001B), Dec::Zero, range(1, 120),  " 1 to 120 "),
    num(61, "Hys",  G::Other, 13, &otherField<&O::Hys>,  "lblHys",  single(0x001E), Dec::InputAtLeastOne, range(1, 1000), " 0.1 to 100.0 "),
    num(62, "Cycb", G::Other, 14, &otherField<&O::Cycb>, "lblCycb", single(0x0020), Dec::Zero, range(1, 120),  " 1 to 120 "),
    num(63, "Hysb", G::Other, 16, &otherField<&O::Hysb>, "lblHysb", single(0x0024), Dec::InputAtLeastOne, range(1, 1000), " 0.1 to 100.0 "),
    num(64, "Db",   G::Other, 17, &otherField<&O::Db>,   "lblDb",   single(0x0025), Dec::InputAtLeastOne, byRule(LimitsRule::DeadBand), " -100.0 to 100.0 "),
    choice(65, "Cact", G::Other, 15, &otherField<&O::Cact>, "cmbCact", single(0x0021), kCact),
    num(66, "Pdb",  G::Other, 43, &otherField<&O::Pdb>,  "lblPdb",  single(0x0026), Dec::One, range(1, 1000), " 0.1 to 100.0 "),
    num(67, "Otim", G::Other, 44, &otherField<&O::Otim>, "lblOtim", single(0x0046), Dec::One, range(1, 9999), " 0.1 to 999.9 "),
    num(68, "Ctim", G::Other, 45, &otherField<&O::Ctim>, "lblCtim", single(0x0047), Dec::One, range(1, 9999), " 0.1 to 999.9 "),
    num(69, "Stlh", G::Other, 20, &otherField<&O::Stlh>, "lblStlh", single(0x002C), Dec::Input, between(fieldOf(70), k(9999)),  kRatedText),
    num(70, "Stll", G::Other, 21, &otherField<&O::Stll>, "lblStll", single(0x002D), Dec::Input, between(k(-1999), fieldOf(69)), kRatedText),
    choice(71, "Dp",  G::Other, 22, &otherField<&O::Dp>, "cmbDp", single(0x002E), kDp),
    num(72, "Hosei", G::Other, 23, &otherField<&O::Hosei>, "lblHosei", single(0x002F), Dec::InputAtLeastOne, range(-1000, 1000), " -100.0 to 100.0 "),
    num(73, "Filt",  G::Other, 24, &otherField<&O::Filt>,  "lblFilt",  single(0x0030), Dec::One, range(0, 100), " 0.0 to 10.0 "),
    num(74, "Sh",    G::Other, 18, &otherField<&O::Sh>,    "lblSh",    single(0x0027), Dec::Input, between(fieldOf(75), kRated), kRatedText),
    num(75, "Sl",    G::Other, 19, &otherField<&O::Sl>,    "lblSl",    single(0x0028), Dec::Input, between(kRated, fieldOf(74)), kRatedText),
    choice(76, "Trselect", G::Other, 25, &otherField<&O::Trselect>, "cmbTrselect", single(0x0029), kTrselect),
    num(77, "Trsh",  G::Other, 26, &otherField<&O::Trsh>,  "lblTrsh",  single(0x002A), Dec::Transmission, between(fieldOf(78), kRatedDcWide), kRatedText),
    num(78, "Trsl",  G::Other, 27, &otherField<&O::Trsl>,  "lblTrsl",  single(0x002B), Dec::Transmission, between(kRatedDcWide, fieldOf(77)), kRatedText),
    choice(79, "Lock", G::Other, 29, &otherField<&O::Lock>, "cmbLock", single(0x0031), kLock),
    num(80, "Stsv",  G::Other, 30, &otherField<&O::Stsv>,  "lblStsv",  single(0x0032), Dec::Input, between(fieldOf(75), fieldOf(74)), kRatedText),
    choice(81, "Stsel",   G::Other, 31, &otherField<&O::Stsel>,   "cmbStsel",   single(0x0033), kStsel),
    choice(82, "Rtyst",   G::Other, 32, &otherField<&O::Rtyst>,   "cmbRtyst",   single(0x0034), kRtyst),
    choice(83, "Tmsel",   G::Other, 33, &otherField<&O::Tmsel>,   "cmbTmsel",   single(0x0035), kTmsel),
    choice(84, "Stptime", G::Other, 34, &otherField<&O::Stptime>, "cmbStptime", single(0x0036), kStptime),
    choice(85, "Stptemp", G::Other, 35, &otherField<&O::Stptemp>, "cmbStptemp", single(0x0037), kStptemp),
    num(86, "Petm",  G::Other, 36, &otherField<&O::Petm>,  "lblPetm",  single(0x0038), Dec::Zero, range(0, 9999), " 0 to 9999 "),
    choice(87, "Svhold",  G::Other, 37, &otherField<&O::Svhold>,  "cmbSvhold",  single(0x0039), kSvhold),
    choice(88, "TS1sel",  G::Other, 38, &otherField<&O::TS1sel>,  "cmbTS1sel",  single(0x003A), kTS1sel),
    choice(89, "TS2sel",  G::Other, 39, &otherField<&O::TS2sel>,  "cmbTS2sel",  single(0x003B), kTS2sel),
    choice(90, "TS3sel",  G::Other, 40, &otherField<&O::TS3sel>,  "cmbTS3sel",  single(0x003C), kTS3sel),
    choice(91, "TS4sel",  G::Other, 41, &otherField<&O::TS4sel>,  "cmbTS4sel",  single(0x003D), kTS4sel),
    choice(92, "TS5sel",  G::Other, 42, &otherField<&O::TS5sel>,  "cmbTS5sel",  single(0x003E), kTS5sel),
    choice(93, "ATmd",    G::Other, 28, &otherField<&O::ATmd>,    "cmbATmd",    single(0x000D), kATmd),

    op(94,  "AutoTuneItem", 0x000E, Dec::Zero, range(0, 1)),
    op(95,  "RunPattern",   0x003F, Dec::Zero, range(0, 9), " 0 to 9 "),
    op(96,  "Advance",      0x0044, Dec::Zero, range(1, 1)),
    op(97,  "ProgramFixed", 0x0041, Dec::Zero, range(0, 1)),
    op(98,  "RunStop",      0x0042, Dec::Zero, range(0, 1)),
    op(99,  "Hold",         0x0043, Dec::Zero, range(1, 1)),
    op(100, "BackAdvance",  0x0045, Dec::Zero, range(1, 1)),
    op(101, "AutoTune",     0x000E, Dec::Zero, range(0, 1)),
    op(102, "AutoManual",   0x000B, Dec::Zero, range(0, 1)),
    op(103, "ManualMV",     0x000C, Dec::One,  between(fieldOf(44), fieldOf(43))),
}};
// clang-format on

constexpr bool tableIsInCodeOrder()
{
    // Checks every row against its position at compile time.
    for (int c = 0; c < kSettingCodeCount; ++c)
        if (kTable[c].code != c)
            return false;
    return true;
}
// settingCodeInfo returns &kTable[code] with no search, so a row out of place would silently
// describe the wrong code. This assert stops the build instead.
static_assert(tableIsInCodeOrder(), "row i must describe code i");

bool indexesValid(G group, int pattern, int index)
{
    // A count of 0 means the group has no such dimension and that argument is not checked at all.
    // Example: a Block code passes with any pattern but needs index 0..kBlocks-1.
    const int patterns = groupPatternCount(group);
    const int indexes = groupIndexCount(group);
    // Pattern is checked only for Step and Pattern rows, the two groups for which
    // groupPatternCount is nonzero.
    if (patterns > 0 && (pattern < 0 || pattern >= patterns))
        return false;
    if (indexes > 0 && (index < 0 || index >= indexes))
        return false;
    return true;
}

int16_t* fieldPointer(SettingStore& store, int unit, int code, int pattern, int index)
{
    // The null check on info has to come first, because the field and group tests after it
    // dereference info.
    const SettingCodeInfo* info = settingCodeInfo(code);
    // This rejects unknown codes, operation codes (null field), invalid units and out-of-range
    // pattern or index. The accessor does no checks of its own.
    if (!info || !info->field || !validUnit(unit) || !indexesValid(info->group, pattern, index))
        return nullptr;
    // store.unit is indexed only after validUnit has passed.
    return &info->field(store.unit[unit], pattern, index);
}

} // namespace

const SettingCodeInfo* settingCodeInfo(int code)
{
    // Negative codes and codes of 104 or more get nullptr rather than an index past the table.
    if (code < 0 || code >= kSettingCodeCount)
        return nullptr;
    return &kTable[code];
}

// All 104 rows, with row i holding code i.
std::span<const SettingCodeInfo> settingCodeTable() { return kTable; }

// Collects row pointers first so the sort moves pointers, not whole rows.
std::vector<int16_t> codesInGroupOrder(SettingGroup group)
{
    std::vector<const SettingCodeInfo*> rows;
    for (const SettingCodeInfo& info : kTable)
        if (info.group == group && group != SettingGroup::None)
            rows.push_back(&info);
    // The sort is not stable, but within each group the table gives distinct order values, so the
    // result is fixed. Example: Block yields 0, 1, 2, 3, 4, 16, 5, 6… because Wait (code 16) has
    // order 5.
    std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a->order < b->order; });
    std::vector<int16_t> codes;
    codes.reserve(rows.size());
    for (const SettingCodeInfo* info : rows)
        codes.push_back(info->code);
    return codes;
}

int groupPatternCount(SettingGroup group)
{
    // Only Step and Pattern rows have a per-pattern dimension. Block, time-signal, fixed and other
    // storage is shared by all patterns.
    return (group == SettingGroup::Step || group == SettingGroup::Pattern) ? kPatterns : 0;
}

int groupIndexCount(SettingGroup group)
{
    // Pattern rows have no index dimension, so this returns 0 for them just as it does for Fixed,
    // Other and None.
    switch (group) {
    case SettingGroup::Step: return kSteps;
    case SettingGroup::Block: return kBlocks;
    case SettingGroup::TimeSignalBlock: return kTimeSignalBlocks;
    default: return 0;
    }
}

// Unlike readSetting, this does not check pattern or index against the group's counts. Callers
// must pass values in range, or the item lands in another item's place.
int ItemForCode(int code, int pattern, int index)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    if (!info)
        return -1;
    // Example: Olh (base 0x5000, index stride 0x100) for block 3 gives 0x5300. For single items
    // any pattern and index give the base, and operation codes 94 and 101 both give 0x000E.
    return info->item.base + pattern * info->item.patternStride + index * info->item.indexStride;
}

// A code outside the table gives an empty view, as choice rows do.
std::string_view RangeText(int code, int timePart)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    if (!info)
        return {};
    // timePart 1 is honoured only for time items, the rows with a second label. Every other code
    // returns rangeText whatever timePart is. Example: RangeText(Tm, 1) returns "0 to 59 ".
    return (timePart == 1 && !info->control2.empty()) ? info->rangeText2 : info->rangeText;
}

std::optional<int16_t> readSetting(const SettingStore& store, int unit, int code, int pattern, int index)
{
    // The accessor only hands out a reference; nothing is written through it here.
    const int16_t* p = fieldPointer(const_cast<SettingStore&>(store), unit, code, pattern, index);
    // Empty for every case fieldPointer rejects: unknown or operation code, bad unit, or pattern
    // or index out of range.
    if (!p)
        return std::nullopt;
    // Returns the raw stored number. Decimals and limits from the row are not applied here.
    return *p;
}

// Stores the raw value with no check against the row's limits; the only checks are the ones
// fieldPointer makes.
bool writeSetting(SettingStore& store, int unit, int code, int pattern, int index, int16_t value)
{
    int16_t* p = fieldPointer(store, unit, code, pattern, index);
    // On failure nothing is written, so the store stays as it was.
    if (!p)
        return false;
    *p = value;
    return true;
}

} // namespace vantrel
