#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "device/line_messages.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "monitor/polling_cycle.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace vantrel;
using namespace vantrel::test;

namespace {

WriteRequest makeWrite(int unit, int code, int16_t value, int pattern = 0, int index = 0)
{
    WriteRequest w;
    w.Unit = static_cast<int16_t>(unit);
    w.Code = static_cast<int16_t>(code);
    w.Pattern = static_cast<int16_t>(pattern);
    w.Index = static_cast<int16_t>(index);
    w.Value = value;
    return w;
}

std::string itemOf(const WriteRequest& w) { return hex4(ItemForCode(w.Code, w.Pattern, w.Index)); }

struct Ended {
    WriteRequest write;
    WriteEnd end;
    size_t frames; // requests sent when it ended
};

struct EndLog final : LineEvents {
    std::vector<Ended>* ends = nullptr;
    const FakeLink* link = nullptr;
    void writeEnded(const WriteRequest& write, WriteEnd end) override
    {
        ends->push_back({write, end, link->sent.size()});
    }
};

struct Line {
    ProgramState state;
    FakeHost fake;
    FakeLineOwner line{state, fake};
    FakeLink link;
    DeviceCommands commands{state, line, link, fake.host};
    PollingCycle cycle{commands};
    GatedLine gated{commands};
    std::vector<Ended> ends;
    EndLog log;

    explicit Line(int units = 4)
    {
        state.conditions.UnitCount = static_cast<int16_t>(units);
        for (int u = 0; u < units; ++u)
            state.names[u].unit = "Unit" + std::to_string(u);
        line->lineUp();
        line->setMode(CommModeValue::Connected);
        log.ends = &ends;
        log.link = &link;
        line->listen(log);
    }
    void tick()
    {
        gated.tick([this] { cycle.tick(); });
    }
    uint32_t submit(const WriteRequest& w)
    {
        return line->submitWrite(w) == LineRefusal::None ? line->lastWriteId() : 0;
    }
    std::vector<WriteEnd> endsOf(uint32_t id) const
    {
        std::vector<WriteEnd> out;
        for (const Ended& e : ends)
            if (e.write.Id == id)
                out.push_back(e.end);
        return out;
    }
    // The write requests ("P", not the output-limit preparation) in the order sent.
    std::vector<SentRequest> writeFrames() const
    {
        std::vector<SentRequest> out;
        for (const SentRequest& r : link.sent)
            if (r.cmdType == "P" && r.item != "0000")
                out.push_back(r);
        return out;
    }
};

std::string answerWrites(const SentRequest& r)
{
    if (r.cmdType == "P")
        return ackWrite(r.item);
    if (r.cmdType == "a")
        return ackValue(r.item, hex4(1183)); // the model that needs no more preparation
    return ackValue(r.item, "0000");
}

} // namespace

