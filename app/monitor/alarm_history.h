// Alarm and event detection, the in-memory history ring shown by the history
// window, and this run's history file in History/.
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// One entry of the event vocabulary, in latch order (AlarmLatch index).
struct EventKind {
    const char* name;   // EventName
    bool fromAlarmBits; // else TimeSignalBits
    int bit;
    const char* onText;
    const char* offText;
};
inline constexpr int kEventKinds = 15;
const EventKind& eventKind(int latchIndex); // 0..14

// The message of an event; empty for a name outside the vocabulary.
std::string eventMessage(std::string_view name, bool state);

// One recorded event, as the ring and the history file got it.
struct HistoryEntry {
    int unit = 0;
    std::string eventName; // EventName: "Alarm1", "TS3", ...
    bool on = false;
    LocalDateTime when;
    std::string date, time, channel, message; // the ring's row; the file's line is time, channel, message
};
// Told of each entry as it is recorded, before its file line is written.
using HistoryListener = std::function<void(const HistoryEntry&)>;

// Compares unit `unit`'s alarm and time-signal bits with its latches and
// records each change, Alarm 1 first, time signal 8 last. Call only after a
// successful status read. A unit outside 0..31 is ignored.
void AlarmChk(ProgramState& state, Host& host, int unit, const HistoryListener& recorded = {});

// Records one event: the row HistoryRow of the ring (date, time, unit name,
// message), blanks the row after it, advances HistoryRow (1..100, wrapping) and
// appends the line to the history file, whole or not at all (with the header
// lines when the file is still empty). On a file failure false is returned and
// the ring keeps the entry; the fixed message goes to a box that does not wait,
// once per kind of failure until a write succeeds.
bool History_Write(ProgramState& state, Host& host, const std::string& name, int unit, bool eventState,
                   const HistoryListener& recorded = {});

// The box of a history line that could not be written (`error` an errno value).
std::string historyFileFailureNotice(const std::string& path, int error);

// "His_<y>_<m>_<d>_<h>_<min>.txt", numbers without leading zeros.
std::string historyFileName(const LocalDateTime& when);

// Start-up: sets HistoryRow to 1 and HistoryFileName to
// programFolder/History/<historyFileName(now)>, and writes the two header
// lines. A file of that name (an earlier start in the same minute) is kept
// with its lines and its header. False when the file cannot be written; no
// message is shown (start-up has its own error path), and History_Write does
// not tell the same failure again.
bool createHistoryFile(ProgramState& state, Host& host, const std::string& programFolder);

} // namespace vantrel
