// The start-up connection against simulated units, as the line's first
// tick makes it on a gated line.
#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/gated_line.h"
#include "korrin/korrin_comm.h"
#include "origins.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

class Bar final : public ProgressSink {
public:
    int max = 0, val = 0;
    std::vector<std::string> texts; // each change
    void setMaximum(int m) override { max = m; }
    void setValue(int v) override { val = v; }
    int value() const override { return val; }
    void setText(const std::string& text) override
    {
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
    }
};

// The start window's bar, as the start-up read's progress reaches it.
struct StartupBar final : LineEvents {
    explicit StartupBar(Bar& bar) : bar(bar) {}
    Bar& bar;
    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override
    {
        if (job.kind != PendingJobValue::StartupRead)
            return;
        bar.setMaximum(maximum);
        bar.setValue(value);
        bar.setText(text);
    }
};

struct Connection {
    TempFolder folder{"connect"};
    ProgramState state;
    FakeHost fake;
    Bar bar;
    StartupBar startupBar{bar};
    StdCommClient comm;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, comm, fake.host};
    GatedLine gated{commands};
    Connection(int units, int readSettings)
    {
        comm.setLinePaced(false); // the simulator writes each reply at once
        state.conditions.UnitCount = static_cast<int16_t>(units);
        state.conditions.ReadSettingsIndex = static_cast<int16_t>(readSettings);
        line->listen(startupBar);
    }
    ~Connection() { comm.setFrameHook({}); }
    // The line's first tick.
    void connect()
    {
        gated.tick([this] { ConnectAtStartup(state, comm, commands, fake.prompter); });
    }
};

} // namespace

TEST(ConnectAtStartup, ReadsTheMonitorAndUnitZerosSettings)
{
    Connection c(2, 0);
    SimProcess sim({"--units", "2"});
    c.folder.linkPort(1, sim.path());
    c.state.names[1].unit = "Kiln";
    c.connect();
    EXPECT_TRUE(c.line->portOpened());
    EXPECT_TRUE(c.state.StartupReadDone);
    EXPECT_EQ(c.line->mode(), CommModeValue::NotConnected);
    EXPECT_EQ(c.bar.max, 2 * 11 + 1933);
    EXPECT_EQ(c.bar.val, c.bar.max);
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 1u);
    EXPECT_EQ(test::unitsFrom(c.state.settings, SettingOrigin::Unit), 1u);
    EXPECT_TRUE(c.fake.prompter.messages.empty());
    EXPECT_TRUE(c.fake.prompter.notices.empty());
    // Unit 0's defaults came back from the unit: P of block 0 is 2.5 %.
    EXPECT_EQ(c.state.settings.unit[0].block[0].P, 25);
    // The monitor of both units, then unit 0's settings: no request before them.
    const auto log = sim.logEntries();
    ASSERT_EQ(log.size(), 22u + 1843u);
    for (size_t i = 0; i < 22; ++i) {
        EXPECT_EQ(log[i].unit, static_cast<int>(i / 11)) << i;
        EXPECT_EQ(log[i].item, hex4(kMonitorItems[i % 11])) << i;
    }
    EXPECT_EQ(log[22].item, "1000");
    EXPECT_EQ(log.back().item, "001F");
    // The bar says which unit and which part it is at.
    EXPECT_EQ(c.bar.texts, (std::vector<std::string>{
                               "", "Reading unit 0: monitor values", "Reading unit 1 (Kiln): monitor values",
                               "Reading unit 0: patterns", "Reading unit 0: PID, alarm and output blocks",
                               "Reading unit 0: other parameters", "Reading unit 0: fixed-value settings", ""}));
    // The read was the owner's job from start to end.
    ASSERT_EQ(c.line.events.jobsEnded.size(), 1u);
    EXPECT_EQ(c.line.events.jobsEnded[0].job.kind, PendingJobValue::StartupRead);
    EXPECT_EQ(c.line.events.jobsEnded[0].received.acknowledged, 1843);
    EXPECT_EQ(c.line->heldJob(), nullptr);
    startMonitoring(c.line, c.comm);
    EXPECT_EQ(c.line->mode(), CommModeValue::Connected);
    EXPECT_TRUE(c.comm.eventsCheck());
}

