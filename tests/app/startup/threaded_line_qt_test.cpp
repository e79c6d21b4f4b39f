// The line on its thread as the program runs it, with the windows' real event
// loop: the windows run their events while a request waits for its reply, the
// line's events and boxes are handled on the windows' thread, and what is
// posted after the line is gone is dropped.
#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/qt_app.h"
#include "monitor/polling_cycle.h"
#include "startup/threaded_line_qt.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace vantrel;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

struct Told final : LineEvents {
    std::thread::id windows = std::this_thread::get_id();
    bool onWindowsThread = true;
    int monitorReads = 0;
    void monitorRead() override
    {
        onWindowsThread = onWindowsThread && std::this_thread::get_id() == windows;
        ++monitorReads;
    }
};

bool runUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    ThreadedLine::waitUntil([&] { return done() || std::chrono::steady_clock::now() > end; });
    return done();
}

TEST(ThreadedLine, TheWindowsRunTheirEventsWhileARequestWaitsForItsReply)
{
    qtApp();
    ProgramState state;
    state.conditions.UnitCount = 1;
    FakeHost fake;
    FakeLink link;
    LineOwner owner(state);
    DeviceCommands commands(state, owner, link, fake.host);
    PollingCycle cycle(commands);
    Told told;
    owner.listen(told);

    // Every reply waits until a window timer has fired while its request was
    // out: were the windows kept from their loop during the wire, the reply
    // would give up (no answer) after two seconds.
    std::mutex m;
    std::condition_variable cv;
    bool out = false, windowsRan = false, closing = false;
    int answered = 0, unanswered = 0;
    link.responder = [&](const SentRequest& r) {
        std::unique_lock lock(m);
        out = true;
        windowsRan = false;
        const bool ran = cv.wait_for(lock, 2s, [&] { return windowsRan || closing; }) && windowsRan;
        out = false;
        if (!closing)
            (ran ? answered : unanswered)++;
        return ran ? ackValue(r.item, "0019") : std::string();
    };
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        const std::lock_guard lock(m);
        if (out)
            windowsRan = true;
        cv.notify_all();
    });
    window.start(5);

    ThreadedLine line(owner, commands, [&] { cycle.tick(); });
    owner.lineUp();
    owner.setMode(CommModeValue::Connected);
    line.start();
    EXPECT_TRUE(runUntil([&] { return told.monitorReads >= 2; }));
    {
        // The windows stop running events while they wait for the line's thread to end.
        const std::lock_guard lock(m);
        closing = true;
    }
    cv.notify_all();
    line.stop();
    EXPECT_FALSE(line.running());
    const std::lock_guard lock(m);
    EXPECT_EQ(unanswered, 0);
    EXPECT_GE(answered, 2 * kMonitorItemCount);
    EXPECT_TRUE(told.onWindowsThread);
    EXPECT_EQ(state.devices[0].PV, 0x19);
}

TEST(ThreadedLine, BoxesOfTheLineAreShownByTheWindowsWithoutHoldingTheLine)
{
    qtApp();
    ScriptedPrompter windows;
    auto linePrompter = std::make_unique<PostedPrompter>(windows);
    // Told on another thread: the calls return at once, nothing is shown yet.
    std::thread lineThread([&] {
        linePrompter->message("The setting value cannot be written.");
        linePrompter->notify("Communication error");
    });
    lineThread.join();
    EXPECT_TRUE(windows.messages.empty());
    EXPECT_TRUE(windows.notices.empty());
    EXPECT_TRUE(runUntil([&] { return !windows.notices.empty(); }));
    ASSERT_EQ(windows.messageTexts(), std::vector<std::string>{"The setting value cannot be written."});
    EXPECT_EQ(windows.notices[0].text, "Communication error");

    // Boxes posted and not yet shown go with the prompter.
    linePrompter->message("late");
    linePrompter.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.messages.size(), 1u);
}

TEST(ThreadedLine, EventsPostedAfterTheLineIsGoneAreDropped)
{
    qtApp();
    ProgramState state;
    FakeHost fake;
    FakeLink link;
    LineOwner owner(state);
    DeviceCommands commands(state, owner, link, fake.host);
    Told told;
    owner.listen(told);
    {
        ThreadedLine line(owner, commands, [] {});
        owner.events().monitorRead(); // posted, not told
        EXPECT_EQ(told.monitorReads, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told.monitorReads, 0);
    owner.events().monitorRead(); // told at once again
    EXPECT_EQ(told.monitorReads, 1);
}

} // namespace