// Writes made from the windows while a request is on the wire (the line's
// gate is free then), against units that answer, refuse, or say nothing:
// every write ends once, "done" only when its own frame was acknowledged,
// and each unit ends up holding the last value reported done for an item.
TEST(WriteQueue, WritesMadeInsideRequestsEachEndOnceAndTruthfully)
{
    // The items the windows write here: a plain setting, a fixed-value one,
    // an output limit (prepared with two or more requests first), a step's
    // SV and an operation.
    const int codes[] = {SettingCode::Cyc, SettingCode::FP, SettingCode::FOlh, SettingCode::StepSV,
                         SettingCode::RunStop};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Line f;
        std::mt19937 rng(seed);
        auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
        std::map<uint32_t, WriteRequest> submitted;
        std::map<std::pair<std::string, std::string>, std::string> held; // (unit address, item): value
        std::vector<bool> acked;                                         // per request sent
        bool draining = false;

        auto windowAction = [&] {
            if (chance(75)) {
                const int code = codes[rng() % std::size(codes)];
                const WriteRequest w =
                    makeWrite(static_cast<int>(rng() % 4), code, static_cast<int16_t>(rng() % 500),
                              code == SettingCode::StepSV ? 1 : 0, code == SettingCode::StepSV ? 2 : 0);
                if (const uint32_t id = f.submit(w)) {
                    submitted[id] = w;
                    submitted[id].Id = id;
                }
            } else if (!f.line->writes().empty()) {
                const std::vector<WriteRequest> waiting = f.line->writes();
                f.line->cancelWrite(waiting[rng() % waiting.size()].Id);
            }
        };
        f.link.responder = [&](const SentRequest& r) {
            if (!draining && chance(40))
                f.gated.windows(windowAction);
            const int unit = r.addr[0] - 0x20;
            std::string reply = answerWrites(r);
            // Unit 1 refuses some writes; unit 2 mostly says nothing.
            if (r.cmdType == "P" && r.item != "0000" && unit == 1 && chance(30))
                reply = nakReply(r.item);
            if (unit == 2 && chance(draining ? 30 : 70))
                reply.clear();
            acked.push_back(ClassifyReply(reply) == ReplyClass::Ack);
            if (acked.back() && r.cmdType == "P" && r.item != "0000")
                held[{r.addr, r.item}] = r.data;
            return reply;
        };

        for (int step = 0; step < 300; ++step) {
            if (chance(30))
                f.gated.windows(windowAction);
            f.tick();
        }
        draining = true;
        for (int step = 0; step < 2000 && f.line->writesWaiting(); ++step)
            f.tick();
        ASSERT_FALSE(f.line->writesWaiting());
        ASSERT_GT(submitted.size(), 50u);

        std::map<std::pair<std::string, std::string>, std::string> lastDone;
        size_t done = 0;
        for (const Ended& e : f.ends) {
            ASSERT_TRUE(submitted.count(e.write.Id)) << "an end for a write never queued: " << e.write.Id;
            const WriteRequest& w = submitted[e.write.Id];
            EXPECT_EQ(e.write.Unit, w.Unit);
            EXPECT_EQ(e.write.Value, w.Value);
            if (e.end != WriteEnd::Done && e.end != WriteEnd::Refused)
                continue;
            // Its own frame, the last one sent before the end, answered as reported.
            ASSERT_GT(e.frames, 0u);
            const SentRequest& frame = f.link.sent[e.frames - 1];
            EXPECT_EQ(frame.cmdType, "P");
            EXPECT_EQ(frame.addr, unitAddress(w.Unit)) << "write " << w.Id;
            EXPECT_EQ(frame.item, itemOf(w)) << "write " << w.Id;
            EXPECT_EQ(frame.data, hex4(w.Value)) << "write " << w.Id;
            EXPECT_EQ(acked[e.frames - 1], e.end == WriteEnd::Done) << "write " << w.Id;
            if (e.end == WriteEnd::Done) {
                lastDone[{frame.addr, frame.item}] = frame.data;
                ++done;
            }
        }
        for (const auto& [id, w] : submitted)
            EXPECT_EQ(f.endsOf(id).size(), 1u) << "write " << id;
        // Every acknowledged write frame was reported done, and the units
        // hold what was last reported done.
        size_t ackedWrites = 0;
        for (size_t i = 0; i < f.link.sent.size(); ++i)
            ackedWrites += acked[i] && f.link.sent[i].cmdType == "P" && f.link.sent[i].item != "0000";
        EXPECT_EQ(ackedWrites, done);
        EXPECT_EQ(held, lastDone);
        // The output limits' preparation went to the unit its write went to.
        for (size_t i = 2; i < f.link.sent.size(); ++i) {
            const SentRequest& r = f.link.sent[i];
            if (r.cmdType != "P" || r.item == "0000" ||
                ItemForCode(SettingCode::FOlh, 0, 0) != std::stoi(r.item, nullptr, 16))
                continue;
            EXPECT_EQ(f.link.sent[i - 1].cmdType, "a");
            EXPECT_EQ(f.link.sent[i - 1].addr, r.addr);
            EXPECT_EQ(f.link.sent[i - 2].item, "0000");
            EXPECT_EQ(f.link.sent[i - 2].addr, r.addr);
        }
    }
}