TEST(ConnectAtStartup, WithoutReadingNoUnitIsReceivedLater)
{
    Connection c(3, 1);
    SimProcess sim({"--units", "3"});
    c.folder.linkPort(1, sim.path());
    c.connect();
    EXPECT_TRUE(c.line->portOpened());
    EXPECT_FALSE(c.state.StartupReadDone);
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 0xFFFFFFFFu);
    EXPECT_EQ(c.fake.monitorRedraws, 1);
    EXPECT_TRUE(sim.logLines().empty());
    EXPECT_EQ(c.gated.readUnitSettings(2), ReceiveResult::Complete);
    EXPECT_TRUE(sim.logLines().empty());
}

TEST(ConnectAtStartup, AMissingPortIsReportedAndNothingIsSent)
{
    Connection c(1, 0);
    c.folder.linkPort(1, c.folder.path() / "nothing-here");
    c.connect();
    EXPECT_FALSE(c.line->portOpened());
    ASSERT_EQ(c.fake.prompter.messages.size(), 1u);
    const std::string said = c.fake.prompter.messageTexts()[0];
    EXPECT_EQ(said.rfind(kConnectionFailedMessage, 0), 0u) << said;
    // Which device, and why: the link leads nowhere.
    EXPECT_EQ(said, connectionFailedMessage(c.state));
    const std::string target = (c.folder.path() / "nothing-here").string();
    EXPECT_NE(said.find("COM1 (ports/COM1 -> " + target + "): No such file or directory."), std::string::npos) << said;
    // A receive asked for later does nothing on a line that never opened.
    EXPECT_EQ(c.gated.readUnitSettings(3), ReceiveResult::Failed);
    c.gated.tick([&] { c.commands.ReadAllMonitorItems(); });
    EXPECT_EQ(c.state.devices[3].CommFailed, 0);
}

// A silent unit 0 does not hold the start-up for minutes: its receive ends
// after the first unanswered items, is told, and leaves no marks.
TEST(ConnectAtStartup, ASilentUnitZeroIsGivenUpEarly)
{
    Connection c(2, 0);
    SimProcess sim({"--units", "2", "--silent", "0"});
    c.folder.linkPort(1, sim.path());
    c.state.names[0].unit = "Furnace A";
    c.connect();
    EXPECT_TRUE(c.line->portOpened());
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 0u);
    EXPECT_EQ(test::unitsFrom(c.state.settings, SettingOrigin::Unit), 0u);
    EXPECT_EQ(c.state.devices[0].CommFailed, 1);
    EXPECT_EQ(c.state.devices[1].CommFailed, 0);
    EXPECT_EQ(c.fake.prompter.noticeTexts(),
              std::vector<std::string>{
                  "The setting values of Furnace A could not be received. The values shown are not the unit's."});
    // Nothing had answered when unit 0's first item did not: its other items are passed over.
    size_t unitZeroMonitor = 0;
    for (const auto& e : sim.logEntries())
        unitZeroMonitor += e.unit == 0 && e.item[0] == '0';
    EXPECT_EQ(unitZeroMonitor, 2u);
    // Each request to the silent unit is tried twice.
    std::vector<std::string> settingItems;
    for (const auto& e : sim.logEntries())
        if (e.item[0] == '1')
            settingItems.push_back(e.item);
    EXPECT_EQ(settingItems, (std::vector<std::string>{"1000", "1000", "1001", "1001", "1002", "1002", "1003", "1003"}));
    EXPECT_EQ(c.bar.val, 2 * 11 + kSilentProbeItems);
}

