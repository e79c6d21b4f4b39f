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

// A unit that leaves its first requests unanswered comes back after them,
// however little time passed; the other units answer throughout.
TEST(UnitChain, ASilentFirstCountMutesItsUnitsFirstRequestsOnly)
{
    UnitChain chain(std::vector<UnitVariant>(2), {});
    chain.setSilentFirst(1, 3);
    const auto pvRead = [](int unit) {
        return buildRequest(static_cast<char>(kFirstAddress + unit), kCmdRead, hex4(item::Pv), "");
    };
    std::vector<ReplyKind> unit1;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(chain.handleFrame(pvRead(0), 0.0).kind, ReplyKind::Ack) << i;
        unit1.push_back(chain.handleFrame(pvRead(1), 0.0).kind);
    }
    EXPECT_EQ(unit1, (std::vector<ReplyKind>{ReplyKind::None, ReplyKind::None, ReplyKind::None, ReplyKind::Ack,
                                             ReplyKind::Ack}));
}

// A unit without an option answers NAK to its items, reads and writes alike;
// items it leaves unanswered get nothing. Its other items, and the same items
// of other units, answer as before.
TEST(UnitChain, RefusedAndUnansweredItemsOnlyOfTheirUnit)
{
    UnitChain chain(std::vector<UnitVariant>(3), {});
    chain.setRefusedItems({{1, 0x2000, 0x2002}, {1, 0x0027, 0x0027}});
    chain.setUnansweredItems({{2, 0x0027, 0x0028}});
    struct Case {
        int unit;
        char command;
        int item;
        const char* data;
        ReplyKind kind;
    };
    ASSERT_NE(chain.unit(1).readItem(0x2001).value, 0x64);
    const Case cases[] = {
        {1, kCmdRead, 0x2000, "", ReplyKind::Nak},      {1, kCmdRead, 0x2001, "", ReplyKind::Nak},
        {1, kCmdRead, 0x2002, "", ReplyKind::Nak},      {1, kCmdRead, 0x0027, "", ReplyKind::Nak},
        {1, kCmdWrite, 0x2001, "0064", ReplyKind::Nak}, {1, kCmdRead, 0x2003, "", ReplyKind::Ack},
        {1, kCmdRead, 0x2004, "", ReplyKind::Ack},      {1, kCmdRead, 0x0026, "", ReplyKind::Ack},
        {0, kCmdRead, 0x2001, "", ReplyKind::Ack},      {2, kCmdWrite, 0x2001, "0064", ReplyKind::Ack},
        {2, kCmdRead, 0x0027, "", ReplyKind::None},     {2, kCmdRead, 0x0028, "", ReplyKind::None},
        {2, kCmdRead, 0x0029, "", ReplyKind::Ack},      {0, kCmdRead, 0x0028, "", ReplyKind::Ack},
    };
    for (const auto& c : cases) {
        const FrameOutcome out = chain.handleFrame(
            buildRequest(static_cast<char>(kFirstAddress + c.unit), c.command, hex4(c.item), c.data), 0);
        EXPECT_EQ(out.kind, c.kind) << c.unit << " " << hex4(c.item);
        if (c.kind == ReplyKind::None) {
            EXPECT_TRUE(out.reply.empty());
            continue;
        }
        ASSERT_FALSE(out.reply.empty());
        EXPECT_EQ(out.reply.front(), c.kind == ReplyKind::Nak ? kNak : kAck) << c.unit << " " << hex4(c.item);
    }
    // The refused write stored nothing.
    const ItemResult after = chain.unit(1).readItem(0x2001);
    ASSERT_TRUE(after.ok);
    EXPECT_NE(after.value, 0x64);
}

} // namespace
} // namespace kv310sim
