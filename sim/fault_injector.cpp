#include "fault_injector.h"

#include "codec.h"

namespace kv310sim {

namespace {

constexpr int kMaxNoiseBytes = 8;
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

FaultInjector::FaultInjector(FaultRates rates, std::uint64_t seed) : m_rates(rates), m_rng(seed) {}

bool FaultInjector::chance(double p)
{
    if (p <= 0)
        return false;
    // 53 random bits, so the draw does not depend on the library's distributions.
    const double u = static_cast<double>(m_rng() >> 11) * (1.0 / 9007199254740992.0);
    return u < p;
}

std::string FaultInjector::withBadChecksum(const std::string& reply)
{
    std::string out = reply;
    if (out.size() < 3)
        return out;
    const std::size_t at = out.size() - 3; // the two digits before ETX
    const int cs = (hexValue(out[at]) * 16 + hexValue(out[at + 1]) + 1) & 0xFF;
    out[at] = kHexDigits[cs >> 4];
    out[at + 1] = kHexDigits[cs & 0x0F];
    return out;
}

FaultedReply FaultInjector::apply(const std::string& reply)
{
    FaultedReply out;
    // Every draw is made for every reply, so one rate does not shift the
    // sequence of another.
    const bool drop = chance(m_rates.drop);
    const bool corrupt = chance(m_rates.corrupt);
    const bool noise = chance(m_rates.noise);
    const bool late = chance(m_rates.late);
    const int noiseCount = 1 + static_cast<int>(m_rng() % kMaxNoiseBytes);
    if (drop) {
        out.dropped = true;
        return out;
    }
    if (noise) {
        for (int i = 0; i < noiseCount; ++i)
            out.bytes += static_cast<char>(0x20 + m_rng() % 0x5F); // printable
    }
    out.bytes += corrupt ? withBadChecksum(reply) : reply;
    if (late)
        out.extraDelay = m_rates.lateSeconds;
    return out;
}

} // namespace kv310sim
