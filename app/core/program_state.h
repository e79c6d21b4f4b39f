// The program-wide records and tables: one instance, created at start-up,
// passed by reference. Plain data only; the logic lives in the rooms that own it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

constexpr int kMaxUnits = 32;
constexpr int kPatterns = 10;
constexpr int kSteps = 10;
constexpr int kBlocks = 10;
constexpr int kTimeSignalBlocks = 16;
constexpr int kMonitorItemCount = 11;
constexpr int kHistoryRows = 100;
constexpr int kChartChannels = 64;

constexpr bool validUnit(int unit) { return unit >= 0 && unit < kMaxUnits; }

struct CommConditions {
    int16_t UnitCount = 1;         // 1..32
    int16_t PortIndex = 0;         // "COM1".."COM8"
    int16_t SpeedIndex = 0;        // "19200", "9600", "4800", "2400"
    int16_t ReadSettingsIndex = 0; // "Yes", "No"
};

// One unit's monitor columns (raw device values) and polling bookkeeping.
struct DeviceRow {
    int16_t PV = 0;
    int16_t MV1 = 0;
    int16_t MV2 = 0;
    int16_t SV = 0;
    int16_t StepTime = 0;
    int16_t PatternStep = 0;
    int16_t AlarmBits = 0;
    int16_t TimeSignalBits = 0;
    int16_t Status = 0;
    int16_t ManualMV = 0;
    int16_t RunPattern = 0;

    bool CommFailed = false;
    // No monitor item of the unit answered since the program started (or the
    // port never opened): the values above are not the unit's.
    bool NeverRead = false;
    // Monitor items answered since the port was last opened, one bit per poll
    // item. A value without its bit is the start's zero or from before a loss.
    uint16_t ReadSinceOpen = 0;
    // Its last visit of the cycle was cut short by silence (the option to ask
    // a silent unit one item per pass): the first answer clears it.
    bool AskedOneItem = false;
    int16_t AutoTuneWatch = 0; // 0 idle, 1 running seen, 2 re-read due
    bool ManualMVSync = true;
    std::array<bool, 15> AlarmLatch{}; // Alarm 1-4, loop break, over, under, TS1-8
};

// The poll items of PV and SV: the monitor reads PV first, SV three items later.
inline constexpr int kPvPollItem = 0;
inline constexpr int kSvPollItem = 3;

// PV and SV both answered on the line as it is open now.
inline bool pvSvReadSinceOpen(const DeviceRow& row)
{
    constexpr uint16_t both = (1u << kPvPollItem) | (1u << kSvPollItem);
    return (row.ReadSinceOpen & both) == both;
}

struct StepSettings {
    int16_t StepSV = 0, Tm = 0, Pbk = 0;
    std::array<int16_t, 8> Ts{}; // Ts1..Ts8
    int16_t Wbk = 0, Abk = 0, Obk = 0;
    bool operator==(const StepSettings&) const = default;
};

struct PatternSettings {
    std::array<StepSettings, kSteps> step{};
    int16_t Rep = 0, Chain = 0;
    bool operator==(const PatternSettings&) const = default;
};

struct BlockSettings {
    int16_t P = 0, I = 0, D = 0, Arw = 0, PB = 0, Wait = 0;
    int16_t A1 = 0, A2 = 0, A3 = 0, A4 = 0;
    int16_t Olh = 0, Oll = 0, Olhb = 0, Ollb = 0, Orat = 0;
    bool operator==(const BlockSettings&) const = default;
};

struct TimeSignalBlock {
    int16_t Tsoff = 0, Tson = 0;
    bool operator==(const TimeSignalBlock&) const = default;
};

struct FixedSettings {
    int16_t FSv = 0, FP = 0, FI = 0, FD = 0, FArw = 0, FPb = 0;
    int16_t Falm1 = 0, Falm2 = 0, Falm3 = 0, Falm4 = 0;
    int16_t FOlh = 0, FOll = 0, FOlhb = 0, FOllb = 0, FOrat = 0;
    bool operator==(const FixedSettings&) const = default;
};

// The "other function" parameters, in the order of their transfer list.
struct OtherSettings {
    int16_t Al3f = 0, Al4f = 0;
    int16_t A1hy = 0, A2hy = 0, A3hy = 0, A4hy = 0;
    int16_t A1dy = 0, A2dy = 0, A3dy = 0, A4dy = 0;
    int16_t Lpt = 0, Lph = 0, Cyc = 0, Hys = 0, Cycb = 0, Cact = 0, Hysb = 0, Db = 0;
    int16_t Sh = 0, Sl = 0, Stlh = 0, Stll = 0, Dp = 0, Hosei = 0, Filt = 0;
    int16_t Trselect = 0, Trsh = 0, Trsl = 0, ATmd = 0, Lock = 0, Stsv = 0, Stsel = 0, Rtyst = 0;
    int16_t Tmsel = 0, Stptime = 0, Stptemp = 0, Petm = 0, Svhold = 0;
    int16_t TS1sel = 0, TS2sel = 0, TS3sel = 0, TS4sel = 0, TS5sel = 0;
    int16_t Pdb = 0, Otim = 0, Ctim = 0;
    bool operator==(const OtherSettings&) const = default;
};

struct UnitSettings {
    std::array<PatternSettings, kPatterns> pattern{};
    std::array<BlockSettings, kBlocks> block{};
    std::array<TimeSignalBlock, kTimeSignalBlocks> tsblock{};
    FixedSettings fixed{};
    OtherSettings other{};
    bool operator==(const UnitSettings&) const = default;
};

