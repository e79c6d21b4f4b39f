// The line to kv310-sim goes away and comes back under the same ports/COM1
// link: the program notices, stops asking, reopens the port on its clock and
// polls again without a restart; the history keeps each edge once. The line's
// work runs as ticks of its thread on a gated line, the logging timer on the
// windows' side.
#include "core/format_value.h"
#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "device/line_reconnect.h"
#include "fakes/fake_host.h"
#include "fakes/gated_line.h"
#include "monitor/csv_logger.h"
#include "monitor/polling_cycle.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "temp_folder.h"

#include "file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int kUnits = 2;
const char* kStopOn = "Time signal 5(STOP) was turned on.";
const char* kStopOff = "Time signal 5(STOP) was turned off.";

class LineOnSim : public ::testing::Test {
protected:
    LineOnSim()
    {
        std::filesystem::create_directory("History");
        state.history.HistoryFileName = (folder.path() / "History" / "his.txt").string();
        state.conditions.UnitCount = kUnits;
        state.conditions.ReadSettingsIndex = 1; // no settings read at start-up
        comm.setLinePaced(false);               // the simulator writes each reply at once
        std::filesystem::create_directory(folder.path() / "ports");
    }

    std::string linkPath() const { return (folder.path() / "ports" / "COM1").string(); }
    // The line's first tick.
    void connect()
    {
        gated.tick([this] {
            ConnectAtStartup(state, comm, commands, fake.prompter);
            startMonitoring(line, comm);
        });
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
    // Ticks until `done` or a bound that only a fault reaches.
    template <class Done> bool tickUntil(Done done, int bound = 2000)
    {
        for (int i = 0; i < bound && !done(); ++i)
            tick();
        return done();
    }
    void pollPasses(int passes)
    {
        for (int i = 0; i < passes * kUnits * kMonitorItemCount; ++i)
            tick();
    }
    std::string history() const { return readBytes(state.history.HistoryFileName); }

    TempFolder folder{"line-sim"};
    ProgramState state;
    FakeHost fake;
    StdCommClient comm;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, comm, fake.host};
    PollingCycle cycle{commands};
    GatedLine gated{commands};
    int attempts = 0; // of the reopening
    LineReconnect reconnect{line, state, [this](std::string& reason) {
                                ++attempts;
                                return ReopenLine(state, comm, reason);
                            }};
};

// The fields of a quoted CSV line (none holds a quote).
std::vector<std::string> csvFields(std::string line)
{
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        line.resize(line.size() - 2);
    std::vector<std::string> out;
    if (line.size() < 2 || line.front() != '"' || line.back() != '"')
        return out;
    const std::string inner = line.substr(1, line.size() - 2);
    for (size_t from = 0;;) {
        const size_t sep = inner.find("\",\"", from);
        out.push_back(inner.substr(from, sep - from));
        if (sep == std::string::npos)
            return out;
        from = sep + 3;
    }
}

// Which of each unit's monitor items the units were asked since a moment:
// noted from the polling position before each tick.
struct AskedItems {
    std::array<std::array<bool, kMonitorItemCount>, kMaxUnits> items{};
    void note(const PollState& poll) { items[poll.PollUnit][poll.PollItem] = true; }
    bool pvAndSv(int unit) const { return items[unit][kPvPollItem] && items[unit][kSvPollItem]; }
};

// The parameter: the link is left pointing at nothing (else removed).
class LinkGone : public LineOnSim, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_F(LineOnSim, PollingResumesOnANewSimulatorBehindTheSameLink)
{
    auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--units", "2"});
    folder.linkPort(1, first->path());
    connect();
    ASSERT_EQ(state.line.Status, LineStatus::Up);
    // Unit 0's time signal 5 shows STOP: an edge the history records.
    WriteRequest write;
    write.Code = SettingCode::TS5sel;
    write.Value = 1;
    ASSERT_EQ(line->submitWrite(write), LineRefusal::None);
    ASSERT_TRUE(tickUntil([&] { return line->pendingJob() == PendingJobValue::None; }));
    pollPasses(2);
    ASSERT_EQ(occurrences(history(), kStopOn), 1);

    first->stop();
    ASSERT_TRUE(tickUntil([&] { return state.line.Status == LineStatus::Lost; }));
    EXPECT_EQ(state.line.Port, "COM1");
    EXPECT_FALSE(state.line.Reason.empty());
    for (int u = 0; u < kUnits; ++u)
        EXPECT_TRUE(state.devices[u].CommFailed);
    ASSERT_EQ(fake.prompter.notices.size(), 1u);
    EXPECT_NE(fake.prompter.notices[0].text.find(lineStateText(state.line)), std::string::npos);

