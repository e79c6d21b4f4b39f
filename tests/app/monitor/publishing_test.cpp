// The program's publishing against a real broker: what a subscriber gets
// when the settings change, when the line is lost and back, and across a
// restart with the broker away.
#include "monitor/publishing.h"

#include "broker.h"
#include "device/line_owner.h"
#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "monitor/publish_spool.h"
#include "temp_folder.h"
#include "test_skip.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

// A mask with one bit per monitor item, all set; with an item count of 3 it would be (1<<3)-1 = 7.
// A unit whose ReadSinceOpen holds this mask counts as fully read, and a unit with only some of
// the bits counts as half read.
constexpr uint16_t kAllItemsRead = (1u << kMonitorItemCount) - 1;

// Payloads are checked by fragments of their JSON text, not parsed, so each expected fragment must
// match the serialised key order and spacing exactly.
bool has(const std::string& payload, const std::string& part) { return payload.find(part) != std::string::npos; }

// Payloads are kept in the order sub.on gives them, and the tests rely on that order to check
// event sequence.
std::vector<std::string> payloadsOn(const Subscriber& sub, const std::string& topic)
{
    std::vector<std::string> out;
    for (const auto& m : sub.on(topic))
        out.push_back(m.payload);
    return out;
}

// Alarm number n for unit 0: odd n turns it on and even n turns it off. The message "alarm n" is
// what the tests match to check order and identity after delivery.
HistoryEntry alarm(int n)
{
    HistoryEntry e;
    e.unit = 0;
    e.eventName = "Alarm1";
    e.on = n % 2 == 1;
    e.channel = "Kiln";
    e.message = "alarm " + std::to_string(n);
    return e;
}

// Both units start read and not failed, and unit u has PV 100*(u+1), so unit 0 has 100 and unit 1
// has 200. The broker is made inside each test, so settings() must only be called after broker is
// set.
class PublishingTest : public ::testing::Test {
protected:
    PublishingTest()
    {
        state.conditions.UnitCount = 2;
        for (int u = 0; u < 2; ++u) {
            DeviceRow& row = state.devices[static_cast<size_t>(u)];
            row.NeverRead = false;
            row.CommFailed = false;
            row.ReadSinceOpen = kAllItemsRead;
            row.PV = static_cast<int16_t>(100 * (u + 1));
        }
    }
    void SetUp() override
    {
        // The skip happens before any test body makes a broker, so a machine without the broker
        // binary skips these tests instead of failing them.
        if (!Broker::available())
            VANTREL_SKIP() << Broker::binaryPath() << " is missing (package mosquitto)";
    }

    PublishSettings settings(const std::string& prefix) const
    {
        PublishSettings s;
        s.enabled = true;
        s.host = "127.0.0.1";
        // This dereferences broker, so a test calling settings() before making a broker would
        // crash.
        s.port = broker->port();
        s.topicPrefix = prefix;
        return s;
    }
    // A broker that keeps the watcher's session while it is stopped, and is stopped now.
    std::unique_ptr<Subscriber> brokerAwayWithWatcher()
    {
        Broker::Options o;
        o.persistence = true;
        broker = std::make_unique<Broker>(o);
        // The watcher subscribes to every topic and must be connected before the stop, so that the
        // broker has a session to keep and later hands over what was published while the watcher
        // was away.
        auto watcher = std::make_unique<Subscriber>(broker->port(), "#", "publishing-watcher", true);
        EXPECT_TRUE(waitUntil([&] { return watcher->connected(); }, 10s));
        // The broker is stopped before any Publishing exists, so every publish in the test starts
        // against an absent broker.
        broker->stop(SIGTERM);
        return watcher;
    }

    TempFolder folder{"publishing"};
    ProgramState state;
    LineOwner owner{state};
    FakeWallClock clock;
    std::unique_ptr<Broker> broker;
};

