// A unit that refuses items it does not have (an option not fitted) answers
// them with NAK. Its receive is complete: the refused items keep their stored
// values, the others get the unit's. Only an item with no answer (nothing,
// ESC or noise) fails the receive. Counted on a scripted link, then run on
// the line against kv310-sim: the on-demand receive and a copy's source.
#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "fakes/sim_line.h"
#include "monitor/polling_cycle.h"
#include "origins.h"
#include "settings/setting_copy.h"
#include "settings/transfer_jobs.h"
#include "sim_jobs.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;

namespace {

TEST(ReceiveTally, NakIsAnAnswerAndOnlyMissingAnswersFail)
{
    const std::string esc = "\x1B";
    struct Case {
        const char* name;
        std::map<std::string, std::string> replies; // by item; the others are acknowledged
        int acknowledged, refused, unanswered;
        ReceiveResult result;
    } cases[] = {
        {"every item acknowledged", {}, 15, 0, 0, ReceiveResult::Complete},
        {"two items refused",
         {{"0002", nakReply("0002")}, {"0003", nakReply("0003")}},
         13,
         2,
         0,
         ReceiveResult::Complete},
        {"refused and a bad check code", {{"0002", nakReply("0002")}, {"0003", esc}}, 13, 1, 1, ReceiveResult::Failed},
        {"refused and noise", {{"0002", nakReply("0002")}, {"0004", "ab?"}}, 13, 1, 1, ReceiveResult::Failed},
        {"refused and no reply", {{"0002", nakReply("0002")}, {"0005", ""}}, 13, 1, 1, ReceiveResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        FakeHost fake;
        FakeLink link;
        LineOwner line(state);
        DeviceCommands commands{state, line, link, fake.host};
        GatedLine gated{commands};
        state.conditions.UnitCount = 1;
        line.lineUp();
        state.settings.unit[0].fixed.FP = 77; // item 0002
        link.responder = [&](const SentRequest& r) {
            const auto it = c.replies.find(r.item);
            return it != c.replies.end() ? it->second : ackValue(r.item, "0123");
        };
        const ReceiveTally tally = gated.tick([&] { return commands.ReceiveFixedSettings(0, nullptr); });
        EXPECT_EQ(tally.asked, 15);
        EXPECT_EQ(tally.acknowledged, c.acknowledged);
        EXPECT_EQ(tally.refused, c.refused);
        EXPECT_EQ(tally.unanswered(), c.unanswered);
        EXPECT_EQ(receiveResult(tally), c.result);
        EXPECT_EQ(state.settings.unit[0].fixed.FP, c.replies.count("0002") ? 77 : 0x0123);
    }
    ReceiveTally cancelled;
    cancelled.asked = cancelled.answered = cancelled.refused = 3;
    cancelled.cancelled = true;
    EXPECT_EQ(receiveResult(cancelled), ReceiveResult::Cancelled);
    EXPECT_EQ(receiveResult(ReceiveTally{}), ReceiveResult::Failed); // nothing asked: nothing received
}

// Values of unit settings: a field of the store and its item on the wire.
struct Item {
    int item;
    int16_t& (*field)(UnitSettings&);
};

// Items the unit does not have, with values the store held before the receive.
const struct {
    Item at;
    int16_t old;
} kRefused[] = {
    {{0x2000, [](UnitSettings& s) -> int16_t& { return s.block[0].P; }}, 250},
    {{0x2004, [](UnitSettings& s) -> int16_t& { return s.block[0].PB; }}, 7},
    {{0x0027, [](UnitSettings& s) -> int16_t& { return s.other.Sh; }}, 900},
};
const char* kRefusedItems = "2000-2004,0027";

// Items the unit has, with values written to it before the receive.
const struct {
    Item at;
    int16_t value;
} kHeld[] = {
    {{0x1340, [](UnitSettings& s) -> int16_t& { return s.pattern[3].step[4].StepSV; }}, 876},
    {{0x2103, [](UnitSettings& s) -> int16_t& { return s.block[1].Arw; }}, 40},
    {{0x2900, [](UnitSettings& s) -> int16_t& { return s.block[9].P; }}, 1800},
    {{0x0047, [](UnitSettings& s) -> int16_t& { return s.other.Ctim; }}, 4321},
    {{0x0001, [](UnitSettings& s) -> int16_t& { return s.fixed.FSv; }}, 500},
};

class RefusedItemsOnTheLine : public ::testing::Test, protected SimJobs {
protected:
    void start(int units, std::vector<std::string> simArgs)
    {
        simArgs.insert(simArgs.begin(), {"--units", std::to_string(units)});
        startJobs(simArgs, units);
    }
    // The unit's values for the held items, the store's old ones for the refused.
    void prepare(int unit)
    {
        for (const auto& h : kHeld)
            ASSERT_EQ(ClassifyReply(onLine([&] { return commands->request(unit, "P", h.at.item, hex4(h.value)); })),
                      ReplyClass::Ack);
        for (const auto& r : kRefused)
            r.at.field(state.settings.unit[unit]) = r.old;
        logFrom = sim->logEntries().size();
    }
    void stop() { stopJobs(); }
    // What the receive got: NAKs from the unit, nothing unanswered.
    size_t repliesSince(const char* kind) const
    {
        size_t n = 0;
        const auto log = sim->logEntries();
        for (size_t i = logFrom; i < log.size(); ++i)
            n += log[i].reply == kind;
        return n;
    }

    UnitCopyDialog copyDialog{state, line, fake.prompter};
    size_t logFrom = 0;
};

} // namespace

// Choosing a unit in the setting window receives it once: a unit that refuses
// items is read and visited, and not asked again; one that leaves an item
// unanswered is reported and asked again next time.
TEST_F(RefusedItemsOnTheLine, OnDemandReceiveOfAUnitWithRefusedItems)
{
    const struct {
        const char* name;
        const char* option;
        ReceiveResult result;
    } cases[] = {
        {"refused", "--refuse", ReceiveResult::Complete},
        {"unanswered", "--no-answer", ReceiveResult::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(2, {c.option, std::string("1:") + kRefusedItems});
        if (HasFatalFailure())
            return;
        state.names[1].unit = "Press 2";
        prepare(1);

        EXPECT_EQ(gated->readUnitSettings(1), c.result);
        UnitSettings& store = state.settings.unit[1];
        for (const auto& h : kHeld)
            EXPECT_EQ(h.at.field(store), h.value) << hex4(h.at.item);
        for (const auto& r : kRefused)
            EXPECT_EQ(r.at.field(store), r.old) << hex4(r.at.item);
        const bool complete = c.result == ReceiveResult::Complete;
        EXPECT_EQ(repliesSince("NAK"), complete ? 6u : 0u);
        EXPECT_EQ(repliesSince("NONE"), complete ? 0u : 12u); // two tries each
        EXPECT_EQ(test::unitsFrom(state.settings, SettingOrigin::Unit), complete ? 0x2u : 0u);
        EXPECT_EQ(state.settings.UnitsVisitedMask, complete ? 0x2u : 0u);
        if (complete) {
            EXPECT_TRUE(fake.prompter.notices.empty());
        } else {
            EXPECT_EQ(fake.prompter.noticeTexts(), std::vector<std::string>{receiveFailedMessage(state, 1)});
        }

        // Chosen again: a unit that was read is not asked again.
        const size_t before = sim->logEntries().size();
        fake.prompter.notices.clear();
        EXPECT_EQ(gated->readUnitSettings(1), c.result);
        EXPECT_EQ(sim->logEntries().size() == before, complete);
        stop();
    }
}

// A copy from a unit that refuses items goes ahead: the destination gets the
// source's values, and for the refused items the values the store held.
TEST_F(RefusedItemsOnTheLine, AUnitWithRefusedItemsIsACopysSource)
{
    start(2, {"--refuse", std::string("0:") + kRefusedItems});
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& r : kRefused)
        ASSERT_NE(readFromUnit(1, r.at.item), r.old) << "the destination already holds " << hex4(r.at.item);
    prepare(0);

    copyDialog.setNameIndex(0, 0);
    copyDialog.setNameIndex(1, 1);
    copyDialog.cmdFileallrun_Click(0);
    ASSERT_EQ(line->pendingJob(), PendingJobValue::Copy);
    tick();

    EXPECT_TRUE(fake.prompter.notices.empty()) << fake.prompter.noticeTexts()[0];
    EXPECT_EQ(repliesSince("NAK"), 6u);
    EXPECT_EQ(state.settings.Origin[0], SettingOrigin::Unit);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    for (const auto& h : kHeld)
        EXPECT_EQ(readFromUnit(1, h.at.item), h.value) << hex4(h.at.item);
    for (const auto& r : kRefused)
        EXPECT_EQ(readFromUnit(1, r.at.item), r.old) << hex4(r.at.item);
}
