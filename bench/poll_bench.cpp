// The polling cycle driven at its 10 ms tick by the line's own thread, as the
// program runs it, against 32 simulated units at 19200 bit/s: how close a full
// cycle comes to the line's own time, and how little CPU the program spends
// meanwhile.
//
//   poll_bench [--no-counters] [--line-windows] [--publish PORT]
//              [--units N] [--silent U] [--ask-silent-once]
// --no-counters: no per-unit counters or frame ring (the line as it was
// before they were kept). --line-windows: a second thread reads the counters
// and the new frames once a second and formats them, as the
// communication status window and the frame monitor do while open.
// --publish PORT: each pass's values go to the broker on 127.0.0.1:PORT, as
// the program publishes them (here told on the line's thread).
// --units N: N units instead of 32. --silent U: unit U never answers; the
// cycle's time is then how often every other unit's values are refreshed.
// --ask-silent-once: the polling option that asks a silent unit one item a pass.
#include "bench_host.h"
#include "bench_util.h"
#include "device/device_commands.h"
#include "device/line_gate.h"
#include "device/line_health.h"
#include "device/line_thread.h"
#include "device/std_comm_client.h"
#include "monitor/polling_cycle.h"
#include "monitor/publishing.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel;
using vantrel::bench::cpuSeconds;
using vantrel::bench::print;

namespace {

constexpr int kDefaultUnits = 32;
constexpr double kBaud = 19200;
constexpr double kTurnaroundMs = 2;
constexpr double kCharsPerRead = 11 + 15;
constexpr int kCycles = 3;

} // namespace

