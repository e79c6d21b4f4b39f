/*
 * Implements the gate's locking and hand-over. Each successful take records the holding thread,
 * which WireUnlock's check reads. A window-side lock that had to wait is timed into the
 * longest-wait figure. The line's own lock counts its entries, so letLineIn can tell when the
 * hand-over has really happened.
 */
#include "device/line_gate.h"

#include <thread>

namespace vantrel {

void LineGate::lock()
{
    // A free gate is taken without reading the clock, so only a contended lock is timed and can
    // raise the longest wait.
    if (!m_mutex.try_lock()) {
        const auto since = std::chrono::steady_clock::now();
        m_mutex.lock();
        noteWait(since);
    }
    taken();
}

bool LineGate::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    taken();
    return true;
}

void LineGate::noteWait(std::chrono::steady_clock::time_point since)
{
    const int64_t waited =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
    int64_t longest = m_longestWait.load(std::memory_order_relaxed);
    // Raises the maximum only if this wait is longer; a failed exchange reloads `longest` and
    // tries again, so two waiters cannot lose the larger value.
    while (waited > longest && !m_longestWait.compare_exchange_weak(longest, waited, std::memory_order_relaxed)) {
    }
}

void LineGate::unlock()
{
    m_holder.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
}

void LineGate::lockForLine()
{
    // Raised before trying, so a holder polling lineWaiting sees the line queued; lowered only
    // after m_lineEntries has grown, which is the change letLineIn's loop waits for.
    m_lineWaiting.fetch_add(1, std::memory_order_acq_rel);
    if (!m_mutex.try_lock()) {
        // The window side is told only when the gate is really held; a free gate is simply taken.
        if (m_lineWaits)
            m_lineWaits();
        m_mutex.lock();
    }
    taken();
    m_lineEntries.fetch_add(1, std::memory_order_acq_rel);
    m_lineWaiting.fetch_sub(1, std::memory_order_acq_rel);
}

void LineGate::letLineIn()
{
    // Nothing is waiting, so the gate is kept and no time is noted.
    if (!lineWaiting())
        return;
    const unsigned entries = m_lineEntries.load(std::memory_order_acquire);
    const auto since = std::chrono::steady_clock::now();
    unlock();
    // The line is already queued on the mutex: this is a hand-over of a few
    // microseconds, not a wait for the wire.
    while (m_lineEntries.load(std::memory_order_acquire) == entries && lineWaiting())
        std::this_thread::yield();
    m_mutex.lock();
    taken();
    noteWait(since);
}

} // namespace vantrel
