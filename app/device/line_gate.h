// What the line and the windows share (the program's records, the line's
// owner and its listeners) is touched under one gate. The thread that runs
// the line holds it except while a request is on the wire; the window side
// holds it while it handles an event. So the windows wait at most for the
// line's bookkeeping between two requests, never for a reply.
//
// The hand-overs, and only these:
// - The line lets go inside DeviceCommands::send, for the wire (WireUnlock,
//   the one place it is made), and between two ticks.
// - The windows let go when their event loop waits, and between two whole
//   events of the loop when the line asks (a posted event), never inside a
//   handler nor a sendEvent nested in one.
// Across a hand-over nothing may be held that the other side can change:
// the line keeps copies (the write it sends, the job it runs, the unit and
// item of its request), never a pointer or reference into the owner's queue
// or a window's state; a window handler finishes what it changes before it
// returns. What the line stores from a reply it stores after taking the gate
// back.
#pragma once

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

class LineGate {
public:
    // Lockable, for std::lock_guard and std::unique_lock.
    void lock();
    void unlock();
    bool try_lock();
    // Whether the calling thread holds the gate: a request made without it
    // would let go of a gate another thread holds.
    bool heldHere() const { return m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // The line asks for the gate: a holder that can let go (the window side
    // between two events) does, so the line is not kept from its next request.
    bool lineWaiting() const { return m_lineWaiting.load(std::memory_order_acquire) > 0; }
    void lockForLine();
    // Called on the line's thread when it finds the gate held and waits:
    // the windows' side is told to let it in between two events. Set before
    // the line's thread starts and cleared after it ends.
    void setLineWaits(std::function<void()> tell) { m_lineWaits = std::move(tell); }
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
    void taken() { m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed); }

    std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder{};
    std::function<void()> m_lineWaits;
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
        if (m_gate) {
            assert(m_gate->heldHere() && "a request made without holding the line's gate");
            m_gate->unlock();
        }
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
