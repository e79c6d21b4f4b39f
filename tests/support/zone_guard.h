// Sets the time zone (TZ) for one test and puts the previous one back: local
// times written and read in a zone with summer time, or in a known one.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vantrel::test {

// POSIX rules, so no time zone database is needed.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace vantrel::test