// What happens to a write that is waiting, or on the wire, when another is made.
TEST(WriteQueue, ReplacingCancellingAndTheBound)
{
    Line f;
    f.link.responder = answerWrites;

    // A newer value for a waiting item replaces it; another item, or a step
    // advance (an event, not a value), waits behind it.
    const uint32_t first = f.submit(makeWrite(0, SettingCode::Cyc, 10));
    const uint32_t other = f.submit(makeWrite(0, SettingCode::Hys, 5));
    const uint32_t newer = f.submit(makeWrite(0, SettingCode::Cyc, 20));
    const uint32_t advance1 = f.submit(makeWrite(1, SettingCode::Advance, 1));
    const uint32_t advance2 = f.submit(makeWrite(1, SettingCode::Advance, 1));
    EXPECT_EQ(f.endsOf(first), std::vector{WriteEnd::Replaced});
    EXPECT_EQ(f.line->writes().size(), 4u);

    // A waiting write can be cancelled; the one on the wire cannot, and a
    // newer value made meanwhile waits for its turn instead of replacing it.
    uint32_t madeOnTheWire = 0;
    bool cancelOnTheWire = true;
    f.link.responder = [&](const SentRequest& r) {
        if (r.cmdType == "P" && r.item == itemOf(makeWrite(0, SettingCode::Hys, 0)) && !madeOnTheWire)
            f.gated.windows([&] {
                cancelOnTheWire = f.line->cancelWrite(other);
                madeOnTheWire = f.submit(makeWrite(0, SettingCode::Hys, 6));
                EXPECT_TRUE(f.line->cancelWrite(advance2));
            });
        return answerWrites(r);
    };
    for (int i = 0; i < 6; ++i)
        f.tick();
    EXPECT_FALSE(cancelOnTheWire);
    EXPECT_EQ(f.endsOf(other), std::vector{WriteEnd::Done});
    EXPECT_EQ(f.endsOf(madeOnTheWire), std::vector{WriteEnd::Done});
    EXPECT_EQ(f.endsOf(newer), std::vector{WriteEnd::Done});
    EXPECT_EQ(f.endsOf(advance1), std::vector{WriteEnd::Done});
    EXPECT_EQ(f.endsOf(advance2), std::vector{WriteEnd::Cancelled});
    std::vector<std::string> data;
    for (const SentRequest& r : f.writeFrames())
        data.push_back(r.item + "=" + r.data);
    const std::string cyc = itemOf(makeWrite(0, SettingCode::Cyc, 0)), hys = itemOf(makeWrite(0, SettingCode::Hys, 0));
    EXPECT_EQ(data, (std::vector<std::string>{hys + "=0005", cyc + "=0014", "0044=0001", hys + "=0006"}));
    EXPECT_FALSE(f.line->cancelWrite(other)); // ended already

    // The bound: a full queue refuses a new item with a message, but takes a
    // newer value for an item that waits.
    f.link.responder = [](const SentRequest&) { return std::string(); };
    for (int i = 0; i < kWriteQueueLimit; ++i)
        ASSERT_NE(f.submit(makeWrite(i % 4, SettingCode::StepSV, static_cast<int16_t>(i), i / 40, i / 4 % 10)), 0u);
    EXPECT_EQ(f.line->writeRefusal(), LineRefusal::QueueFull);
    EXPECT_EQ(f.line->submitWrite(makeWrite(0, SettingCode::Cyc, 1), f.fake.prompter), 0u);
    EXPECT_EQ(f.fake.prompter.messageTexts().back(), kWriteQueueFullMessage);
    EXPECT_NE(f.submit(makeWrite(0, SettingCode::StepSV, 99, 0, 0)), 0u);
    EXPECT_EQ(f.line->writes().size(), static_cast<size_t>(kWriteQueueLimit));
}

