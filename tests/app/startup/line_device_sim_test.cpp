// A line open through ports/COM1 is lost with its simulator, and the link goes
// too (removed, or left pointing at nothing). The reopening never turns to
// the port's built-in default in its place: it says the link is gone, tries
// again on its clock, and the line comes back once the link leads to a
// simulator again.
#include "device/device_commands.h"
#include "device/line_reconnect.h"
#include "fakes/fake_host.h"
#include "fakes/sim_line.h"
#include "monitor/polling_cycle.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int kUnits = 2;

// The parameter: the link is left pointing at nothing (else removed).
class LinkGone : public ::testing::TestWithParam<bool> {
protected:
    LinkGone()
    {
        state.conditions.UnitCount = kUnits;
        state.conditions.ReadSettingsIndex = 1; // no settings read at start-up
        comm.setLinePaced(false);
        std::filesystem::create_directory(folder.path() / "ports");
    }
    std::string linkPath() const { return (folder.path() / "ports" / "COM1").string(); }
    template <class Done> bool tickUntil(Done done, int bound = 2000)
    {
        for (int i = 0; i < bound && !done(); ++i)
            cycle.tick();
        return done();
    }

    TempFolder folder{"link-gone"};
    ProgramState state;
    FakeHost fake;
    StdCommClient comm;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, comm, fake.host};
    PollingCycle cycle{commands};
    int attempts = 0;
    LineReconnect reconnect{line, state, [this](std::string& reason) {
                                ++attempts;
                                return ReopenLine(state, comm, reason);
                            }};
};

} // namespace

TEST_P(LinkGone, ReopenedOnlyOnTheLinkItWasOpenedOn)
{
    const bool dangling = GetParam();
    // The simulator's own link goes when it ends, as a udev link goes with its adapter.
    std::vector<std::string> args{"--units", "2"};
    if (!dangling)
        args.insert(args.end(), {"--link", linkPath()});
    auto first = std::make_unique<SimProcess>(args);
    const std::string firstPty = first->path();
    if (dangling)
        folder.linkPort(1, firstPty);
    ConnectAtStartup(state, comm, commands, fake.prompter);
    startMonitoring(line, comm);
    ASSERT_EQ(state.line.Status, LineStatus::Up);
    EXPECT_EQ(comm.openedDevice(), "ports/COM1");

    first->stop();
    std::error_code error;
    ASSERT_EQ(std::filesystem::is_symlink(linkPath(), error), dangling);
    ASSERT_TRUE(tickUntil([&] { return state.line.Status == LineStatus::Lost; }));

    const std::string reason =
        dangling ? "ports/COM1 links to " + firstPty + ", which is gone" : "the device link ports/COM1 is gone";
    const size_t changes = line.events.lineChanges.size();
    reconnect.poll(0);
    attempts = 0;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FALSE(reconnect.poll(k * LineReconnect::kRetryMs));
        // Nothing else was opened: the last device opened is still the link.
        EXPECT_EQ(comm.openedDevice(), "ports/COM1");
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(state.line.Status, LineStatus::Lost);
    EXPECT_EQ(state.line.Reason, reason);
    EXPECT_NE(lineStateText(state.line).find("COM1: " + reason), std::string::npos);
    EXPECT_EQ(line.events.lineChanges.size(), changes + 1) << "the new reason is shown once";

    SimProcess second({"--units", "2", "--link", linkPath()});
    EXPECT_TRUE(reconnect.poll(4 * LineReconnect::kRetryMs));
    EXPECT_EQ(state.line.Status, LineStatus::Up);
    EXPECT_EQ(comm.openedDevice(), "ports/COM1");
    for (int i = 0; i < kUnits * kMonitorItemCount; ++i)
        cycle.tick();
    EXPECT_EQ(second.logEntries().size(), static_cast<size_t>(kUnits * kMonitorItemCount));
    for (int u = 0; u < kUnits; ++u)
        EXPECT_FALSE(state.devices[u].CommFailed) << "unit " << u;
    // The box of the lost line only, once.
    EXPECT_EQ(fake.prompter.notices.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkGone, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dangling" : "Removed"; });
