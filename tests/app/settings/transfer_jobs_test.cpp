// Whole-unit sends and receives and the unit-to-unit copy, run by the line's
// tick on a gated line against simulated units (the request log shows what
// went on the line) and against a scripted link for the failure paths; what
// the windows do meanwhile (STOP, END, the program's end) happens while a
// request is on the wire, where the line lets go of the gate.
#include "settings/transfer_jobs.h"

#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "device/transfer_items.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "fakes/sim_line.h"
#include "monitor/polling_cycle.h"
#include "settings/setting_copy.h"
#include "sim_jobs.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// ---- What a whole-unit transfer must put on the line, written out from the
// ---- device's item map rather than taken from the code under test.

std::vector<int> patternItems(int p)
{
    std::vector<int> items;
    for (int s = 0; s < 10; ++s) {
        for (int k = 0; k < 14; ++k)
            items.push_back(0x1000 + p * 0x100 + s * 0x10 + k);
        items.push_back(0x7000 + p * 0x100); // Rep and Chain with every step
        items.push_back(0x7001 + p * 0x100);
    }
    return items;
}

std::vector<int> blockItems()
{
    const int perBlock[] = {0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x3000, 0x4000, 0x4001,
                            0x4002, 0x4003, 0x5000, 0x5001, 0x5002, 0x5003, 0x5004};
    std::vector<int> items;
    for (int b = 0; b < 16; ++b) {
        if (b < 10)
            for (int item : perBlock)
                items.push_back(item + b * 0x100);
        items.push_back(0x6000 + b * 0x100);
        items.push_back(0x6001 + b * 0x100);
    }
    return items;
}

const std::vector<int> kOtherItems = {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
                                      0x1B, 0x1E, 0x20, 0x21, 0x24, 0x25, 0x27, 0x28, 0x2C, 0x2D, 0x2E, 0x2F,
                                      0x30, 0x29, 0x2A, 0x2B, 0x0D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x26, 0x46, 0x47};
const std::vector<int> kFixedItems = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                      0x09, 0x0A, 0x1C, 0x1D, 0x22, 0x23, 0x1F};
const std::vector<std::string> kMonitor = {"0080", "0081", "0082", "0083", "0084", "0085",
                                           "0086", "0087", "0088", "000C", "003F"};

std::string hex(int item)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", item);
    return text;
}

// "<unit> <command> <item>" lines; `command` is "20" (read) or "50" (write).
struct LineBuilder {
    std::vector<std::string> lines;
    int units = 1;

    void monitor()
    {
        for (int u = 0; u < units; ++u)
            for (const auto& item : kMonitor)
                lines.push_back(std::to_string(u) + " 20 " + item);
    }
    void items(int unit, const std::string& command, const std::vector<int>& list)
    {
        for (int item : list)
            lines.push_back(std::to_string(unit) + " " + command + " " + hex(item));
    }
    // The access sequence before an output-limit write; the simulated unit
    // reports the factory word until the two preparation writes are made.
    void preparation(int unit, bool firstTime)
    {
        const std::string u = std::to_string(unit);
        lines.push_back(u + " 50 0000");
        lines.push_back(u + " 61 0030");
        if (firstTime) {
            lines.push_back(u + " 71 F7E8");
            lines.push_back(u + " 71 F7EA");
        }
    }
    void receive(int unit)
    {
        for (int p = 0; p < 10; ++p) {
            monitor();
            items(unit, "20", patternItems(p));
        }
        monitor();
        items(unit, "20", blockItems());
        monitor();
        items(unit, "20", kOtherItems);
        monitor();
        items(unit, "20", kFixedItems);
    }
    void send(int unit, bool unitAlreadyPrepared = false)
    {
        for (int p = 0; p < 10; ++p) {
            monitor();
            items(unit, "50", patternItems(p));
        }
        monitor();
        items(unit, "50", blockItems());
        monitor();
        items(unit, "50", kOtherItems);
        monitor();
        for (int item : kFixedItems) {
            if (item == 0x1C)
                preparation(unit, !unitAlreadyPrepared);
            if (item == 0x22)
                preparation(unit, false);
            items(unit, "50", {item});
        }
    }
};

std::vector<std::string> logLines(const std::vector<SimLogEntry>& log, size_t from = 0)
{
    std::vector<std::string> lines;
    for (size_t i = from; i < log.size(); ++i)
        lines.push_back(std::to_string(log[i].unit) + " " + log[i].command + " " + log[i].item);
    return lines;
}

// Every value of a unit's settings, in storage order.
std::vector<int16_t> flatten(const UnitSettings& s)
{
    static_assert(std::has_unique_object_representations_v<UnitSettings>);
    std::vector<int16_t> values(sizeof s / sizeof(int16_t));
    std::memcpy(values.data(), &s, sizeof s);
    return values;
}

// A progress bar as the window would mirror it.
struct RecordingProgress final : ProgressSink {
    int maximum = -1;
    int current = 0;
    int highest = 0;
    void reset() { maximum = -1, current = highest = 0; }
    void setMaximum(int m) override { maximum = m; }
    void setValue(int v) override
    {
        current = v;
        highest = std::max(highest, v);
    }
    int value() const override { return current; }
};

