// Speed of the STDComm component on real pseudo-terminals, one figure a line.
//
//   std_*  standard-protocol reads (item 0080, 2 tries, as the poll does) against
//          kv310-sim: unpaced, then paced at 19200 bit/s with a 2 ms turnaround;
//          their CPU and their system calls per read, counted on the real
//          pseudo-terminal by wrapping the C library's calls (syscall_count.h)
//   rtu_*  Modbus RTU single-register reads against our libmodbus slave over a
//          socat pair, through STDComm and through libmodbus's own client; then,
//          to show where our CPU goes, the same reads through the C++ class behind
//          the component, with the prescribed silent interval and with it set to 0,
//          and the CPU cost of one 10 ms sleep
//
// Runs from the build tree with no arguments; starts and stops what it needs.
// Exits non-zero when a read fails or a peer cannot be started.
#include "bench_util.h"
#include "device/std_comm_client.h"
#include "peer_support.h"
#include "serial_port.h"
#include "sim_process.h"
#include "std_comm.h"
#include "syscall_count.h"

#include <modbus.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>

namespace {

using namespace std::chrono_literals;
using vantrel::StdCommClient;
using vantrel::peers::ChildProcess;
using vantrel::peers::CurrentFolder;
using vantrel::peers::PtyPair;
using vantrel::peers::TempFolder;

constexpr char kACK = 0x06;

// Characters of one standard read on the wire: an 11-character request, a 15-character reply.
constexpr double kStandardReadChars = 11 + 15;
constexpr double kBitsPerChar = 10;
constexpr double kPacedBaud = 19200;
constexpr double kPacedTurnaroundMs = 2;

struct Cost {
    double wallUs; // per operation
    double cpuUs;  // per operation, this process only (user + system)
    int failed;
    double calls; // system calls per operation, of this thread
    std::string callsByName;
};

using vantrel::bench::cpuSeconds;

// Runs `op` `warmUp` times unmeasured, then `count` times measured; `op` says whether it succeeded.
Cost measure(int warmUp, int count, const std::function<bool()>& op)
{
    for (int i = 0; i < warmUp; ++i)
        op();
    int failed = 0;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    bench_calls_start();
    for (int i = 0; i < count; ++i)
        failed += op() ? 0 : 1;
    const long calls = bench_calls_stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    return {wall * 1e6 / count, cpu * 1e6 / count, failed, static_cast<double>(calls) / count, bench_calls_by_name()};
}

void print(const char* name, double value) { std::printf("%s: %.2f\n", name, value); } // two places suit µs

void openLine(StdCommClient& comm, const std::string& baud, const std::string& dataBits, const std::string& parity)
{
    comm.setPort("COM1");
    comm.setBaudRate(baud);
    comm.setDataBit(dataBits);
    comm.setPality(parity);
    comm.setStopBit("1");
    comm.setEventsCheck(true); // as the program sets it while it polls
    if (!comm.PortOpen())
        throw std::runtime_error("PortOpen failed");
}

// One monitor read, as the polling cycle makes it.
bool standardRead(StdCommClient& comm)
{
    comm.setTimeOut(200);
    comm.RecvBufClear();
    comm.SendBufClear();
    const std::string reply = comm.RWcomm(" ", " ", " ", "0080", "", 2);
    return !reply.empty() && reply[0] == kACK;
}

Cost standardReads(const TempFolder& folder, std::vector<std::string> simArgs, const std::string& baud, bool paced,
                   int warmUp, int count)
{
    vantrel::test::SimProcess sim(std::move(simArgs));
    vantrel::peers::linkPort(folder.path(), 1, sim.path());
    StdCommClient comm;
    comm.setLinePaced(paced);
    openLine(comm, baud, "7", "EVEN");
    const Cost c = measure(warmUp, count, [&] { return standardRead(comm); });
    comm.PortClose();
    return c;
}

bool rtuReadOurs(StdCommClient& comm)
{
    comm.RecvBufClear();
    comm.SendBufClear();
    return comm.RWcomm("01", "", "03", "00000001", "", 1) == ":0103021234\xFF\xFF\r\n";
}

// The C++ class behind the component, on the real port and clock; without
// `silentWait` its silent interval (10 ms, set by PortOpen for 9600) is made 0.
Cost rtuReadsCore(bool silentWait, int warmUp, int count)
{
    korrin::StdComm comm(std::make_unique<korrin::TermiosPort>(), std::make_unique<korrin::SystemClock>());
    comm.setPort("COM1");
    comm.setBaudRate("9600");
    comm.setDataBit("8");
    comm.setPality("NONE");
    comm.setEventsCheck(true);
    comm.setLinePaced(false); // the far end of a socat pair writes at once
    if (!comm.PortOpen())
        throw std::runtime_error("PortOpen failed");
    if (!silentWait)
        comm.modRTUspeed = 0;
    comm.setSelectProtocol(3);
    comm.setTimeOut(200);
    const Cost c = measure(warmUp, count, [&] {
        comm.RecvBufClear();
        comm.SendBufClear();
        return comm.RWcomm("01", "", "03", "00000001", "", 1) == ":0103021234\xFF\xFF\r\n";
    });
    comm.PortClose();
    return c;
}

int run()
{
    TempFolder folder("vantrel-comm-bench");
    CurrentFolder cwd(folder.path());

    const Cost plain = standardReads(folder, {"--units", "1"}, "9600", false, 200, 5000);
    print("std_read_us", plain.wallUs);
    print("std_cpu_us_per_txn", plain.cpuUs);
    print("std_syscalls_per_txn", plain.calls);
    std::fprintf(stderr, "std calls in %d reads: %s\n", 5000, plain.callsByName.c_str());

    const Cost paced =
        standardReads(folder, {"--units", "1", "--baud", "19200", "--turnaround", "2"}, "19200", true, 20, 400);
    const double idealUs = kStandardReadChars * kBitsPerChar / kPacedBaud * 1e6 + kPacedTurnaroundMs * 1e3;
    print("std_read_us_19200", paced.wallUs);
    print("std_ideal_us_19200", idealUs);
    print("std_wire_ratio_19200", paced.wallUs / idealUs);
    print("std_cpu_us_per_txn_19200", paced.cpuUs);
    print("std_syscalls_per_txn_19200", paced.calls);
    std::fprintf(stderr, "std 19200 calls in %d reads: %s\n", 400, paced.callsByName.c_str());

    if (std::string(VANTREL_LIBMODBUS_SLAVE).empty())
        throw std::runtime_error("libmodbus slave not built");
    if (!vantrel::peers::haveProgram("socat"))
        throw std::runtime_error("socat is not installed");
    PtyPair pair(folder.path());
    ChildProcess slave({VANTREL_LIBMODBUS_SLAVE, pair.b().string()}, folder.path() / "slave.log");
    if (!slave.waitForLine("libmodbus-rtu-slave ready", 5s))
        throw std::runtime_error("the libmodbus slave did not start");
    vantrel::peers::linkPort(folder.path(), 1, pair.a());

    Cost ours{};
    {
        StdCommClient comm;
        comm.setLinePaced(false); // a socat pair: no pace
        openLine(comm, "9600", "8", "NONE");
        comm.setSelectProtocol(3);
        comm.setTimeOut(200);
        ours = measure(20, 300, [&] { return rtuReadOurs(comm); });
        comm.PortClose();
    }

    const Cost classWait = rtuReadsCore(true, 20, 300);
    const Cost noWait = rtuReadsCore(false, 200, 5000);

    modbus_t* ctx = modbus_new_rtu(pair.a().c_str(), 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0)
        throw std::runtime_error(std::string("libmodbus client: ") + modbus_strerror(errno));
    const Cost theirs = measure(200, 5000, [&] {
        uint16_t value = 0;
        return modbus_read_registers(ctx, 0, 1, &value) == 1 && value == 0x1234;
    });
    modbus_close(ctx);
    modbus_free(ctx);

    print("rtu_read_us_ours", ours.wallUs);
    print("rtu_read_us_libmodbus", theirs.wallUs);
    print("rtu_cpu_us_ours", ours.cpuUs);
    print("rtu_cpu_us_libmodbus", theirs.cpuUs);
    print("rtu_cpu_ratio_ours_to_libmodbus", ours.cpuUs / theirs.cpuUs);
    print("rtu_cpu_us_class", classWait.cpuUs);
    print("rtu_read_us_class_no_silent_wait", noWait.wallUs);
    print("rtu_cpu_us_class_no_silent_wait", noWait.cpuUs);
    const Cost sleep = measure(5, 200, [] {
        timespec ts{0, 10'000'000};
        return nanosleep(&ts, nullptr) == 0;
    });
    print("sleep_10ms_cpu_us", sleep.cpuUs);

    const int failed = plain.failed + paced.failed + ours.failed + theirs.failed + classWait.failed + noWait.failed;
    if (failed != 0) {
        std::fprintf(
            stderr, "comm_bench: failed reads: std %d, std 19200 %d, rtu ours %d, rtu libmodbus %d, rtu class %d, %d\n",
            plain.failed, paced.failed, ours.failed, theirs.failed, classWait.failed, noWait.failed);
        return 1;
    }
    return 0;
}

} // namespace

int main()
{
    try {
        return run();
    } catch (const vantrel::CommError& e) {
        std::fprintf(stderr, "comm_bench: CommError %d: %s\n", e.number, e.description.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "comm_bench: %s\n", e.what());
    }
    return 1;
}
