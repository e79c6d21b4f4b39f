// The line as the program runs it, on the test's one thread: a tick holds
// the gate as the line's thread does, every request lets it go while it is on
// the wire (WireUnlock), and the windows' side acts only where it finds the
// gate free: between ticks, or inside a request (from a FakeLink responder).
// A window action that finds the gate held is a hand-over that is not there.
#pragma once

#include "device/device_commands.h"
#include "device/line_gate.h"

#include <gtest/gtest.h>

namespace vantrel::test {

struct GatedLine {
    explicit GatedLine(DeviceCommands& commands) { commands.setGate(&gate); }

    // One tick of the line's thread.
    template <class Tick> void tick(Tick&& run)
    {
        gate.lockForLine();
        run();
        gate.unlock();
    }
    // A window event handled on the windows' thread. False when the gate was held.
    template <class Action> bool windows(Action&& action)
    {
        if (!gate.try_lock()) {
            ADD_FAILURE() << "the windows' side found the gate held";
            return false;
        }
        action();
        gate.unlock();
        return true;
    }

    LineGate gate;
};

} // namespace vantrel::test
