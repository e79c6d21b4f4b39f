#include "device/line_gate.h"

#include <thread>

namespace vantrel {

void LineGate::lock() { m_mutex.lock(); }

void LineGate::unlock() { m_mutex.unlock(); }

void LineGate::lockForLine()
{
    m_lineWaiting.fetch_add(1, std::memory_order_acq_rel);
    m_mutex.lock();
    m_lineEntries.fetch_add(1, std::memory_order_acq_rel);
    m_lineWaiting.fetch_sub(1, std::memory_order_acq_rel);
}

void LineGate::letLineIn()
{
    if (!lineWaiting())
        return;
    const unsigned entries = m_lineEntries.load(std::memory_order_acquire);
    m_mutex.unlock();
    // The line is already queued on the mutex: this is a hand-over of a few
    // microseconds, not a wait for the wire.
    while (m_lineEntries.load(std::memory_order_acquire) == entries && lineWaiting())
        std::this_thread::yield();
    m_mutex.lock();
}

} // namespace vantrel