// The bar of the job running, as a dialog mirrors it from the line's events.
struct JobBar final : LineEvents {
    explicit JobBar(RecordingProgress& bar) : bar(bar) {}
    RecordingProgress& bar;
    void jobProgress(const LineJob&, int value, int maximum, const std::string&) override
    {
        bar.setMaximum(maximum);
        bar.setValue(value);
    }
};

// Distinctive in-range values with their store fields.
struct StoredValue {
    int item;
    int16_t value;
    int16_t& (*field)(UnitSettings&);
};

const StoredValue kDistinct[] = {
    {0x1340, 876, [](UnitSettings& s) -> int16_t& { return s.pattern[3].step[4].StepSV; }},
    {0x1341, 5999, [](UnitSettings& s) -> int16_t& { return s.pattern[3].step[4].Tm; }},
    {0x134A, 15, [](UnitSettings& s) -> int16_t& { return s.pattern[3].step[4].Ts[7]; }},
    {0x7900, 9999, [](UnitSettings& s) -> int16_t& { return s.pattern[9].Rep; }},
    {0x7901, 1, [](UnitSettings& s) -> int16_t& { return s.pattern[9].Chain; }},
    {0x2900, 1800, [](UnitSettings& s) -> int16_t& { return s.block[9].P; }},
    {0x3000, 100, [](UnitSettings& s) -> int16_t& { return s.block[0].Wait; }},
    {0x4500, -150, [](UnitSettings& s) -> int16_t& { return s.block[5].A1; }},
    {0x5704, 55, [](UnitSettings& s) -> int16_t& { return s.block[7].Orat; }},
    {0x6F01, 1439, [](UnitSettings& s) -> int16_t& { return s.tsblock[15].Tson; }},
    {0x0027, 1000, [](UnitSettings& s) -> int16_t& { return s.other.Sh; }},
    {0x002F, -25, [](UnitSettings& s) -> int16_t& { return s.other.Hosei; }},
    {0x0047, 4321, [](UnitSettings& s) -> int16_t& { return s.other.Ctim; }},
    {0x0001, 500, [](UnitSettings& s) -> int16_t& { return s.fixed.FSv; }},
    {0x000A, -300, [](UnitSettings& s) -> int16_t& { return s.fixed.Falm4; }},
};

// ---- The jobs on the polling tick against kv310-sim.

class TransferOnTheLine : public ::testing::Test, protected SimJobs {
protected:
    void start(int units)
    {
        startJobs({"--units", std::to_string(units)}, units);
        line->listen(jobBar);
    }
    void writeToUnit(int unit, int item, int16_t value)
    {
        ASSERT_EQ(ClassifyReply(onLine([&] { return commands->request(unit, "P", item, hex4(value)); })),
                  ReplyClass::Ack)
            << hex(item);
    }

    TransferDialog dialog{state, line, &fake.prompter};
    UnitCopyDialog copyDialog{state, line, fake.prompter};
    RecordingProgress bar;
    JobBar jobBar{bar};
};

TEST_F(TransferOnTheLine, ReceiveFillsTheStoreInWireOrderAndLeavesTheDialogIdle)
{
    start(1);
    for (const auto& v : kDistinct)
        writeToUnit(0, v.item, v.value);
    const size_t setupLines = sim->logEntries().size();
    state.settings.Origin[0] = SettingOrigin::File;

    dialog.open(0);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_EQ(dialog.view().NameIndex, 0);
    dialog.cmdTRecive();
    EXPECT_FALSE(dialog.view().NameEnabled || dialog.view().SendEnabled || dialog.view().ReceiveEnabled ||
                 dialog.view().EndEnabled);
    tick();

    LineBuilder expected;
    expected.receive(0);
    EXPECT_EQ(expected.lines.size(), 1843u + 13u * 11u);
    EXPECT_EQ(logLines(sim->logEntries(), setupLines), expected.lines);

    for (const auto& v : kDistinct)
        EXPECT_EQ(v.field(state.settings.unit[0]), v.value) << hex(v.item);
    EXPECT_EQ(state.settings.unit[0].block[0].P, 25); // an untouched unit default came through too
    EXPECT_EQ(state.devices[0].CommFailed, 0);
    EXPECT_EQ(state.settings.Origin[0], SettingOrigin::Unit);
    EXPECT_EQ(fake.settingRedraws, 1);
    EXPECT_EQ(bar.maximum, 1933);
    EXPECT_EQ(bar.highest, 1933);
    EXPECT_EQ(dialog.view().ProgressValue, 0);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    EXPECT_TRUE(dialog.view().NameEnabled && dialog.view().SendEnabled && dialog.view().ReceiveEnabled &&
                dialog.view().EndEnabled);
    ASSERT_TRUE(dialog.lastOutcome());
    EXPECT_EQ(jobResultText(state, *dialog.lastOutcome()), "Received from unit 0: 1843 items.");
}