// Events written while the broker is away go through two changes of the
// settings and a switch off and on, and all arrive once, in their order,
// under the prefix in use; values with nobody to take them are counted.
TEST_F(PublishingTest, ASettingsChangeHandsTheQueueOnAndDropsNothingUncounted)
{
    auto watcher = brokerAwayWithWatcher();
    Publishing publishing(state, owner, clock, folder.path().string());
    publishing.apply(settings("a"));
    // With the broker away, each pass has two unit values that nobody takes, and they are counted
    // as dropped. This pass and the one below make the 4 expected later.
    publishing.passRead();
    publishing.recorded(alarm(1));
    publishing.recorded(alarm(2));
    publishing.apply(settings("b")); // returns at once; the old publisher is retired apart
    publishing.recorded(alarm(3));
    publishing.passRead();

    PublishSettings off = settings("b");
    off.enabled = false;
    publishing.apply(off);
    // Turning publishing off moves the queued events into the spool file. The wait is needed
    // because retiring the earlier publishers runs apart from apply, and all three alarms must
    // reach the spool.
    ASSERT_TRUE(waitUntil([&] { return publishing.spooledEvents() == 3; }, 20s)) << publishing.spooledEvents();
    BrokerStatus status = publishing.status();
    EXPECT_EQ(status.state, BrokerState::Off);
    EXPECT_EQ(status.droppedEvents, 0u);
    EXPECT_EQ(status.droppedValues, 4u) << "two passes of two units, nobody to take them";
    EXPECT_EQ(brokerStatusText(status), "Publishing off, 4 values and 0 events given up");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / kPublishSpoolFile));

    // Turning publishing on again under prefix c makes the new publisher take the spool file at
    // once, so the file is gone when apply returns.
    publishing.apply(settings("c"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / kPublishSpoolFile)) << "taken by the new publisher";
    publishing.recorded(alarm(4));
    // The broker starts only now, so alarms 1 to 4 all go out under the current prefix, with
    // nothing sent under a or b.
    broker->start();
    ASSERT_TRUE(watcher->waitFor(
        [](const auto& all) {
            int events = 0;
            for (const auto& m : all)
                events += m.topic == "c/event";
            return events >= 4;
        },
        30s))
        << watcher->messages().size();
    const auto events = payloadsOn(*watcher, "c/event");
    // The wait asked for at least four events; asserting exactly four also catches an event
    // delivered twice.
    ASSERT_EQ(events.size(), 4u);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i]);
        // Seq i+1 together with message "alarm i+1" shows that the order held across both
        // hand-overs and that no event was lost or repeated.
        EXPECT_TRUE(has(events[i], "\"seq\":" + std::to_string(i + 1)));
        EXPECT_TRUE(has(events[i], "\"message\":\"alarm " + std::to_string(i + 1) + "\""));
    }
    EXPECT_TRUE(payloadsOn(*watcher, "a/event").empty());
    EXPECT_TRUE(payloadsOn(*watcher, "b/event").empty());
    EXPECT_EQ(publishing.status().droppedEvents, 0u);
}

// A lost line marks every unit failed at once, with the values last read and
// their time; when it is back, nothing read before the loss comes as new.
TEST_F(PublishingTest, ALostLineMarksUnitsFailedAndPublishesNoStaleValueAsFresh)
{
    broker = std::make_unique<Broker>();
    Subscriber live(broker->port(), "p/unit/0");
    ASSERT_TRUE(waitUntil([&] { return live.connected(); }, 10s));
    Publishing publishing(state, owner, clock, folder.path().string());
    // The clock is set before apply, so the first published time is this one.
    clock.set(2026, 12, 13, 10, 0, 0);
    publishing.apply(settings("p"));
    // Waiting for the connection makes the first passRead get published rather than counted as
    // dropped.
    ASSERT_TRUE(waitUntil([&] { return publishing.status().state == BrokerState::Connected; }, 10s))
        << brokerStatusText(publishing.status());
    DeviceRow& unit0 = state.devices[0];

    // Waits until the subscriber holds at least count messages and returns the count-th payload on
    // the topic. If there are too few, it returns an empty string, so the checks fail instead of
    // indexing out of range.
    const auto next = [&](size_t count) {
        EXPECT_TRUE(live.waitFor([&](const auto& all) { return all.size() >= count; }, 10s)) << live.messages().size();
        const auto all = payloadsOn(live, "p/unit/0");
        return all.size() >= count ? all[count - 1] : std::string();
    };
    // time is when the message was made, valuesTime is when the values were last fully read, and
    // pv is the raw PV the message must carry.
    struct Expected {
        const char* when;
        bool failed;
        const char* time;
        const char* valuesTime;
        int pv;
    };
    const auto check = [](const std::string& payload, const Expected& e) {
        SCOPED_TRACE(std::string(e.when) + ": " + payload);
        EXPECT_TRUE(has(payload, std::string("\"failed\":") + (e.failed ? "true" : "false")));
        EXPECT_TRUE(has(payload, std::string("\"time\":\"") + e.time + "\""));
        EXPECT_TRUE(has(payload, std::string("\"valuesTime\":\"") + e.valuesTime + "\""));
        // The match ends at the closing brace and the sv key. So it takes only the raw value of
        // the object just before sv, and a longer number such as 1000 cannot pass for 100.
        EXPECT_TRUE(has(payload, "\"raw\":" + std::to_string(e.pv) + "},\"sv\""));
    };

    publishing.passRead();
    check(next(1), {"read", false, "2026-12-13T10:00:00", "2026-12-13T10:00:00", 100});

    clock.set(2026, 12, 13, 10, 0, 40);
    // A lost line publishes straight away, with no pass needed. The unit is failed with the
    // current time, but valuesTime and PV stay those of the last full read.
    owner.lineDown(LineStatus::Lost, "device disconnected");
    check(next(2), {"lost", true, "2026-12-13T10:00:40", "2026-12-13T10:00:00", 100});

    clock.set(2026, 12, 13, 10, 1, 0);
    owner.lineUp();
    publishing.passRead(); // the unit has not answered yet
    // The unit stays failed after the line is back, because nothing new has answered.
    check(next(3), {"back, no answer", true, "2026-12-13T10:01:00", "2026-12-13T10:00:00", 100});

    clock.set(2026, 12, 13, 10, 1, 5);
    unit0.CommFailed = false; // PV answered, SV not yet
    // Only the PV bit is set, so the unit is no longer failed, but it is not fully read either.
    // The message keeps PV 100 and the old valuesTime instead of giving 150 as fresh.
    unit0.ReadSinceOpen = 1u << kPvPollItem;
    unit0.PV = 150;
    publishing.passRead();
    check(next(4), {"back, half read", false, "2026-12-13T10:01:05", "2026-12-13T10:00:00", 100});

    clock.set(2026, 12, 13, 10, 1, 10);
    // All items are read again, so valuesTime moves to the current time and the new PV of 160 is
    // published.
    unit0.ReadSinceOpen = kAllItemsRead;
    unit0.PV = 160;
    publishing.passRead();
    check(next(5), {"read again", false, "2026-12-13T10:01:10", "2026-12-13T10:01:10", 160});

    // Unit 1 was marked too: a subscriber that comes now sees it failed.
    clock.set(2026, 12, 13, 10, 2, 0);
    owner.lineDown(LineStatus::Lost, "device disconnected");
    // Waiting until nothing is queued makes sure unit 1's retained message is on the broker before
    // the late subscriber connects.
    ASSERT_TRUE(waitUntil([&] { return publishing.status().waiting == 0; }, 10s));
    Subscriber late(broker->port(), "p/unit/1");
    ASSERT_TRUE(late.waitFor([](const auto& all) { return !all.empty(); }, 10s));
    // Unit 1's values never changed, so its retained message is failed at the second loss and
    // still carries the first read's time and PV 200.
    check(late.messages().back().payload, {"retained", true, "2026-12-13T10:02:00", "2026-12-13T10:00:00", 200});
}

