// The polling timer's work: one request per tick, either the next monitor
// read or the job another window queued through PendingJob.
#pragma once

#include "core/program_state.h"
#include "device/device_commands.h"

#include <functional>
#include <optional>

namespace vantrel {

// The transfer and copy jobs that run on the tick while a transfer owns the line.
struct TransferJobs {
    std::function<void()> send;    // SetTRsend, then the dialog's bookkeeping
    std::function<void()> receive; // SetTRecive, then the dialog's bookkeeping
    std::function<void()> copy;    // the unit-to-unit copy
};

class PollingCycle {
public:
    explicit PollingCycle(DeviceCommands& commands);
    ~PollingCycle();
    PollingCycle(const PollingCycle&) = delete;
    PollingCycle& operator=(const PollingCycle&) = delete;

    void tick(); // tmrComm_Timer, every 10 ms
    void PollStep();

    TransferJobs jobs;

private:
    void advanceCycle();

    DeviceCommands& m_commands;
    ProgramState& m_state;
    bool m_inTick = false;
    std::optional<LocalDateTime> m_lastRedraw; // the second of the last monitor redraw
};

} // namespace vantrel