TEST_F(TransferOnTheLine, SendWritesEveryStoreValueInWireOrder)
{
    start(1);
    UnitSettings& unit = state.settings.unit[0];
    for (const auto& v : kDistinct)
        v.field(unit) = v.value;
    unit.fixed.FOlh = 95; // the output limits need the access sequence first
    unit.fixed.FOllb = -5;
    const UnitSettings sent = unit;
    state.edit.EditUnit = 3; // the keypad's last item: not the dialog's business

    dialog.open(5);                         // the setting window shows a unit this line does not have
    EXPECT_EQ(dialog.view().NameIndex, -1); // so the list has no choice: unit 0 is meant
    dialog.cmdTRsend();
    tick();

    const auto log = sim->logEntries();
    LineBuilder expected;
    expected.send(0);
    EXPECT_EQ(logLines(log), expected.lines);
    size_t writes = 0, refused = 0;
    for (const auto& e : log) {
        writes += e.command == "50" && e.item != "0000";
        refused += e.reply != "ACK";
    }
    EXPECT_EQ(writes, 1843u);
    EXPECT_EQ(refused, 0u);
    for (const auto& e : log) {
        if (e.item == "1340") {
            EXPECT_EQ(e.data, "036C"); // StepSV 876
        }
    }
    EXPECT_EQ(state.devices[0].CommFailed, 0);
    EXPECT_EQ(state.edit.EditUnit, 3); // the job carries its unit; the edit context is left alone
    EXPECT_EQ(bar.highest, 1933);
    EXPECT_EQ(dialog.view().ProgressValue, 0);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    ASSERT_TRUE(dialog.lastOutcome());
    EXPECT_EQ(jobResultText(state, *dialog.lastOutcome()), "Sent to unit 0: 1843 items.");
    EXPECT_TRUE(dialog.view().SendEnabled && dialog.view().EndEnabled);
    EXPECT_TRUE(fake.prompter.messages.empty());
    EXPECT_EQ(fake.quits, 0);

    // What the unit now holds comes back unchanged.
    Datainitial(state);
    dialog.cmdTRecive();
    tick();
    EXPECT_EQ(flatten(state.settings.unit[0]), flatten(sent));
}

TEST_F(TransferOnTheLine, StopDuringTheBlockGroupEndsTheSendBeforeTheNextRequest)
{
    start(1);
    // STOP is pressed while the block item 4302 is on the wire (all patterns
    // and 3 x 17 + 9 block passes): that write goes, nothing after it.
    whileOnTheWire([this](std::string_view request) {
        if (request.substr(3, 5) == "P4302")
            dialog.cmdTRcancel();
    });
    dialog.open(0);
    dialog.cmdTRsend();
    tick();

    const auto lines = logLines(sim->logEntries());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0 50 4302");
    LineBuilder expected;
    expected.send(0);
    const auto stopAt = std::find(expected.lines.begin(), expected.lines.end(), "0 50 4302");
    EXPECT_EQ(lines, std::vector<std::string>(expected.lines.begin(), stopAt + 1));

    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_EQ(line->mode(), CommModeValue::Connected); // the dialog stays open; the tick polls again
    EXPECT_TRUE(dialog.view().SendEnabled && dialog.view().NameEnabled);
    // The bar shows how far the job came.
    EXPECT_EQ(dialog.view().ProgressValue, 1600 + 3 * 17 + 9);
    ASSERT_TRUE(dialog.lastOutcome());
    EXPECT_EQ(dialog.lastOutcome()->result, TransferResult::Stopped);

    whileOnTheWire({});
    const size_t before = sim->logEntries().size();
    tick();
    const auto after = sim->logEntries();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().command, "20"); // a monitor read, not another setting
}

TEST_F(TransferOnTheLine, RefusedPatternWriteShowsTheMessageAndEndsTheProgram)
{
    // A value within its limits that the unit refuses all the same; one out
    // of range would not be sent at all.
    startJobs({"--units", "1", "--refuse", "0:1020"}, 1);
    line->listen(jobBar);
    state.settings.unit[0].pattern[0].step[2].StepSV = 1000;
    dialog.open(0);
    dialog.cmdTRsend();
    tick();

    const auto log = sim->logEntries();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().item, "1020");
    EXPECT_EQ(log.back().data, "03E8");
    EXPECT_EQ(log.back().reply, "NAK");
    ASSERT_EQ(fake.prompter.messages.size(), 1u);
    EXPECT_EQ(fake.prompter.messages[0].text,
              "The operation is invalid, or the setting is out of the range.\r\nThe Vantrel will be shut down.");
    EXPECT_EQ(fake.quits, 1);
}

