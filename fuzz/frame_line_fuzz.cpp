// Arbitrary bytes as a line of a saved frame file: a line the monitor's
// reader takes holds a frame that writes out and reads back the same.
#include "device/line_health.h"
#include "fuzz_files.h"

#include <cstdlib>
#include <ctime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Local times are written without their offset: in a zone without summer
    // time every written time reads back as itself.
    static const bool utc = [] {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        return true;
    }();
    (void)utc;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto frame = vantrel::parseFrameLine(line);
    if (!frame)
        return 0;
    REQUIRE(frame->seq == 0);
    const std::string written = vantrel::formatFrameLine(*frame);
    REQUIRE(written.find('\n') == std::string::npos);
    const auto again = vantrel::parseFrameLine(written);
    REQUIRE(again && *again == *frame);
    REQUIRE(vantrel::formatFrameLine(*again) == written);
    return 0;
}
