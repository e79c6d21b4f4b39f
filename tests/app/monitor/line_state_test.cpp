// A lost serial line: every unit failed at once, one message, no requests on
// the dead line, logging and history going on, the port reopened on a clock;
// the line's work runs as ticks of its thread on a gated line.
#include "core/format_value.h"
#include "core/unit_bits.h"
#include "device/device_commands.h"
#include "device/line_reconnect.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "monitor/csv_logger.h"
#include "monitor/operation_commands.h"
#include "monitor/polling_cycle.h"
#include "temp_folder.h"

#include "file_bytes.h"
#include "origins.h"

#include "korrin/korrin_comm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int kUnits = 3;
const std::string kLostDescription = "COM1 (ports/COM1): device disconnected";
const std::string kShownText = "COM1: device disconnected \u2014 trying to reopen every 3 s";

// A chain of units behind the fake link: every read is acknowledged with the
// unit's current value until the line is pulled.
struct Chain {
    bool pulled = false;
    int32_t errorNumber = KORRIN_ERR_LINE_LOST;
    std::array<int16_t, kMaxUnits> alarmBits{};
    std::array<int16_t, kMaxUnits> pv{};

    std::string reply(const SentRequest& r)
    {
        if (pulled)
            throw CommError{errorNumber, kLostDescription, errorNumber, 0, "device disconnected", "ports/COM1"};
        const int unit = r.addr[0] - 0x20;
        int16_t value = 0;
        if (r.item == "0086")
            value = alarmBits[static_cast<size_t>(unit)];
        else if (r.item == "0080")
            value = pv[static_cast<size_t>(unit)];
        return ackValue(r.item, hex4(value));
    }
};

class LineLost : public ::testing::Test {
protected:
    LineLost()
    {
        std::filesystem::create_directory("History");
        state.history.HistoryFileName = (folder.path() / "History" / "his.txt").string();
        state.conditions.UnitCount = kUnits;
        line->lineUp();
        line->setMode(CommModeValue::Connected);
        link.responder = [this](const SentRequest& r) { return chain.reply(r); };
    }

    // One tick of the line's thread.
    void tick()
    {
        gated.tick([this] { cycle.tick(); });
    }
    // The reopening, looked at from the line's tick.
    bool reopen(int64_t nowMs)
    {
        return gated.tick([&] { return reconnect.poll(nowMs); });
    }
    // One full pass over every item of every unit.
    void pollPass()
    {
        for (int i = 0; i < kUnits * kMonitorItemCount; ++i)
            tick();
    }
    std::string historyText() const { return readBytes(state.history.HistoryFileName); }

    TempFolder folder{"line-lost"};
    ProgramState state;
    Chain chain;
    FakeLink link;
    FakeHost fake;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, link, fake.host};
    PollingCycle cycle{commands};
    GatedLine gated{commands};
    int reopenAttempts = 0;
    bool reopenWorks = false;
    std::string reopenReason = "no such device";
    LineReconnect reconnect{line, state, [this](std::string& reason) {
                                ++reopenAttempts;
                                if (!reopenWorks)
                                    reason = reopenReason;
                                return reopenWorks;
                            }};
};

} // namespace

TEST_F(LineLost, EnteredOnceWithOneMessageAndNoRequestsOnTheDeadLine)
{
    pollPass();
    ASSERT_EQ(state.line.Status, LineStatus::Up);
    state.devices[kUnits].CommFailed = false; // beyond the chain: never addressed

    // Lost in the middle of a read of every unit: the rest of it asks nothing.
    chain.pulled = true;
    gated.tick([this] { commands.ReadAllMonitorItems(); });
    pollPass();
    gated.tick([this] { commands.ReReadTunedSettings(1); });

    EXPECT_EQ(state.line.Status, LineStatus::Lost);
    EXPECT_EQ(state.line.Port, "COM1");
    EXPECT_EQ(state.line.Reason, "device disconnected");
    EXPECT_EQ(lineStateText(state.line), kShownText);
    // One box, and it waits for nobody: the reopening goes on under it.
    EXPECT_TRUE(fake.prompter.messages.empty());
    ASSERT_EQ(fake.prompter.notices.size(), 1u);
    EXPECT_NE(fake.prompter.notices[0].text.find(kShownText), std::string::npos);
    for (int u = 0; u < kUnits; ++u)
        EXPECT_TRUE(state.devices[u].CommFailed) << "unit " << u;
    EXPECT_FALSE(state.devices[kUnits].CommFailed);
    // Only the request that met the lost line went out.
    EXPECT_EQ(link.sent.size(), static_cast<size_t>(kUnits * kMonitorItemCount + 1));
}

