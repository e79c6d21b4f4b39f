// The polling cycle and the request procedures against simulated units on a
// real pseudo-terminal, each tick run as the line's thread runs it on a
// gated line.
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "fakes/sim_line.h"
#include "korrin/korrin_comm.h"
#include "monitor/polling_cycle.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

using namespace vantrel;
using namespace vantrel::test;

namespace {

class PollingOnTheLine : public ::testing::Test {
protected:
    void start(std::vector<std::string> simArgs, int units)
    {
        startSimLine(folder, std::move(simArgs), sim, comm);
        openForMonitoring(*comm, state, line, units);
        told.monitor = [this] { ++redraws; };
        line->listen(told);
        commands = std::make_unique<DeviceCommands>(state, line, *comm, host);
        cycle = std::make_unique<PollingCycle>(*commands);
        gated = std::make_unique<GatedLine>(*commands);
    }
    ~PollingOnTheLine() override
    {
        if (comm)
            comm->setFrameHook({});
    }
    // One tick of the line's thread.
    void tick()
    {
        gated->tick([this] { cycle->tick(); });
    }
    // `windowsSide` runs once, on the windows' side, while the next request is on the wire.
    void duringNextRequest(std::function<void()> windowsSide)
    {
        comm->setFrameHook([this, windowsSide = std::move(windowsSide), done = false](const LineFrame& f) mutable {
            if (f.kind == KC_FRAME_SENT && !done) {
                done = true;
                gated->windows(windowsSide);
            }
        });
    }
    void queue(int unit, int code, int16_t value)
    {
        WriteRequest w;
        w.Unit = static_cast<int16_t>(unit);
        w.Code = static_cast<int16_t>(code);
        w.Value = value;
        ASSERT_EQ(line->submitWrite(w), LineRefusal::None);
    }

    TempFolder folder{"polling"};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<StdCommClient> comm;
    ProgramState state;
    FakeHost fake;
    Host& host = fake.host;
    FakeLineOwner line{state, fake};
    RedrawEvents told;
    std::unique_ptr<DeviceCommands> commands;
    std::unique_ptr<PollingCycle> cycle;
    std::unique_ptr<GatedLine> gated;
    int redraws = 0;
};

// Each unit's requests in the simulator's log from entry `from` on, as "item reply".
std::map<int, std::vector<std::string>> askedByUnit(const std::vector<SimLogEntry>& log, size_t from)
{
    std::map<int, std::vector<std::string>> asked;
    for (size_t i = from; i < log.size(); ++i)
        asked[log[i].unit].push_back(log[i].item + " " + log[i].reply);
    return asked;
}

std::vector<std::string> allItems(const std::string& reply)
{
    std::vector<std::string> items;
    for (int item : kMonitorItems)
        items.push_back(hex4(item) + " " + reply);
    return items;
}

} // namespace

TEST_F(PollingOnTheLine, OnePassOverThreeUnitsWithASilentOne)
{
    start({"--units", "3", "--silent", "1"}, 3);
    for (int i = 0; i < 33; ++i)
        tick();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(state.poll.PollUnit, 0);
    EXPECT_EQ(state.poll.PollItem, 0);
    EXPECT_EQ(state.devices[0].CommFailed, 0);
    EXPECT_EQ(state.devices[1].CommFailed, 1);
    EXPECT_EQ(state.devices[2].CommFailed, 0);
    // A K input at rest reads room temperature; the silent unit keeps its zeros.
    EXPECT_GT(state.devices[0].PV, 0);
    EXPECT_GT(state.devices[2].PV, 0);
    EXPECT_EQ(state.devices[1].PV, 0);

    const auto log = sim->logEntries();
    ASSERT_EQ(log.size(), 11u + 22u + 11u); // the silent unit was asked twice per item
    const char* items[] = {"0080", "0081", "0082", "0083", "0084", "0085", "0086", "0087", "0088", "000C", "003F"};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(log[i].unit, 0);
        EXPECT_EQ(log[i].item, items[i]);
        EXPECT_EQ(log[i].command, "20");
        EXPECT_EQ(log[33 + i].unit, 2);
        EXPECT_EQ(log[33 + i].item, items[i]);
    }
}

