#include "device/device_commands.h"

#include "core/setting_codes.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "monitor/operation_commands.h"
#include "monitor/polling_cycle.h"
#include "origins.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

class Counter final : public ProgressSink {
public:
    int max = 0, val = 0;
    void setMaximum(int m) override { max = m; }
    void setValue(int v) override { val = v; }
    int value() const override { return val; }
};

struct Fixture {
    ProgramState state;
    FakeLink link;
    FakeHost fake;
    Host& host = fake.host;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, link, host};
    GatedLine gated{commands};
    Fixture()
    {
        line->lineUp();
        line->setMode(CommModeValue::Connected);
    }
    void queue(int unit, int pattern, int code, int index, int16_t value)
    {
        WriteRequest w;
        w.Unit = static_cast<int16_t>(unit);
        w.Pattern = static_cast<int16_t>(pattern);
        w.Code = static_cast<int16_t>(code);
        w.Index = static_cast<int16_t>(index);
        w.Value = value;
        ASSERT_EQ(line->submitWrite(w), LineRefusal::None);
    }
    PendingJobValue pending() const { return line.owner.pendingJob(); }
    // What the line's thread does, as one tick of it.
    template <class Work> decltype(auto) onLine(Work&& work) { return gated.tick(work); }
    void tick(PollingCycle& cycle)
    {
        gated.tick([&] { cycle.tick(); });
    }
};

enum class Outcome { Ack, Nak, Esc, Empty, Other };

std::string replyFor(Outcome o, const std::string& item, const std::string& value = "0123")
{
    switch (o) {
    case Outcome::Ack: return ackValue(item, value);
    case Outcome::Nak: return nakReply(item);
    case Outcome::Esc: return kEscReply;
    case Outcome::Empty: return "";
    case Outcome::Other: return "?garbage";
    }
    return {};
}

const char* name(Outcome o)
{
    static const char* names[] = {"ACK", "NAK", "ESC", "empty", "other"};
    return names[static_cast<int>(o)];
}

} // namespace

TEST(DeviceCommands, EncodingAndClassification)
{
    EXPECT_EQ(hex4(-1), "FFFF");
    EXPECT_EQ(hex4(100), "0064");
    EXPECT_EQ(hex4(0x3A7C), "3A7C");
    EXPECT_EQ(decodeHex16("FF9C"), -100);
    EXPECT_EQ(decodeHex16("7FFF"), 32767);
    EXPECT_EQ(decodeHex16("8000"), -32768);
    EXPECT_EQ(decodeHex16(""), 0);
    EXPECT_EQ(unitAddress(0), " ");
    EXPECT_EQ(unitAddress(31), "?");

    EXPECT_EQ(ClassifyReply(""), ReplyClass::None);
    EXPECT_EQ(ClassifyReply("\x1B"), ReplyClass::Esc);
    EXPECT_EQ(ClassifyReply(nakReply("0080")), ReplyClass::Nak);
    EXPECT_EQ(ClassifyReply(ackValue("0080", "0001")), ReplyClass::Ack);
    EXPECT_EQ(ClassifyReply("x"), ReplyClass::Other);
}

