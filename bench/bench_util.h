// Small helpers shared by the benchmarks.
#pragma once

#include <cstdio>
#include <sys/resource.h>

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

inline void print(const char* name, double value) { std::printf("%s: %.3f\n", name, value); }

} // namespace vantrel::bench
