/*
 * Runs the line on a thread of its own while the windows keep the application's thread. The
 * constructor sends the owner's events through post() and gives the commands the shared gate. The
 * destructor stops the thread before removing both, so no tick runs without them. stop() lets go
 * of the windows' hold so the running tick can finish, then takes it back. PostedPrompter queues
 * each box to the windows' thread without waiting.
 */
#include "startup/threaded_line_qt.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace vantrel {

ThreadedLine::ThreadedLine(LineOwner& owner, DeviceCommands& commands, std::function<void()> tick)
    : m_owner(owner), m_commands(commands), m_thread(m_gate, std::move(tick), std::chrono::milliseconds(kTickMs))
{
    m_owner.postEvents([this](std::function<void()> fn) { post(std::move(fn)); });
    m_commands.setGate(&m_gate);
}

ThreadedLine::~ThreadedLine()
{
    stop();
    m_owner.postEvents(nullptr);
    m_commands.setGate(nullptr);
}

void ThreadedLine::start() { m_thread.start(); }

void ThreadedLine::stop()
{
    if (!m_thread.running())
        return;
    // The tick under way may need the gate to reach its end.
    m_holder.release();
    // Waits for the line's thread to end before the windows take the gate again.
    m_thread.stop();
    m_holder.take();
}

void ThreadedLine::post(std::function<void()> fn)
{
    // Queued on m_context, so fn runs on m_context's thread and is dropped if m_context is
    // destroyed first.
    QMetaObject::invokeMethod(&m_context, std::move(fn), Qt::QueuedConnection);
}

void ThreadedLine::waitUntil(const std::function<bool()>& done)
{
    // Already done: returns without entering a nested loop.
    if (done())
        return;
    QEventLoop loop;
    QTimer look;
    // Looks at `done` every 5 ms.
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start();
    loop.exec();
}

void PostedPrompter::message(const std::string& text, const std::string& title)
{
    QMetaObject::invokeMethod(
        &m_context, [this, text, title] { m_windows.message(text, title); }, Qt::QueuedConnection);
}

void PostedPrompter::notify(const std::string& text, const std::string& title)
{
    QMetaObject::invokeMethod(
        &m_context, [this, text, title] { m_windows.notify(text, title); }, Qt::QueuedConnection);
}

void PostedPrompter::standingNotice(const std::string& key, const std::string& text, const std::string& title)
{
    QMetaObject::invokeMethod(
        &m_context, [this, key, text, title] { m_windows.standingNotice(key, text, title); }, Qt::QueuedConnection);
}

void PostedPrompter::closeNotice(const std::string& key)
{
    QMetaObject::invokeMethod(
        &m_context, [this, key] { m_windows.closeNotice(key); }, Qt::QueuedConnection);
}

} // namespace vantrel
