// The windows' thread holds the line's gate only while it handles events: the
// line gets it whenever the loop waits, inside a nested loop too, and between
// two events when the loop never waits at all.
#include "device/line_thread.h"
#include "fakes/qt_app.h"
#include "startup/gate_holder_qt.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

TEST(WindowsHoldTheGate, TheLineGetsItWhenTheLoopWaitsAndBetweenBusyEvents)
{
    test::qtApp();
    LineGate gate;
    std::atomic<int> ticks{0};
    WindowsHoldTheGate holder(gate);
    EXPECT_TRUE(holder.held());
    LineThread line(
        gate, [&] { ++ticks; }, 1ms);
    line.start();

    struct Case {
        const char* name;
        bool busy;   // a zero timer keeps the loop from ever waiting
        bool nested; // the events run in a loop inside an event, as a modal dialog's do
    } cases[] = {{"idle loop", false, false}, {"busy loop", true, false}, {"nested busy loop", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool heldInEvents = true;
        QTimer busy;
        busy.setInterval(0);
        QObject::connect(&busy, &QTimer::timeout, [&] { heldInEvents = heldInEvents && holder.held(); });
        if (c.busy)
            busy.start();
        const int before = ticks;
        QEventLoop loop;
        QTimer wake; // the loop waits for events, as the program's does; this one comes every 5 ms
        wake.start(5);
        auto until = [&] {
            // Until the line has ticked a few times, or a generous bound.
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (ticks < before + 20 && std::chrono::steady_clock::now() < end)
                loop.processEvents(QEventLoop::WaitForMoreEvents);
        };
        if (c.nested)
            QTimer::singleShot(0, [&] {
                until();
                loop.quit();
            });
        else
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        if (!c.nested)
            until();
        busy.stop();
        EXPECT_GE(ticks, before + 20);
        EXPECT_TRUE(heldInEvents);
    }
    holder.release(); // the line's last tick may wait for the gate
    line.stop();
}

// Inside a handler the windows keep the gate, whatever events it sends on:
// a show, hide or resize sent from a handler may come half way through a
// change. The line gets in once the handler has returned.
TEST(WindowsHoldTheGate, ANestedSendEventDoesNotLetTheLineIn)
{
    test::qtApp();
    LineGate gate;
    std::atomic<int> ticks{0};
    WindowsHoldTheGate holder(gate);
    LineThread line(
        gate, [&] { ++ticks; }, 1ms);
    line.start();

    QObject target;
    int ticksAfterSends = -1, ticksBefore = -1;
    bool lineWaited = false;
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        // The line asks for the gate while this handler holds it.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!gate.lineWaiting() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        lineWaited = gate.lineWaiting();
        ticksBefore = ticks;
        for (int i = 0; i < 20; ++i) {
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&target, &event);
            std::this_thread::sleep_for(1ms);
        }
        ticksAfterSends = ticks;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    loop.exec();
    EXPECT_TRUE(lineWaited);
    EXPECT_EQ(ticksAfterSends, ticksBefore);
    // Once the handler is over, the line is let in (the loop's next event or wait).
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (ticks <= ticksBefore && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_GT(ticks, ticksBefore);
    holder.release();
    line.stop();
}

} // namespace
