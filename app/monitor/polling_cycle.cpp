/*
 * Each tick asks the line's owner what to do next and does exactly one thing: nothing, one polling
 * step, or the held job handed to runJob. Polling walks a cursor (PollUnit, PollItem) through
 * every monitor item of one unit, then on to the next unit. After the last unit, the cursor wraps
 * and the pass and monitor events are raised. The owner must outlive this object, which listens to
 * it from construction to destruction, and every status read it reports runs the alarm check.
 */
#include "monitor/polling_cycle.h"

#include "monitor/alarm_history.h"

namespace vantrel {

PollingCycle::PollingCycle(DeviceCommands& commands)
    : m_commands(commands), m_state(commands.state()), m_owner(commands.owner())
{
    // Registers so the owner's status reads reach statusRead; the destructor's unlisten undoes it.
    m_owner.listen(*this);
}

PollingCycle::~PollingCycle() { m_owner.unlisten(*this); }

void PollingCycle::statusRead(int unit) { AlarmChk(m_state, m_commands.host(), unit, historyRecorded); }

void PollingCycle::tick()
{
    switch (m_owner.next()) {
    case TickWork::Nothing: break;
    case TickWork::Poll: PollStep(); break;
    case TickWork::Job:
        if (runJob) {
            const LineJob job = *m_owner.heldJob(); // the owner lets go of it when it ends
            runJob(job);
        }
        break;
    }
}

void PollingCycle::advanceCycle()
{
    PollState& p = m_state.poll;
    // Items of one unit come first: with 4 monitor items, PollItem runs 0, 1, 2, 3, and only then
    // does PollUnit move on.
    if (p.PollItem < kMonitorItemCount - 1) {
        ++p.PollItem;
        return;
    }
    p.PollItem = 0;
    Host& host = m_commands.host();
    // The last unit ends the pass: the cursor wraps to unit 0, and the redraw clock restarts from
    // this moment.
    if (p.PollUnit >= m_state.conditions.UnitCount - 1) {
        p.PollUnit = 0;
        // A pass over a port that is not open asked nothing.
        if (m_owner.portOpened())
            m_commands.events().passRead();
        m_commands.events().monitorRead();
        if (host.clock)
            m_lastRedraw = host.clock->now();
    } else {
        ++p.PollUnit;
        // A cycle slowed by time-outs still shows what it has read, once a second.
        if (host.clock) {
            const LocalDateTime now = host.clock->now();
            if (!m_lastRedraw) {
                m_lastRedraw = now;
            } else if (now.secondOfDay() != m_lastRedraw->secondOfDay() || now.day != m_lastRedraw->day) {
                m_commands.events().monitorRead();
                m_lastRedraw = now;
            }
        }
    }
}

void PollingCycle::PollStep()
{
    // With the port closed, the cursor still moves, so passes and redraws go on without any
    // request.
    if (!m_owner.portOpened()) {
        advanceCycle();
        return;
    }
    // Pending writes take the tick before any read, and the cursor stays where it is.
    if (m_owner.writesWaiting()) {
        m_commands.SendWriteRequest();
        return;
    }
    const int u = m_state.poll.PollUnit;
    // A cursor outside the device table is reset to 0 and the tick ends without a request.
    if (u < 0 || u >= kMaxUnits) {
        m_state.poll.PollUnit = 0;
        return;
    }
    DeviceRow& d = m_state.devices[u];
    // A watch value of 2 spends this tick re-reading the unit's tuned settings, then clears the
    // watch.
    if (d.AutoTuneWatch == 2) {
        m_commands.ReReadTunedSettings(u);
        d.AutoTuneWatch = 0;
        return;
    }
    if (m_owner.quitRequested())
        return;
    // The cursor is set to the last item so that advanceCycle moves straight to the next unit.
    if (m_commands.passOver(u, m_commands.readMonitorItem(u, m_state.poll.PollItem)))
        m_state.poll.PollItem = kMonitorItemCount - 1; // the rest of its items wait for the next pass
    advanceCycle();
}

bool askedOneItemAPass(const ProgramState& state, int unit)
{
    return validUnit(unit) && unit < state.conditions.UnitCount && state.pollOptions.AskSilentOnce &&
           state.devices[unit].AskedOneItem;
}

} // namespace vantrel
