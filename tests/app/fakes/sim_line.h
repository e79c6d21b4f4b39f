// kv310-sim behind COM1 of a test's program folder and the client on it.
#pragma once

#include "core/program_state.h"
#include "device/line_owner.h"
#include "device/std_comm_client.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::test {

// Starts the simulator, links it as the folder's COM1 and makes the client,
// which is told that the simulator writes each reply at once.
inline void startSimLine(TempFolder& folder, std::vector<std::string> simArgs, std::unique_ptr<SimProcess>& sim,
                         std::unique_ptr<StdCommClient>& comm)
{
    sim = std::make_unique<SimProcess>(std::move(simArgs));
    folder.linkPort(1, sim->path());
    comm = std::make_unique<StdCommClient>();
    comm->setLinePaced(false);
}

// The line open as monitoring leaves it (19200 bit/s, events check on) and the
// state polling `units` units.
inline void openForMonitoring(StdCommClient& comm, ProgramState& state, LineOwner& owner, int units)
{
    comm.setPort("COM1");
    comm.setBaudRate("19200");
    ASSERT_TRUE(comm.PortOpen());
    comm.setEventsCheck(true);
    state.conditions.UnitCount = static_cast<int16_t>(units);
    owner.lineUp();
    owner.setMode(CommModeValue::Connected);
}

} // namespace vantrel::test