    // The link dangles: the attempt fails and the line stays down.
    reopen(0);
    EXPECT_FALSE(reopen(LineReconnect::kRetryMs));
    EXPECT_EQ(state.line.Status, LineStatus::Lost);
    pollPasses(1);

    SimProcess second({"--units", "2", "--link", linkPath()});
    EXPECT_TRUE(reopen(2 * LineReconnect::kRetryMs));
    EXPECT_EQ(state.line.Status, LineStatus::Up);
    pollPasses(2);
    EXPECT_GE(second.logEntries().size(), static_cast<size_t>(2 * kUnits * kMonitorItemCount));
    for (const SimLogEntry& e : second.logEntries())
        EXPECT_EQ(e.reply, "ACK") << e.item;
    for (int u = 0; u < kUnits; ++u)
        EXPECT_FALSE(state.devices[u].CommFailed) << "unit " << u;
    EXPECT_EQ(fake.prompter.notices.size(), 1u);

    // The new simulator's unit 0 has its time signals as outputs again: the
    // STOP signal went off once, and nothing was written while the line was down.
    const std::string text = history();
    EXPECT_EQ(occurrences(text, kStopOn), 1);
    EXPECT_EQ(occurrences(text, kStopOff), 1);
    EXPECT_EQ(occurrences(text, "was turned"), 2) << text;
}

TEST_F(LineOnSim, APortNotOpenedAtStartUpIsOpenedOnceTheSimulatorIsThere)
{
    folder.linkPort(1, folder.path() / "no-simulator");
    connect();
    EXPECT_EQ(state.line.Status, LineStatus::NotOpened);
    EXPECT_EQ(fake.prompter.messageTexts(), std::vector<std::string>{connectionFailedMessage(state)});
    for (int u = 0; u < kUnits; ++u) {
        EXPECT_TRUE(state.devices[u].CommFailed);
        EXPECT_TRUE(state.devices[u].NeverRead);
    }
    EXPECT_NE(lineStateText(state.line).find("COM1: "), std::string::npos);

    reopen(0);
    EXPECT_FALSE(reopen(LineReconnect::kRetryMs));
    EXPECT_EQ(state.line.Status, LineStatus::NotOpened);

    SimProcess sim({"--units", "2", "--link", linkPath()});
    EXPECT_TRUE(reopen(2 * LineReconnect::kRetryMs));
    pollPasses(1);
    for (int u = 0; u < kUnits; ++u) {
        EXPECT_FALSE(state.devices[u].CommFailed) << "unit " << u;
        EXPECT_FALSE(state.devices[u].NeverRead) << "unit " << u;
    }
    EXPECT_EQ(sim.logEntries().size(), static_cast<size_t>(kUnits * kMonitorItemCount));
}