// The end of a pass is told apart from a redraw, and only when the pass could
// ask: a pass over a port that is not open asked nothing.
TEST_F(PollingOnTheLine, APassEndsOnlyWhereItsItemsWereAsked)
{
    start({"--units", "1"}, 1);
    int passes = 0;
    told.pass = [&] { ++passes; };
    line->lineDown(LineStatus::Lost, "device disconnected");
    redraws = 0;
    for (int i = 0; i < 11; ++i)
        tick();
    EXPECT_EQ(redraws, 1) << "the views still follow the cycle";
    EXPECT_EQ(passes, 0);

    line->lineUp();
    for (int i = 0; i < 11; ++i)
        tick();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(redraws, 2);
}

// A cycle held up by silent units (here one that takes 4.4 s of time-outs)
// still shows what it has read: after each unit, at most once a second.
TEST_F(PollingOnTheLine, ASlowCycleRedrawsAfterAUnitOnceASecond)
{
    start({"--units", "3", "--silent", "1"}, 3);
    std::vector<int> redrawnAfterUnit;
    told.monitor = [&] { redrawnAfterUnit.push_back(state.poll.PollUnit); };
    for (int i = 0; i < 33; ++i) {
        tick();
        if (i == 10 || i == 21)
            fake.clock.advanceSeconds(1); // units 0 and 1 each took over a second
    }
    // The first unit sets the mark; unit 1 ended in a new second, unit 2 ended the cycle.
    EXPECT_EQ(redrawnAfterUnit, (std::vector<int>{2, 0}));

    // Within the same second only the cycle's end redraws.
    redrawnAfterUnit.clear();
    for (int i = 0; i < 11; ++i)
        tick(); // unit 0 again
    EXPECT_TRUE(redrawnAfterUnit.empty());
}

TEST_F(PollingOnTheLine, AQueuedWriteGoesOnTheNextTickAndIsRepeatedAfterATimeOut)
{
    start({"--units", "2", "--silent", "1"}, 2);
    for (int i = 0; i < 5; ++i)
        tick(); // part way through unit 0
    // Run on the silent unit: answered by time-outs, so the write stays queued.
    queue(1, 98, 1);
    tick();
    // A press for a unit that answers, made while the silent unit's write
    // waits for its reply, does not wait behind it: the next tick sends it,
    // the silent unit's write has its last attempt, and the cycle resumes.
    duringNextRequest([this] { queue(0, 98, 1); });
    tick();
    EXPECT_EQ(line->writes().size(), 2u);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(state.poll.PollItem, 5); // the cycle waits while the write is pending
    tick();
    EXPECT_EQ(line->pendingWrite()->Unit, 1);
    tick();
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    tick();
    EXPECT_EQ(state.poll.PollItem, 6);

    const auto log = sim->logEntries();
    std::vector<std::string> lines;
    for (const auto& e : log)
        lines.push_back(std::to_string(e.unit) + " " + e.command + " " + e.item + " " + e.data);
    ASSERT_EQ(lines.size(), 5u + 4u + 1u + 2u + 1u);
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ(lines[i], "1 50 0042 0001");
    EXPECT_EQ(lines[9], "0 50 0042 0001");
    EXPECT_EQ(lines[10], "1 50 0042 0001");
    EXPECT_EQ(lines[11], "1 50 0042 0001");
    EXPECT_EQ(lines[12], "0 20 0085 -"); // the read that was due
}

