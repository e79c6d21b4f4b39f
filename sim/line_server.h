// The event loop: reads requests from the line, lets the chain answer them and
// writes the replies with the configured pacing. Single-threaded; waits in
// ppoll, so it uses no CPU while the line is idle.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "codec.h"
#include "edge_log.h"
#include "fault_injector.h"
#include "request_log.h"
#include "unit_chain.h"

namespace kv310sim {

struct LineTiming {
    double charSeconds = 0;       // wire time of one character; 0: no pacing
    double turnaroundSeconds = 0; // complete request to first reply character
    double accel = 1;             // model seconds per wall second
};

class LineServer {
public:
    LineServer(int fd, UnitChain& chain, FaultInjector& faults, RequestLog& log, LineTiming timing);

    // Where delivered alarm and time-signal edges go (none by default).
    void setEdgeLog(EdgeLog* edges) { m_edges = edges; }

    // Serves until `stopFd` becomes readable. False after a fatal line error.
    bool run(int stopFd);

private:
    double now() const;
    void receive(const char* bytes, std::size_t n, double t);
    void processDue(double t);
    void schedule(const std::string& bytes, double readyAt);
    bool writeDue(double t, bool& blocked);
    double nextDeadline() const;

    struct Pending {
        std::string frame;
        double due; // when the request has fully arrived on the wire
    };
    struct Chunk {
        double at;
        std::string bytes;
    };

    int m_fd;
    UnitChain& m_chain;
    FaultInjector& m_faults;
    RequestLog& m_log;
    EdgeLog* m_edges = nullptr;
    LineTiming m_timing;
    std::chrono::steady_clock::time_point m_start;

    FrameReceiver m_rx;
    double m_frameStart = 0;
    std::deque<Pending> m_pending;
    std::deque<Chunk> m_out;
    double m_lineFree = 0;
};

} // namespace kv310sim
