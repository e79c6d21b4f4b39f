// How long the windows' event loop slept waiting for events, from the
// dispatcher's aboutToBlock to its awake or its next event, at any depth of
// loop: a sleeping loop is not a held one, however late the system wakes it.
// Made on the windows' thread; made before another watcher of the dispatcher
// (the line's gate holder), a wait for the gate on waking counts as running.
#pragma once

#include <QObject>

#include <chrono>
#include <optional>

namespace vantrel {

class LoopSleep final : public QObject {
public:
    LoopSleep();
    // The loop runs again (an event is delivered): ends a sleep under way.
    void wokeUp();
    // The milliseconds slept since the last call.
    double takeSleptMs();

private:
    std::optional<std::chrono::steady_clock::time_point> m_since;
    double m_sleptMs = 0;
};

} // namespace vantrel