TEST_F(LineLost, OtherPortErrorsFailOnlyTheUnitAsked)
{
    chain.errorNumber = KORRIN_ERR_FLOW;
    chain.pulled = true;
    tick();
    EXPECT_EQ(state.line.Status, LineStatus::Up);
    EXPECT_TRUE(state.devices[0].CommFailed);
    EXPECT_FALSE(state.devices[1].CommFailed);
    EXPECT_TRUE(fake.prompter.notices.empty());
    tick();
    EXPECT_EQ(link.sent.size(), 2u);
}

// The write is lost with the line whether it was the request that met the
// lost line (queued between two ticks) or was queued while a poll's request
// was on the wire, the poll that met the lost line.
class LineLostUnderAWrite : public LineLost, public ::testing::WithParamInterface<bool> {};

TEST_P(LineLostUnderAWrite, AWriteWaitingWhenTheLineGoesIsDroppedWithoutASecondMessage)
{
    const bool duringPoll = GetParam();
    bool pressed = false;
    auto press = [&] { pressed = requestOperation(state, line, fake.prompter, 1, Operation::Run); };
    if (duringPoll) {
        link.responder = [&](const SentRequest& r) {
            gated.windows(press);
            chain.pulled = true;
            return chain.reply(r);
        };
    } else {
        gated.windows(press);
        chain.pulled = true;
    }
    tick();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(state.line.Status, LineStatus::Lost);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    // The line's box names the write it took down with it.
    ASSERT_EQ(fake.prompter.notices.size(), 1u);
    EXPECT_NE(fake.prompter.notices[0].text.find(kWritesNotSentMessage), std::string::npos);
    EXPECT_NE(fake.prompter.notices[0].text.find("unit 1: RunStop (item 0042) = 1"), std::string::npos)
        << fake.prompter.notices[0].text;
    link.responder = [this](const SentRequest& r) { return chain.reply(r); };
    chain.pulled = false;
    reopenWorks = true;
    reopen(0);
    reopen(LineReconnect::kRetryMs);
    tick();
    // Back on the line the write is not sent late.
    EXPECT_EQ(link.sent.back().cmdType, " ");
    // The box that names it waits for its OK when the line is back.
    EXPECT_EQ(fake.prompter.standing.size(), 1u);
    EXPECT_TRUE(fake.prompter.closedNotices.empty());
}

INSTANTIATE_TEST_SUITE_P(WhenQueued, LineLostUnderAWrite, ::testing::Bool());

TEST_F(LineLost, OperationsAndWritesAreRefusedWithTheLinesState)
{
    const struct {
        LineStatus status;
        const char* reason;
    } cases[] = {{LineStatus::Lost, "device disconnected"}, {LineStatus::NotOpened, "No such file or directory"}};
    for (const auto& c : cases) {
        ProgramState s;
        s.conditions.PortIndex = 2;
        LineOwner owner(s);
        owner.lineDown(c.status, c.reason);
        ScriptedPrompter prompter;
        EXPECT_FALSE(requestOperation(s, owner, prompter, 0, Operation::AutoTune));
        EXPECT_FALSE(owner.checkWriteAllowed(prompter));
        EXPECT_EQ(owner.pendingJob(), PendingJobValue::None);
        ASSERT_EQ(prompter.messages.size(), 2u);
        EXPECT_NE(prompter.messages[0].text.find(std::string("COM3: ") + c.reason), std::string::npos)
            << prompter.messages[0].text;
    }
}

TEST_F(LineLost, ReopenedOnTheClockAndPollingResumes)
{
    pollPass();
    chain.pulled = true;
    tick();
    const size_t sentWhenLost = link.sent.size();

    const struct {
        int64_t at;
        int attempts;
    } steps[] = {{0, 0},
                 {LineReconnect::kRetryMs - 1, 0},
                 {LineReconnect::kRetryMs, 1},
                 {2 * LineReconnect::kRetryMs - 1, 1},
                 {2 * LineReconnect::kRetryMs, 2}};
    for (const auto& s : steps) {
        EXPECT_FALSE(reopen(s.at));
        EXPECT_EQ(reopenAttempts, s.attempts) << "at " << s.at;
    }
    // A lost line keeps the reason it was lost for.
    EXPECT_EQ(state.line.Reason, "device disconnected");
    EXPECT_EQ(state.line.Status, LineStatus::Lost);
    pollPass();
    EXPECT_EQ(link.sent.size(), sentWhenLost);

    // The line's box blocks nothing; it goes by itself when the line is back.
    EXPECT_EQ(fake.prompter.standing.count(kLineLostNotice), 1u);
    EXPECT_TRUE(fake.prompter.closedNotices.empty());
    chain.pulled = false;
    reopenWorks = true;
    EXPECT_TRUE(reopen(3 * LineReconnect::kRetryMs));
    EXPECT_EQ(state.line.Status, LineStatus::Up);
    EXPECT_TRUE(fake.prompter.standing.empty());
    EXPECT_EQ(fake.prompter.closedNotices, std::vector<std::string>{kLineLostNotice});
    EXPECT_TRUE(lineStateText(state.line).empty());
    EXPECT_TRUE(line->portOpened());

    // The marks clear unit by unit as they answer.
    for (int i = 0; i < kMonitorItemCount; ++i)
        tick();
    EXPECT_GT(link.sent.size(), sentWhenLost);
    EXPECT_FALSE(state.devices[state.poll.PollUnit == 0 ? 2 : state.poll.PollUnit - 1].CommFailed);
    EXPECT_TRUE(state.devices[state.poll.PollUnit].CommFailed);
    pollPass();
    for (int u = 0; u < kUnits; ++u)
        EXPECT_FALSE(state.devices[u].CommFailed) << "unit " << u;
    EXPECT_EQ(fake.prompter.notices.size(), 1u);

    // An up line is left alone.
    EXPECT_FALSE(reopen(10 * LineReconnect::kRetryMs));
    EXPECT_EQ(reopenAttempts, 3);
}

