// The longest block of the windows' loop: the time from one event to the
// next, less what the loop slept in between, and the event that began it.
#include "startup/loop_blocks.h"

#include <gtest/gtest.h>

#include <vector>

using vantrel::LoopBlocks;

TEST(LoopBlocks, ASleepIsNotABlockAndTheLongestNamesItsEvent)
{
    struct Event {
        int64_t atMs;
        double asideMs; // slept, or told as another's
        int type;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        int64_t longestMs;
        double atSeconds;
        const char* after;
    } cases[] = {
        {"nothing delivered", {}, 0, 0, ""},
        // A 50 ms timer with the loop asleep in between: never held.
        {"an idle loop", {{50, 49.6, 1}, {100, 49.8, 1}, {150, 50, 1}, {200, 49.9, 1}}, 0, 0, ""},
        {"a handler between sleeps", {{50, 50, 1}, {100, 49, 2}, {350, 40, 3}, {400, 50, 1}}, 210, 0.1, "T event 2"},
        // A system that wakes the loop late is not the loop being held.
        {"a late wake-up", {{50, 50, 1}, {400, 349, 2}}, 1, 0.05, "T event 1"},
        // An operator's save that waited 300 ms for the disk, told aside.
        {"a save told aside", {{50, 50, 1}, {420, 310, 2}, {440, 0, 3}}, 60, 0.05, "T event 1"},
        {"the first of two equal blocks, from the start", {{100, 0, 4}, {200, 0, 5}}, 100, 0, "the start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopBlocks blocks;
        for (const Event& e : c.events)
            blocks.delivered(e.atMs, e.asideMs, "T", e.type);
        EXPECT_EQ(blocks.longestMs(), c.longestMs);
        EXPECT_DOUBLE_EQ(blocks.longestAtSeconds(), c.atSeconds);
        EXPECT_EQ(blocks.longestAfter(), c.after);
    }
}
