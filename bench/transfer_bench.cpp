// A whole-unit receive and send through the polling tick against one simulated
// unit at 19200 bit/s: how close each job comes to the time its requests and
// replies need on the wire.
#include "bench_host.h"
#include "bench_util.h"
#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "device/line_gate.h"
#include "device/std_comm_client.h"
#include "monitor/polling_cycle.h"
#include "settings/setting_copy.h"
#include "settings/transfer_jobs.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace vantrel;
using vantrel::bench::cpuSeconds;
using vantrel::bench::print;

namespace {

constexpr double kBaud = 19200;
constexpr double kBitsPerChar = 10; // 7E1
constexpr double kTurnaroundMs = 2;
// Standard protocol frames: STX addr sub cmd item(4) [data] checksum(2) ETX,
// and the replies ACK/NAK addr sub cmd item(4) [data | error(2)] checksum(2) ETX.
constexpr int kRequestChars = 11;
constexpr int kReadReplyChars = 15;
constexpr int kWriteReplyChars = 11;
constexpr int kNakReplyChars = 13;

struct WireTally {
    int requests = 0;
    int refused = 0;
    int unanswered = 0;
    double seconds = 0;
};

// The line time of the logged requests from `from` on: every character both
// ways plus the unit's turnaround before each reply.
WireTally wireTime(const std::vector<vantrel::test::SimLogEntry>& log, size_t from)
{
    WireTally t;
    for (size_t i = from; i < log.size(); ++i) {
        const auto& e = log[i];
        int chars = kRequestChars + (e.data == "-" ? 0 : static_cast<int>(e.data.size()));
        const bool read = e.command == "20" || e.command == "61";
        if (e.reply == "ACK")
            chars += read ? kReadReplyChars : kWriteReplyChars;
        else if (e.reply == "NAK")
            chars += kNakReplyChars, ++t.refused;
        else
            ++t.unanswered;
        t.seconds += chars * kBitsPerChar / kBaud;
        if (e.reply == "ACK" || e.reply == "NAK")
            t.seconds += kTurnaroundMs / 1000;
        ++t.requests;
    }
    return t;
}

} // namespace

int main()
{
    vantrel::test::TempFolder folder("transfer-bench");
    vantrel::test::SimProcess sim({"--units", "1", "--baud", "19200", "--turnaround", std::to_string(kTurnaroundMs)});
    folder.linkPort(1, sim.path());

    StdCommClient comm;

    comm.setLinePaced(true); // the simulator paces its replies at 19200 bit/s
    comm.setPort("COM1");
    comm.setBaudRate("19200");
    if (!comm.PortOpen()) {
        std::fprintf(stderr, "transfer_bench: the simulator's line did not open\n");
        return 1;
    }
    comm.setEventsCheck(true);

    ProgramState state;
    state.conditions.UnitCount = 1;
    Datainitial(state);

    vantrel::bench::StderrPrompter prompter;
    vantrel::bench::SystemWallClock clock;
    Host host;
    host.prompter = &prompter;
    host.clock = &clock;
    LineOwner owner(state);
    owner.lineUp();
    owner.setMode(CommModeValue::Connected);
    DeviceCommands commands(state, owner, comm, host);
    PollingCycle cycle(commands);
    TransferDialog dialog(state, owner);
    SettingsTransfer transfer(commands);
    cycle.runJob = [&](const LineJob& job) { transfer.runJob(job); };
    // As on the line's thread: the tick holds the gate, the wire lets it go.
    LineGate gate;
    commands.setGate(&gate);

    using Clock = std::chrono::steady_clock;
    double totalSeconds = 0, totalWire = 0;
    int failed = 0;
    auto run = [&](const char* name, void (TransferDialog::*press)()) {
        const size_t from = sim.logEntries().size();
        dialog.open(0);
        (dialog.*press)();
        const auto t0 = Clock::now();
        gate.lockForLine();
        cycle.tick();
        gate.unlock();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const WireTally wire = wireTime(sim.logEntries(), from);
        const std::string prefix = std::string("transfer_") + name;
        print((prefix + "_seconds").c_str(), seconds);
        print((prefix + "_requests").c_str(), wire.requests);
        print((prefix + "_wire_seconds").c_str(), wire.seconds);
        print((prefix + "_wire_ratio").c_str(), seconds / wire.seconds);
        totalSeconds += seconds;
        totalWire += wire.seconds;
        failed += wire.refused + wire.unanswered + state.devices[0].CommFailed;
    };

    const double cpu0 = cpuSeconds();
    run("receive", &TransferDialog::cmdTRecive); // the store then holds what the unit accepts
    run("send", &TransferDialog::cmdTRsend);
    const double cpu = cpuSeconds() - cpu0;

    print("transfer_wire_ratio", totalSeconds / totalWire);
    print("transfer_cpu_fraction", cpu / totalSeconds);
    print("transfer_failed_requests", failed);
    return failed == 0 ? 0 : 1;
}
