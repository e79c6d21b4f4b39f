// Command line of kv310-sim.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "unit_chain.h"

namespace kv310sim {

struct Options {
    int units = 1;
    std::string link;   // symbolic link to the pty
    std::string device; // serve on this tty instead of a new pty
    long baud = 0;      // 0: no pacing
    double turnaroundMs = 0;
    double accel = 1;
    std::uint64_t seed = 1;
    double drop = 0;
    double corrupt = 0;
    double noise = 0;
    double late = 0;
    double lateMs = 500;
    std::vector<int> silent;
    std::vector<SilentSpan> silentSpans;
    std::map<int, long> silentFirst; // unit -> its first requests left unanswered
    std::vector<ItemSpan> refused;
    std::vector<ItemSpan> unanswered;
    std::string logPath;
    std::string edgeLogPath;
    std::map<int, int> inputTypes; // unit -> input type code
    bool plant = false;            // the demonstration plant's units and settings
    bool help = false;
};

struct ParsedOptions {
    bool ok = false;
    Options options;
    std::string error;
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string helpText();

} // namespace kv310sim
