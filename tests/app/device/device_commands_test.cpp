#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "monitor/polling_cycle.h"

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
    DeviceCommands commands{state, link, host};
    Fixture()
    {
        state.PortOpened = true;
        state.CommMode = CommModeValue::Monitoring;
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
            f.commands.readMonitorItem(3, 0);
            EXPECT_EQ(f.state.devices[3].CommFailed, c.pollFailed);
            EXPECT_EQ(f.state.devices[3].PV, c.pollStored ? -100 : 55);
        }
        for (int16_t before : {0, 1}) {
            Fixture f;
            f.state.devices[2].CommFailed = before;
            f.state.settings.unit[2].fixed.FSv = 77;
            f.link.responder = [&](const SentRequest& r) { return replyFor(c.outcome, r.item); };
            f.commands.ReceiveFixedSettings(2, nullptr);
            EXPECT_EQ(f.state.devices[2].CommFailed, before ? c.receiveFailedFrom1 : c.receiveFailedFrom0);
            EXPECT_EQ(f.state.settings.unit[2].fixed.FSv, c.receiveStored ? 0x0123 : 77);
            EXPECT_EQ(f.link.sent.size(), 15u); // one bad reply does not end the receive
        }
        {
            Fixture f;
            f.state.PendingJob = PendingJobValue::Write;
            f.state.write.Unit = 4;
            f.state.write.Code = 98; // run/stop
            f.state.write.Value = 1;
            f.link.replies = {replyFor(c.outcome, "0042")};
            f.commands.SendWriteRequest();
            EXPECT_EQ(f.state.PendingJob, c.writePending);
            ASSERT_EQ(f.fake.prompter.messages.size(), c.writeMessages);
            if (c.writeMessages) {
                EXPECT_EQ(f.fake.prompter.messageTexts()[0],
                          "The operation is invalid, or the setting is out of the range.\r\nIs the setting mode now?");
            }
        }
    }
}

TEST(DeviceCommands, SingleWriteFrame)
{
    Fixture f;
    f.state.PendingJob = PendingJobValue::Write;
    f.state.write.Unit = 31;
    f.state.write.Code = 17; // step SV
    f.state.write.Pattern = 2;
    f.state.write.Index = 3;
    f.state.write.Value = -1;
    f.link.replies = {ackWrite("1230")};
    f.commands.SendWriteRequest();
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
        f.state.PendingJob = PendingJobValue::Write;
        f.state.write.Unit = 1;
        f.state.write.Code = 43; // FOlh
        f.state.write.Value = 90;
        for (const auto& r : c.replies)
            f.link.replies.push_back(r);
        f.commands.SendWriteRequest();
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
        EXPECT_EQ(f.state.PendingJob, PendingJobValue::None);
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
    f.state.PendingJob = PendingJobValue::Write;
    f.commands.storeMonitorValue(0, kManualMVPollItem, 100);
    EXPECT_EQ(d.ManualMV, 500);
}

TEST(DeviceCommands, EnsureUnitSettingsReceivesOnce)
{
    Fixture f;
    Counter wait;
    int shown = 0, hidden = 0;
    f.host.waitProgress = &wait;
    f.host.showWaitWindow = [&](bool on) { on ? ++shown : ++hidden; };
    f.state.conditions.UnitCount = 2;
    f.link.responder = [](const SentRequest& r) { return ackValue(r.item, "0001"); };
    f.commands.EnsureUnitSettings(31);
    EXPECT_EQ(f.state.settings.UnitsVisitedMask, 0x80000000u);
    EXPECT_EQ(f.state.settings.UnitsReadMask, 0x80000000u);
    EXPECT_EQ(wait.max, 1933);
    EXPECT_EQ(wait.val, 1933);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
    // 1843 setting reads plus the monitor refreshes: ten per pattern and three between groups.
    EXPECT_EQ(f.link.sent.size(), 1843u + (10 + 3) * 2 * 11);
    EXPECT_EQ(f.state.settings.unit[31].pattern[9].Chain, 1);
    EXPECT_EQ(f.state.settings.unit[31].tsblock[15].Tson, 1);
    const size_t before = f.link.sent.size();
    f.commands.EnsureUnitSettings(31);
    EXPECT_EQ(f.link.sent.size(), before);
}

TEST(DeviceCommands, StopEndsAReceiveBetweenItems)
{
    Fixture f;
    f.state.CommMode = CommModeValue::Transfer;
    int answered = 0;
    f.link.responder = [&](const SentRequest& r) {
        if (++answered == 5)
            f.state.PendingJob = PendingJobValue::Stop;
        return ackValue(r.item, "0002");
    };
    f.state.conditions.UnitCount = 0; // no monitor refresh in the way
    f.commands.ReceiveBlocks(0, nullptr);
    EXPECT_EQ(answered, 5);
}

TEST(PollingTick, AStopWithNoJobRunningIsClearedSoALaterReceiveRuns)
{
    Fixture f;
    PollingCycle cycle(f.commands);
    f.state.CommMode = CommModeValue::Transfer;
    f.state.PendingJob = PendingJobValue::Stop;
    f.state.conditions.UnitCount = 1;
    cycle.tick();
    EXPECT_EQ(f.state.CommMode, CommModeValue::Monitoring);
    EXPECT_EQ(f.state.PendingJob, PendingJobValue::None);
    f.link.responder = [](const SentRequest& r) { return ackValue(r.item, "0001"); };
    const size_t before = f.link.sent.size();
    f.commands.EnsureUnitSettings(3);
    EXPECT_GE(f.link.sent.size() - before, 1843u);
}
