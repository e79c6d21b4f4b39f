// The setting code table: one row per code 0..103 telling where the value is
// stored, which device item carries it, how many decimals and which limits it
// has, which control shows it and what the keypad shows as its range.
// Everything that walks settings (window, limits, single writes, transfers,
// files) reads this one table.
#pragma once

#include "core/program_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

// The codes by name. 0..93 are the setting window's items, 94 the auto-tuning
// item no control selects, 95..103 the operation commands of the main window.
namespace SettingCode {
// clang-format off
enum : int16_t {
    P = 0, I, D, Arw, PB, A1, A2, A3, A4, Olh, Oll, Olhb, Ollb, Orat, Tsoff, Tson, Wait,
    StepSV = 17, Tm, Pbk, Ts1, Ts2, Ts3, Ts4, Ts5, Ts6, Ts7, Ts8, Wbk, Abk, Obk, Rep, Chain,
    FSv = 33, FP, FI, FD, FArw, FPb, Falm1, Falm2, Falm3, Falm4, FOlh, FOll, FOlhb, FOllb, FOrat,
    Al3f = 48, Al4f, A1hy, A2hy, A3hy, A4hy, A1dy, A2dy, A3dy, A4dy, Lpt, Lph,
    Cyc = 60, Hys, Cycb, Hysb, Db, Cact, Pdb, Otim, Ctim,
    Stlh = 69, Stll, Dp, Hosei, Filt, Sh, Sl, Trselect, Trsh, Trsl,
    Lock = 79, Stsv, Stsel, Rtyst, Tmsel, Stptime, Stptemp, Petm, Svhold,
    TS1sel = 88, TS2sel, TS3sel, TS4sel, TS5sel, ATmd,
    AutoTuneItem = 94,
    RunPatternSelect = 95, Advance, ProgramFixed, RunStop, Hold, BackAdvance, AutoTune, AutoManual,
    ManualOutput = 103,
};
// clang-format on
} // namespace SettingCode

constexpr int kSettingCodeCount = 104;

// Where a code's value lives in UnitSettings; None for operation codes.
enum class SettingGroup : uint8_t { None, Step, Pattern, Block, TimeSignalBlock, Fixed, Other };

// How setdecimalpoint finds EditDecimals.
enum class DecimalsRule : uint8_t {
    Zero,
    One,
    Input,           // tenth types 1, DC types Dp, others 0
    InputAtLeastOne, // DC types Dp, others 1
    Transmission,    // by Trselect: PV/SV as Input, OUT1 MV 1
};

// How set_lim finds EditLow..EditHigh.
enum class LimitsRule : uint8_t {
    Bounded,          // each side from the Bound below
    ProportionalBand, // 0 only when the unit allows ON/OFF action
    TimePart,         // first part 0..99, second part 0..59
    WaitSpan,         // 0..1000 for tenth and DC inputs, else 0..100
    Alarm,            // by the alarm type of alarmSlot
    DeadBand,         // +-(band x FP / 1000)
};

enum class BoundKind : uint8_t {
    Const,       // value
    Field,       // the current stored value of code `value` (same pattern and index)
    Rated,       // the input's rated low or high; DC inputs use Stll / Stlh
    RatedDcWide, // as Rated, but DC inputs use -1999 / 9999
};

struct Bound {
    BoundKind kind = BoundKind::Const;
    int16_t value = 0;
};

struct SettingLimits {
    LimitsRule rule = LimitsRule::Bounded;
    Bound low;
    Bound high;
    int8_t alarmSlot = 0; // 1..4 for LimitsRule::Alarm
};

// Device item = base + pattern * patternStride + index * indexStride.
struct ItemRule {
    int base = 0;
    int patternStride = 0;
    int indexStride = 0;
};

// Reference to a code's storage for (pattern, index); callers check the ranges.
using FieldAccessor = int16_t& (*)(UnitSettings&, int pattern, int index);

struct SettingCodeInfo {
    int16_t code = 0;
    std::string_view name; // the device's short name, e.g. "Olh"
    SettingGroup group = SettingGroup::None;
    int8_t order = -1; // position in its group's transfer and file order
    FieldAccessor field = nullptr;
    std::string_view control;  // the window control, e.g. "lblP"; first part of a time item
    std::string_view control2; // second-part label of a time item
    ItemRule item;
    DecimalsRule decimals = DecimalsRule::Zero;
    SettingLimits limits;
    std::string_view rangeText;                // the keypad's "Setting range"; empty for choice items
    std::string_view rangeText2;               // second part of a time item
    std::span<const std::string_view> choices; // list texts of a choice item
};

// Alarm action types 0..13 (Alarm1Type, Alarm2Type, Al3f, Al4f).
inline constexpr std::array<std::string_view, 14> kAlarmTypeTexts{
    "No alarm action",
    "High limit alarm",
    "High limit alarm with standby",
    "Low limit alarm",
    "Low limit alarm with standby",
    "High/Low limits alarm",
    "High/Low limits alarm with standby",
    "High/Low limits range alarm",
    "High/Low limits range alarm with standby",
    "Process high alarm",
    "Process high alarm with standby",
    "Process low alarm",
    "Process low alarm with standby",
    "Pattern end output",
};

// The row of a code, or nullptr outside 0..103.
const SettingCodeInfo* settingCodeInfo(int code);
std::span<const SettingCodeInfo> settingCodeTable();

// Codes of a group in their transfer and file order.
std::vector<int16_t> codesInGroupOrder(SettingGroup group);

// Number of patterns / indexes a group's storage has (0 when it has none).
int groupPatternCount(SettingGroup group);
int groupIndexCount(SettingGroup group);

// The device item of a single write; -1 for a code outside 0..103.
int ItemForCode(int code, int pattern, int index);

// The keypad's range text of a code (timePart 1: second part of a time item).
std::string_view RangeText(int code, int timePart = 0);

// A code's stored raw value for (unit, pattern, index). Empty for codes
// without storage and for any index outside its table.
std::optional<int16_t> readSetting(const SettingStore& store, int unit, int code, int pattern, int index);
// Stores a raw value; false (nothing stored) where readSetting would be empty.
bool writeSetting(SettingStore& store, int unit, int code, int pattern, int index, int16_t value);

} // namespace vantrel
