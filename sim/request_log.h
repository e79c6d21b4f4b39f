// The request log: one line per frame received, flushed per line.
//   <seconds since start, 6 decimals> <unit or -1> <cmd hex> <item> <data or -> <ACK|NAK|NONE|BAD>
#pragma once

#include <cstdio>
#include <string>

#include "unit_chain.h"

namespace kv310sim {

std::string formatLogLine(double seconds, const FrameOutcome& outcome, ReplyKind sent);

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    bool open(const std::string& path);
    void write(const std::string& line);

private:
    std::FILE* m_file = nullptr;
};

} // namespace kv310sim