TEST_F(TransferOnTheLine, UnitToUnitCopyReceivesTheSourceThenSendsToTheDestination)
{
    start(2);
    for (const auto& v : kDistinct)
        writeToUnit(0, v.item, v.value);
    const size_t setupLines = sim->logEntries().size();

    copyDialog.setNameIndex(0, 0);
    copyDialog.setNameIndex(1, 1);
    copyDialog.cmdFileallrun_Click(0); // OK queues the job
    ASSERT_EQ(line->pendingJob(), PendingJobValue::Copy);
    tick();

    LineBuilder expected;
    expected.units = 2;
    expected.receive(0);
    expected.send(1);
    EXPECT_EQ(logLines(sim->logEntries(), setupLines), expected.lines);

    EXPECT_EQ(flatten(state.settings.unit[1]), flatten(state.settings.unit[0]));
    for (const auto& v : kDistinct)
        EXPECT_EQ(readFromUnit(1, v.item), v.value) << hex(v.item);
    EXPECT_EQ(bar.maximum, 3866);
    EXPECT_EQ(bar.highest, 3866);
    EXPECT_EQ(copyDialog.view().ProgressValue, 3866); // kept with the result
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_FALSE(copyDialog.view().AnimationPlaying);
    ASSERT_TRUE(copyDialog.lastOutcome());
    EXPECT_EQ(jobResultText(state, *copyDialog.lastOutcome()),
              "Copied unit 0 to unit 1: 1843 items received, 1843 items sent.");
    EXPECT_EQ(copyDialog.view().RunEnabled, (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(copyDialog.view().NamesEnabled);
    EXPECT_EQ(copyDialog.view().Status, "");
    EXPECT_GE(fake.settingRedraws, 1);
    EXPECT_TRUE(fake.prompter.messages.empty());
}

// ---- Failure paths against a scripted link.

class TransferOnAFakeLine : public ::testing::Test {
protected:
    TransferOnAFakeLine()
    {
        Datainitial(state);
        state.conditions.UnitCount = 1;
        line->lineUp();
        line->setMode(CommModeValue::Connected);
        cycle.runJob = [this](const LineJob& job) { transfer.runJob(job); };
        line->listen(jobBar);
    }
    void queueWrite(int unit, int code, int16_t value)
    {
        WriteRequest w;
        w.Unit = static_cast<int16_t>(unit);
        w.Code = static_cast<int16_t>(code);
        w.Value = value;
        ASSERT_EQ(line->submitWrite(w), LineRefusal::None);
    }
    // One tick of the line's thread.
    void tick()
    {
        gated.tick([this] { cycle.tick(); });
    }
    // The reply to each request, with `windowsSide` (when set) run first on
    // the windows' side while the request is on the wire.
    void answer(std::function<std::string(const SentRequest&)> reply)
    {
        link.responder = [this, reply = std::move(reply)](const SentRequest& r) {
            if (windowsSide)
                gated.windows([&] { windowsSide(r); });
            return reply(r);
        };
    }
    size_t settingRequests() const
    {
        size_t n = 0;
        for (const auto& r : link.sent)
            n += std::find(kMonitor.begin(), kMonitor.end(), r.item) == kMonitor.end();
        return n;
    }

    ProgramState state;
    FakeHost fake;
    FakeLink link;
    RecordingProgress bar;
    JobBar jobBar{bar};
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, link, fake.host};
    PollingCycle cycle{commands};
    GatedLine gated{commands};
    TransferDialog dialog{state, line, &fake.prompter};
    UnitCopyDialog copyDialog{state, line, fake.prompter};
    SettingsTransfer transfer{commands};
    std::function<void(const SentRequest&)> windowsSide;
};

// What a unit holding the defaults answers for a setting item; 0 for the others.
std::string defaultValue(const std::string& item)
{
    static const std::map<std::string, int16_t> values = [] {
        auto state = std::make_unique<ProgramState>();
        Datainitial(*state);
        UnitSettings& unit = state->settings.unit[0];
        std::map<std::string, int16_t> byItem;
        for (const auto& passes : {patternPasses(unit), blockPasses(unit), otherPasses(unit), fixedPasses(unit)})
            for (const TransferPass& pass : passes)
                if (pass.field)
                    byItem[hex(pass.item)] = *pass.field;
        return byItem;
    }();
    const auto it = values.find(item);
    return hex4(it != values.end() ? it->second : 0);
}

// A unit that takes every write and holds its defaults: values a send may
// pass on again. Its model word is the one that needs the preparation writes.
std::string ackFor(const SentRequest& r)
{
    if (r.cmdType == "P" || r.cmdType == "q")
        return ackWrite(r.item);
    if (r.cmdType == "a" && r.item == "0030")
        return ackValue(r.item, "049F");
    return ackValue(r.item, defaultValue(r.item));
}

// A send to a silent unit runs through every pass; a receive gives up after
// the first unanswered requests, tells the user and does not mark the unit.
TEST_F(TransferOnAFakeLine, SilentUnitIsMarkedFailed)
{
    struct Case {
        const char* name;
        void (TransferDialog::*press)();
        size_t settingRequests; // each asked once; the link's two tries are its own business
        size_t monitorRequests;
        int progress; // how far the bar came
    } cases[] = {
        // Each output-limit preparation stops after its unanswered model read.
        {"send", &TransferDialog::cmdTRsend, 1843 + 2 * 2, 13 * 11, 1933},
        {"receive", &TransferDialog::cmdTRecive, kSilentProbeItems, 11, kSilentProbeItems},
    };
    state.names[0].unit = "Press 1";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        bar.reset();
        state.devices[0].CommFailed = 0;
        dialog.open(0);
        (dialog.*c.press)();
        tick();
        EXPECT_EQ(settingRequests(), c.settingRequests);
        EXPECT_EQ(link.sent.size() - settingRequests(), c.monitorRequests);
        EXPECT_EQ(bar.highest, c.progress);
        EXPECT_EQ(state.devices[0].CommFailed, 1);
        EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
        EXPECT_TRUE(dialog.view().SendEnabled);
        ASSERT_TRUE(dialog.lastOutcome());
        EXPECT_EQ(dialog.lastOutcome()->result, TransferResult::Incomplete);
        EXPECT_EQ(jobResultText(state, *dialog.lastOutcome()).rfind("Press 1 did not answer: ", 0), 0u);
    }
    EXPECT_EQ(state.settings.Origin[0], SettingOrigin::Defaults) << "nothing came from the unit";
    EXPECT_EQ(fake.prompter.noticeTexts(),
              std::vector<std::string>{
                  "The setting values of Press 1 could not be received. The values shown are not the unit's."});
}

