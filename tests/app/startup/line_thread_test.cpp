// The line run by a thread of its own: the gate is free while a request is
// on the wire, events reach the listeners on the windows' thread with their
// arguments, and stopping ends the thread between two requests. Run under the
// thread sanitizer too (label "line").
#include "device/device_commands.h"
#include "device/line_thread.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "monitor/polling_cycle.h"
#include "settings/transfer_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

// The windows' side of the test: posted events wait here until this thread
// takes them, under the gate, as an event loop would.
class WindowQueue {
public:
    void post(std::function<void()> event)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_posted.notify_all();
    }
    // Runs what was posted until `done` holds (checked under the gate) or 10 s pass.
    bool runUntil(LineGate& gate, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            std::deque<std::function<void()>> events;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait_for(lock, 20ms, [this] { return !m_events.empty(); });
                events.swap(m_events);
            }
            const std::lock_guard held(gate);
            for (auto& event : events)
                event();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_events;
};

struct Seen final : LineEvents {
    std::thread::id windows = std::this_thread::get_id();
    bool onWindowsThread = true;
    int monitorReads = 0;
    std::vector<std::pair<WriteRequest, WriteEnd>> writes;
    std::vector<JobOutcome> jobs;

    void mark() { onWindowsThread = onWindowsThread && std::this_thread::get_id() == windows; }
    void monitorRead() override
    {
        mark();
        ++monitorReads;
    }
    void writeEnded(const WriteRequest& write, WriteEnd end) override
    {
        mark();
        writes.emplace_back(write, end);
    }
    void jobEnded(const JobOutcome& outcome) override
    {
        mark();
        jobs.push_back(outcome);
    }
};

class LineOnItsThread : public ::testing::Test {
protected:
    LineOnItsThread()
    {
        state.conditions.UnitCount = 2;
        owner.postEvents([this](std::function<void()> event) { windows.post(std::move(event)); });
        owner.listen(seen);
        commands.setGate(&gate);
        cycle.runJob = [this](const LineJob& job) { transfer.runJob(job); };
        const std::lock_guard held(gate);
        owner.lineUp();
        owner.setMode(CommModeValue::Connected);
    }
    ~LineOnItsThread() override { thread.stop(); }

    ProgramState state;
    FakeHost fake;
    FakeLink link;
    LineGate gate;
    WindowQueue windows;
    Seen seen;
    LineOwner owner{state};
    DeviceCommands commands{state, owner, link, fake.host};
    PollingCycle cycle{commands};
    SettingsTransfer transfer{commands};
    LineThread thread{gate, [this] { cycle.tick(); }, 10ms};
};

TEST_F(LineOnItsThread, TheGateIsFreeWhileARequestIsOnTheWire)
{
    // Each reply waits for the windows' side to take the gate while the
    // request is out. Were the gate held over the wire, the windows would get
    // it only after the reply gave up: no request would count.
    std::mutex m;
    std::condition_variable cv;
    int started = 0, finished = 0, answered = 0;
    bool windowsHadTheGate = false, closing = false;
    link.responder = [&](const SentRequest& r) {
        std::unique_lock lock(m);
        ++started;
        cv.notify_all();
        cv.wait_for(lock, 5s, [&] { return windowsHadTheGate || closing; });
        const bool got = windowsHadTheGate;
        windowsHadTheGate = false;
        ++finished;
        answered += got;
        cv.notify_all();
        return got ? ackValue(r.item, "0019") : std::string();
    };
    thread.start();
    for (int i = 0; i < 5; ++i) {
        {
            std::unique_lock lock(m);
            ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return started > i; })) << "request " << i;
        }
        {
            const std::lock_guard held(gate);
            const std::lock_guard lock(m);
            windowsHadTheGate = started > finished; // a request is still out
        }
        cv.notify_all();
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 6s, [&] { return finished > i; })) << "request " << i;
    }
    {
        const std::lock_guard lock(m);
        closing = true;
    }
    cv.notify_all();
    thread.stop();
    EXPECT_EQ(answered, 5);
    EXPECT_EQ(state.devices[0].PV, 0x19);
}

TEST_F(LineOnItsThread, EventsAreToldOnTheWindowsThreadWithTheirArguments)
{
    link.responder = [](const SentRequest& r) { return ackValue(r.item, "0001"); };
    thread.start();
    // A write submitted by the windows' side reaches the unit; its end, the
    // polling passes and a job's end come back to this thread.
    WriteRequest write;
    write.Unit = 1;
    write.Code = 33; // FSv
    write.Value = 250;
    {
        const std::lock_guard held(gate);
        ASSERT_EQ(owner.submitWrite(write), LineRefusal::None);
    }
    ASSERT_TRUE(windows.runUntil(gate, [&] { return !seen.writes.empty() && seen.monitorReads >= 1; }));
    EXPECT_EQ(seen.writes[0].first.Unit, 1);
    EXPECT_EQ(seen.writes[0].first.Value, 250);
    EXPECT_EQ(seen.writes[0].second, WriteEnd::Done);

    uint32_t id = 0;
    {
        const std::lock_guard held(gate);
        id = owner.submit(PendingJobValue::Receive, 0);
        ASSERT_NE(id, 0u);
    }
    ASSERT_TRUE(windows.runUntil(gate, [&] { return !seen.jobs.empty(); }));
    EXPECT_EQ(seen.jobs[0].job.id, id);
    EXPECT_EQ(seen.jobs[0].result, TransferResult::Done);
    EXPECT_EQ(seen.jobs[0].received.acknowledged, 1843);

    // The on-demand receive of a unit chosen in the setting window, run by the tick.
    {
        const std::lock_guard held(gate);
        id = owner.submit(PendingJobValue::SettingsRead, 1);
        ASSERT_NE(id, 0u);
    }
    ASSERT_TRUE(windows.runUntil(gate, [&] { return seen.jobs.size() == 2; }));
    thread.stop();
    EXPECT_EQ(seen.jobs[1].job.id, id);
    EXPECT_EQ(seen.jobs[1].result, TransferResult::Done);
    EXPECT_EQ(state.settings.Origin[1], SettingOrigin::Unit);
    EXPECT_TRUE(seen.onWindowsThread);
    const auto written = std::find_if(link.sent.begin(), link.sent.end(),
                                      [](const SentRequest& r) { return r.cmdType == "P" && r.item == "0001"; });
    ASSERT_NE(written, link.sent.end());
    EXPECT_EQ(written->data, "00FA");
}

TEST_F(LineOnItsThread, QuittingEndsAJobBetweenTwoRequests)
{
    std::atomic<int> requests{0};
    link.responder = [&](const SentRequest& r) {
        ++requests;
        std::this_thread::sleep_for(2ms);
        return ackValue(r.item, "0001");
    };
    thread.start();
    {
        const std::lock_guard held(gate);
        ASSERT_NE(owner.submit(PendingJobValue::Receive, 0), 0u);
    }
    while (requests < 50)
        std::this_thread::sleep_for(1ms);
    int atQuit = 0;
    {
        const std::lock_guard held(gate);
        owner.requestQuit();
        atQuit = requests;
    }
    thread.stop();
    // The request under way when the quit came, at most, follows it.
    EXPECT_LE(requests.load(), atQuit + 1);
    EXPECT_LT(requests.load(), 1843);
    EXPECT_FALSE(thread.running());
}

} // namespace
