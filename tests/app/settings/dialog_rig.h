// The settings dialogs' collaborators wired as the program wires them, over
// kv310-sim: the polling tick runs on a 10 ms timer of the windows' thread
// (one thread stands in for the line's) and the jobs yield to the window
// system between requests, so a dialog's buttons are served while a job runs.
#pragma once

#include "core/setting_defaults.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "fakes/sim_line.h"
#include "monitor/polling_cycle.h"
#include "platform/qt_host_qt.h"
#include "settings/setting_copy.h"
#include "settings/transfer_jobs.h"
#include "sim_jobs.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel::test {

class DialogRig : public SimJobs {
public:
    void start(int units)
    {
        startJobs({"--units", std::to_string(units)}, units);
        if (::testing::Test::HasFatalFailure())
            return;
        fake.host.yield = [this] {
            if (duringJob)
                duringJob();
            yieldToWindowSystem();
        };
        pollTimer.setInterval(10);
        QObject::connect(&pollTimer, &QTimer::timeout, [this] { cycle->tick(); });
        pollTimer.start();
    }

    // Lets the window system and the polling timer run until `done`; false
    // after the deadline (a guard against hanging, not a measurement).
    static bool runUntil(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Setting requests (monitor reads and the output-limit preparation left
    // out) the simulator logged for `unit`: command "50" writes, "20" reads.
    std::vector<SimLogEntry> settingRequests(int unit, const std::string& command, std::size_t from = 0) const
    {
        static const std::set<std::string> monitorItems = {"0080", "0081", "0082", "0083", "0084", "0085",
                                                           "0086", "0087", "0088", "000C", "003F"};
        const auto log = sim->logEntries();
        std::vector<SimLogEntry> found;
        for (std::size_t i = from; i < log.size(); ++i) {
            const SimLogEntry& e = log[i];
            if (e.unit == unit && e.command == command && e.item != "0000" && !monitorItems.count(e.item))
                found.push_back(e);
        }
        return found;
    }

    // Waits until the simulator has logged a monitor read after everything
    // before it: the log is then complete up to now.
    void settleLog()
    {
        const std::size_t seen = sim->logEntries().size();
        EXPECT_TRUE(runUntil([&] { return sim->logEntries().size() > seen + 1; }));
    }

    QApplication& app = qtApp(); // before any timer or window
    TransferDialog transferDialog{state, line};
    UnitCopyDialog copyDialog{state, line, fake.prompter};
    QTimer pollTimer;
    // Runs at every yield of a job, before the window system gets its turn.
    std::function<void()> duringJob;
};

} // namespace vantrel::test
