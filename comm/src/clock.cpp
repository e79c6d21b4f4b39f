#include "clock.h"

#include <cerrno>
#include <ctime>

namespace korrin {

uint32_t SystemClock::nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The 64-bit millisecond count is cut to 32 bits, so the value wraps after 2^32 ms; callers
    // measure with elapsedSince.
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SystemClock::sleepMs(uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // When a signal interrupts nanosleep, it writes the time still left into ts, so the loop
    // sleeps only for the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

uint64_t SystemClock::nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void SystemClock::sleepUs(uint64_t us)
{
    timespec ts{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void waitInterval(Clock& clock, uint32_t ms)
{
    const uint32_t start = clock.nowMs();
    for (;;) {
        // Checked again after each sleep; with ms 10 and 7 passed, the next sleep asks for 3.
        const uint32_t passed = elapsedSince(start, clock.nowMs());
        if (passed >= ms)
            return;
        clock.sleepMs(ms - passed);
    }
}

} // namespace korrin
