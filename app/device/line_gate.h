// What the line and the windows share (the program's records, the line's
// owner and its listeners) is touched under one gate. The thread that runs
// the line holds it except while a request is on the wire; the window side
// holds it while it handles an event. So the windows wait at most for the
// line's bookkeeping between two requests, never for a reply.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vantrel {

class LineGate {
public:
    // Lockable, for std::lock_guard and std::unique_lock.
    void lock();
    void unlock();
    bool try_lock() { return m_mutex.try_lock(); }

    // The line asks for the gate: a holder that can let go (the window side
    // between two events) does, so the line is not kept from its next request.
    bool lineWaiting() const { return m_lineWaiting.load(std::memory_order_acquire) > 0; }
    void lockForLine();
    // For the windows' side, holding the gate between two events: when the
    // line waits for it, hands it over and takes it back once the line has
    // had it (a plain unlock and lock could take it straight back).
    void letLineIn();

    // The longest the windows' side waited for the gate (lock and letLineIn),
    // for the benches: it is what the line's bookkeeping cost the screen.
    std::chrono::nanoseconds longestWindowsWait() const
    {
        return std::chrono::nanoseconds(m_longestWait.load(std::memory_order_relaxed));
    }

private:
    void noteWait(std::chrono::steady_clock::time_point since);

    std::mutex m_mutex;
    std::atomic<int> m_lineWaiting{0};
    std::atomic<unsigned> m_lineEntries{0}; // times the line got the gate
    std::atomic<int64_t> m_longestWait{0};  // nanoseconds
};

// The gate let go while a request is on the wire, taken back after it.
// Without a gate (one thread does everything) nothing happens.
class WireUnlock {
public:
    explicit WireUnlock(LineGate* gate) : m_gate(gate)
    {
        if (m_gate)
            m_gate->unlock();
    }
    ~WireUnlock()
    {
        if (m_gate)
            m_gate->lockForLine();
    }
    WireUnlock(const WireUnlock&) = delete;
    WireUnlock& operator=(const WireUnlock&) = delete;

private:
    LineGate* m_gate;
};

} // namespace vantrel