// Ending the program while a request of a send or a receive is on the wire
// stops the job before its next request: nothing more goes out and nothing
// is told.
TEST(TransferEnding, EndingTheProgramStopsAJobBetweenTwoRequests)
{
    for (auto press : {&TransferDialog::cmdTRsend, &TransferDialog::cmdTRecive}) {
        ProgramState state;
        Datainitial(state);
        FakeHost fake;
        FakeLink link;
        FakeLineOwner line{state, fake};
        line->lineUp();
        DeviceCommands commands{state, line, link, fake.host};
        PollingCycle cycle{commands};
        GatedLine gated{commands};
        TransferDialog dialog{state, line, &fake.prompter};
        SettingsTransfer transfer{commands};
        cycle.runJob = [&](const LineJob& job) { transfer.runJob(job); };
        size_t sentAtQuit = 0;
        link.responder = [&](const SentRequest& r) {
            if (link.sent.size() == 40)
                gated.windows([&] {
                    line->requestQuit();
                    sentAtQuit = link.sent.size();
                });
            return ackFor(r);
        };
        dialog.open(0);
        (dialog.*press)();
        gated.tick([&] { cycle.tick(); });
        ASSERT_GT(sentAtQuit, 0u);
        EXPECT_EQ(link.sent.size(), sentAtQuit) << "the request under way is the last";
        EXPECT_TRUE(fake.prompter.messages.empty());
        EXPECT_TRUE(fake.prompter.notices.empty());
        EXPECT_EQ(line->heldJob(), nullptr);
    }
}

// The transfer dialog's receive: only a receive that got an answer for every
// item (a NAK keeps the stored value) labels the unit as read; one stopped
// part-way leaves a mix, neither the file's nor the unit's.
TEST_F(TransferOnAFakeLine, ReceiveMarksTheUnitOnlyWhenEveryValueCame)
{
    struct Case {
        const char* name;
        std::string (*reply)(const SentRequest&);
        bool stop; // STOP pressed during the block group
        bool read;
        bool failureMessage;
    } cases[] = {
        {"every value", ackFor, false, true, false},
        {"one item refused", [](const SentRequest& r) { return r.item == "4102" ? nakReply(r.item) : ackFor(r); },
         false, true, false},
        {"stopped", ackFor, true, false, false},
    };
    state.conditions.UnitCount = 2;
    state.names[1].unit = "Press 2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.prompter.notices.clear();
        state.settings.Origin[0] = SettingOrigin::Defaults; // unit 0's origin is not this receive's business
        state.settings.Origin[1] = SettingOrigin::File;
        windowsSide = [&](const SentRequest& r) {
            if (c.stop && r.item == "2300")
                dialog.cmdTRcancel();
        };
        answer(c.reply);
        dialog.open(0);
        dialog.setNameIndex(1);
        dialog.cmdTRecive();
        ASSERT_EQ(line->pendingJob(), PendingJobValue::Receive);
        EXPECT_EQ(line->heldJob()->unit, 1);
        tick();
        EXPECT_EQ(state.settings.Origin[1], c.read ? SettingOrigin::Unit : SettingOrigin::Changed);
        EXPECT_EQ(state.settings.Origin[0], SettingOrigin::Defaults);
        if (c.failureMessage) {
            EXPECT_EQ(fake.prompter.noticeTexts(),
                      std::vector<std::string>{"The setting values of Press 2 could not be received. The values "
                                               "shown are not the unit's."});
        } else {
            EXPECT_TRUE(fake.prompter.notices.empty());
        }
        EXPECT_TRUE(fake.prompter.messages.empty());
        EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
        EXPECT_TRUE(dialog.view().ReceiveEnabled && dialog.view().EndEnabled);
    }
}