// What each procedure does with each kind of reply.
TEST(DeviceCommands, ReactionTable)
{
    struct Case {
        Outcome outcome;
        int16_t pollFailed; // CommFailed after a monitor read (starting from 0)
        bool pollStored;
        int16_t receiveFailedFrom0, receiveFailedFrom1; // CommFailed after a receive
        bool receiveStored;
        PendingJobValue writePending; // after a single write
        size_t writeMessages;
    } cases[] = {
        {Outcome::Ack, 0, true, 0, 0, true, PendingJobValue::None, 0},
        {Outcome::Nak, 1, false, 0, 1, false, PendingJobValue::None, 1},
        {Outcome::Esc, 1, false, 1, 1, false, PendingJobValue::Write, 0},
        {Outcome::Empty, 1, false, 1, 1, false, PendingJobValue::Write, 0},
        {Outcome::Other, 1, false, 0, 1, false, PendingJobValue::Write, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.outcome));
        {
            Fixture f;
            f.state.devices[3].PV = 55;
            f.link.replies = {replyFor(c.outcome, "0080", "FF9C")};
            f.onLine([&] { f.commands.readMonitorItem(3, 0); });
            EXPECT_EQ(f.state.devices[3].CommFailed, c.pollFailed);
            EXPECT_EQ(f.state.devices[3].PV, c.pollStored ? -100 : 55);
        }
        for (int16_t before : {0, 1}) {
            Fixture f;
            f.state.devices[2].CommFailed = before;
            f.state.settings.unit[2].fixed.FSv = 77;
            f.link.responder = [&](const SentRequest& r) { return replyFor(c.outcome, r.item); };
            // The last group of a receive whose unit answered the groups before.
            ReceiveTally earlier;
            earlier.asked = earlier.answered = earlier.acknowledged = 1828;
            f.onLine([&] { f.commands.ReceiveFixedSettings(2, nullptr, earlier); });
            EXPECT_EQ(f.state.devices[2].CommFailed, before ? c.receiveFailedFrom1 : c.receiveFailedFrom0);
            EXPECT_EQ(f.state.settings.unit[2].fixed.FSv, c.receiveStored ? 0x0123 : 77);
            EXPECT_EQ(f.link.sent.size(), 15u); // one bad reply does not end the receive
        }
        {
            Fixture f;
            f.queue(4, 0, 98, 0, 1); // run/stop
            f.link.replies = {replyFor(c.outcome, "0042")};
            f.onLine([&] { f.commands.SendWriteRequest(); });
            EXPECT_EQ(f.pending(), c.writePending);
            // The box waits for nobody: the line goes on under it.
            ASSERT_EQ(f.fake.prompter.notices.size(), c.writeMessages);
            EXPECT_TRUE(f.fake.prompter.messages.empty());
            if (c.writeMessages) {
                EXPECT_EQ(f.fake.prompter.noticeTexts()[0],
                          "The operation is invalid, or the setting is out of the range.\r\nIs the setting mode now?");
            }
        }
    }
}

TEST(DeviceCommands, SingleWriteFrame)
{
    Fixture f;
    f.queue(31, 2, 17, 3, -1); // step SV
    f.link.replies = {ackWrite("1230")};
    f.onLine([&] { f.commands.SendWriteRequest(); });
    ASSERT_EQ(f.link.sent.size(), 1u);
    const SentRequest& r = f.link.sent[0];
    EXPECT_EQ(r.addr, "?");
    EXPECT_EQ(r.subAddr, " ");
    EXPECT_EQ(r.cmdType, "P");
    EXPECT_EQ(r.item, "1230");
    EXPECT_EQ(r.data, "FFFF");
    EXPECT_EQ(r.tries, 2);
    EXPECT_EQ(r.timeOut, 200);
    EXPECT_EQ(r.clearsBefore, 2);
}

