#include "monitor/polling_cycle.h"

#include "monitor/alarm_history.h"

namespace vantrel {

PollingCycle::PollingCycle(DeviceCommands& commands) : m_commands(commands), m_state(commands.state())
{
    // Every status read, the tick's own and those of start-up and the long
    // jobs, is followed by the alarm and event check.
    m_commands.statusRead = [this](int unit) { AlarmChk(m_state, m_commands.host(), unit); };
}

PollingCycle::~PollingCycle() { m_commands.statusRead = nullptr; }

void PollingCycle::tick()
{
    // Long jobs yield to the window system between requests; a tick arriving
    // meanwhile must not start a second transaction on the same line.
    if (m_inTick)
        return;
    m_inTick = true;
    if (m_state.CommMode == CommModeValue::NotConnected) {
        // not connected yet
    } else if (m_state.CommMode != CommModeValue::Transfer) {
        PollStep();
    } else {
        switch (m_state.PendingJob) {
        case PendingJobValue::None:
        // The copy dialog is not modal: a write queued while it is open goes
        // out between its jobs.
        case PendingJobValue::Write: PollStep(); break;
        case PendingJobValue::Send:
            if (jobs.send)
                jobs.send();
            break;
        case PendingJobValue::Receive:
            if (jobs.receive)
                jobs.receive();
            break;
        case PendingJobValue::Stop:
            // A STOP with no job running: give the line back to polling. A 4 left
            // behind would cut short the next on-demand receive.
            m_state.CommMode = CommModeValue::Monitoring;
            m_state.PendingJob = PendingJobValue::None;
            break;
        case PendingJobValue::Copy:
            if (jobs.copy)
                jobs.copy();
            break;
        default: break;
        }
    }
    m_inTick = false;
}

void PollingCycle::advanceCycle()
{
    PollState& p = m_state.poll;
    if (p.PollItem < kMonitorItemCount - 1) {
        ++p.PollItem;
        return;
    }
    p.PollItem = 0;
    Host& host = m_commands.host();
    if (p.PollUnit >= m_state.conditions.UnitCount - 1) {
        p.PollUnit = 0;
        if (host.redrawMonitor)
            host.redrawMonitor();
        if (host.clock)
            m_lastRedraw = host.clock->now();
    } else {
        ++p.PollUnit;
        // A cycle slowed by time-outs still shows what it has read, once a second.
        if (host.clock && host.redrawMonitor) {
            const LocalDateTime now = host.clock->now();
            if (!m_lastRedraw) {
                m_lastRedraw = now;
            } else if (now.secondOfDay() != m_lastRedraw->secondOfDay() || now.day != m_lastRedraw->day) {
                host.redrawMonitor();
                m_lastRedraw = now;
            }
        }
    }
}

void PollingCycle::PollStep()
{
    if (!m_state.PortOpened) {
        advanceCycle();
        return;
    }
    if (m_state.PendingJob == PendingJobValue::Write) {
        m_commands.SendWriteRequest();
        return;
    }
    if (m_state.PendingJob == PendingJobValue::Send)
        return;
    const int u = m_state.poll.PollUnit;
    if (u < 0 || u >= kMaxUnits) {
        m_state.poll.PollUnit = 0;
        return;
    }
    DeviceRow& d = m_state.devices[u];
    if (d.AutoTuneWatch == 2) {
        m_commands.ReReadTunedSettings(u);
        d.AutoTuneWatch = 0;
        return;
    }
    if (m_state.QuitRequested)
        return;
    m_commands.readMonitorItem(u, m_state.poll.PollItem);
    advanceCycle();
}

} // namespace vantrel