// A copy whose source did not give every value would overwrite the
// destination unit with values that are not the source's: nothing is sent.
TEST_F(TransferOnAFakeLine, CopyFromASourceThatDoesNotAnswerSendsNothing)
{
    state.conditions.UnitCount = 2;
    state.names[0].unit = "Press 1";
    state.names[1].unit = "Press 2";
    link.responder = [](const SentRequest& r) { return r.addr == " " ? std::string() : ackFor(r); };
    state.settings.unit[0].fixed.FSv = 300; // the store's old values of the source
    const auto destinationBefore = flatten(state.settings.unit[1]);
    copyDialog.setNameIndex(0, 0);
    copyDialog.setNameIndex(1, 1);
    copyDialog.cmdFileallrun_Click(0);
    tick();

    for (const auto& r : link.sent)
        EXPECT_EQ(r.cmdType, " ") << r.item;
    EXPECT_EQ(settingRequests(), static_cast<size_t>(kSilentProbeItems));
    EXPECT_EQ(flatten(state.settings.unit[1]), destinationBefore);
    EXPECT_EQ(state.settings.Origin[0], SettingOrigin::Defaults);
    EXPECT_EQ(state.settings.Origin[1], SettingOrigin::Defaults);
    EXPECT_EQ(fake.prompter.noticeTexts(),
              std::vector<std::string>{"The setting values of Press 1 could not be received. The values shown are "
                                       "not the unit's. Nothing was copied to Press 2."});
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_EQ(line->heldJob(), nullptr);
    ASSERT_TRUE(copyDialog.lastOutcome());
    EXPECT_EQ(jobResultText(state, *copyDialog.lastOutcome()),
              "Press 1 did not answer: nothing was received. Check the line, then transfer again. Nothing was copied "
              "to Press 2.");
    EXPECT_EQ(copyDialog.view().RunEnabled, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(copyDialog.view().ProgressValue, kSilentProbeItems); // as far as the receive got
}

// A send, receive or copy started while a single write still waits for its
// unit would take the write's slot: refused, and the write still goes.
TEST_F(TransferOnAFakeLine, AJobIsRefusedWhileASingleWriteWaits)
{
    const struct {
        const char* name;
        std::function<void()> start;
        PendingJobValue job;
    } cases[] = {
        {"send", [this] { dialog.cmdTRsend(); }, PendingJobValue::Send},
        {"receive", [this] { dialog.cmdTRecive(); }, PendingJobValue::Receive},
        {"copy",
         [this] {
             copyDialog.setNameIndex(0, 0);
             copyDialog.setNameIndex(1, 1);
             copyDialog.cmdFileallrun_Click(0);
         },
         PendingJobValue::Copy},
    };
    state.conditions.UnitCount = 2;
    link.responder = ackFor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.prompter.messages.clear();
        link.sent.clear();
        dialog.open(0);
        copyDialog.mnuDevCopy_Click(0);
        queueWrite(1, SettingCode::Cyc, 40);

        c.start();
        EXPECT_EQ(fake.prompter.messageTexts(), std::vector<std::string>{kWriteWaitingMessage});
        EXPECT_EQ(line->pendingJob(), PendingJobValue::Write);
        EXPECT_TRUE(dialog.view().SendEnabled && dialog.view().NameEnabled);
        EXPECT_EQ(copyDialog.view().RunEnabled, (std::array<bool, 3>{true, true, true}));

        tick(); // the write goes first
        ASSERT_EQ(link.sent.size(), 1u);
        EXPECT_EQ(link.sent[0].cmdType, "P");
        EXPECT_EQ(link.sent[0].item, "001B");
        EXPECT_EQ(line->pendingJob(), PendingJobValue::None);

        c.start();
        EXPECT_EQ(line->pendingJob(), c.job);
        line->cancel(line->heldJob()->id); // not run here
    }
    // A write waiting when the line goes down is dropped with it: nothing waits.
    queueWrite(1, SettingCode::Cyc, 40);
    line->lineDown(LineStatus::Lost, "device disconnected");
    dialog.cmdTRsend();
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Send);
}

TEST_F(TransferOnAFakeLine, ClosedPortSendsNothingAndTheJobStillEnds)
{
    line->lineDown(LineStatus::NotOpened, "No such file or directory");
    for (auto press : {&TransferDialog::cmdTRsend, &TransferDialog::cmdTRecive}) {
        dialog.open(0);
        (dialog.*press)();
        tick();
        EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
        EXPECT_TRUE(dialog.view().NameEnabled && dialog.view().ReceiveEnabled);
    }
    EXPECT_TRUE(link.sent.empty());
    // Nothing came from the unit, so the store is not labelled as read from it.
    EXPECT_EQ(state.settings.Origin[0], SettingOrigin::Defaults);
    EXPECT_EQ(fake.prompter.noticeTexts(), std::vector<std::string>{receiveFailedMessage(state, 0)});
}

// The reply to one write, and CommFailed before it, against what the group makes of it.
TEST_F(TransferOnAFakeLine, SendGroupsJudgeEachReply)
{
    enum Before { Ok, Failed };
    struct Reply {
        const char* name;
        std::string (*make)(const std::string& item);
        Before before;
        int16_t afterwards; // CommFailed
    } replies[] = {
        {"ACK", ackWrite, Failed, 0},
        {"NAK", nakReply, Ok, 0},
        {"NAK", nakReply, Failed, 1},
        {"ESC", [](const std::string&) { return kEscReply; }, Ok, 1},
        {"empty", [](const std::string&) { return std::string(); }, Ok, 1},
        {"other", [](const std::string&) { return std::string("?garbage"); }, Ok, 0},
    };
    struct Group {
        const char* name;
        TransferResult (SettingsTransfer::*send)(int, ProgressSink*, ItemCounts*);
        std::string previous, last; // its last two items
    } groups[] = {
        {"patterns", &SettingsTransfer::PtnSend, "7900", "7901"},
        {"blocks", &SettingsTransfer::BlkSend, "6F00", "6F01"},
        {"other", &SettingsTransfer::OTRSend, "0046", "0047"},
        {"fixed", &SettingsTransfer::FIXSend, "0023", "001F"},
    };
    for (const auto& g : groups) {
        for (const auto& r : replies) {
            SCOPED_TRACE(std::string(g.name) + " " + r.name);
            fake.prompter.messages.clear();
            fake.quits = 0;
            link.responder = [&](const SentRequest& sent) {
                if (sent.item == g.previous)
                    return r.before == Failed ? kEscReply : ackWrite(sent.item);
                if (sent.item == g.last)
                    return r.make(sent.item);
                return ackFor(sent);
            };
            ItemCounts counts;
            const TransferResult result = gated.tick([&] { return (transfer.*g.send)(0, nullptr, &counts); });
            const bool fatal = std::string(r.name) == "NAK" && std::string(g.name) == "patterns";
            // The group reports it; the job's end tells the user and ends the program.
            EXPECT_EQ(result, fatal ? TransferResult::Shutdown : TransferResult::Done);
            EXPECT_EQ(counts.refused, std::string(r.name) == "NAK" ? 1 : 0);
            if (!fatal) {
                EXPECT_EQ(state.devices[0].CommFailed, r.afterwards);
            }
        }
    }
}

