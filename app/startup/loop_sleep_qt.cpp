/*
 * Adds up the time the event loop spent blocked. aboutToBlock stamps a start, and awake or
 * takeSleptMs closes that sleep into the running total, which takeSleptMs hands out and then sets
 * back to zero.
 */
#include "startup/loop_sleep_qt.h"

#include <QAbstractEventDispatcher>

namespace vantrel {

LoopSleep::LoopSleep()
{
    // Emitted on this thread: before the loop sleeps, and when it wakes.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
        [this] { m_since = std::chrono::steady_clock::now(); }, Qt::DirectConnection);
    connect(
        dispatcher, &QAbstractEventDispatcher::awake, this, [this] { wokeUp(); }, Qt::DirectConnection);
}

void LoopSleep::wokeUp()
{
    // With no stamp, no sleep is under way, so an awake without an aboutToBlock, or a second call,
    // adds nothing.
    if (!m_since)
        return;
    m_sleptMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *m_since).count();
    m_since.reset();
}

double LoopSleep::takeSleptMs()
{
    wokeUp();
    const double slept = m_sleptMs;
    m_sleptMs = 0;
    return slept;
}

} // namespace vantrel
