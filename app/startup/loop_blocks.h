// The longest time the windows' event loop was held: from one event it
// delivered to the next, less the time it slept waiting in between (a sleeping
// loop is not a held one, however late the system wakes it) and the time told
// as another's (an unattended operator's saves, which wait for the disk).
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

class LoopBlocks {
public:
    // An event of `type` is delivered to an object of class `receiver` (a
    // name that lives as long as the run) at `nowMs` since the run began; the
    // loop slept, or spent on what is not counted, `asideMs` since the event before.
    void delivered(int64_t nowMs, double asideMs, const char* receiver, int type);

    int64_t longestMs() const { return m_longestMs; }
    double longestAtSeconds() const { return m_longestAt; } // when it began
    // The event it began with, "QTimer event 1", or "the start".
    const std::string& longestAfter() const { return m_longestAfter; }

private:
    int64_t m_lastMs = 0;
    const char* m_lastReceiver = nullptr; // none yet
    int m_lastType = 0;
    int64_t m_longestMs = 0;
    double m_longestAt = 0;
    std::string m_longestAfter;
};

} // namespace vantrel
