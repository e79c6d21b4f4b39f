// Seeded misbehaviour of the line: dropped, corrupted, noisy and late replies.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kv310sim {

struct FaultRates {
    double drop = 0;
    double corrupt = 0;
    double noise = 0;
    double late = 0;
    double lateSeconds = 0.5;
};

struct FaultedReply {
    bool dropped = false;
    std::string bytes;     // what goes on the line
    double extraDelay = 0; // seconds added before the first byte
};

class FaultInjector {
public:
    FaultInjector(FaultRates rates, std::uint64_t seed);

    FaultedReply apply(const std::string& reply);

    // A copy of a reply whose checksum no longer matches.
    static std::string withBadChecksum(const std::string& reply);

private:
    bool chance(double p);

    FaultRates m_rates;
    std::mt19937_64 m_rng;
};

} // namespace kv310sim