// Nothing answers (wrong port or speed, units off): the read stops after the
// first request to each of the first units, says which device was opened,
// without waiting, and every unit is marked failed.
TEST(ConnectAtStartup, NoUnitAnsweringEndsTheReadAndSaysWhere)
{
    Connection c(8, 0);
    SimProcess sim({"--units", "2", "--silent", "0,1"});
    c.folder.linkPort(1, sim.path());
    c.connect();

    EXPECT_TRUE(c.line->portOpened());
    EXPECT_FALSE(c.state.StartupReadDone);
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 0u) << "choosing a unit later reads it";
    for (int u = 0; u < 8; ++u) {
        EXPECT_EQ(c.state.devices[u].CommFailed, 1) << u;
        EXPECT_TRUE(c.state.devices[u].NeverRead) << u << ": no zeros shown as readings";
    }
    EXPECT_EQ(c.state.devices[8].CommFailed, 0);
    // The first four units got one request each, tried twice (2 and 3 have no
    // simulated unit: the log shows them as -1).
    std::vector<int> asked;
    for (const auto& e : sim.logEntries())
        asked.push_back(e.unit);
    EXPECT_EQ(asked, (std::vector<int>{0, 0, 1, 1, -1, -1, -1, -1}));
    EXPECT_TRUE(c.fake.prompter.messages.empty()) << "nothing waits for an answer";
    ASSERT_EQ(c.fake.prompter.notices.size(), 1u);
    const std::string& text = c.fake.prompter.notices[0].text;
    EXPECT_EQ(text, noUnitAnswersMessage(c.state));
    EXPECT_NE(text.find("No unit answers on COM1 (ports/COM1 -> " + sim.path() + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("19200 bit/s"), std::string::npos) << text;
    EXPECT_EQ(c.bar.texts.back(), "");
}

// While a port is the built-in default device, the messages about it say how
// to choose another, and whether the program will try it by itself (a port
// that did not open is tried again; an open one is kept until the next start).
// Once ports/COMn names a device, they do not.
TEST(ConnectAtStartup, TheDefaultDeviceIsToldWithTheWayToChooseAnother)
{
    const std::string noAnswer =
        "COM1 is /dev/ttyS0 while {}/ports/COM1 does not exist. For another device, such as a USB adapter, make that a "
        "link to it and start Vantrel again:\r\nln -s /dev/ttyUSB0 {}/ports/COM1";
    const std::string notOpened =
        "COM1 is /dev/ttyS0 while {}/ports/COM1 does not exist. For another device, such as a USB adapter, make that a "
        "link to it; Vantrel tries the port again every 3 s:\r\nln -s /dev/ttyUSB0 {}/ports/COM1";
    const struct {
        int16_t portIndex;
        bool linked;
        std::string (*message)(const ProgramState&);
        std::string hint; // empty: none
    } cases[] = {
        {0, false, noUnitAnswersMessage, noAnswer},
        {0, false, connectionFailedMessage, notOpened},
        {2, false, noUnitAnswersMessage, "COM3 is /dev/ttyS2 while {}/ports/COM3 does not exist."},
        {0, true, noUnitAnswersMessage, ""},
        {0, true, connectionFailedMessage, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        Connection conn(2, 0);
        conn.state.conditions.PortIndex = c.portIndex;
        if (c.linked)
            conn.folder.linkPort(c.portIndex + 1, conn.folder.path() / "adapter");
        std::string hint = c.hint;
        for (size_t at; (at = hint.find("{}")) != std::string::npos;)
            hint.replace(at, 2, std::filesystem::current_path().string());
        const std::string text = c.message(conn.state);
        if (hint.empty())
            EXPECT_EQ(text.find("ln -s"), std::string::npos) << text;
        else
            EXPECT_NE(text.find("\r\n" + hint), std::string::npos) << text;
    }
}

// Ending the program while a request of the start-up read is on the wire
// stops the read before its next request.
TEST(ConnectAtStartup, EndingTheProgramStopsTheReadBetweenTwoRequests)
{
    for (const int quitDuring : {4, 39}) { // in the monitor read, in unit 0's settings
        SCOPED_TRACE(quitDuring);
        Connection c(2, 0);
        SimProcess sim({"--units", "2"});
        c.folder.linkPort(1, sim.path());
        int requests = 0;
        c.comm.setFrameHook([&](const LineFrame& f) {
            if (f.kind == KC_FRAME_SENT && f.attempt == 1 && ++requests == quitDuring)
                c.gated.windows([&] { c.line->requestQuit(); });
        });
        c.connect();
        // The request under way when the program ended is the last.
        EXPECT_EQ(sim.logLines().size(), static_cast<size_t>(quitDuring));
        EXPECT_EQ(test::unitsFrom(c.state.settings, SettingOrigin::Unit), 0u);
        EXPECT_TRUE(c.fake.prompter.messages.empty()) << "no message about an ended read";
        EXPECT_TRUE(c.fake.prompter.notices.empty()) << "no message about an ended read";
    }
}
