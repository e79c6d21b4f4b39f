// The settings jobs on the line over kv310-sim, wired as the program wires
// them: the line's owner with the fake window side listening, the requests,
// and the polling tick running the owner's send, receive and copy jobs on a
// gated line (see gated_line.h).
#pragma once

#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "fakes/fake_host.h"
#include "fakes/gated_line.h"
#include "fakes/sim_line.h"
#include "korrin/korrin_comm.h"
#include "monitor/polling_cycle.h"
#include "settings/transfer_jobs.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

struct SimJobs {
    // A simulator with `simArgs` linked as COM1, `units` units polled, the
    // store at its defaults.
    void startJobs(std::vector<std::string> simArgs, int units)
    {
        startSimLine(folder, std::move(simArgs), sim, comm);
        openForMonitoring(*comm, state, line, units);
        if (::testing::Test::HasFatalFailure())
            return;
        Datainitial(state);
        commands = std::make_unique<DeviceCommands>(state, line, *comm, fake.host);
        cycle = std::make_unique<PollingCycle>(*commands);
        transfer = std::make_unique<SettingsTransfer>(*commands);
        cycle->runJob = [this](const LineJob& job) { transfer->runJob(job); };
        gated = std::make_unique<GatedLine>(*commands);
    }
    // One tick of the line's thread.
    void tick()
    {
        gated->tick([this] { cycle->tick(); });
    }
    // Line-side work of the test's own (setting a unit up, reading it back),
    // as a tick of the line's thread.
    template <class Work> decltype(auto) onLine(Work&& work) { return gated->tick(work); }
    // What the unit holds for `item`, read past the store.
    int16_t readFromUnit(int unit, int item)
    {
        const std::string reply = onLine([&] { return commands->request(unit, " ", item); });
        EXPECT_EQ(ClassifyReply(reply), ReplyClass::Ack) << hex4(item);
        return decodeHex16(comm->GetNData(reply, 0));
    }
    // `windowsSide` runs on the windows' side each time a request has gone
    // out and waits for its reply (the gate is free then); empty for none.
    void whileOnTheWire(std::function<void(std::string_view request)> windowsSide)
    {
        if (!windowsSide) {
            comm->setFrameHook({});
            return;
        }
        comm->setFrameHook([this, windowsSide = std::move(windowsSide)](const LineFrame& f) {
            if (f.kind == KC_FRAME_SENT && f.attempt == 1)
                gated->windows([&] { windowsSide(f.bytes); });
        });
    }
    // Ends the line and forgets the store, ready for another start.
    void stopJobs()
    {
        if (comm)
            comm->setFrameHook({});
        gated.reset();
        transfer.reset();
        cycle.reset();
        commands.reset();
        comm.reset();
        sim.reset();
        fake.prompter.notices.clear();
        fake.prompter.messages.clear();
        state = ProgramState{};
    }

    TempFolder folder{"settings-jobs"};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<StdCommClient> comm;
    ProgramState state;
    FakeHost fake;
    FakeLineOwner line{state, fake};
    std::unique_ptr<DeviceCommands> commands;
    std::unique_ptr<PollingCycle> cycle;
    std::unique_ptr<SettingsTransfer> transfer;
    std::unique_ptr<GatedLine> gated;
};

} // namespace vantrel::test
