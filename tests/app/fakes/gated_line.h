// The line as the program runs it, on the test's one thread: a tick holds
// the gate as the line's thread does, every request lets it go while it is on
// the wire (WireUnlock), and the windows' side acts only where it finds the
// gate free: between ticks, or inside a request (from a FakeLink responder).
// A window action that finds the gate held is a hand-over that is not there.
#pragma once

#include "device/device_commands.h"
#include "device/line_gate.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace vantrel::test {

struct GatedLine {
    explicit GatedLine(DeviceCommands& commands) : m_commands(commands) { commands.setGate(&gate); }

    // One tick of the line's thread; what `run` returns.
    template <class Tick> decltype(auto) tick(Tick&& run)
    {
        gate.lockForLine();
        const std::lock_guard held(gate, std::adopt_lock);
        return run();
    }
    // A window event handled on the windows' thread. False when the gate was held.
    template <class Action> bool windows(Action&& action)
    {
        if (!gate.try_lock()) {
            ADD_FAILURE() << "the windows' side found the gate held";
            return false;
        }
        const std::lock_guard held(gate, std::adopt_lock);
        action();
        return true;
    }

    // A unit's first choice as the program makes it: the windows queue the
    // on-demand read, the line's next tick runs it. Nothing when the owner
    // refuses the job (another holds the line).
    std::optional<ReceiveResult> readUnitSettings(int unit)
    {
        uint32_t id = 0;
        windows([&] { id = m_commands.owner().submit(PendingJobValue::SettingsRead, unit); });
        if (id == 0)
            return std::nullopt;
        return tick([&] { return m_commands.EnsureUnitSettings(*m_commands.owner().heldJob()); });
    }

    LineGate gate;

private:
    DeviceCommands& m_commands;
};

} // namespace vantrel::test
