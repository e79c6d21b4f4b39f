#include "device/line_gate.h"

namespace vantrel {

void LineGate::lock() { m_mutex.lock(); }

void LineGate::unlock() { m_mutex.unlock(); }

void LineGate::lockForLine()
{
    m_lineWaiting.fetch_add(1, std::memory_order_relaxed);
    m_mutex.lock();
    m_lineWaiting.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace vantrel
