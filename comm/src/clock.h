// A 32-bit millisecond clock that wraps, and the waits built on it.
#pragma once

#include <cstdint>

namespace korrin {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a free-running 32-bit counter; wraps at 2^32.
    virtual uint32_t nowMs() = 0;
    // Sleeps (never spins) for at least `ms` milliseconds.
    virtual void sleepMs(uint32_t ms) = 0;
    // The same time in microseconds, for waits shorter than a millisecond
    // (a character at 19200 bit/s takes 520 µs).
    virtual uint64_t nowUs() = 0;
    virtual void sleepUs(uint64_t us) = 0;
};

// Elapsed time as an unsigned difference keeps working across 2^31 and 2^32.
inline uint32_t elapsedSince(uint32_t start, uint32_t now) { return now - start; }

// The system's monotonic clock in milliseconds, truncated to 32 bits.
class SystemClock final : public Clock {
public:
    uint32_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    uint64_t nowUs() override;
    void sleepUs(uint64_t us) override;
};

// Waits until `ms` milliseconds have passed on `clock` (the Modbus RTU silent interval).
void waitInterval(Clock& clock, uint32_t ms);

} // namespace korrin
