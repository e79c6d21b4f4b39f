/*
 * Each delivery measures the time since the previous delivery, less the time set aside, and keeps
 * the longest such span with when it began and which event came before it.
 */
#include "startup/loop_blocks.h"

namespace vantrel {

void LoopBlocks::delivered(int64_t nowMs, double asideMs, const char* receiver, int type)
{
    // A span that comes out negative never replaces the longest, which starts at zero.
    const auto held = static_cast<int64_t>(static_cast<double>(nowMs - m_lastMs) - asideMs);
    if (held > m_longestMs) {
        m_longestMs = held;
        m_longestAt = static_cast<double>(m_lastMs) / 1000.0;
        m_longestAfter =
            m_lastReceiver ? std::string(m_lastReceiver) + " event " + std::to_string(m_lastType) : "the start";
    }
    m_lastMs = nowMs;
    m_lastReceiver = receiver;
    m_lastType = type;
}

} // namespace vantrel
