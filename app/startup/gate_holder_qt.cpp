#include "startup/gate_holder_qt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace vantrel {

WindowsHoldTheGate::WindowsHoldTheGate(LineGate& gate) : m_gate(gate)
{
    take();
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
    // dispatcher does): each event takes the gate for itself.
    if (m_held)
        m_gate.letLineIn();
    else
        take();
    return false;
}

} // namespace vantrel
