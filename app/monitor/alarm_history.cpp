/*
 * Turns changes in a unit's alarm and time-signal bits into history entries. AlarmChk compares
 * each bit with its latch and calls History_Write only on a rising or falling edge. History_Write
 * stores the entry in a fixed ring of rows in the program state, tells an optional listener, and
 * appends a CSV line to the file createHistoryFile named at start-up. The header lines are kept in
 * state, so whichever append creates the file writes them first. FileErrorTold keeps a single
 * failure from being announced more than once.
 */
#include "monitor/alarm_history.h"

#include "core/unit_bits.h"
#include "platform/date_format.h"
#include "platform/text_file.h"

#include <array>

namespace vantrel {

namespace {

// One entry per latch, in latch order, so an index into this table is also an index into
// AlarmLatch. The flag picks AlarmBits or TimeSignalBits, and the name is the key eventMessage
// looks up.
constexpr std::array<EventKind, kEventKinds> kEvents = {{
    {"Alarm1", true, AlarmBit::Alarm1, "Alarm 1(P.END) was turned on.", "Alarm 1(P.END) was turned off."},
    {"Alarm2", true, AlarmBit::Alarm2, "Alarm 2(P.END) was turned on.", "Alarm 2(P.END) was turned off."},
    {"Alarm3", true, AlarmBit::Alarm3, "Alarm 3(P.END) was turned on.", "Alarm 3(P.END) was turned off."},
    {"Alarm4", true, AlarmBit::Alarm4, "Alarm 4(P.END) was turned on.", "Alarm 4(P.END) was turned off."},
    {"LP", true, AlarmBit::LoopBreak, "Loop break alarm was turned on.", "Loop break alarm was turned off."},
    {"UPS", true, AlarmBit::OverScale, "PV was in the state of overscale.", "PV turned normal from overscale."},
    {"DOWNS", true, AlarmBit::UnderScale, "PV was in the state of underscale.", "PV turned normal from underscale."},
    {"TS1", false, timeSignalBit(1), "Time signal 1(RUN) was turned on.", "Time signal 1(RUN) was turned off."},
    {"TS2", false, timeSignalBit(2), "Time signal 2(HOLD) was turned on.", "Time signal 2(HOLD) was turned off."},
    {"TS3", false, timeSignalBit(3), "Time signal 3(WAIT) was turned on.", "Time signal 3(WAIT) was turned off."},
    {"TS4", false, timeSignalBit(4), "Time signal 4(FAST) was turned on.", "Time signal 4(FAST) was turned off."},
    {"TS5", false, timeSignalBit(5), "Time signal 5(STOP) was turned on.", "Time signal 5(STOP) was turned off."},
    {"TS6", false, timeSignalBit(6), "Time signal 6 was turned on.", "Time signal 6 was turned off."},
    {"TS7", false, timeSignalBit(7), "Time signal 7 was turned on.", "Time signal 7 was turned off."},
    {"TS8", false, timeSignalBit(8), "Time signal 8 was turned on.", "Time signal 8 was turned off."},
}};

} // namespace

// at() throws std::out_of_range for an index outside the table instead of reading past it.
const EventKind& eventKind(int latchIndex) { return kEvents.at(static_cast<size_t>(latchIndex)); }

std::string eventMessage(std::string_view name, bool state)
{
    // A linear search; an unknown name gives an empty message, which History_Write still records.
    for (const auto& kind : kEvents)
        if (name == kind.name)
            return state ? kind.onText : kind.offText;
    return {};
}

void AlarmChk(ProgramState& state, Host& host, int unit, const HistoryListener& recorded)
{
    if (!validUnit(unit))
        return;
    DeviceRow& row = state.devices[static_cast<size_t>(unit)];
    for (int i = 0; i < kEventKinds; ++i) {
        const EventKind& kind = kEvents[static_cast<size_t>(i)];
        const auto bits = static_cast<uint16_t>(kind.fromAlarmBits ? row.AlarmBits : row.TimeSignalBits);
        // When the chosen bit is set and its latch is clear, one "on" entry is written and the
        // latch is set, so later calls write nothing until the bit clears again.
        const bool on = (bits >> kind.bit) & 1U;
        bool& latch = row.AlarmLatch[static_cast<size_t>(i)];
        if (on && !latch) {
            latch = true;
            History_Write(state, host, kind.name, unit, true, recorded);
        } else if (!on && latch) {
            latch = false;
            History_Write(state, host, kind.name, unit, false, recorded);
        }
    }
}

bool History_Write(ProgramState& state, Host& host, const std::string& name, int unit, bool eventState,
                   const HistoryListener& recorded)
{
    // For an invalid unit or a read-only folder nothing is recorded, not even in the window's
    // rows.
    if (!validUnit(unit) || state.ReadOnlyFolder)
        return false;
    HistoryTable& history = state.history;
    // A row pointer outside 1..kHistoryRows is reset to 1 before use.
    if (history.HistoryRow < 1 || history.HistoryRow > kHistoryRows)
        history.HistoryRow = 1;

    // One reading of the clock, so the date and the time of an entry agree.
    const LocalDateTime now = host.clock->now();
    const std::string time = formatTime12(now);
    const std::string& unitName = state.names[static_cast<size_t>(unit)].unit;
    const std::string message = eventMessage(name, eventState);

    // HistoryRow is 1-based: row 1 is rows[0].
    auto& row = history.rows[static_cast<size_t>(history.HistoryRow - 1)];
    row = {formatYearMonthDay(now), time, unitName, message};
    // The blank row after the newest entry marks where the ring ends.
    if (history.HistoryRow < kHistoryRows)
        history.rows[static_cast<size_t>(history.HistoryRow)] = {};
    // Writing the last row wraps the pointer back to 1, so the next entry overwrites the oldest;
    // no blank marker follows the last row.
    history.HistoryRow = static_cast<int16_t>(history.HistoryRow >= kHistoryRows ? 1 : history.HistoryRow + 1);
    if (recorded)
        recorded({unit, name, eventState, now, row[0], time, unitName, message});

    // A file start-up could not write gets its header with the first line.
    const FileWrite written =
        appendToFile(history.HistoryFileName, quotedCsvLine({time, unitName, message}), history.HeaderLines);
    // Called inside the polling tick: a box that waited would stop polling.
    if (failureToTell(history.FileErrorTold, written))
        host.prompter->notify(historyFileFailureNotice(history.HistoryFileName, written.error));
    // True only when the append to the file succeeded; the ring row and the listener are updated
    // either way.
    return static_cast<bool>(written);
}

std::string historyFileName(const LocalDateTime& when)
{
    // The name comes from the clock's minute without zero padding: hour 9 and minute 5 end it in
    // _9_5.txt, so starts within the same minute share one file.
    return "His_" + std::to_string(when.year) + "_" + std::to_string(when.month) + "_" + std::to_string(when.day) +
           "_" + std::to_string(when.hour) + "_" + std::to_string(when.minute) + ".txt";
}

bool createHistoryFile(ProgramState& state, Host& host, const std::string& programFolder)
{
    const LocalDateTime now = host.clock->now();
    // The ring starts again at row 1 with each new file.
    state.history.HistoryRow = 1;
    state.history.HistoryFileName = programFolder + "/History/" + historyFileName(now);
    state.history.HeaderLines = quotedCsvLine({"KV-310 Alarm history", "    Data  : ", formatShortDate(now)}) +
                                quotedCsvLine({"Time", "Channel", "Contain"});
    // An earlier start in the same minute keeps its history and its header.
    const FileWrite written = appendToFile(state.history.HistoryFileName, {}, state.history.HeaderLines);
    // Start-up tells this failure itself; History_Write does not tell it again.
    state.history.FileErrorTold = written.error;
    // Reports whether that first append succeeded.
    return static_cast<bool>(written);
}

std::string historyFileFailureNotice(const std::string& path, int error)
{
    // The usual file-failure notice, plus a line saying the window still shows the alarms.
    return fileFailureNotice(path, error,
                             "Alarms are still shown in the history window; the file gets them again as soon as "
                             "it can be written.");
}

} // namespace vantrel
