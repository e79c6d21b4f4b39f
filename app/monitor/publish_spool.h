// Events the broker did not get before the program ended wait in a small
// file of the program folder, one event's JSON a line, and go out first at
// the next connection. The file is only ever replaced whole, so a line is
// there whole or not at all; a line that is not one JSON object (a partial
// write by another hand, a damaged disk) is not sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr const char* kPublishSpoolFile = "Publish.spool";

struct SpoolTaken {
    std::vector<std::string> events; // the payloads, oldest first
    uint64_t damaged = 0;            // lines that could not be used: given up
    std::string problem;             // why the file could not be read or removed; empty when it was
};

// Takes the spooled events out: the file is removed once read. A file with
// damaged lines is kept as Publish.spool.damaged first.
SpoolTaken takeSpool(const std::string& programFolder);

struct SpoolKept {
    uint64_t kept = 0;
    uint64_t notKept = 0; // could not be written: given up
    std::string problem;
};

// Adds `events` (payloads, oldest first) after those already spooled.
SpoolKept keepInSpool(const std::string& programFolder, const std::vector<std::string>& events);

} // namespace vantrel
