// The thread that runs the line: the polling tick at its interval, holding
// the gate (see line_gate.h) for all but the wire. The windows' thread never
// waits for a reply; it takes the gate only to touch what both share.
#pragma once

#include "device/line_gate.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

class LineThread {
public:
    LineThread(LineGate& gate, std::function<void()> tick, std::chrono::milliseconds interval);
    ~LineThread(); // stops it
    LineThread(const LineThread&) = delete;
    LineThread& operator=(const LineThread&) = delete;

    void start();
    // Ends after the tick under way, if any, and waits for the thread. The
    // caller must not hold the gate: the tick may need it to finish.
    void stop();
    bool running() const { return m_thread.joinable(); }

private:
    void run();

    LineGate& m_gate;
    std::function<void()> m_tick;
    std::chrono::milliseconds m_interval;
    std::thread m_thread;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stop = false; // under m_wakeMutex
};

} // namespace vantrel
