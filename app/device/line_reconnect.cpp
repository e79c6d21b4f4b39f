#include "device/line_reconnect.h"

#include "device/device_commands.h"

#include <utility>

namespace vantrel {

LineReconnect::LineReconnect(LineOwner& owner, ProgramState& state, ReopenPort reopen)
    : m_owner(owner), m_state(state), m_reopen(std::move(reopen))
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
        if (m_state.line.Status == LineStatus::NotOpened || attempt.deviceMissing)
            m_owner.setLineReason(reason);
        return false;
    }
    m_waiting = false;
    m_owner.lineUp();
    return true;
}

} // namespace vantrel
