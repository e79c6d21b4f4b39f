#include "startup/gate_holder_qt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace vantrel {

namespace {

const QEvent::Type kLetLineIn = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

WindowsHoldTheGate::WindowsHoldTheGate(LineGate& gate) : m_gate(gate)
{
    take();
    m_gate.setLineWaits([this] {
        if (!m_letInPosted.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(kLetLineIn));
    });
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Emitted on this thread: before the loop sleeps, and when it wakes.
    connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { release(); }, Qt::DirectConnection);
    connect(
        dispatcher, &QAbstractEventDispatcher::awake, this, [this] { take(); }, Qt::DirectConnection);
    QCoreApplication::instance()->installEventFilter(this);
}

WindowsHoldTheGate::~WindowsHoldTheGate()
{
    // The line's thread has ended (ThreadedLine stops it first).
    m_gate.setLineWaits({});
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    release();
}

void WindowsHoldTheGate::release()
{
    if (std::exchange(m_held, false))
        m_gate.unlock();
}

void WindowsHoldTheGate::take()
{
    if (!std::exchange(m_held, true))
        m_gate.lock();
}

bool WindowsHoldTheGate::eventFilter(QObject*, QEvent*)
{
    // A loop may hand out events after it said it would wait (the GLib
    // dispatcher does): such an event takes the gate for itself.
    take();
    return false;
}

void WindowsHoldTheGate::customEvent(QEvent* event)
{
    if (event->type() != kLetLineIn)
        return;
    // Delivered by the loop between two whole events.
    m_letInPosted = false;
    if (m_held)
        m_gate.letLineIn();
}

} // namespace vantrel