TEST_F(PollingOnTheLine, OutputLimitWritePreparedOnTheLine)
{
    start({"--units", "1"}, 1);
    queue(0, 43, 95); // FOlh
    tick();
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_TRUE(fake.prompter.notices.empty());

    queue(0, 44, 3); // FOll, a second time: the unit now reports the other model word
    tick();

    std::vector<std::string> lines;
    for (const auto& e : sim->logEntries())
        lines.push_back(e.command + " " + e.item + " " + e.data + " " + e.reply);
    const std::vector<std::string> expected = {
        "50 0000 3A7C ACK", "61 0030 - ACK",    "71 F7E8 0069 ACK", "71 F7EA FFFB ACK",
        "50 001C 005F ACK", "50 0000 3A7C ACK", "61 0030 - ACK",    "50 001D 0003 ACK",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(PollingOnTheLine, AutoTuningEndsInOneReReadOfTheTunedValues)
{
    start({"--units", "1", "--accel", "100"}, 1);
    auto write = [&](int item, const char* data) {
        return ClassifyReply(gated->tick([&] { return commands->request(0, "P", item, data); }));
    };
    ASSERT_EQ(write(0x0041, "0000"), ReplyClass::Ack); // fixed-value mode
    ASSERT_EQ(write(0x000E, "0001"), ReplyClass::Ack); // auto-tuning on
    int rereads = 0;
    told.settings = [&] { ++rereads; };
    // Poll until the unit has finished tuning (a few seconds of accelerated model time).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(rereads == 1 && state.poll.PollItem == 0) && std::chrono::steady_clock::now() < giveUp) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(rereads, 1);
    EXPECT_EQ(state.devices[0].Status & 0x04, 0);
    EXPECT_NE(state.settings.unit[0].fixed.FP, 0); // the tuned value came back
}

// With the option on, a silent unit costs a pass one item's time-outs: it is
// passed over after its first unanswered item, keeps its failure and its old
// values, and is asked everything again from its first answer on. A refused
// item is an answer: that unit is asked all its items.
TEST_F(PollingOnTheLine, WithTheOptionOnASilentUnitIsAskedOneItemAPass)
{
    // Unit 1 never answers; unit 2 leaves its first two requests (both tries
    // of one item) unanswered and then comes back; unit 3 refuses MV2.
    start({"--units", "4", "--silent", "1", "--silent-first", "2:2", "--refuse", "3:0082"}, 4);
    gated->windows([this] { state.pollOptions.AskSilentOnce = true; });
    state.devices[2].PV = 1234;
    int passes = 0;
    told.pass = [&] { ++passes; };
    auto runPass = [&] {
        const size_t before = sim->logEntries().size();
        const int ended = passes + 1;
        for (int i = 0; i < 4 * kMonitorItemCount && passes < ended; ++i)
            tick();
        EXPECT_EQ(passes, ended) << "the pass did not end";
        return askedByUnit(sim->logEntries(), before);
    };
    const std::vector<std::string> oneItemUnanswered = {"0080 NONE", "0080 NONE"};
    std::vector<std::string> oneRefused = allItems("ACK");
    oneRefused[2] = "0082 NAK";

    auto asked = runPass();
    EXPECT_EQ(asked[0], allItems("ACK"));
    EXPECT_EQ(asked[1], oneItemUnanswered);
    EXPECT_EQ(asked[2], oneItemUnanswered);
    EXPECT_EQ(asked[3], oneRefused);
    for (int u : {1, 2}) {
        EXPECT_TRUE(state.devices[u].CommFailed) << u;
        EXPECT_TRUE(askedOneItemAPass(state, u)) << u;
    }
    EXPECT_EQ(state.devices[2].PV, 1234) << "a passed-over unit keeps its old values";
    EXPECT_EQ(state.devices[2].ReadSinceOpen, 0);
    EXPECT_FALSE(askedOneItemAPass(state, 3));
    EXPECT_FALSE(state.devices[3].CommFailed) << "the items after the refused one were answered";

    // Unit 2 answers its first item and is asked all of them at once.
    asked = runPass();
    EXPECT_EQ(asked[1], oneItemUnanswered);
    EXPECT_EQ(asked[2], allItems("ACK"));
    EXPECT_EQ(asked[3], oneRefused);
    EXPECT_FALSE(state.devices[2].CommFailed);
    EXPECT_FALSE(askedOneItemAPass(state, 2));
    EXPECT_NE(state.devices[2].PV, 1234);
    EXPECT_EQ(state.devices[2].ReadSinceOpen, (1u << kMonitorItemCount) - 1);
    EXPECT_TRUE(askedOneItemAPass(state, 1));

    // Off again: the silent unit is asked every item, twice, as the protocol has it.
    gated->windows([this] { state.pollOptions.AskSilentOnce = false; });
    EXPECT_FALSE(askedOneItemAPass(state, 1)) << "nobody is asked that way while the option is off";
    asked = runPass();
    std::vector<std::string> everyItemTwice;
    for (const std::string& item : allItems("NONE")) {
        everyItemTwice.push_back(item);
        everyItemTwice.push_back(item);
    }
    EXPECT_EQ(asked[1], everyItemTwice);
    EXPECT_TRUE(state.devices[1].CommFailed);
    EXPECT_FALSE(state.devices[1].AskedOneItem);
}

// Only silence passes a unit over, in the polling cycle and in the monitor
// refresh between the groups of a receive alike. A refusal, a damaged reply
// or noise says the unit is there; a line that goes down is no unit's silence.
TEST(SilentUnitPolling, OnlyAnUnansweredItemPassesAUnitOver)
{
    const std::string lineLost = "line lost";
    const struct {
        const char* what;
        std::string firstReply; // unit 1's reply to its first item
        size_t askedOfUnit1;    // in the pass
        bool passedOver;
    } cases[] = {
        {"no reply", "", 1, true},
        {"refused (NAK)", nakReply("0080"), kMonitorItemCount, false},
        {"bad check code (ESC)", kEscReply, kMonitorItemCount, false},
        {"noise", "?garbage", kMonitorItemCount, false},
        {"line lost", lineLost, 1, false},
    };
    for (const bool refresh : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(refresh ? "monitor refresh, " : "polling cycle, ") + c.what);
            ProgramState state;
            state.conditions.UnitCount = 3;
            state.pollOptions.AskSilentOnce = true;
            FakeLink link;
            FakeHost fake;
            FakeLineOwner line{state, fake};
            line->lineUp();
            line->setMode(CommModeValue::Connected);
            DeviceCommands commands{state, line, link, fake.host};
            PollingCycle cycle{commands};
            GatedLine gated{commands};
            size_t askedOfUnit1 = 0;
            link.responder = [&](const SentRequest& r) -> std::string {
                if (r.addr != unitAddress(1))
                    return ackValue(r.item, "0010");
                if (++askedOfUnit1 > 1)
                    return ackValue(r.item, "0020");
                if (c.firstReply == lineLost)
                    throw CommError(KORRIN_ERR_LINE_LOST, "line lost");
                return c.firstReply;
            };
            if (refresh) {
                gated.tick([&] { commands.ReadAllMonitorItems(); });
            } else {
                for (int i = 0; i < 3 * kMonitorItemCount; ++i) {
                    gated.tick([&] { cycle.tick(); });
                    if (state.poll.PollUnit == 0 && state.poll.PollItem == 0)
                        break;
                }
                EXPECT_EQ(state.poll.PollUnit, 0);
            }
            EXPECT_EQ(askedOfUnit1, c.askedOfUnit1);
            EXPECT_EQ(askedOneItemAPass(state, 1), c.passedOver);
            EXPECT_EQ(state.devices[1].CommFailed, c.passedOver || c.firstReply == lineLost);
            EXPECT_FALSE(askedOneItemAPass(state, 0));
            // The unit after the silent one is asked all its items.
            if (c.passedOver) {
                EXPECT_FALSE(state.devices[2].CommFailed);
                EXPECT_EQ(state.devices[2].ReadSinceOpen, (1u << kMonitorItemCount) - 1);
            }
        }
    }
}