// A line open through ports/COM1 is lost with its simulator, and the link goes
// too (removed, or left pointing at nothing). The reopening never turns to
// the port's built-in default in its place: it says the link is gone, tries
// again on its clock, and the line comes back once the link leads to a
// simulator again.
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
    gated.tick([this] { ConnectAtStartup(state, comm, commands, fake.prompter); });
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
    reopen(0);
    attempts = 0;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FALSE(reopen(k * LineReconnect::kRetryMs));
        // Nothing else was opened: the last device opened is still the link.
        EXPECT_EQ(comm.openedDevice(), "ports/COM1");
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(state.line.Status, LineStatus::Lost);
    EXPECT_EQ(state.line.Reason, reason);
    EXPECT_NE(lineStateText(state.line).find("COM1: " + reason), std::string::npos);
    EXPECT_EQ(line.events.lineChanges.size(), changes + 1) << "the new reason is shown once";

    SimProcess second({"--units", "2", "--link", linkPath()});
    EXPECT_TRUE(reopen(4 * LineReconnect::kRetryMs));
    EXPECT_EQ(state.line.Status, LineStatus::Up);
    EXPECT_EQ(comm.openedDevice(), "ports/COM1");
    for (int i = 0; i < kUnits * kMonitorItemCount; ++i)
        tick();
    EXPECT_EQ(second.logEntries().size(), static_cast<size_t>(kUnits * kMonitorItemCount));
    for (int u = 0; u < kUnits; ++u)
        EXPECT_FALSE(state.devices[u].CommFailed) << "unit " << u;
    // The box of the lost line only, once.
    EXPECT_EQ(fake.prompter.notices.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkGone, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dangling" : "Removed"; });

// Logging that was on when the program ended resumes before the port is
// opened: no line goes out with the start's zeros, and each unit's fields come
// once the simulator answered its PV and SV.
TEST_F(LineOnSim, ResumedLoggingWritesAUnitsFieldsOnlyOnceItAnswered)
{
    SimProcess sim({"--units", "2", "--link", linkPath()});
    std::filesystem::create_directory(folder.path() / "Logging");
    state.log.LogNameMode = 1;
    state.log.LoggingActive = true;
    fake.clock.set(2026, 12, 12, 10, 0, 0);
    CsvLogger logger{state, fake.host, folder.path().string()};
    logger.resumeLogging({});
    connect();
    ASSERT_EQ(state.line.Status, LineStatus::Up);

    // One logged second before each polling tick.
    AskedItems asked;
    const int ticks = kUnits * kMonitorItemCount;
    for (int t = 0; t <= ticks; ++t) {
        fake.clock.advanceSeconds(1);
        for (int check = 0; check < 5; ++check)
            gated.windows([&] { logger.tmrLogitv_Timer(); });
        const auto lines = crlfLines(readBytes(state.log.LogFileName));
        ASSERT_EQ(lines.size(), static_cast<size_t>(2 + t + 1)) << "one line a second, none at the start";
        const auto f = csvFields(lines.back());
        ASSERT_EQ(f.size(), 66u) << lines.back();
        for (int u = 0; u < kUnits; ++u) {
            SCOPED_TRACE(testing::Message() << "tick " << t << " unit " << u);
            const bool read = asked.pvAndSv(u);
            EXPECT_EQ(f[2 + 2 * u], read ? FormatValue(state, ValueKind::Input, state.devices[u].SV, u) : "");
            EXPECT_EQ(f[3 + 2 * u], read ? FormatValue(state, ValueKind::Input, state.devices[u].PV, u) : "");
        }
        if (t < ticks) {
            asked.note(state.poll);
            tick();
        }
    }
    // The first line is the second after the start; the last has both units' room temperature.
    const auto lines = crlfLines(readBytes(state.log.LogFileName));
    EXPECT_EQ(csvFields(lines.at(2)).at(1), "10:0:1 AM");
    for (int u = 0; u < kUnits; ++u)
        EXPECT_GT(state.devices[u].PV, 0) << u;
}

// After the line is lost and reopened the log carries none of the values read
// before the loss: a unit's fields stay empty until the new line brought its
// PV and SV, and a unit that never answers its SV gets none at all.
TEST_F(LineOnSim, AfterAReopenNoLineCarriesTheValuesFromBeforeTheLoss)
{
    auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--units", "2"});
    folder.linkPort(1, first->path());
    connect();
    pollPasses(1);
    const LocalDateTime when{2026, 12, 12, 10, 0, 0};
    const auto before = csvFields(csvDataLine(state, when));
    ASSERT_EQ(before.size(), 66u);
    for (int u = 0; u < kUnits; ++u)
        ASSERT_FALSE(before[3 + 2 * u].empty()) << u;

    first->stop();
    ASSERT_TRUE(tickUntil([&] { return state.line.Status == LineStatus::Lost; }));
    reopen(0);
    SimProcess second({"--units", "2", "--link", linkPath(), "--no-answer", "1:0083"});
    ASSERT_TRUE(reopen(LineReconnect::kRetryMs));

    AskedItems answered;
    for (int t = 0; t < 2 * kUnits * kMonitorItemCount; ++t) {
        const auto f = csvFields(csvDataLine(state, when));
        ASSERT_EQ(f.size(), 66u);
        for (int u = 0; u < kUnits; ++u) {
            SCOPED_TRACE(testing::Message() << "tick " << t << " unit " << u);
            const bool read = answered.pvAndSv(u);
            EXPECT_EQ(f[2 + 2 * u].empty(), !read);
            EXPECT_EQ(f[3 + 2 * u].empty(), !read);
        }
        const PollState asked = state.poll;
        tick();
        if (!(asked.PollUnit == 1 && asked.PollItem == kSvPollItem))
            answered.note(asked);
    }
    EXPECT_TRUE(answered.pvAndSv(0));
    EXPECT_TRUE(answered.items[1][kPvPollItem]);
}
