// The per-unit counters against kv310-sim with seeded faults: each dropped,
// corrupted or refused reply is counted where the simulator says it happened.
#include "device/device_commands.h"
#include "device/line_health.h"
#include "fakes/fake_host.h"
#include "fakes/gated_line.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <map>

using namespace vantrel;
using namespace vantrel::test;

namespace {

struct LineOnSim {
    explicit LineOnSim(std::vector<std::string> simArgs) : sim(std::move(simArgs))
    {
        folder.linkPort(1, sim.path());
        state.conditions.UnitCount = 3;
        commands.setLineHealth(&health);
        reportFrames(comm, health);
        ConfigurePort(state, comm);
        EXPECT_TRUE(comm.PortOpen());
        line->lineUp();
    }
    ~LineOnSim() { comm.setFrameHook({}); }

    TempFolder folder{"line-health"};
    SimProcess sim;
    ProgramState state;
    FakeHost fake;
    StdCommClient comm;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, comm, fake.host};
    GatedLine gated{commands};
    LineHealth health;

    // Line-side work, as a tick of the line's thread.
    template <class Work> void onLine(Work&& work) { gated.tick(work); }
};

} // namespace

// One request each, every reply of its kind: the counters say what the wire did.
TEST(LineHealthOnSim, EachFaultIsCountedAsItsKind)
{
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        UnitCounters expected;
        FailureKind last;
    } cases[] = {
        {"every reply dropped", {"--drop", "1"}, {1, 0, 0, 2, 0, 0, 1, 0, {}, 0}, FailureKind::NoReply},
        {"every reply corrupted", {"--corrupt", "1"}, {1, 0, 0, 0, 2, 0, 1, 0, {}, 0}, FailureKind::BadCheck},
        {"the item refused", {"--refuse", "0:0080"}, {1, 0, 1, 0, 0, 0, 0, 0, {}, 0}, FailureKind::Refused},
        {"a good line", {}, {1, 1, 0, 0, 0, 0, 0, 0, {}, 0}, FailureKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--units", "3"};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        LineOnSim line(args);
        line.onLine([&] { line.commands.readMonitorItem(0, kPvPollItem); });
        const UnitCounters got = line.health.snapshot()[0].counters;
        EXPECT_EQ(got.requests, c.expected.requests);
        EXPECT_EQ(got.acknowledged, c.expected.acknowledged);
        EXPECT_EQ(got.refused, c.expected.refused);
        EXPECT_EQ(got.noReply, c.expected.noReply);
        EXPECT_EQ(got.badCheck, c.expected.badCheck);
        EXPECT_EQ(got.retries, c.expected.retries);
        EXPECT_EQ(got.lastFailure, c.last);
        EXPECT_EQ(line.health.snapshot()[1].counters.requests, 0u); // nothing went to another unit
    }
}

// Random faults over whole polling passes: every reply the simulator dropped
// is one no-reply of its unit, every repeat one retry, and the attempts that
// got no good reply are the rest.
TEST(LineHealthOnSim, CountersAgreeWithTheSimulatorsLog)
{
    LineOnSim line({"--units", "3", "--drop", "0.1", "--corrupt", "0.2", "--seed", "11"});
    constexpr int kPasses = 3;
    for (int pass = 0; pass < kPasses; ++pass)
        line.onLine([&] { line.commands.ReadAllMonitorItems(); });
    const auto health = line.health.snapshot();
    std::map<int, uint64_t> attempts, dropped;
    for (const SimLogEntry& e : line.sim.logEntries()) {
        ++attempts[e.unit];
        dropped[e.unit] += e.reply == "NONE";
    }
    for (int u = 0; u < 3; ++u) {
        SCOPED_TRACE(u);
        const UnitCounters& c = health[static_cast<size_t>(u)].counters;
        EXPECT_EQ(c.requests, static_cast<uint64_t>(kPasses * kMonitorItemCount));
        EXPECT_EQ(c.requests + c.retries, attempts[u]);
        EXPECT_EQ(c.noReply, dropped[u]);
        EXPECT_EQ(c.noReply + c.badCheck + c.acknowledged + c.refused, attempts[u]);
        EXPECT_GT(c.noReply, 0u);
        EXPECT_GT(c.badCheck, 0u);
        EXPECT_EQ(health[static_cast<size_t>(u)].attemptsLastMinute, attempts[u]);
    }
}

// On a paced line a reply cannot come before the request and the reply have
// crossed the wire and the unit has turned round.
TEST(LineHealthOnSim, ReplyTimesFollowTheLinesPace)
{
    LineOnSim line({"--units", "3", "--baud", "9600", "--turnaround", "5"});
    line.comm.setBaudRate("9600");
    for (int i = 0; i < 10; ++i)
        line.onLine([&] { line.commands.readMonitorItem(0, kPvPollItem); });
    const UnitHealth h = line.health.snapshot()[0];
    ASSERT_TRUE(h.replyMedianUs && h.replyWorstUs);
    // 11 characters out and the turnaround, then 15 back of which the
    // simulator writes the first once it has crossed: 25 characters of 10
    // bits at 9600 bit/s.
    const int64_t floorUs = (11 + 15 - 1) * 10 * 1000000 / 9600 + 5000;
    EXPECT_GE(*h.replyMedianUs, floorUs);
    // Counted in microseconds, and no longer than a reply is waited for: a
    // bound of the program's own, not of how busy the machine is.
    EXPECT_LT(*h.replyWorstUs, int64_t{kRequestTimeOutMs} * kRequestTries * 1000);
    EXPECT_GE(*h.replyWorstUs, *h.replyMedianUs);
}
