// Text of the monitor screens' values: the one formatter of raw device values
// and the colour-independent texts derived from a unit's monitor row.
#pragma once

#include "core/program_state.h"
#include "core/unit_bits.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Kinds of FormatValue.
namespace ValueKind {
enum : int {
    Plain = 0,       // "1234"
    Tenths = 1,      // "###0.0"
    Hundredths = 2,  // "##0.00"
    Thousandths = 3, // "#0.000"
    Input = 4,       // by the unit's input type (and Dp for DC inputs)
    Time = 5,        // "#00:#00", first part value div 60
};
}

// Pure form: kind 4 resolved with the given input type and decimal-point
// setting. An unknown kind gives an empty text.
std::string FormatValue(int kind, int16_t value, int inputType, int dp);
// The unit's input type (TypeTable) and Dp (its settings) taken from the state.
std::string FormatValue(const ProgramState& state, int kind, int16_t value, int unit);

// The monitor texts of one unit's row, the same on all three views.
struct MonitorTexts {
    std::string pv, sv;   // kind 4
    std::string mv1, mv2; // kind 1
    std::string time;     // kind 5; 00:00 while StepMark is set
    std::string pattern;  // running pattern while running, else RunPattern
    std::string step;
    std::string manualMV;         // kind 1
    std::string_view modeLabel;   // lblAMprgfix
    std::string_view runLabel;    // lblAMrunstp
    std::string_view prgCaption;  // cmdAMprg
    std::string_view runCaption;  // cmdAMrun
    std::string_view manuCaption; // cmdAMmu
};

// Empty texts for a unit outside 0..31; a unit never read has only its
// buttons' captions.
MonitorTexts monitorTexts(const ProgramState& state, int unit);

// A unit as a window title names it: "Furnace A (No. 3)"; "No. 3" when it has no name.
std::string unitTitle(const ProgramState& state, int unit);

// Texts of the control and time-signal parameter frames for one step of one
// pattern: the blocks the step selects, their values and the time-signal times.
// A block number outside its range leaves that block's texts empty.
struct ControlParameterTexts {
    std::string pidBlock, alarmBlock, outputBlock, waitBlock; // the block numbers
    std::array<std::string, 5> pid;                           // P and PB kind 1, I, D, Arw plain
    std::array<std::string, 4> alarm;                         // kind 4
    std::array<std::string, 5> output;                        // Olh, Oll, Olhb, Ollb, Orat plain
    std::string wait;                                         // kind 4
    std::array<std::string, 8> tsOn, tsOff;                   // kind 5, by the step's Ts1..Ts8
};

ControlParameterTexts controlParameterTexts(const ProgramState& state, int unit, int pattern, int step);
// The same frame in fixed-value mode: the fixed-value PID, alarm and output
// parameters, formatted alike; no block numbers, wait or time signals.
ControlParameterTexts fixedParameterTexts(const ProgramState& state, int unit);

} // namespace vantrel
