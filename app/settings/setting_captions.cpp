/*
 * Builds the readable names of setting items for keypad titles. A fixed table maps codes to
 * captions, and time items get captions that depend on the part and on the unit's step time unit.
 * A place suffix names the pattern, step or block according to the code's group. keypadTitle joins
 * the unit title, the caption, the place and the keypad caption in that order.
 */
#include "settings/setting_captions.h"

#include "core/format_value.h"
#include "core/setting_codes.h"

#include <map>

namespace vantrel {

namespace SC = SettingCode;

namespace {

// clang-format off
const std::map<int, std::string_view> kCaptions{
    {SC::StepSV, "Step SV"}, {SC::Pbk, "PID block No."}, {SC::Wbk, "Wait block No."},
    {SC::Abk, "Alarm block No."}, {SC::Obk, "Output block No."},
    {SC::Ts1, "TS1 block No."}, {SC::Ts2, "TS2 block No."}, {SC::Ts3, "TS3 block No."}, {SC::Ts4, "TS4 block No."},
    {SC::Ts5, "TS5 block No."}, {SC::Ts6, "TS6 block No."}, {SC::Ts7, "TS7 block No."}, {SC::Ts8, "TS8 block No."},
    {SC::Rep, "Repeat num."}, {SC::Chain, "Pattern link"},
    {SC::P, "P  OUT1 prop. band [%]"}, {SC::I, "I  Integral time [sec]"}, {SC::D, "D  Derivative time [sec]"},
    {SC::Arw, "ARW  Anti-reset windup [%]"}, {SC::PB, "OUT2 prop. band"},
    {SC::A1, "A1 action point"}, {SC::A2, "A2 action point"}, {SC::A3, "A3 action point"},
    {SC::A4, "A4 action point"},
    {SC::Olh, "OUT1 high limit [%]"}, {SC::Oll, "OUT1 low limit [%]"}, {SC::Olhb, "OUT2 high limit [%]"},
    {SC::Ollb, "OUT2 low limit [%]"}, {SC::Orat, "OUT1 rate limit [%]"},
    {SC::Wait, "Wait value"},
    {SC::Al3f, "A3 action"}, {SC::Al4f, "A4 action"},
    {SC::A1hy, "A1 hysteresis"}, {SC::A2hy, "A2 hysteresis"}, {SC::A3hy, "A3 hysteresis"}, {SC::A4hy, "A4 hysteresis"},
    {SC::A1dy, "A1 delay time"}, {SC::A2dy, "A2 delay time"}, {SC::A3dy, "A3 delay time"}, {SC::A4dy, "A4 delay time"},
    {SC::Lpt, "Loop break alarm time"}, {SC::Lph, "Loop break alarm span"},
    {SC::Stlh, "Scaling high limit"}, {SC::Stll, "Scaling low limit"}, {SC::Dp, "Decimal point place"},
    {SC::Hosei, "Sensor correction"}, {SC::Filt, "PV filter time constant"},
    {SC::Trselect, "Transmission output"}, {SC::Trsh, "Transmission high limit"},
    {SC::Trsl, "Transmission low limit"},
    {SC::Sh, "Main setting high limit"}, {SC::Sl, "Main setting low limit"},
    {SC::ATmd, "Auto-tuning action"},
    {SC::Lock, "Setting value lock"}, {SC::Stsv, "Start step SV"}, {SC::Stsel, "Program start"},
    {SC::Rtyst, "After power failure"}, {SC::Tmsel, "Step time unit"}, {SC::Stptime, "Step time shown"},
    {SC::Stptemp, "Step SV shown"}, {SC::Petm, "Pattern end output time"}, {SC::Svhold, "SV at program end"},
    {SC::TS1sel, "TS1 output"}, {SC::TS2sel, "TS2 output"}, {SC::TS3sel, "TS3 output"}, {SC::TS4sel, "TS4 output"},
    {SC::TS5sel, "TS5 output"},
    {SC::Cyc, "OUT1 proportional cycle [sec]"}, {SC::Hys, "OUT1 ON/OFF hysteresis"},
    {SC::Cycb, "OUT2 proportional cycle [sec]"}, {SC::Hysb, "OUT2 ON/OFF hysteresis"},
    {SC::Cact, "OUT2 cooling action"}, {SC::Db, "Overlap band/Dead band"},
    {SC::Pdb, "Open/Closed dead band"}, {SC::Otim, "Open output time [sec]"}, {SC::Ctim, "Closed output time [sec]"},
    {SC::FSv, "Main setting value"}, {SC::FP, "P  OUT1 prop. band [%]"}, {SC::FI, "I  Integral time [sec]"},
    {SC::FD, "D  Derivative time [sec]"}, {SC::FArw, "ARW  Anti-reset windup [%]"}, {SC::FPb, "OUT2 prop. band"},
    {SC::Falm1, "A1 action point"}, {SC::Falm2, "A2 action point"}, {SC::Falm3, "A3 action point"},
    {SC::Falm4, "A4 action point"},
    {SC::FOlh, "OUT1 high limit [%]"}, {SC::FOll, "OUT1 low limit [%]"}, {SC::FOlhb, "OUT2 high limit [%]"},
    {SC::FOllb, "OUT2 low limit [%]"}, {SC::FOrat, "OUT1 rate limit [%]"},
    {SC::RunPatternSelect, "Pattern to run"}, {SC::ManualOutput, "Manual output [%]"},
};
// clang-format on

} // namespace

// Time items take the part-dependent caption. Other items use the table and fall back to the code
// table's name when the table has none; an unknown code gives an empty string.
std::string itemCaption(const ProgramState& state, int unit, int code, int timePart)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    if (info && !info->control2.empty())
        return timeItemCaption(state, unit, code, timePart);
    const std::string_view caption = settingCaption(code);
    return caption.empty() && info ? std::string(info->name) : std::string(caption);
}

