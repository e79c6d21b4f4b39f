// The start-up connection against simulated units.
#include "device/device_commands.h"
#include "fakes/fake_host.h"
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
    void setMaximum(int m) override { max = m; }
    void setValue(int v) override { val = v; }
    int value() const override { return val; }
};

struct Connection {
    TempFolder folder{"connect"};
    ProgramState state;
    FakeHost fake;
    Bar bar;
    StdCommClient comm;
    DeviceCommands commands{state, comm, fake.host};
    Connection(int units, int readSettings)
    {
        comm.setLinePaced(false); // the simulator writes each reply at once
        state.conditions.UnitCount = static_cast<int16_t>(units);
        state.conditions.ReadSettingsIndex = static_cast<int16_t>(readSettings);
        fake.host.startupProgress = &bar;
    }
};

} // namespace

TEST(ConnectAtStartup, ReadsTheMonitorAndUnitZerosSettings)
{
    Connection c(2, 0);
    SimProcess sim({"--units", "2"});
    c.folder.linkPort(1, sim.path());
    ConnectAtStartup(c.state, c.comm, c.commands, c.fake.host);
    EXPECT_TRUE(c.state.PortOpened);
    EXPECT_TRUE(c.state.StartupReadDone);
    EXPECT_EQ(c.state.CommMode, CommModeValue::NotConnected);
    EXPECT_EQ(c.bar.max, 2 * 11 + 1933);
    EXPECT_EQ(c.bar.val, c.bar.max);
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 1u);
    EXPECT_EQ(c.state.settings.UnitsReadMask, 1u);
    EXPECT_TRUE(c.fake.prompter.messages.empty());
    // Unit 0's defaults came back from the unit: P of block 0 is 2.5 %.
    EXPECT_EQ(c.state.settings.unit[0].block[0].P, 25);
    const auto log = sim.logEntries();
    ASSERT_EQ(log.size(), 22u + 1843u);
    EXPECT_EQ(log[21].unit, 1);
    EXPECT_EQ(log[22].item, "1000");
    EXPECT_EQ(log.back().item, "001F");
    startMonitoring(c.state, c.comm);
    EXPECT_EQ(c.state.CommMode, CommModeValue::Monitoring);
    EXPECT_TRUE(c.comm.eventsCheck());
}

TEST(ConnectAtStartup, WithoutReadingNoUnitIsReceivedLater)
{
    Connection c(3, 1);
    SimProcess sim({"--units", "3"});
    c.folder.linkPort(1, sim.path());
    ConnectAtStartup(c.state, c.comm, c.commands, c.fake.host);
    EXPECT_TRUE(c.state.PortOpened);
    EXPECT_FALSE(c.state.StartupReadDone);
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 0xFFFFFFFFu);
    EXPECT_EQ(c.fake.monitorRedraws, 1);
    EXPECT_TRUE(sim.logLines().empty());
    c.commands.EnsureUnitSettings(2);
    EXPECT_TRUE(sim.logLines().empty());
}

TEST(ConnectAtStartup, AMissingPortIsReportedAndNothingIsSent)
{
    Connection c(1, 0);
    c.folder.linkPort(1, c.folder.path() / "nothing-here");
    ConnectAtStartup(c.state, c.comm, c.commands, c.fake.host);
    EXPECT_FALSE(c.state.PortOpened);
    ASSERT_EQ(c.fake.prompter.messages.size(), 1u);
    EXPECT_EQ(c.fake.prompter.messageTexts()[0], kConnectionFailedMessage);
    // A receive asked for later does nothing on a line that never opened.
    c.commands.EnsureUnitSettings(3);
    c.commands.ReadAllMonitorItems();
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
    ConnectAtStartup(c.state, c.comm, c.commands, c.fake.host);
    EXPECT_TRUE(c.state.PortOpened);
    EXPECT_EQ(c.state.settings.UnitsVisitedMask, 0u);
    EXPECT_EQ(c.state.settings.UnitsReadMask, 0u);
    EXPECT_EQ(c.state.devices[0].CommFailed, 1);
    EXPECT_EQ(c.state.devices[1].CommFailed, 0);
    EXPECT_EQ(c.fake.prompter.messageTexts(),
              std::vector<std::string>{
                  "The setting values of Furnace A could not be received. The values shown are not the unit's."});
    // Each request to the silent unit is tried twice.
    std::vector<std::string> settingItems;
    for (const auto& e : sim.logEntries())
        if (e.item[0] == '1')
            settingItems.push_back(e.item);
    EXPECT_EQ(settingItems, (std::vector<std::string>{"1000", "1000", "1001", "1001", "1002", "1002", "1003", "1003"}));
    EXPECT_EQ(c.bar.val, 2 * 11 + kSilentProbeItems);
}
