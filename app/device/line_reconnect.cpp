#include "device/line_reconnect.h"

#include "device/device_commands.h"

#include <utility>

namespace vantrel {

LineReconnect::LineReconnect(ProgramState& state, Host& host, ReopenPort reopen)
    : m_state(state), m_host(host), m_reopen(std::move(reopen))
{}

bool LineReconnect::poll(int64_t nowMs)
{
    if (!lineDown(m_state)) {
        m_waiting = false;
        return false;
    }
    // The first attempt waits a full period: the line has only just failed.
    if (!m_waiting) {
        m_waiting = true;
        m_dueMs = nowMs + kRetryMs;
        return false;
    }
    if (nowMs < m_dueMs)
        return false;
    m_dueMs = nowMs + kRetryMs;
    std::string reason;
    const ReopenResult attempt = m_reopen ? m_reopen(reason) : ReopenResult{};
    if (!attempt.opened) {
        // A lost line keeps the reason it was lost for, unless its device is
        // gone now; a port that never opened shows why the latest attempt failed.
        const bool shown = m_state.line.Status == LineStatus::NotOpened || attempt.deviceMissing;
        if (shown && !reason.empty() && reason != m_state.line.Reason) {
            m_state.line.Reason = reason;
            if (m_host.redrawMonitor)
                m_host.redrawMonitor();
        }
        return false;
    }
    m_waiting = false;
    markLineUp(m_state);
    if (m_host.redrawMonitor)
        m_host.redrawMonitor();
    return true;
}

} // namespace vantrel