// Step items give "pattern 2, step 4", pattern items the pattern, and block and time-signal block
// items the block number. Other groups and unknown codes give an empty string, so keypadTitle adds
// no place.
std::string itemPlace(int code, int pattern, int index)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    switch (info ? info->group : SettingGroup::None) {
    case SettingGroup::Step: return "pattern " + std::to_string(pattern) + ", step " + std::to_string(index);
    case SettingGroup::Pattern: return "pattern " + std::to_string(pattern);
    case SettingGroup::Block:
    case SettingGroup::TimeSignalBlock: return "block " + std::to_string(index);
    default: return {};
    }
}

std::string_view settingCaption(int code)
{
    // A code missing from the table gives an empty view, which itemCaption treats as having no
    // caption.
    const auto it = kCaptions.find(code);
    return it != kCaptions.end() ? it->second : std::string_view();
}

// Part 0 is the larger unit and part 1 the smaller. Any code other than Tm is captioned as an OFF
// time unless it is Tson.
std::string timeItemCaption(const ProgramState& state, int unit, int code, int timePart)
{
    if (code == SC::Tm) {
        // h:min, or min:s when the unit counts its steps in minutes.
        const bool minutes = validUnit(unit) && state.settings.unit[unit].other.Tmsel == 1;
        // With Tmsel 1 part 0 reads "Step time [min]"; otherwise it reads "Step time [h]".
        if (timePart == 0)
            return minutes ? "Step time [min]" : "Step time [h]";
        return minutes ? "Step time [sec]" : "Step time [min]";
    }
    const std::string what = code == SC::Tson ? "ON time" : "OFF time";
    return what + (timePart == 0 ? " [h]" : " [min]");
}

// For a step item the result is the unit title, " - ", "Step SV, pattern 2, step 4", " - ", then
// the keypad caption.
std::string keypadTitle(const ProgramState& state, int unit, int pattern, int code, int index, int timePart)
{
    std::string item = itemCaption(state, unit, code, timePart);
    if (const std::string place = itemPlace(code, pattern, index); !place.empty())
        item += ", " + place;
    // The unit and item first: a narrow window's title bar cuts the end off.
    return unitTitle(state, unit) + " - " + item + " - " + std::string(kKeypadCaption);
}

} // namespace vantrel