// Where the values the program holds for a unit came from. Each unit's
// origin changes only by what happened to that unit.
enum class SettingOrigin : uint8_t {
    Defaults, // nothing read or loaded since the start or a type change
    Unit,     // received whole from the unit (or sent whole to it after a change)
    File,     // loaded from a settings file
    Changed,  // edited, copied or partly received here: the unit may hold others
};

struct SettingStore {
    std::array<UnitSettings, kMaxUnits> unit{};
    std::array<SettingOrigin, kMaxUnits> Origin{};
    uint32_t UnitsVisitedMask = 0;
};

// The item the setting window and its keypad are editing: what they show.
struct EditContext {
    int16_t EditUnit = 0;
    int16_t EditPattern = 0;
    int16_t EditCode = 0;
    int16_t EditIndex = 0;
    int16_t EditTimePart = 0;
    int16_t EditDecimals = 0;
    int16_t EditHigh = 0;
    int16_t EditLow = 0;
};

// One write of a setting or an operation, as the line's owner queues it. A
// value: the line sends a copy, so nothing the windows do afterwards changes
// what goes on the wire.
struct WriteRequest {
    uint32_t Id = 0; // given when queued; 0: not queued
    int16_t Unit = 0;
    int16_t Pattern = 0;
    int16_t Code = 0; // a setting code 0..93 or an operation code 95..103
    int16_t Index = 0;
    int16_t Value = 0;
    bool RefreshAfterWrite = false; // redraw the setting window once a write is acknowledged
    int16_t Attempts = 0;           // ticks that sent it and got no answer
    int64_t QueuedAtMs = 0;         // wall clock, ms since 1970: when it was queued
};

struct TypeRecord {
    int16_t InputType = 0;
    int16_t Alarm1Type = 0;
    int16_t Alarm2Type = 0;
    bool LaAbsent = true;
    int16_t DxOption = 0;
    bool TxAbsent = true;
    bool TsAbsent = true;
    bool OnOffAllowed = true;
};

struct UnitNames {
    std::string unit;                      // at most 12 characters
    std::array<std::string, 8> timeSignal; // TS1..TS8
};

struct HistoryTable {
    std::array<std::array<std::string, 4>, kHistoryRows> rows{}; // date, time, unit, message
    int16_t HistoryRow = 1;                                      // 1..100: the row the next event fills
    std::string HistoryFileName;
    std::string HeaderLines; // as start-up wrote them; they go first into a file that is still empty
    int FileErrorTold = 0;   // errno of the failure last told, 0 after a write that worked
};

struct ChartSettings {
    std::array<uint32_t, kChartChannels> ChartColors{}; // red in the low byte
    std::array<bool, kChartChannels> ChartSelect{};
    int32_t ChartLongScale = 1;
    int32_t ChartPeriodSec = 5;
    int32_t ChartHigh = 400;
    int32_t ChartLow = 0;
    bool ChartRunning = false;
    int16_t LastGoodHigh = 400;
    int16_t LastGoodLow = 0;
};

struct LogState {
    bool LoggingActive = false;
    int16_t LogNameMode = 0; // 1 default name, 0 chosen by the user
    int16_t LogInterval = 1; // seconds, 1..1800
    int32_t NextLogTime = 0; // second of the day
    bool LogDayWrap = false;
    bool LoggedThisSecond = false;
    std::string LogFileName;
    int32_t LastCheckSecond = -1;   // second of the day at the previous interval check
    bool ReplaceChosenFile = false; // the user agreed to replace the chosen file: the next start empties it
};

struct PollState {
    int16_t PollUnit = 0;
    int16_t PollItem = 0;
};

// How polling treats a unit that does not answer. Kept in a file of its own,
// beside the conditions (whose record other tools read).
struct PollOptions {
    // Off: every item of every unit, every pass, as the line's protocol has it.
    // On: a unit that leaves an item unanswered is passed over for the rest of
    // the pass, so one silent unit costs a pass one item's time-outs, not all.
    bool AskSilentOnce = false;
    bool operator==(const PollOptions&) const = default;
};

// The serial line as a whole: usable, never opened at start-up, or lost
// while in use (adapter pulled, pseudo-terminal closed). While it is down no
// request is sent, every unit is marked failed and the port is reopened on a timer.
enum class LineStatus : int16_t { Up = 0, NotOpened = 1, Lost = 2 };

struct LineState {
    LineStatus Status = LineStatus::Up;
    std::string Port;   // "COM1"
    std::string Reason; // the system's words, e.g. "device disconnected"
};

inline constexpr int kLineRetrySeconds = 3;

// The main window's line text; empty while the line is up.
inline std::string lineStateText(const LineState& line)
{
    if (line.Status == LineStatus::Up)
        return {};
    return line.Port + ": " + line.Reason + " \u2014 trying to reopen every " + std::to_string(kLineRetrySeconds) +
           " s";
}

struct ProgramState {
    CommConditions conditions;
    std::array<DeviceRow, kMaxUnits> devices{};
    SettingStore settings;
    EditContext edit;
    std::array<TypeRecord, kMaxUnits> types{};
    std::array<UnitNames, kMaxUnits> names{};
    HistoryTable history;
    ChartSettings chart;
    LogState log;

    PollState poll;
    PollOptions pollOptions; // set by the windows, under the gate, read by the line
    LineState line;          // written by the line's owner only
    bool StartupReadDone = false;
    bool LoginGranted = false;
    // Found at start: nothing is written in the program folder, and the
    // writers that would have tried say nothing (the start-up said it once).
    bool ReadOnlyFolder = false;
};

inline bool lineDown(const ProgramState& state) { return state.line.Status != LineStatus::Up; }

} // namespace vantrel
