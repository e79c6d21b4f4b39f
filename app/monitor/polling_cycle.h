// The line's tick, run by the line's thread holding the gate: one request
// per tick, either the next monitor read, the next write, or the job the
// line's owner holds (run to its end, the gate let go on the wire).
#pragma once

#include "core/program_state.h"
#include "device/device_commands.h"
#include "device/line_events.h"
#include "monitor/alarm_history.h"

#include <functional>
#include <optional>

namespace vantrel {

class PollingCycle final : public LineEvents {
public:
    explicit PollingCycle(DeviceCommands& commands);
    ~PollingCycle() override;
    PollingCycle(const PollingCycle&) = delete;
    PollingCycle& operator=(const PollingCycle&) = delete;

    void tick(); // the line's thread, every few milliseconds
    void PollStep();

    // Runs the owner's held send, receive, copy or on-demand settings read
    // to its end (startup wires them in).
    std::function<void(const LineJob& job)> runJob;

    // Every status read, the tick's own and those of start-up and the long
    // jobs, is followed by the alarm and event check.
    void statusRead(int unit) override;
    // Told of each alarm and time-signal edge the check records.
    HistoryListener historyRecorded;

private:
    void advanceCycle();

    DeviceCommands& m_commands;
    ProgramState& m_state;
    LineOwner& m_owner;
    std::optional<LocalDateTime> m_lastRedraw; // the second of the last monitor redraw
};

// Whether polling passes `unit` over after one unanswered item a pass: the
// option is on and the unit's last visit was cut short by its silence.
bool askedOneItemAPass(const ProgramState& state, int unit);

} // namespace vantrel