TEST(DeviceCommands, OutputLimitPreparation)
{
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::vector<std::string> expectedItems; // cmd + item of every request, the write last
        int16_t failedAfter;
    } cases[] = {
        {"model answers 1183: no extra writes",
         {ackWrite("0000"), ackValue("0030", "049F"), ackWrite("001C")},
         {"P0000", "a0030", "P001C"},
         0},
        {"other model: two more writes",
         {ackWrite("0000"), ackValue("0030", "0400"), "", "", ackWrite("001C")},
         {"P0000", "a0030", "qF7E8", "qF7EA", "P001C"},
         0},
        {"check read fails: the sequence ends, the write still goes",
         {ackWrite("0000"), "", ackWrite("001C")},
         {"P0000", "a0030", "P001C"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.queue(1, 0, 43, 0, 90); // FOlh
        for (const auto& r : c.replies)
            f.link.replies.push_back(r);
        f.onLine([&] { f.commands.SendWriteRequest(); });
        std::vector<std::string> items;
        for (const auto& r : f.link.sent)
            items.push_back(r.cmdType + r.item);
        EXPECT_EQ(items, c.expectedItems);
        EXPECT_EQ(f.link.sent.front().data, "3A7C");
        if (items.size() > 3) {
            EXPECT_EQ(f.link.sent[2].data, "0069");
            EXPECT_EQ(f.link.sent[3].data, "FFFB");
        }
        EXPECT_EQ(f.link.sent.back().data, "005A");
        EXPECT_EQ(f.pending(), PendingJobValue::None);
        EXPECT_EQ(f.state.devices[1].CommFailed, c.failedAfter);
    }
}

TEST(DeviceCommands, MonitorStoringRules)
{
    Fixture f;
    DeviceRow& d = f.state.devices[0];
    // Auto-tuning seen, then ended: a re-read becomes due.
    f.commands.storeMonitorValue(0, kStatusPollItem, 0x04);
    EXPECT_EQ(d.AutoTuneWatch, 1);
    f.commands.storeMonitorValue(0, kStatusPollItem, 0x04);
    EXPECT_EQ(d.AutoTuneWatch, 1);
    f.commands.storeMonitorValue(0, kStatusPollItem, 0x00);
    EXPECT_EQ(d.AutoTuneWatch, 2);
    f.commands.storeMonitorValue(0, kStatusPollItem, 0x00);
    EXPECT_EQ(d.AutoTuneWatch, 2);

    // The manual value follows the device only while the user is not adjusting it.
    f.commands.storeMonitorValue(0, kManualMVPollItem, 500);
    EXPECT_EQ(d.ManualMV, 500);
    d.ManualMVSync = false;
    f.commands.storeMonitorValue(0, kManualMVPollItem, 100);
    EXPECT_EQ(d.ManualMV, 500);
    d.ManualMVSync = true;
    f.queue(0, 0, SettingCode::ManualOutput, 0, 600);
    f.commands.storeMonitorValue(0, kManualMVPollItem, 100);
    EXPECT_EQ(d.ManualMV, 500);
}

TEST(DeviceCommands, EnsureUnitSettingsReceivesOnce)
{
    Fixture f;
    f.state.conditions.UnitCount = 2;
    f.link.responder = [](const SentRequest& r) { return ackValue(r.item, "0001"); };
    EXPECT_EQ(f.gated.readUnitSettings(31), ReceiveResult::Complete);
    EXPECT_EQ(f.state.settings.UnitsVisitedMask, 0x80000000u);
    EXPECT_EQ(test::unitsFrom(f.state.settings, SettingOrigin::Unit), 0x80000000u);
    const RecordingEvents& events = f.line.events;
    EXPECT_EQ(events.lastMaximum, 1933);
    EXPECT_EQ(events.lastProgress, 1933);
    ASSERT_EQ(events.jobsStarted.size(), 1u);
    EXPECT_EQ(events.jobsStarted[0].kind, PendingJobValue::SettingsRead);
    EXPECT_EQ(events.jobsStarted[0].unit, 31);
    ASSERT_EQ(events.jobsEnded.size(), 1u);
    EXPECT_EQ(events.jobsEnded[0].result, TransferResult::Done);
    EXPECT_EQ(events.jobsEnded[0].received.acknowledged, 1843);
    // 1843 setting reads plus the monitor refreshes: ten per pattern and three between groups.
    EXPECT_EQ(f.link.sent.size(), 1843u + (10 + 3) * 2 * 11);
    EXPECT_EQ(f.state.settings.unit[31].pattern[9].Chain, 1);
    EXPECT_EQ(f.state.settings.unit[31].tsblock[15].Tson, 1);
    // Chosen again: the job ends at once, done, having asked nothing.
    const size_t before = f.link.sent.size();
    EXPECT_EQ(f.gated.readUnitSettings(31), ReceiveResult::Complete);
    EXPECT_EQ(f.link.sent.size(), before);
    EXPECT_EQ(events.jobsStarted.size(), 1u);
    ASSERT_EQ(events.jobsEnded.size(), 2u);
    EXPECT_EQ(events.jobsEnded[1].result, TransferResult::Done);
    EXPECT_EQ(events.jobsEnded[1].received.total(), 0);
    EXPECT_EQ(f.line->heldJob(), nullptr);
}

TEST(DeviceCommands, ACancelEndsItsOwnJobBetweenItems)
{
    Fixture f;
    f.line->setMode(CommModeValue::Connected);
    const uint32_t id = f.line->submit(PendingJobValue::Receive, 0);
    ASSERT_NE(id, 0u);
    int answered = 0;
    f.link.responder = [&](const SentRequest& r) {
        // STOP pressed while the fifth request is on the wire.
        if (++answered == 5)
            f.gated.windows([&] { EXPECT_TRUE(f.line->cancel(id)); });
        return ackValue(r.item, "0002");
    };
    f.state.conditions.UnitCount = 0; // no monitor refresh in the way
    const ReceiveTally tally = f.onLine([&] {
        f.line->start(*f.line->heldJob());
        return f.commands.ReceiveBlocks(0, nullptr);
    });
    EXPECT_EQ(answered, 5);
    EXPECT_TRUE(tally.cancelled);
}

// A cancel names its job: one for a job that has ended, or of another kind,
// stops nothing, and the job or write waiting stays.
TEST(LineOwner, ACancelForAnotherJobStopsNothing)
{
    Fixture f;
    f.queue(2, 0, SettingCode::RunStop, 0, 1);
    const uint32_t ended = 7;
    EXPECT_FALSE(f.line->cancel(ended));
    EXPECT_EQ(f.pending(), PendingJobValue::Write); // the write still waits
    writeSent(f.line);
    const uint32_t first = f.line->submit(PendingJobValue::Send, 1);
    ASSERT_NE(first, 0u);
    f.line->start(*f.line->heldJob());
    f.line->finish({*f.line->heldJob(), TransferResult::Done, {}, {}, {}});
    const uint32_t second = f.line->submit(PendingJobValue::Receive, 3);
    ASSERT_NE(second, 0u);
    f.line->start(*f.line->heldJob());
    EXPECT_FALSE(f.line->cancel(first)); // the dialog's old job has ended
    EXPECT_FALSE(f.line->stopRequested(second));
    EXPECT_FALSE(f.commands.jobStopped());
    EXPECT_TRUE(f.line->cancel(second));
    EXPECT_TRUE(f.commands.jobStopped());
}

// What may be queued while something else waits or runs: one rule for all.
TEST(LineOwner, WhatMayBeQueued)
{
    Fixture f;
    // A write waiting on an open line keeps a whole-unit job out; the reads
    // may go (they leave the write its slot).
    f.queue(1, 0, SettingCode::RunStop, 0, 1);
    EXPECT_EQ(f.line->jobRefusal(PendingJobValue::Send), LineRefusal::WriteWaiting);
    EXPECT_EQ(f.line->jobRefusal(PendingJobValue::Copy), LineRefusal::WriteWaiting);
    EXPECT_EQ(f.line->jobRefusal(PendingJobValue::SettingsRead), LineRefusal::None);
    f.queue(1, 0, SettingCode::RunStop, 0, 0); // a newer value for the same item replaces it
    EXPECT_EQ(f.line->writes().size(), 1u);
    EXPECT_EQ(f.line->pendingWrite()->Value, 0);
    writeSent(f.line);
    // A job held (queued or running) keeps out writes and other jobs.
    ASSERT_NE(f.line->submit(PendingJobValue::Copy, 0, 1), 0u);
    WriteRequest w;
    EXPECT_EQ(f.line->submitWrite(w), LineRefusal::JobHeld);
    EXPECT_EQ(f.line->submit(PendingJobValue::SettingsRead, 2), 0u);
    EXPECT_EQ(f.line->heldJob()->destination, 1);
    // A job queued and cancelled before it started ends at once, saying so.
    const uint32_t id = f.line->heldJob()->id;
    EXPECT_TRUE(f.line->cancel(id));
    EXPECT_EQ(f.line->heldJob(), nullptr);
    ASSERT_EQ(f.line.events.jobsEnded.size(), 1u);
    EXPECT_EQ(f.line.events.jobsEnded[0].result, TransferResult::Stopped);
    // A line that is down takes no write.
    f.line->lineDown(LineStatus::Lost, "device disconnected");
    EXPECT_EQ(f.line->submitWrite(w), LineRefusal::LineDown);
}

namespace {

bool isMonitorItem(const std::string& item)
{
    for (int m : kMonitorItems)
        if (hex4(m) == item)
            return true;
    return false;
}

} // namespace

// An on-demand receive marks its unit visited and read only when every item
// was answered (ACK or NAK); a failed one is told (once, naming the unit), a cancelled one is not.
// A unit that answers none of its first requests is given up at once.
TEST(DeviceCommands, EnsureUnitSettingsMarksOnlyACompleteReceive)
{
    using Reply = std::string (*)(const SentRequest&, int settingRequest);
    struct Case {
        const char* name;
        Reply reply;     // to the n-th setting request (1-based); monitor reads are acknowledged
        int cancelAfter; // setting requests answered before Cancel is pressed; 0 never
        bool portOpen;
        ReceiveResult result;
        size_t settingRequests;
    } cases[] = {
        {"every value", [](const SentRequest& r, int) { return ackValue(r.item, "0001"); }, 0, true,
         ReceiveResult::Complete, 1843},
        {"silent unit", [](const SentRequest&, int) { return std::string(); }, 0, true, ReceiveResult::Failed, 4},
        {"ESC only", [](const SentRequest&, int) { return kEscReply; }, 0, true, ReceiveResult::Failed, 4},
        {"noise only", [](const SentRequest&, int) { return std::string("?garbage"); }, 0, true, ReceiveResult::Failed,
         4},
        // A NAK is an answer: the unit is there and lacks the items; what it
        // refuses keeps the value held before.
        {"refuses every item", [](const SentRequest& r, int) { return nakReply(r.item); }, 0, true,
         ReceiveResult::Complete, 1843},
        {"refuses some items",
         [](const SentRequest& r, int) { return r.item[0] == '4' ? nakReply(r.item) : ackValue(r.item, "0001"); }, 0,
         true, ReceiveResult::Complete, 1843},
        // Only the first items decide that nobody is there.
        {"answers only its fourth item",
         [](const SentRequest& r, int n) { return n == 3 ? ackValue(r.item, "0001") : std::string(); }, 0, true,
         ReceiveResult::Failed, 1843},
        {"one item unanswered",
         [](const SentRequest& r, int) { return r.item == "0030" ? std::string() : ackValue(r.item, "0001"); }, 0, true,
         ReceiveResult::Failed, 1843},
        {"cancelled", [](const SentRequest& r, int) { return ackValue(r.item, "0001"); }, 100, true,
         ReceiveResult::Cancelled, 100},
        {"port closed", [](const SentRequest& r, int) { return ackValue(r.item, "0001"); }, 0, false,
         ReceiveResult::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (!c.portOpen)
            f.line->lineDown(LineStatus::NotOpened, "No such file or directory");
        f.state.names[5].unit = "Oven 5";
        f.state.settings.Origin[0] = SettingOrigin::Unit; // another unit's origin stays as it is
        int settingRequests = 0;
        f.link.responder = [&](const SentRequest& r) {
            if (isMonitorItem(r.item))
                return ackValue(r.item, "0000");
            const std::string reply = c.reply(r, settingRequests++);
            if (settingRequests == c.cancelAfter) // pressed while the request is on the wire
                f.gated.windows([&] { f.line->cancel(f.line.events.jobsStarted.at(0).id); });
            return reply;
        };

        EXPECT_EQ(f.gated.readUnitSettings(5), c.result);

        EXPECT_EQ(static_cast<size_t>(settingRequests), c.settingRequests);
        const bool complete = c.result == ReceiveResult::Complete;
        EXPECT_EQ(f.state.settings.UnitsVisitedMask, complete ? 0x20u : 0u);
        EXPECT_EQ(test::unitsFrom(f.state.settings, SettingOrigin::Unit), complete ? 0x21u : 0x1u);
        EXPECT_EQ(f.line->heldJob(), nullptr); // the next receive starts afresh
        EXPECT_EQ(f.line.events.jobsStarted.size(), 1u);
        EXPECT_EQ(f.line.events.jobsEnded.size(), 1u);
        if (c.result == ReceiveResult::Failed && c.portOpen) {
            EXPECT_EQ(f.fake.prompter.noticeTexts(),
                      std::vector<std::string>{
                          "The setting values of Oven 5 could not be received. The values shown are not the unit's."});
        } else {
            EXPECT_TRUE(f.fake.prompter.notices.empty());
        }
    }
}

TEST(DeviceCommands, AReceiveThatFailedIsAskedForAgain)
{
    Fixture f;
    f.link.responder = [](const SentRequest& r) { return isMonitorItem(r.item) ? ackValue(r.item, "0000") : ""; };
    EXPECT_EQ(f.gated.readUnitSettings(2), ReceiveResult::Failed);
    const size_t first = f.link.sent.size();
    f.link.responder = [](const SentRequest& r) { return ackValue(r.item, "0003"); };
    EXPECT_EQ(f.gated.readUnitSettings(2), ReceiveResult::Complete);
    EXPECT_GT(f.link.sent.size() - first, 1843u);
    EXPECT_EQ(f.state.settings.unit[2].fixed.FSv, 3);
    EXPECT_EQ(test::unitsFrom(f.state.settings, SettingOrigin::Unit), 0x4u);
}

// Before monitoring starts, a receive reads no monitor between its items,
// and it also gives up on a silent unit.
TEST(DeviceCommands, StartUpReceiveOfASilentUnitEndsEarly)
{
    Fixture f;
    Counter bar;
    f.line->setMode(CommModeValue::NotConnected);
    ReceiveTally tally;
    EXPECT_EQ(f.onLine([&] { return f.commands.receiveUnitSettings(0, &bar, &tally); }), ReceiveResult::Failed);
    EXPECT_EQ(f.link.sent.size(), static_cast<size_t>(kSilentProbeItems)); // no monitor reads in between
    EXPECT_EQ(bar.val, kSilentProbeItems);
    EXPECT_TRUE(tally.silent);
    EXPECT_EQ(f.state.settings.UnitsVisitedMask, 0u);
    EXPECT_EQ(test::unitsFrom(f.state.settings, SettingOrigin::Unit), 0u);
}

// A single write nobody answers is sent on a few ticks, then given up with a
// message; the polling of the units goes on.
TEST(PollingTick, AnUnansweredWriteIsGivenUpAndPollingResumes)
{
    struct Case {
        const char* name;
        int16_t code;
        std::string reply;
        std::string message;
    } cases[] = {
        {"operation, no reply", SettingCode::RunStop, "", "Kiln does not answer. The operation was not carried out."},
        {"setting, ESC", SettingCode::Cyc, kEscReply,
         "Kiln does not answer. The setting value was not written to the unit; the program keeps the value "
         "entered."},
        {"setting, noise", SettingCode::FP, "?garbage",
         "Kiln does not answer. The setting value was not written to the unit; the program keeps the value "
         "entered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        PollingCycle cycle(f.commands);
        f.state.conditions.UnitCount = 3;
        f.state.names[2].unit = "Kiln";
        f.state.settings.unit[2].fixed.FP = 40; // what the user entered stays in the store
        f.link.responder = [&](const SentRequest& r) { return r.cmdType == "P" ? c.reply : ackValue(r.item, "0001"); };
        f.queue(2, 0, c.code, 0, 40);

        for (int tick = 1; tick < kWriteAttempts; ++tick) {
            f.tick(cycle);
            EXPECT_EQ(f.pending(), PendingJobValue::Write);
        }
        EXPECT_TRUE(f.fake.prompter.notices.empty());
        f.tick(cycle);
        EXPECT_EQ(f.pending(), PendingJobValue::None);
        EXPECT_EQ(f.fake.prompter.noticeTexts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(f.fake.prompter.messages.empty()); // nothing held the line
        ASSERT_EQ(f.line.events.writesEnded.size(), 1u);
        EXPECT_EQ(f.line.events.writesEnded[0].second, WriteEnd::GivenUp);
        EXPECT_EQ(f.state.settings.unit[2].fixed.FP, 40);
        size_t writes = 0;
        for (const auto& r : f.link.sent)
            writes += r.cmdType == "P";
        EXPECT_EQ(writes, static_cast<size_t>(kWriteAttempts));

        f.tick(cycle);
        ASSERT_FALSE(f.link.sent.empty());
        EXPECT_EQ(f.link.sent.back().cmdType, " "); // polling again
        EXPECT_EQ(f.link.sent.back().item, "0080");
    }
}

// The count is per write: a write queued behind one that goes unanswered
// starts afresh once that one is given up, and a late NAK ends it with its
// own message only.
TEST(PollingTick, EachWriteGetsItsOwnAttempts)
{
    Fixture f;
    PollingCycle cycle(f.commands);
    f.link.responder = [](const SentRequest&) { return std::string(); };
    f.queue(1, 0, SettingCode::Hold, 0, 1);
    f.tick(cycle);
    f.tick(cycle);
    f.queue(1, 0, SettingCode::RunStop, 0, 1); // another item: it waits behind the hold
    f.tick(cycle);                             // the hold's last attempt
    EXPECT_EQ(f.fake.prompter.noticeTexts(),
              std::vector<std::string>{"unit 1 does not answer. The operation was not carried out."});
    f.tick(cycle); // the run's first
    EXPECT_EQ(f.pending(), PendingJobValue::Write);
    EXPECT_EQ(f.line->pendingWrite()->Attempts, 1);

    f.link.responder = [](const SentRequest& r) { return nakReply(r.item); };
    f.tick(cycle);
    EXPECT_EQ(f.pending(), PendingJobValue::None);
    EXPECT_EQ(f.fake.prompter.noticeTexts().back(),
              "The operation is invalid, or the setting is out of the range.\r\nIs the setting mode now?");
    EXPECT_EQ(f.fake.prompter.notices.size(), 2u);
}

// With the copy dialog open and no job queued, the tick polls; a write queued
// while that poll's request is on the wire goes out on the next tick.
TEST(PollingTick, AWriteQueuedWhileTheCopyDialogIsOpenIsSent)
{
    Fixture f;
    PollingCycle cycle(f.commands);
    f.line->setMode(CommModeValue::Connected);
    f.state.devices[0].Status = 0x08; // running
    bool requested = false;
    f.link.responder = [&](const SentRequest& r) {
        if (f.link.sent.size() == 1)
            f.gated.windows(
                [&] { requested = requestOperation(f.state, f.line, f.fake.prompter, 0, Operation::RunStop); });
        return r.cmdType == "P" ? ackWrite(r.item) : ackValue(r.item, "0000");
    };
    f.tick(cycle);
    ASSERT_TRUE(requested);
    ASSERT_EQ(f.link.sent.size(), 1u);
    EXPECT_EQ(f.link.sent[0].cmdType, " ");
    EXPECT_EQ(f.pending(), PendingJobValue::Write);

    f.tick(cycle);
    ASSERT_EQ(f.link.sent.size(), 2u);
    EXPECT_EQ(f.link.sent[1].cmdType, "P");
    EXPECT_EQ(f.link.sent[1].item, "0042");
    EXPECT_EQ(f.link.sent[1].data, "0000");
    EXPECT_EQ(f.pending(), PendingJobValue::None);
    EXPECT_EQ(f.line->mode(), CommModeValue::Connected);
}
