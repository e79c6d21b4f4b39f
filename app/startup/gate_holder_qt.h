// The windows' thread holds the line's gate while it handles events and lets
// it go whenever its event loop waits, at any depth (a modal dialog's loop
// too): it is let go before the loop waits and taken again by the next event
// or when the loop wakes. A loop that never waits hands it over between two
// whole events: the line, finding it held, posts an event here, and the
// loop delivers it after the event it is handling has ended (never inside a
// handler or a sendEvent nested in one, which may be half way through a
// change the line must not see).
#pragma once

#include "device/line_gate.h"

#include <QObject>

#include <atomic>

namespace vantrel {

class WindowsHoldTheGate final : public QObject {
public:
    // Takes the gate at once: the caller is the windows' thread, busy.
    explicit WindowsHoldTheGate(LineGate& gate);
    ~WindowsHoldTheGate() override;
    WindowsHoldTheGate(const WindowsHoldTheGate&) = delete;
    WindowsHoldTheGate& operator=(const WindowsHoldTheGate&) = delete;

    bool held() const { return m_held; }
    // For a wait outside the event loop (joining the line's thread).
    void release();
    void take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    LineGate& m_gate;
    bool m_held = false;
    std::atomic<bool> m_letInPosted{false}; // one "let the line in" event at a time
};

} // namespace vantrel