TEST_F(TransferOnAFakeLine, RefusedPatternWriteAbandonsTheWholeJob)
{
    link.responder = [](const SentRequest& r) { return r.item == "1000" ? nakReply(r.item) : ackFor(r); };
    dialog.open(0);
    dialog.cmdTRsend();
    tick();
    EXPECT_EQ(fake.quits, 1);
    EXPECT_EQ(link.sent.back().item, "1000"); // nothing after the refused write
}

// The job carries the units chosen when OK was pressed: lists changed
// before the tick do not move it. A job whose units are out of range asks
// nothing and ends.
TEST_F(TransferOnAFakeLine, ACopyKeepsItsUnitsAndOneOutOfRangeAsksNothing)
{
    state.conditions.UnitCount = 2;
    link.responder = ackFor;
    copyDialog.setNameIndex(0, 1);
    copyDialog.setNameIndex(1, 0);
    copyDialog.cmdFileallrun_Click(0);
    copyDialog.setNameIndex(0, 0);
    copyDialog.setNameIndex(1, 1);
    tick();
    size_t readsOfOne = 0, writesToZero = 0;
    for (const auto& r : link.sent) {
        const bool monitor = std::find(kMonitor.begin(), kMonitor.end(), r.item) != kMonitor.end();
        readsOfOne += r.cmdType == " " && !monitor && r.addr == "!";
        writesToZero += r.cmdType == "P" && r.addr == " " && r.item != "0000";
        EXPECT_FALSE(r.cmdType == "P" && r.addr == "!") << r.item;
    }
    EXPECT_EQ(readsOfOne, 1843u);
    EXPECT_EQ(writesToZero, 1843u);

    const std::array<int16_t, 2> pairs[] = {{-1, 0}, {0, -1}, {32, 0}, {0, 32}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " -> " + std::to_string(pair[1]));
        link.sent.clear();
        ASSERT_NE(line->submit(PendingJobValue::Copy, pair[0], pair[1]), 0u);
        tick();
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(line->pendingJob(), PendingJobValue::None); // not run again on the next tick
        ASSERT_FALSE(line.events.jobsEnded.empty());
        EXPECT_EQ(line.events.jobsEnded.back().result, TransferResult::Incomplete);
    }
}

TEST_F(TransferOnAFakeLine, CopyStoppedDuringTheReceiveSendsNothingAndKeepsTheDestination)
{
    state.conditions.UnitCount = 2;
    windowsSide = [this](const SentRequest&) {
        if (link.sent.size() == 500)
            copyDialog.cmdFileallrun_Click(1); // STOP
    };
    answer([](const SentRequest& r) { return ackValue(r.item, "0007"); });
    const auto destinationBefore = flatten(state.settings.unit[1]);
    copyDialog.setNameIndex(0, 0);
    copyDialog.setNameIndex(1, 1);
    copyDialog.cmdFileallrun_Click(0);
    tick();

    for (const auto& r : link.sent)
        EXPECT_EQ(r.cmdType, " ") << r.item; // reads only
    EXPECT_LE(link.sent.size(), 501u);
    EXPECT_GE(link.sent.size(), 500u);
    EXPECT_EQ(flatten(state.settings.unit[1]), destinationBefore);
    EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
    EXPECT_EQ(copyDialog.view().RunEnabled, (std::array<bool, 3>{true, true, true}));
    ASSERT_TRUE(copyDialog.lastOutcome());
    EXPECT_EQ(jobResultText(state, *copyDialog.lastOutcome()),
              "Stopped while receiving unit 0: nothing was copied to unit 1.");
}

// END of the transfer dialog while a job of either dialog has a request on
// the wire: the STOP given before it still ends that job at its next request.
TEST_F(TransferOnAFakeLine, EndDuringAJobLeavesTheStopForTheJob)
{
    const struct {
        const char* name;
        std::function<void()> start, stop;
    } cases[] = {
        {"send", [this] { dialog.cmdTRsend(); }, [this] { dialog.cmdTRcancel(); }},
        {"copy",
         [this] {
             copyDialog.setNameIndex(0, 0);
             copyDialog.setNameIndex(1, 1);
             copyDialog.cmdFileallrun_Click(0);
         },
         [this] { copyDialog.cmdFileallrun_Click(1); }},
    };
    state.conditions.UnitCount = 2;
    answer(ackFor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        bool pressed = false;
        windowsSide = [&](const SentRequest&) {
            if (link.sent.size() == 300 && !pressed) {
                pressed = true;
                c.stop();
                dialog.cmdTRend();
            }
        };
        dialog.open(0);
        c.start();
        tick();
        EXPECT_TRUE(pressed);
        EXPECT_LE(link.sent.size(), 301u);
        EXPECT_GE(link.sent.size(), 300u);
        EXPECT_EQ(line->pendingJob(), PendingJobValue::None);
        EXPECT_EQ(line->heldJob(), nullptr);
    }
}

