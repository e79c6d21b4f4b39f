// The polling cycle driven at its 10 ms tick against 32 simulated units at
// 19200 bit/s: how close a full cycle comes to the line's own time, and how
// little CPU the program spends meanwhile.
#include "bench_host.h"
#include "bench_util.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "monitor/polling_cycle.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace vantrel;
using vantrel::bench::cpuSeconds;
using vantrel::bench::print;

namespace {

constexpr int kUnits = 32;
constexpr double kBaud = 19200;
constexpr double kTurnaroundMs = 2;
constexpr double kCharsPerRead = 11 + 15;
constexpr int kCycles = 3;

} // namespace

int main()
{
    vantrel::test::TempFolder folder("poll-bench");
    vantrel::test::SimProcess sim(
        {"--units", std::to_string(kUnits), "--baud", "19200", "--turnaround", std::to_string(kTurnaroundMs)});
    folder.linkPort(1, sim.path());

    StdCommClient comm;

    comm.setLinePaced(true); // the simulator paces its replies at 19200 bit/s
    comm.setPort("COM1");
    comm.setBaudRate("19200");
    if (!comm.PortOpen()) {
        std::fprintf(stderr, "poll_bench: the simulator's line did not open\n");
        return 1;
    }
    comm.setEventsCheck(true);

    ProgramState state;
    state.conditions.UnitCount = kUnits;

    vantrel::bench::StderrPrompter prompter;
    vantrel::bench::SystemWallClock clock;
    vantrel::bench::PollCycleCounter cycles;
    Host host;
    host.prompter = &prompter;
    host.clock = &clock;
    LineOwner owner(state);
    owner.lineUp();
    owner.setMode(CommModeValue::Monitoring);
    DeviceCommands commands(state, owner, comm, host);
    PollingCycle cycle(commands);

    // One cycle to settle, then the measured ones. Ticks come every 10 ms as a
    // window timer gives them: a late tick fires at once, never twice.
    using Clock = std::chrono::steady_clock;
    const auto tickEvery = std::chrono::milliseconds(10);
    auto nextTick = Clock::now();
    auto runUntil = [&](int target) {
        while (cycles.cycles() < target) {
            std::this_thread::sleep_until(nextTick);
            cycle.tick();
            cycles.observe(state.poll.PollUnit, state.poll.PollItem);
            nextTick = std::max(nextTick + tickEvery, Clock::now());
        }
    };
    runUntil(1);
    const double cpu0 = cpuSeconds();
    const double sched0 = vantrel::bench::schedSeconds();
    const double switches0 = vantrel::bench::voluntarySwitches();
    const auto t0 = Clock::now();
    runUntil(1 + kCycles);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    const double sched = vantrel::bench::schedSeconds() - sched0;
    const double switches = vantrel::bench::voluntarySwitches() - switches0;

    int failed = 0;
    for (int u = 0; u < kUnits; ++u)
        failed += state.devices[u].CommFailed;
    const double readsPerCycle = kUnits * kMonitorItemCount;
    const double wirePerCycle = readsPerCycle * (kCharsPerRead * 10 / kBaud + kTurnaroundMs / 1000);
    const double perCycle = wall / kCycles;
    print("poll_cycle_seconds", perCycle);
    print("poll_cycle_wire_seconds", wirePerCycle);
    print("poll_cycle_wire_ratio", perCycle / wirePerCycle);
    print("poll_cpu_fraction", cpu / wall);
    print("poll_cpu_fraction_scheduler", sched / wall);
    print("poll_wakeups_per_read", switches / (readsPerCycle * kCycles));
    print("poll_failed_units", failed);
    return failed == 0 ? 0 : 1;
}