// Events the broker never got are spooled at the end and go first at the
// next start; each run's events say which run they belong to.
TEST_F(PublishingTest, UndeliveredEventsSurviveARestartAndCarryTheirRun)
{
    auto watcher = brokerAwayWithWatcher();
    clock.set(2026, 12, 13, 8, 0, 0);
    {
        Publishing first(state, owner, clock, folder.path().string());
        // The run is named by the clock's time when the instance is made.
        EXPECT_EQ(first.run(), "2026-12-13T08:00:00");
        first.apply(settings("p"));
        first.recorded(alarm(1));
        first.recorded(alarm(2));
        // Finishing with the broker away keeps in statusAtEnd the state from just before the stop,
        // with two events waiting. Afterwards the instance is Stopped, with both events spooled
        // and none waiting or dropped.
        first.finish();
        ASSERT_TRUE(first.statusAtEnd().has_value());
        EXPECT_EQ(first.statusAtEnd()->waiting, 2u);
        EXPECT_NE(first.statusAtEnd()->state, BrokerState::Connected);
        EXPECT_EQ(first.spooledEvents(), 2u);
        EXPECT_EQ(first.status().state, BrokerState::Stopped);
        EXPECT_EQ(first.status().waiting, 0u);
        EXPECT_EQ(first.status().droppedEvents, 0u);
    }
    const std::string spooled = readBytes((folder.path() / kPublishSpoolFile).string());
    EXPECT_TRUE(has(spooled, "\"run\":\"2026-12-13T08:00:00\"")) << spooled;

    clock.set(2026, 12, 13, 9, 30, 0);
    // The clock has moved on, so the second instance gets a run distinct from the spooled events'
    // run.
    Publishing second(state, owner, clock, folder.path().string());
    second.apply(settings("p"));
    // Alarm 3 is recorded after apply, yet the spooled events are sent before it.
    second.recorded(alarm(3));
    broker->start();
    ASSERT_TRUE(watcher->waitFor(
        [](const auto& all) {
            int events = 0;
            for (const auto& m : all)
                events += m.topic == "p/event";
            return events >= 3;
        },
        30s))
        << watcher->messages().size();
    const auto events = payloadsOn(*watcher, "p/event");
    ASSERT_EQ(events.size(), 3u);
    const struct {
        int seq;
        const char* run;
        const char* message;
    } expected[] = {{1, "2026-12-13T08:00:00", "alarm 1"},
                    {2, "2026-12-13T08:00:00", "alarm 2"},
                    {1, "2026-12-13T09:30:00", "alarm 3"}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i]);
        // Seq starts again at 1 in each run, so an event is identified by seq and run together.
        // The first run's two events come first, then alarm 3.
        EXPECT_TRUE(has(events[i], "\"seq\":" + std::to_string(expected[i].seq) + ",\"run\":\"" + expected[i].run));
        EXPECT_TRUE(has(events[i], std::string("\"message\":\"") + expected[i].message + "\""));
    }
    // The spool file is removed once its events have been delivered.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / kPublishSpoolFile));
    // The program's status says the same run.
    ASSERT_TRUE(watcher->waitFor(
        [](const auto& all) {
            for (const auto& m : all)
                if (m.topic == "p/status" && m.payload.find("online") != std::string::npos)
                    return true;
            return false;
        },
        10s));
    // The status names the second instance's run, not the one whose spooled events went out first.
    EXPECT_TRUE(has(payloadsOn(*watcher, "p/status").back(), "\"since\":\"2026-12-13T09:30:00\""));
}

} // namespace
