// The chart and logging settings file KV3CHART.DAT (layout in core/chart_records.h):
// defaults, whole-file encoding and decoding, and the chart's record writes.
#pragma once

#include "core/chart_records.h"
#include "core/program_state.h"
#include "platform/host.h"

#include <array>
#include <string>

namespace vantrel {

constexpr uint32_t rgbColour(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Trace colours of PV channels 0..31; SV channel 32 + n takes PV channel n's colour.
inline constexpr std::array<uint32_t, 32> kDefaultPvColors = {
    rgbColour(128, 128, 128), rgbColour(255, 0, 0),   rgbColour(255, 128, 0),   rgbColour(255, 255, 0),   // 0..3
    rgbColour(0, 255, 0),     rgbColour(0, 255, 255), rgbColour(0, 0, 255),     rgbColour(255, 0, 255),   // 4..7
    rgbColour(192, 0, 0),     rgbColour(192, 64, 0),  rgbColour(192, 192, 0),   rgbColour(0, 192, 0),     // 8..11
    rgbColour(0, 192, 192),   rgbColour(0, 0, 192),   rgbColour(192, 0, 192),   rgbColour(128, 0, 0),     // 12..15
    rgbColour(128, 64, 0),    rgbColour(128, 128, 0), rgbColour(0, 128, 0),     rgbColour(0, 128, 128),   // 16..19
    rgbColour(0, 0, 128),     rgbColour(128, 0, 128), rgbColour(0, 0, 0),       rgbColour(64, 0, 0),      // 20..23
    rgbColour(128, 64, 64),   rgbColour(64, 64, 0),   rgbColour(0, 64, 0),      rgbColour(0, 64, 64),     // 24..27
    rgbColour(0, 0, 64),      rgbColour(64, 0, 64),   rgbColour(255, 128, 255), rgbColour(128, 128, 255), // 28..31
};

// The logging records' defaults: logging off (0), name chosen by the user, every second.
constexpr int16_t kDefaultLogNameMode = 0;
constexpr int16_t kDefaultLogInterval = 1;

// The chart's defaults, with LastGoodHigh/Low.
ChartSettings defaultChartSettings();
// Chart defaults and the logging records' 0, 0, 1.
void setChartDefaults(ProgramState& state);

// The 4 bytes of one record (1..136) from the state.
std::string encodeChartRecord(const ProgramState& state, int record);
std::string encodeChartFile(const ProgramState& state);
// Fills state.chart (with LastGoodHigh/Low) and the three logging fields of
// state.log; false, leaving the state alone, when the bytes are short or hold
// a value no control produces (including an upper bound not above the lower).
bool decodeChartFile(const std::string& bytes, ProgramState& state);

// A damaged file's values, as far as they can be trusted: when the file has its
// full length, is not all zeros and holds at most kMaxChartValuesReset values
// out of range, each such value takes its default (the two Y bounds together,
// as a pair) and the rest is put into the state as read. Returns how many values
// were reset, or -1, leaving the state alone, when the file is beyond that.
constexpr int kMaxChartValuesReset = 8;
int salvageChartFile(const std::string& bytes, ProgramState& state);
// The sentence a partly read file adds to the damaged-file message; empty for none.
std::string salvagedChartSentence(int reset);

// Loaded: the state holds the file. Created: no file; the defaults were written.
// Damaged: the file was copied beside itself, the message shown, and the file
// replaced by what salvageChartFile read or else the defaults (left alone when
// the copy failed).
// WriteFailed: the defaults are in memory but could not be written (message shown).
enum class ChartLoadResult { Loaded, Created, Damaged, WriteFailed };
ChartLoadResult loadChartSettings(ProgramState& state, Prompter& prompter, const std::string& path = kChartFileName);

// Writes records first..last from the state, each one open, write, close. When the
// file is missing or short the whole file is rewritten from the state instead,
// so no record is left as a hole (a short file is copied beside itself first).
// false after the file message.
bool writeChartRecords(const ProgramState& state, Prompter& prompter, int first, int last,
                       const std::string& path = kChartFileName);

bool writeChartColor(const ProgramState& state, Prompter& prompter, int channel,
                     const std::string& path = kChartFileName); // channel + 1
bool writeChartLongScale(const ProgramState& state, Prompter& prompter, const std::string& path = kChartFileName); // 65
bool writeChartPeriod(const ProgramState& state, Prompter& prompter, const std::string& path = kChartFileName);    // 66
bool writeChartHigh(const ProgramState& state, Prompter& prompter, const std::string& path = kChartFileName);      // 67
bool writeChartLow(const ProgramState& state, Prompter& prompter, const std::string& path = kChartFileName);       // 68
bool writeChartSelection(const ProgramState& state, Prompter& prompter,
                         const std::string& path = kChartFileName); // 69..132
bool writeChartRunning(const ProgramState& state, Prompter& prompter, const std::string& path = kChartFileName); // 133

} // namespace vantrel
