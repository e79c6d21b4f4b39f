#include "input_range.h"

#include <array>

namespace kv310sim {

namespace {

struct Row {
    int low, high;
    bool tenth, dc;
};

constexpr int kDcLow = -1999;
constexpr int kDcHigh = 9999;

// Index = input type code. 0..15 Celsius, 16..31 the same sensors in
// Fahrenheit, 32 and 33 two narrow ranges without a list entry.
constexpr std::array<Row, kInputTypeCount> kRanges{{
    {-200, 1370, false, false},     // 0 K
    {-200, 1000, false, false},     // 1 J
    {0, 1760, false, false},        // 2 R
    {0, 1820, false, false},        // 3 B
    {0, 1390, false, false},        // 4 PL-2
    {0, 1300, false, false},        // 5 N
    {-1999, 8500, true, false},     // 6 Pt100 0.1
    {-1999, 5000, true, false},     // 7 JPt100 0.1
    {0, 1760, false, false},        // 8 S
    {0, 1000, false, false},        // 9 E
    {-1999, 4000, true, false},     // 10 T 0.1
    {0, 2315, false, false},        // 11 C(W/Re5-26)
    {kDcLow, kDcHigh, false, true}, // 12 DC 4-20 mA
    {kDcLow, kDcHigh, false, true}, // 13 DC 0-20 mA
    {kDcLow, kDcHigh, false, true}, // 14 DC 0-1 V
    {-200, 850, false, false},      // 15 Pt100
    {-320, 2500, false, false},     // 16 K
    {-320, 1800, false, false},     // 17 J
    {0, 3200, false, false},        // 18 R
    {0, 3300, false, false},        // 19 B
    {0, 2500, false, false},        // 20 PL-2
    {0, 2300, false, false},        // 21 N
    {-1999, 9999, true, false},     // 22 Pt100 0.1
    {-1999, 9000, true, false},     // 23 JPt100 0.1
    {0, 3200, false, false},        // 24 S
    {0, 1800, false, false},        // 25 E
    {-1999, 7500, true, false},     // 26 T 0.1
    {0, 4200, false, false},        // 27 C(W/Re5-26)
    {kDcLow, kDcHigh, false, true}, // 28 DC 4-20 mA
    {kDcLow, kDcHigh, false, true}, // 29 DC 0-20 mA
    {kDcLow, kDcHigh, false, true}, // 30 DC 0-1 V
    {-320, 1560, false, false},     // 31 Pt100
    {-50, 500, false, false},       // 32
    {-50, 1000, false, false},      // 33
}};

} // namespace

std::optional<InputRange> inputRange(int inputType)
{
    if (inputType < 0 || inputType >= kInputTypeCount)
        return std::nullopt;
    const Row& r = kRanges[static_cast<std::size_t>(inputType)];
    InputRange out;
    out.low = r.low;
    out.high = r.high;
    out.tenth = r.tenth;
    out.dc = r.dc;
    out.fahrenheit = inputType >= 16 && inputType <= 31;
    return out;
}

} // namespace kv310sim
