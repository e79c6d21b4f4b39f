#include "device/line_thread.h"

#include <algorithm>

namespace vantrel {

LineThread::LineThread(LineGate& gate, std::function<void()> tick, std::chrono::milliseconds interval)
    : m_gate(gate), m_tick(std::move(tick)), m_interval(interval)
{}

LineThread::~LineThread() { stop(); }

void LineThread::start()
{
    if (m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_wakeMutex);
        m_stop = false;
    }
    m_thread = std::thread([this] { run(); });
}

void LineThread::stop()
{
    {
        const std::lock_guard lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LineThread::run()
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    for (;;) {
        {
            std::unique_lock wait(m_wakeMutex);
            // The tick's rhythm as the window timer kept it: a tick that ran
            // long is followed by the next at once (no sleep), not by a burst.
            if (Clock::now() >= next ? m_stop : m_wake.wait_until(wait, next, [this] { return m_stop; }))
                return;
        }
        {
            m_gate.lockForLine();
            const std::lock_guard held(m_gate, std::adopt_lock);
            m_tick();
        }
        next = std::max(next + m_interval, Clock::now());
    }
}

} // namespace vantrel
