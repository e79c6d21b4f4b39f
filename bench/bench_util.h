// Small helpers shared by the benchmarks.
#pragma once

#include <cstdio>
#include <sys/resource.h>
#include <utility>

namespace vantrel::bench {

// CPU seconds of this process (user + system).
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times this process gave up the CPU to wait (each one a later wake-up).
inline double voluntarySwitches()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_nvcsw);
}

// CPU seconds the scheduler ran this thread, from /proc (nanosecond counts).
inline double schedSeconds()
{
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f)
        return 0;
    unsigned long long ns = 0;
    const int n = std::fscanf(f, "%llu", &ns);
    std::fclose(f);
    return n == 1 ? static_cast<double>(ns) / 1e9 : 0;
}

// Counts whole polling cycles from the poll position (PollUnit, PollItem),
// which only moves forward within a cycle: a position behind the last one seen
// is the wrap to unit 0, item 0 after the last unit's last item. A redraw is
// no measure: a long cycle also redraws once a second.
class PollCycleCounter {
public:
    void observe(int unit, int item)
    {
        const std::pair<int, int> at{unit, item};
        if (at < m_last)
            ++m_cycles;
        m_last = at;
    }
    int cycles() const { return m_cycles; }

private:
    std::pair<int, int> m_last{0, 0};
    int m_cycles = 0;
};

inline void print(const char* name, double value) { std::printf("%s: %.4f\n", name, value); }

} // namespace vantrel::bench
