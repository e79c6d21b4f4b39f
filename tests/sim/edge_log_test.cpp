// The edges the host was shown: changes of the alarm and time-signal words
// between the replies it received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edge_log.h"
#include "item_map.h"

namespace kv310sim {
namespace {

TEST(EdgeLines, EachChangedBitOfEitherWordOnceFromAllClear)
{
    std::array<std::uint16_t, 2> last{};
    struct Case {
        std::uint16_t item, value;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {item::AlarmBits, 0x0004, {"1.500000 3 alarm 2 on"}},
        {item::AlarmBits, 0x0004, {}},
        {item::TimeSignalBits, 0x0081, {"1.500000 3 ts 0 on", "1.500000 3 ts 7 on"}},
        {item::AlarmBits, 0x0100, {"1.500000 3 alarm 2 off", "1.500000 3 alarm 8 on"}},
        {item::Pv, 0xFFFF, {}}, // not a word of events
        {item::TimeSignalBits, 0x0001, {"1.500000 3 ts 7 off"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edgeLines(1.5, 3, c.item, c.value, last), c.lines) << std::hex << c.item << " " << c.value;
    EXPECT_EQ(last[0], 0x0100);
    EXPECT_EQ(last[1], 0x0001);
}

} // namespace
} // namespace kv310sim