TEST_F(LineLost, HistoryHasNoFalseLostOrDuplicatedEdges)
{
    chain.alarmBits[0] = 1 << AlarmBit::Alarm1;
    chain.alarmBits[1] = 1 << AlarmBit::Alarm2;
    pollPass();
    ASSERT_EQ(occurrences(historyText(), "was turned"), 2);

    // The line goes in the middle of a pass; meanwhile unit 1's alarm ends.
    for (int i = 0; i < kMonitorItemCount + 4; ++i)
        tick();
    chain.pulled = true;
    chain.alarmBits[1] = 0;
    pollPass();
    EXPECT_EQ(occurrences(historyText(), "was turned"), 2);

    chain.pulled = false;
    reopenWorks = true;
    reopen(0);
    reopen(LineReconnect::kRetryMs);
    pollPass();
    pollPass();
    const std::string text = historyText();
    EXPECT_EQ(occurrences(text, "Alarm 1(P.END) was turned on."), 1);
    EXPECT_EQ(occurrences(text, "Alarm 1(P.END) was turned off."), 0);
    EXPECT_EQ(occurrences(text, "Alarm 2(P.END) was turned on."), 1);
    EXPECT_EQ(occurrences(text, "Alarm 2(P.END) was turned off."), 1);
}

TEST_F(LineLost, LoggingWritesEmptyFieldsForUnreachedUnits)
{
    chain.pv = {250, 300, 350};
    pollPass();
    const LocalDateTime when{2026, 12, 12, 10, 0, 0};
    const std::string before = csvDataLine(state, when);
    const std::string pv0 = FormatValue(state, ValueKind::Input, 250, 0);
    const std::string pv1 = FormatValue(state, ValueKind::Input, 300, 1);
    EXPECT_NE(before.find(pv0), std::string::npos) << before;

    // An ordinary time-out keeps the last value; a line down writes none.
    state.devices[0].CommFailed = true;
    EXPECT_EQ(csvDataLine(state, when), before);
    chain.pulled = true;
    tick();
    const std::string lost = csvDataLine(state, when);
    EXPECT_EQ(lost.find(pv0), std::string::npos) << lost;
    EXPECT_EQ(lost.find(pv1), std::string::npos) << lost;
    // Still one field per unit: the columns do not shift.
    EXPECT_EQ(occurrences(lost, ","), occurrences(before, ","));
}

TEST_F(LineLost, UnitsNeverReadShowNoValuesUntilTheyAnswer)
{
    ProgramState s;
    s.conditions.UnitCount = 2;
    LineOwner owner(s);
    owner.lineDown(LineStatus::NotOpened, "No such file or directory");
    const MonitorTexts blank = monitorTexts(s, 0);
    EXPECT_TRUE(s.devices[0].CommFailed);
    EXPECT_EQ(blank.pv, "");
    EXPECT_EQ(blank.sv, "");
    EXPECT_EQ(blank.modeLabel, "");
    EXPECT_EQ(blank.runLabel, "");

    pollPass(); // the fixture's chain, to show a read unit's texts come back
    state.devices[0].NeverRead = true;
    gated.tick([this] {
        line->lineUp();
        commands.readMonitorItem(0, 0);
    });
    EXPECT_FALSE(state.devices[0].NeverRead);
    EXPECT_EQ(monitorTexts(state, 0).modeLabel, "FIX MODE");
}

TEST_F(LineLost, AReceiveCutShortByTheLostLineAddsNoMessageOfItsOwn)
{
    int answered = 0;
    link.responder = [&](const SentRequest& r) {
        chain.pulled = ++answered > 5;
        return chain.reply(r);
    };
    EXPECT_EQ(gated.readUnitSettings(1), ReceiveResult::Failed);
    EXPECT_EQ(fake.prompter.noticeTexts(), std::vector<std::string>{lineLostMessage(state)});
    EXPECT_EQ(link.sent.size(), 6u);
    EXPECT_EQ(test::unitsFrom(state.settings, SettingOrigin::Unit), 0u);
}
