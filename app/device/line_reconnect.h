// Reopening the port while the line is down: one attempt every few seconds,
// driven by the line's tick and timed by an injected millisecond clock.
#pragma once

#include "core/program_state.h"
#include "device/line_owner.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// What an attempt to reopen the port came to; a plain bool converts to it.
struct ReopenResult {
    bool opened = false;
    // The device the line was open on is gone: its reason replaces the one a
    // lost line was lost for.
    bool deviceMissing = false;

    ReopenResult(bool opened = false) : opened(opened) {}
    static ReopenResult deviceGone()
    {
        ReopenResult r;
        r.deviceMissing = true;
        return r;
    }
};

// Closes and reopens the port; on failure fills `reason` with the system's words.
using ReopenPort = std::function<ReopenResult(std::string& reason)>;

class LineReconnect {
public:
    LineReconnect(LineOwner& owner, ProgramState& state, ReopenPort reopen);

    // Call often (from the line's tick); tries to reopen when the line is down
    // and an attempt is due. True when this call brought the line back.
    bool poll(int64_t nowMs);

    static constexpr int64_t kRetryMs = kLineRetrySeconds * 1000;

private:
    LineOwner& m_owner;
    ProgramState& m_state;
    ReopenPort m_reopen;
    bool m_waiting = false; // an attempt is scheduled at m_dueMs
    int64_t m_dueMs = 0;
};

} // namespace vantrel