// A unit that does not answer has its write tried on a few ticks; the writes
// to other units go meanwhile, and its own later writes keep their order.
TEST(WriteQueue, AnUnansweredWriteHoldsBackNoOtherUnit)
{
    Line f;
    f.link.responder = [](const SentRequest& r) { return r.addr == unitAddress(2) ? std::string() : answerWrites(r); };
    const uint32_t silent = f.submit(makeWrite(2, SettingCode::Cyc, 7));
    const uint32_t silentLater = f.submit(makeWrite(2, SettingCode::Hys, 8));
    const uint32_t a = f.submit(makeWrite(0, SettingCode::Cyc, 1));
    const uint32_t b = f.submit(makeWrite(1, SettingCode::Cyc, 2));
    for (int i = 0; i < 10 && f.line->writesWaiting(); ++i)
        f.tick();
    std::vector<std::string> order;
    for (const SentRequest& r : f.writeFrames())
        order.push_back(r.addr + r.item);
    const std::string cyc = itemOf(makeWrite(0, SettingCode::Cyc, 0)), hys = itemOf(makeWrite(0, SettingCode::Hys, 0));
    const std::string u0 = unitAddress(0), u1 = unitAddress(1), u2 = unitAddress(2);
    EXPECT_EQ(order, (std::vector<std::string>{u2 + cyc, u0 + cyc, u1 + cyc, u2 + cyc, u2 + cyc, u2 + hys, u2 + hys,
                                               u2 + hys}));
    EXPECT_EQ(f.endsOf(a), std::vector{WriteEnd::Done});
    EXPECT_EQ(f.endsOf(b), std::vector{WriteEnd::Done});
    EXPECT_EQ(f.endsOf(silent), std::vector{WriteEnd::GivenUp});
    EXPECT_EQ(f.endsOf(silentLater), std::vector{WriteEnd::GivenUp});
    EXPECT_EQ(f.fake.prompter.noticeTexts().size(), 2u); // one box for each, naming the unit
}

// Writes not sent when the line is lost, or when the program ends, are named.
TEST(WriteQueue, WritesNotSentAreNamedAtALineLossAndAtTheEnd)
{
    Line f;
    f.state.settings.unit[1].other.Dp = 1;
    f.line->submitWrite(makeWrite(0, SettingCode::Cyc, 30));
    f.line->submitWrite(makeWrite(1, SettingCode::StepSV, 1205, 2, 4));
    f.line->lineDown(LineStatus::Lost, "Input/output error");
    EXPECT_FALSE(f.line->writesWaiting());
    ASSERT_EQ(f.fake.prompter.notices.size(), 1u);
    const std::string box = f.fake.prompter.notices[0].text;
    EXPECT_NE(box.find("The communication line was lost."), std::string::npos) << box;
    EXPECT_NE(box.find(kWritesNotSentMessage), std::string::npos) << box;
    EXPECT_NE(box.find("Unit0 (unit 0): Cyc (item "), std::string::npos) << box;
    EXPECT_NE(box.find("Unit1 (unit 1): StepSV, pattern 2 step 4 (item "), std::string::npos) << box;
    // The store keeps what was entered, marked as not the unit's.
    EXPECT_EQ(f.state.settings.Origin[0], SettingOrigin::Changed);

    Line g;
    const uint32_t waiting = g.submit(makeWrite(3, SettingCode::Cyc, 30));
    g.line->requestQuit();
    EXPECT_EQ(g.endsOf(waiting), std::vector{WriteEnd::Dropped});
    EXPECT_EQ(g.line->submitWrite(makeWrite(3, SettingCode::Cyc, 31)), LineRefusal::JobHeld);
}