int main(int argc, char** argv)
{
    bool counters = true;
    bool lineWindows = false;
    int publishPort = 0;
    int units = kDefaultUnits;
    int silent = -1;
    bool askSilentOnce = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-counters")
            counters = false;
        else if (arg == "--line-windows")
            lineWindows = true;
        else if (arg == "--publish" && i + 1 < argc)
            publishPort = std::atoi(argv[++i]);
        else if (arg == "--units" && i + 1 < argc)
            units = std::atoi(argv[++i]);
        else if (arg == "--silent" && i + 1 < argc)
            silent = std::atoi(argv[++i]);
        else if (arg == "--ask-silent-once")
            askSilentOnce = true;
        else {
            std::fprintf(stderr, "usage: poll_bench [--no-counters] [--line-windows] [--publish PORT] [--units N] "
                                 "[--silent U] [--ask-silent-once]\n");
            return 2;
        }
    }
    if (units < 1 || units > kMaxUnits || silent >= units) {
        std::fprintf(stderr, "poll_bench: --units 1..32, --silent one of them\n");
        return 2;
    }
    std::vector<std::string> simArgs = {"--units", std::to_string(units), "--baud",
                                        "19200",   "--turnaround",        std::to_string(kTurnaroundMs)};
    if (silent >= 0)
        simArgs.insert(simArgs.end(), {"--silent", std::to_string(silent)});
    vantrel::test::TempFolder folder("poll-bench");
    vantrel::test::SimProcess sim(simArgs);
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
    state.conditions.UnitCount = static_cast<int16_t>(units);
    state.pollOptions.AskSilentOnce = askSilentOnce;

    vantrel::bench::StderrPrompter prompter;
    vantrel::bench::SystemWallClock clock;
    vantrel::bench::PollCycleCounter cycles;
    Host host;
    host.prompter = &prompter;
    host.clock = &clock;
    LineOwner owner(state);
    owner.lineUp();
    owner.setMode(CommModeValue::Connected);
    DeviceCommands commands(state, owner, comm, host);
    PollingCycle cycle(commands);
    LineGate gate;
    commands.setGate(&gate);
    Publishing publishing(state, owner, clock, folder.path().string());
    if (publishPort > 0)
        vantrel::bench::publishToLocalBroker(publishing, cycle, publishPort);
    LineHealth health;
    if (counters) {
        commands.setLineHealth(&health);
        reportFrames(comm, health);
    }
    // The open windows' reads, on a thread of their own as the windows' is.
    std::atomic<bool> readersStop{false};
    std::atomic<uint64_t> framesRead{0};
    std::thread readers;
    if (lineWindows && counters) {
        readers = std::thread([&] {
            uint64_t seen = 0;
            size_t formatted = 0;
            while (!readersStop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                for (const Frame& f : health.framesAfter(seen)) {
                    formatted += formatFrameLine(f).size();
                    seen = f.seq;
                    ++framesRead;
                }
                formatted += health.snapshot().size();
            }
            if (formatted == 0)
                std::fprintf(stderr, "poll_bench: the readers saw nothing\n");
        });
    }

    // One cycle to settle, then the measured ones; the line's thread ticks
    // every 10 ms (a late tick at once, never twice) and takes its own
    // figures at the cycles' ends, this one waits.
    using Clock = std::chrono::steady_clock;
    struct Snapshot {
        Clock::time_point at;
        double cpu = 0, sched = 0, switches = 0;
    };
    auto snapshot = [] {
        return Snapshot{Clock::now(), cpuSeconds(), vantrel::bench::schedSeconds(),
                        vantrel::bench::voluntarySwitches()};
    };
    std::optional<Snapshot> first, last;
    std::mutex measured;
    std::condition_variable ended;
    LineThread line(
        gate,
        [&] {
            cycle.tick();
            cycles.observe(state.poll.PollUnit, state.poll.PollItem);
            if (cycles.cycles() >= 1 && !first)
                first = snapshot();
            if (cycles.cycles() >= 1 + kCycles && !last) {
                const std::lock_guard lock(measured);
                last = snapshot();
                ended.notify_one();
            }
        },
        std::chrono::milliseconds(10));
    line.start();
    {
        std::unique_lock lock(measured);
        ended.wait(lock, [&] { return last.has_value(); });
    }
    line.stop();
    const BrokerStatus published = publishing.status();
    readersStop = true;
    if (readers.joinable())
        readers.join();
    comm.setFrameHook({});
    const double wall = std::chrono::duration<double>(last->at - first->at).count();
    const double cpu = last->cpu - first->cpu;
    const double sched = last->sched - first->sched;
    const double switches = last->switches - first->switches;

    int failed = 0;
    for (int u = 0; u < units; ++u)
        failed += u != silent && state.devices[u].CommFailed;
    // The line's own time for the units that answer.
    const double readsPerCycle = (units - (silent >= 0 ? 1 : 0)) * kMonitorItemCount;
    const double wirePerCycle = readsPerCycle * (kCharsPerRead * 10 / kBaud + kTurnaroundMs / 1000);
    const double perCycle = wall / kCycles;
    print("poll_cycle_seconds", perCycle);
    print("poll_cycle_wire_seconds", wirePerCycle);
    print("poll_cycle_wire_ratio", perCycle / wirePerCycle);
    print("poll_cpu_fraction", cpu / wall);
    print("poll_cpu_fraction_scheduler", sched / wall);
    print("poll_wakeups_per_read", switches / (readsPerCycle * kCycles));
    print("poll_failed_units", failed);
    print("poll_units", units);
    if (silent >= 0) {
        // Each answering unit's values are refreshed once a cycle.
        print("poll_silent_unit", silent);
        print("poll_ask_silent_once", askSilentOnce ? 1 : 0);
        print("poll_other_units_refresh_seconds", perCycle);
    }
    print("poll_counters", counters ? 1 : 0);
    print("poll_line_windows", lineWindows && counters ? 1 : 0);
    print("poll_frames_read", static_cast<double>(framesRead));
    print("poll_publishing", publishPort > 0 ? 1 : 0);
    if (publishPort > 0) {
        print("poll_published_per_s", static_cast<double>(published.delivered) / wall);
        print("poll_publish_waiting", static_cast<double>(published.waiting));
        if (published.state != BrokerState::Connected)
            std::fprintf(stderr, "poll_bench: %s\n", brokerStatusText(published).c_str());
    }
    return failed == 0 ? 0 : 1;
}
