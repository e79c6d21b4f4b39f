// Routing of frames to the units of the chain: a unit that goes silent for a
// span of the run and comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec.h"
#include "item_map.h"
#include "unit_chain.h"

namespace kv310sim {
namespace {

TEST(UnitChain, ASilentSpanMutesOnlyItsUnitAndOnlyWhileItLasts)
{
    UnitChain chain(std::vector<UnitVariant>(3), {});
    chain.setSilentSpans({{1, 10.0, 20.0}, {1, 30.0, 31.0}});
    const auto pvRead = [](int unit) {
        return buildRequest(static_cast<char>(kFirstAddress + unit), kCmdRead, hex4(item::Pv), "");
    };
    struct Case {
        int unit;
        double at;
        bool answers;
    };
    const Case cases[] = {
        {1, 9.99, true},  {1, 10.0, false}, {1, 19.99, false}, {1, 20.0, true},
        {1, 30.5, false}, {1, 31.0, true},  {0, 15.0, true},   {2, 15.0, true},
    };
    for (const auto& c : cases) {
        const FrameOutcome out = chain.handleFrame(pvRead(c.unit), c.at);
        EXPECT_EQ(out.unit, c.unit);
        EXPECT_EQ(out.kind, c.answers ? ReplyKind::Ack : ReplyKind::None) << c.unit << " at " << c.at;
        EXPECT_EQ(out.reply.empty(), !c.answers) << c.unit << " at " << c.at;
    }
}

} // namespace
} // namespace kv310sim
