// kv310-sim: a chain of simulated KV-310 units on a pseudo-terminal or a tty.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fault_injector.h"
#include "line_server.h"
#include "options.h"
#include "plant.h"
#include "request_log.h"
#include "serial_endpoint.h"
#include "unit_chain.h"

namespace {

// Self-pipe for stopping: the signal handler writes to the write end and main passes the read end
// to the server's run as its stop descriptor. Both ends are non-blocking and close-on-exec.
int g_stopPipe[2] = {-1, -1};

// Only calls write, which may be used inside a signal handler. The byte's value does not matter:
// the read end becoming readable is what stops the server. If the pipe is full, the failed write
// is ignored because the read end is already readable.
void onStopSignal(int)
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = write(g_stopPipe[1], &c, 1);
}

// The pipe is created before the handlers are installed, so a handler never runs without a write
// end. Ignoring SIGPIPE turns a write to a closed line into an error return instead of ending the
// process.
bool installSignals()
{
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGTERM, &sa, nullptr) != 0 || sigaction(SIGINT, &sa, nullptr) != 0)
        return false;
    signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace kv310sim;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "kv310-sim: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    const Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (!installSignals()) {
        std::perror("kv310-sim: signals");
        return 1;
    }

    // Variants start default-constructed, --plant fills each one, and --input-type overrides
    // single units. parseOptions rejects --plant together with --input-type and checks every unit
    // index against --units, so the indexing below stays in range.
    std::vector<UnitVariant> variants(static_cast<std::size_t>(opt.units));
    for (int u = 0; opt.plant && u < opt.units; ++u)
        variants[static_cast<std::size_t>(u)] = plantVariant(u);
    for (const auto& [unit, type] : opt.inputTypes)
        variants[static_cast<std::size_t>(unit)].inputType = type;
    UnitChain chain(variants, opt.silent);
    // Runs after the chain is built because it writes settings into the chain's own units. A
    // refused item ends the program with status 1.
    for (int u = 0; opt.plant && u < opt.units; ++u) {
        if (const std::string error = setUpPlantUnit(chain.unit(u), u); !error.empty()) {
            std::fprintf(stderr, "kv310-sim: the plant's unit %d: %s\n", u, error.c_str());
            return 1;
        }
    }
    // The chain sees model time; the spans are given in seconds of the run.
    std::vector<SilentSpan> spans = opt.silentSpans;
    // With --accel 20, a span given as 10..30 seconds becomes 200..600 model seconds.
    for (auto& s : spans) {
        s.from *= opt.accel;
        s.until *= opt.accel;
    }
    chain.setSilentSpans(std::move(spans));
    for (const auto& [unit, count] : opt.silentFirst)
        chain.setSilentFirst(unit, count);
    chain.setRefusedItems(opt.refused);
    chain.setUnansweredItems(opt.unanswered);
    FaultInjector faults({opt.drop, opt.corrupt, opt.noise, opt.late, opt.lateMs / 1000.0}, opt.seed);

    RequestLog log;
    if (!opt.logPath.empty() && !log.open(opt.logPath)) {
        std::perror(("kv310-sim: " + opt.logPath).c_str());
        return 1;
    }

    EdgeLog edges;
    if (!opt.edgeLogPath.empty() && !edges.open(opt.edgeLogPath)) {
        std::perror(("kv310-sim: " + opt.edgeLogPath).c_str());
        return 1;
    }

    SerialEndpoint line;
    std::string error, warning;
    // An empty --device means a new pty. A warning from opening a device is printed but does not
    // stop the program.
    const bool opened =
        opt.device.empty() ? line.openPty(error) : line.openDevice(opt.device, opt.baud, error, warning);
    if (!opened) {
        std::fprintf(stderr, "kv310-sim: %s\n", error.c_str());
        return 1;
    }
    if (!warning.empty())
        std::fprintf(stderr, "kv310-sim: %s\n", warning.c_str());
    // The link is made only after the line is open, because it points at line.path().
    SymlinkGuard link;
    if (!opt.link.empty() && !link.create(opt.link, line.path(), error)) {
        std::fprintf(stderr, "kv310-sim: %s\n", error.c_str());
        return 1;
    }

    LineTiming timing;
    // At 9600 baud one character takes 10/9600 s, about 1.04 ms. Baud 0 gives 0, which turns
    // pacing off.
    timing.charSeconds = opt.baud > 0 ? 10.0 / static_cast<double>(opt.baud) : 0.0; // 7E1: 10 bits a character
    timing.turnaroundSeconds = opt.turnaroundMs / 1000.0;
    timing.accel = opt.accel;
    LineServer server(line.fd(), chain, faults, log, timing);
    server.setEdgeLog(&edges);

    // Flushed at once so that a parent reading stdout through a pipe sees the ready line before
    // serving starts. A fatal line error gives exit status 1.
    std::printf("kv310-sim ready %s\n", line.path().c_str());
    std::fflush(stdout);
    return server.run(g_stopPipe[0]) ? 0 : 1;
}
