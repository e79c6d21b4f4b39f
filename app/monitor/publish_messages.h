// What goes to the broker: the topics under one prefix and their JSON
// payloads, made from the program's records. Pure: the same records and time
// give the same bytes.
#pragma once

#include "core/program_state.h"
#include "monitor/alarm_history.h"
#include "platform/host.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// <prefix>/unit/<n>  retained, one per connected unit ("No. n")
// <prefix>/event     not retained, one per alarm or time-signal edge
// <prefix>/line      retained, the serial line's state
// <prefix>/status    retained, this program: online, stopped, or (the broker's
//                    last will) offline
struct PublishTopics {
    std::string prefix;
    std::string unit(int unit) const { return prefix + "/unit/" + std::to_string(unit); }
    std::string event() const { return prefix + "/event"; }
    std::string line() const { return prefix + "/line"; }
    std::string status() const { return prefix + "/status"; }
};

// A JSON string: quoted, escaped; a byte that is not part of valid UTF-8
// becomes U+FFFD.
std::string jsonString(std::string_view utf8);

// "2026-12-13T22:30:01", the program's local time.
std::string isoLocalTime(const LocalDateTime& when);

// One unit's values as the monitor shows them, beside the raw values, with
// its status, alarm and time-signal bits and their meanings: the fields from
// "pv" on, as one object.
std::string unitValuesJson(const ProgramState& state, int unit);

// A unit's values and when they were read.
struct UnitValues {
    std::string json; // unitValuesJson
    LocalDateTime readAt;
};

// One unit's message at `now`: whether it is failing, whether it was ever
// read, and `values` with the time they were read ("valuesTime"). Without
// values, or never read, the value fields are null.
std::string unitPayload(const ProgramState& state, int unit, const LocalDateTime& now, bool failed,
                        const UnitValues* values);
// The unit as its row holds it now: failed as the row says, values read now.
std::string unitPayload(const ProgramState& state, int unit, const LocalDateTime& now);

// One history entry: the same date, time, channel and message as the history
// file's line and window, the event's name and its new state. `seq` counts
// the events of one run of the program from 1, and `run` names that run (when
// it started), so a subscriber tells a repeat by both.
std::string eventPayload(const HistoryEntry& entry, uint64_t seq, const std::string& run);

// "open", "lost" (`lost`: it was up until now) or "reopening", with the port,
// the reason and the main window's text.
std::string linePayload(const LineState& line, bool lost, const std::string& port, const LocalDateTime& now);

// This program as a whole: `state` "online", "stopped" or "offline", and
// when it began to publish (the payloads are made then: a last will cannot
// know when it is sent).
std::string statusPayload(std::string_view state, const std::string& port, const LocalDateTime& since);

} // namespace vantrel
