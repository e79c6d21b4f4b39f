// Runs kv310-sim as a child process for tests and benchmarks.
//
//   vantrel::test::SimProcess sim({"--units", "4", "--silent", "3"});
//   int fd = open(sim.path().c_str(), O_RDWR | O_NOCTTY);   // or link it as ports/COM1
//   ...
//   auto log = sim.logEntries();   // what the simulator received and answered
//
// The constructor starts the simulator and waits for its ready line; it throws
// std::runtime_error (with the simulator's stderr) if that does not come. The
// destructor stops it with SIGTERM (SIGKILL if it does not end) and removes the
// temporary folder that holds its request log and stderr.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vantrel::test {

// One parsed line of the simulator's request log.
struct SimLogEntry {
    double seconds = 0;  // since the simulator started
    int unit = -1;       // -1: no configured unit at that address, or unparsable
    std::string command; // two hex digits, e.g. "20" for a read, "50" for a write
    std::string item;    // four characters as received
    std::string data;    // "-" when the frame carried none
    std::string reply;   // "ACK", "NAK", "NONE" (nothing sent) or "BAD" (checksum/frame error)
};

class SimProcess {
public:
    // `args` are kv310-sim options. Unless they contain --log, a request log is
    // added in a temporary folder.
    explicit SimProcess(std::vector<std::string> args = {},
                        std::chrono::milliseconds readyTimeout = std::chrono::seconds(10));
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The terminal to open: the pty path from the ready line (or the --device path).
    const std::string& path() const { return m_path; }
    const std::string& logPath() const { return m_logPath; }
    pid_t pid() const { return m_pid; }

    std::vector<std::string> logLines() const;
    std::vector<SimLogEntry> logEntries() const;
    // Waits until the log holds at least `count` lines; false on time-out.
    bool waitForLogLines(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // What the simulator wrote to stderr so far.
    std::string stderrText() const;

    // SIGTERM and wait; returns the exit status (as from waitpid), or -1 if
    // already stopped. The destructor calls it.
    int stop();

    // The kv310-sim binary of this build.
    static std::string binaryPath();

private:
    pid_t m_pid = -1;
    std::string m_tempDir;
    std::string m_logPath;
    std::string m_stderrPath;
    std::string m_path;
};

// A pseudo-terminal pair in raw mode, for code that needs both ends in-process.
class PtyPair {
public:
    PtyPair(); // throws std::runtime_error on failure
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return m_master; }
    int slave() const { return m_slave; }
    const std::string& slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// A raw client end of a terminal, for tests that speak to the simulator with
// hand-built bytes.
class TtyClient {
public:
    explicit TtyClient(const std::string& path); // opens raw, 7E1; throws on failure
    ~TtyClient();
    TtyClient(const TtyClient&) = delete;
    TtyClient& operator=(const TtyClient&) = delete;

    int fd() const { return m_fd; }
    void write(const std::string& bytes);
    // Reads until a byte equal to `terminator` (ETX by default) has arrived or
    // the time-out passes; returns what was read. `reads` counts the read calls.
    std::string readUntil(char terminator = 0x03, std::chrono::milliseconds timeout = std::chrono::seconds(2),
                          int* reads = nullptr);
    // Everything that arrives within `window`.
    std::string readFor(std::chrono::milliseconds window);
    // Writes a request and reads one reply up to ETX.
    std::string transact(const std::string& request, std::chrono::milliseconds timeout = std::chrono::seconds(2));

private:
    int m_fd = -1;
};

} // namespace vantrel::test
