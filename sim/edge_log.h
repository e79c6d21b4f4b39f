// The alarm and time-signal edges the host was told about: each change of a
// bit between two intact replies to a read of a unit's alarm word or
// time-signal word. One line per edge, flushed per line:
//   <seconds since start, 6 decimals> <unit> <alarm|ts> <bit> <on|off>
// A unit's words count as all clear until its first reply.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "unit_chain.h"

namespace kv310sim {

// The edge lines of one delivered read reply; `last` holds the unit's words
// as delivered before and is updated.
std::vector<std::string> edgeLines(double seconds, int unit, std::uint16_t item, std::uint16_t value,
                                   std::array<std::uint16_t, 2>& last);

class EdgeLog {
public:
    EdgeLog() = default;
    ~EdgeLog();
    EdgeLog(const EdgeLog&) = delete;
    EdgeLog& operator=(const EdgeLog&) = delete;

    bool open(const std::string& path);
    // A reply that reached the line whole (noise before it allowed).
    void delivered(double seconds, const FrameOutcome& outcome);

private:
    std::FILE* m_file = nullptr;
    std::array<std::array<std::uint16_t, 2>, kMaxUnits> m_last{};
};

} // namespace kv310sim