// STOP while the monitor is refreshed between the pattern and the block
// group: the refresh reads every unit, so the job must see STOP there too.
// The request on the wire is the last one.
TEST_F(TransferOnAFakeLine, StopDuringTheRefreshBetweenGroupsEndsTheJobAtOnce)
{
    const struct {
        const char* name;
        void (TransferDialog::*press)();
    } cases[] = {{"send", &TransferDialog::cmdTRsend}, {"receive", &TransferDialog::cmdTRecive}};
    state.conditions.UnitCount = 8;
    answer(ackFor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        size_t sentAtStop = 0;
        windowsSide = [&](const SentRequest& r) {
            // Unit 3's first monitor item once the whole pattern group went out.
            if (sentAtStop == 0 && settingRequests() == 1600 && r.addr == unitAddress(3) && r.item == kMonitor[0]) {
                dialog.cmdTRcancel();
                sentAtStop = link.sent.size();
            }
        };
        dialog.open(0);
        (dialog.*c.press)();
        tick();
        ASSERT_GT(sentAtStop, 0u);
        EXPECT_EQ(link.sent.size() - sentAtStop, 0u) << "requests after STOP";
        EXPECT_EQ(settingRequests(), 1600u);
        ASSERT_TRUE(dialog.lastOutcome());
        EXPECT_EQ(dialog.lastOutcome()->result, TransferResult::Stopped);
        EXPECT_EQ(line->heldJob(), nullptr);
    }
}

// STOP ends the dialog's own job and nothing else: with no job of its own,
// a write waiting for its unit is still sent, the tick polls on, and a later
// on-demand receive really asks the unit.
TEST_F(TransferOnAFakeLine, AStopWithNoJobOfItsOwnEndsNothing)
{
    link.responder = ackFor;
    dialog.open(0);
    queueWrite(0, SettingCode::Cyc, 40);
    dialog.cmdTRcancel();
    EXPECT_EQ(line->pendingJob(), PendingJobValue::Write);
    tick();
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].cmdType, "P"); // the write went out
    EXPECT_EQ(line.events.writesEnded.back().second, WriteEnd::Done);
    tick();
    EXPECT_EQ(link.sent.back().cmdType, " "); // polling goes on while the dialog is open
    dialog.cmdTRend();
    EXPECT_FALSE(dialog.view().Visible);
    EXPECT_EQ(line->mode(), CommModeValue::Connected);
    link.sent.clear();
    EXPECT_EQ(gated.readUnitSettings(0), ReceiveResult::Complete);
    EXPECT_EQ(settingRequests(), 1843u);
}

// The result line says what the job did, from the job's own counts.
TEST_F(TransferOnAFakeLine, ResultLinesTellWhatTheJobDid)
{
    state.names[0].unit = "Furnace A";
    const struct {
        const char* name;
        void (TransferDialog::*press)();
        std::string (*reply)(const SentRequest&);
        std::string text;
    } cases[] = {
        {"send, two refused", &TransferDialog::cmdTRsend,
         [](const SentRequest& r) { return r.item == "0011" || r.item == "5001" ? nakReply(r.item) : ackFor(r); },
         "Sent to Furnace A: 1843 items, 2 refused by the unit."},
        {"receive, one refused", &TransferDialog::cmdTRecive,
         [](const SentRequest& r) { return r.item == "0046" ? nakReply(r.item) : ackFor(r); },
         "Received from Furnace A: 1843 items, 1 refused by the unit (those keep the values shown before)."},
        // An unanswered write may have reached the unit: it is not confirmed, not "unsent".
        {"send, one unanswered", &TransferDialog::cmdTRsend,
         [](const SentRequest& r) { return r.item == "0011" ? std::string() : ackFor(r); },
         "Not all sent to Furnace A: 1 of 1843 items not confirmed. The unit may have applied it: check the line, "
         "then receive the unit to verify, or send again."},
        {"send, answers lost after the patterns", &TransferDialog::cmdTRsend,
         [](const SentRequest& r) {
             const bool patternWrite = r.cmdType == "P" && (r.item[0] == '1' || r.item[0] == '7');
             return r.cmdType == "P" && !patternWrite ? std::string() : ackFor(r);
         },
         "Not all sent to Furnace A: 243 of 1843 items not confirmed. The unit may have applied them: check the "
         "line, then receive the unit to verify, or send again."},
        {"send, no write answered", &TransferDialog::cmdTRsend,
         [](const SentRequest& r) { return r.cmdType == "P" ? std::string() : ackFor(r); },
         "Furnace A did not answer: no item was confirmed. The unit may have applied some: check the line, then "
         "receive the unit to verify, or send again."},
        {"receive, one unanswered", &TransferDialog::cmdTRecive,
         [](const SentRequest& r) { return r.item == "0011" ? std::string() : ackFor(r); },
         "Not all received from Furnace A: 1 of 1843 items unanswered. The values shown are not all the unit's."},
        {"send, refused pattern value", &TransferDialog::cmdTRsend,
         [](const SentRequest& r) { return r.item == "1000" ? nakReply(r.item) : ackFor(r); },
         "Furnace A refused a pattern value: the sending ended after 1 item and Vantrel is shut down."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.responder = c.reply;
        dialog.open(0);
        (dialog.*c.press)();
        tick();
        ASSERT_TRUE(dialog.lastOutcome());
        EXPECT_EQ(jobResultText(state, *dialog.lastOutcome()), c.text);
    }
}

} // namespace
