// The real window stack (built as the program builds it, the line on a thread
// of its own) monitoring 32 simulated units at 19200 bit/s, offscreen, with
// the 1 channel screen and a running chart in front: the CPU share of the
// process, measured in a run with nothing of the benchmark's own on the loop,
// then in a second run the longest time the event loop ran, its sleep left
// out, between two fires of a 5 ms timer (the probe). With --silent U, unit U does not answer: every
// pass waits out its time-outs, as when a unit is pulled off the chain. With
// --no-windows the windows stay hidden and nothing is redrawn: the same line
// and probe, the floor of what the machine gives a waiting event loop. With
// --line-windows the communication status and the frame monitor are open
// too, over the line's counters and frames (kept in every run, as the
// program keeps them).
//
// With --publish PORT the values, events and line state go to the broker on
// 127.0.0.1:PORT as the program sends them, its state on the status bar.
//
//   gui_bench [seconds] [--silent U] [--no-windows] [--line-windows] [--publish PORT]
//   (seconds of each run, default 60; every unit answering)
#include "bench_host.h"
#include "bench_util.h"
#include "controls/kv_chart_qt.h"
#include "device/device_commands.h"
#include "device/line_health.h"
#include "device/std_comm_client.h"
#include "fakes/window_hooks.h"
#include "monitor/csv_logger.h"
#include "monitor/frame_monitor_qt.h"
#include "monitor/line_status_qt.h"
#include "monitor/main_disp_qt.h"
#include "monitor/polling_cycle.h"
#include "monitor/publish_qt.h"
#include "monitor/publishing.h"
#include "monitor/view1_qt.h"
#include "platform/qt_host_qt.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "startup/loop_sleep_qt.h"
#include "startup/threaded_line_qt.h"
#include "temp_folder.h"

#include <QApplication>
#include <QEventLoop>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vantrel;
using vantrel::bench::cpuSeconds;
using vantrel::bench::print;

namespace {

constexpr int kUnits = 32;
constexpr int kProbeMs = 5;

// Times every outermost event dispatch, so a long block can be traced to the
// object and event that held the loop.
class TimedApp final : public QApplication {
public:
    using QApplication::QApplication;
    struct Slowest {
        double ms = 0;
        QString what;
    };
    bool timing = false;
    std::function<void()> eventStarts;                  // before each outermost dispatch
    std::map<QString, Slowest> slowestByKind;           // per receiver class and event type
    std::vector<std::pair<QString, double>> sinceProbe; // dispatches since the probe last fired

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || m_depth > 0)
            return QApplication::notify(receiver, event);
        // Named before the dispatch: a deferred delete ends the receiver.
        const QString kind = QString("%1/%2 event %3")
                                 .arg(receiver->metaObject()->className(), receiver->objectName())
                                 .arg(static_cast<int>(event->type()));
        ++m_depth;
        const auto t0 = std::chrono::steady_clock::now();
        if (eventStarts)
            eventStarts();
        const bool r = QApplication::notify(receiver, event);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        --m_depth;
        Slowest& s = slowestByKind[kind];
        s.ms = std::max(s.ms, ms);
        if (ms >= 1)
            sinceProbe.emplace_back(kind, ms);
        return r;
    }

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv)
{
    double seconds = 60.0;
    int silentUnit = -1;
    bool windows = true;
    bool lineWindows = false;
    int publishPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--silent" && i + 1 < argc)
            silentUnit = std::atoi(argv[++i]);
        else if (arg == "--no-windows")
            windows = false;
        else if (arg == "--line-windows")
            lineWindows = true;
        else if (arg == "--publish" && i + 1 < argc)
            publishPort = std::atoi(argv[++i]);
        else
            seconds = std::atof(argv[i]);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TimedApp app(argc, argv);

    // The loop's sleep is left out of a block. Made before the line's gate
    // holder: a wait for the gate on waking counts as held.
    LoopSleep sleep;
    double maxHeldMs = 0;
    app.eventStarts = [&] { sleep.wokeUp(); };

    vantrel::test::TempFolder folder("gui-bench");
    std::vector<std::string> simArgs = {"--units", std::to_string(kUnits), "--baud", "19200", "--turnaround", "2"};
    if (silentUnit >= 0)
        simArgs.insert(simArgs.end(), {"--silent", std::to_string(silentUnit)});
    vantrel::test::SimProcess sim(simArgs);
    folder.linkPort(1, sim.path());

    ProgramState state;
    state.conditions.UnitCount = kUnits;
    state.conditions.ReadSettingsIndex = 1; // "No"
    for (int u = 0; u < kUnits; ++u)
        state.names[u].unit = "Unit " + std::to_string(u + 1);
    // Every PV and SV channel on the chart, each its own colour.
    for (int c = 0; c < kChartChannels; ++c) {
        state.chart.ChartSelect[c] = 1;
        state.chart.ChartColors[c] = static_cast<uint32_t>((c * 40) & 0xFF) |
                                     (static_cast<uint32_t>(c * 90 & 0xFF) << 8) |
                                     (static_cast<uint32_t>(255 - c * 3) << 16);
    }

    vantrel::bench::StderrPrompter prompter;
    LocalWallClock clock;
    Host host{&prompter, &clock};

    StdCommClient comm;

    comm.setLinePaced(true); // the simulator paces its replies at 19200 bit/s
    LineOwner owner(state);
    DeviceCommands commands(state, owner, comm, host);
    PollingCycle polling(commands);
    CsvLogger logger(state, host, folder.path().string());
    // No menu is used: the hooks only note what would have opened.
    vantrel::test::RecordingMainDispHooks hooks;
    MainDisp mainDisp({state, host, owner, logger, folder.path().string(), hooks});
    LineHealth health;
    commands.setLineHealth(&health);
    reportFrames(comm, health);
    LineStatusWindow lineStatus(health, state, &mainDisp);
    FrameMonitorWindow frameMonitor(health, state, &mainDisp);
    vantrel::bench::PollCycleCounter cycles;
    const auto observePoll = [&] { cycles.observe(state.poll.PollUnit, state.poll.PollItem); };
    double maxRedrawMs = 0;
    // The monitor redraw the program makes on each pass, timed.
    struct Redraws final : LineEvents {
        std::function<void()> redraw;
        void monitorRead() override { redraw(); }
    } redraws;
    redraws.redraw = [&] {
        observePoll();
        if (!windows)
            return;
        const auto t0 = std::chrono::steady_clock::now();
        mainDisp.CRTAllMon();
        maxRedrawMs = std::max(
            maxRedrawMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    };
    owner.listen(redraws);
    Publishing publishing(state, owner, clock, folder.path().string());
    BrokerStateLabel brokerState(publishing, prompter);
    mainDisp.statusBar()->addPermanentWidget(&brokerState);
    if (publishPort > 0)
        vantrel::bench::publishToLocalBroker(publishing, polling, publishPort);

    ConnectAtStartup(state, comm, commands, prompter);
    if (!owner.portOpened()) {
        std::fprintf(stderr, "gui_bench: the simulator's line did not open\n");
        return 1;
    }
    KVChart* chart = mainDisp.oneChannelView()->chart();
    if (windows) {
        mainDisp.NameSet();
        mainDisp.show();
        mainDisp.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(1);
        chart->applyChartSettings();
        chart->auto_run();
        mainDisp.CRTAllMon();
        if (lineWindows) {
            lineStatus.open();
            frameMonitor.open();
        }
    }
    startMonitoring(owner, comm);
    ThreadedLine line(owner, commands, [&] { polling.tick(); });
    line.start();

    // Settle: the first whole cycle fills every view and the chart's texts.
    using Clock = std::chrono::steady_clock;
    const auto settleEnd = Clock::now() + std::chrono::seconds(30);
    ThreadedLine::waitUntil([&] {
        observePoll();
        return cycles.cycles() >= 1 || Clock::now() >= settleEnd;
    });
    if (cycles.cycles() < 1) {
        std::fprintf(stderr, "gui_bench: no polling cycle completed\n");
        return 1;
    }

    // The probe: how late a 5 ms timer fires is how long the loop was busy.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    auto last = Clock::now();
    double maxGapMs = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        observePoll();
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        maxGapMs = std::max(maxGapMs, gap);
        maxHeldMs = std::max(maxHeldMs, gap - sleep.takeSleptMs());
        if (gap > 50) {
            std::fprintf(stderr, "block %.1f ms, polling at unit %d item %d\n", gap - kProbeMs, state.poll.PollUnit,
                         state.poll.PollItem);
            for (const auto& [kind, ms] : app.sinceProbe)
                std::fprintf(stderr, "  %.1f ms: %s\n", ms, qPrintable(kind));
        }
        app.sinceProbe.clear();
        last = now;
    });

    // Two runs of `seconds` each. The first measures the CPU share with nothing
    // of the benchmark's own on the loop: the probe alone wakes the windows'
    // thread 200 times a second, and timing every dispatch costs too. The
    // second measures the blocks, with the probe and the dispatch timing on.
    struct Run {
        double wall = 0;
        double cpu = 0;
        int cycles = 0;
    };
    auto measure = [&](bool probed) {
        const int cyclesBefore = cycles.cycles();
        const double cpu0 = cpuSeconds();
        const auto wall0 = Clock::now();
        last = wall0;
        if (probed) {
            sleep.takeSleptMs();
            probe.start();
        }
        app.timing = probed;
        const auto end = wall0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        QEventLoop measured;
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()), &measured,
                           &QEventLoop::quit);
        measured.exec();
        probe.stop();
        app.timing = false;
        observePoll();
        return Run{std::chrono::duration<double>(Clock::now() - wall0).count(), cpuSeconds() - cpu0,
                   cycles.cycles() - cyclesBefore};
    };
    maxRedrawMs = 0;
    const Run quiet = measure(false);
    const Run probed = measure(true);

    line.stop();
    const BrokerStatus published = publishing.status();
    try {
        comm.setFrameHook({});
        comm.PortClose();
    } catch (const CommError&) {
    }

    int failed = 0;
    for (int u = 0; u < kUnits; ++u)
        failed += state.devices[u].CommFailed;
    print("gui_wall_seconds", quiet.wall + probed.wall);
    print("gui_polling_cycles", quiet.cycles + probed.cycles);
    print("gui_units_failed", failed);
    print("gui_silent_unit", silentUnit);
    print("gui_windows_shown", windows ? 1 : 0);
    print("gui_line_windows_shown", windows && lineWindows ? 1 : 0);
    print("gui_frame_monitor_rows", static_cast<double>(frameMonitor.model()->rowCount()));
    print("gui_chart_running", state.chart.ChartRunning ? 1 : 0);
    print("gui_max_redraw_ms", maxRedrawMs);
    // Without the probe: the program's own share. With it: for comparison.
    print("gui_cpu_fraction", quiet.cpu / quiet.wall);
    print("gui_cpu_fraction_probed", probed.cpu / probed.wall);
    // The longest the loop ran (or waited to run) between two probes, its
    // sleep left out; and how late the probe fired, the system's wake-up included.
    print("gui_max_block_ms", maxHeldMs);
    print("gui_max_probe_late_ms", std::max(0.0, maxGapMs - kProbeMs));
    // What the program itself holds the loop for: its longest event handler,
    // and its longest wait for the line's bookkeeping. The rest of a block is
    // the loop waking late (on a virtual machine whose processors sleep, a
    // bare 5 ms timer alone can wake 10 ms or more late).
    double maxDispatchMs = 0;
    for (const auto& [kind, s] : app.slowestByKind)
        maxDispatchMs = std::max(maxDispatchMs, s.ms);
    print("gui_max_dispatch_ms", maxDispatchMs);
    print("gui_publishing", publishPort > 0 ? 1 : 0);
    if (publishPort > 0) {
        print("gui_published_per_s", static_cast<double>(published.delivered) / (quiet.wall + probed.wall));
        if (published.state != BrokerState::Connected)
            std::fprintf(stderr, "gui_bench: %s\n", brokerStatusText(published).c_str());
    }
    print("gui_max_gate_wait_ms", std::chrono::duration<double, std::milli>(line.gate().longestWindowsWait()).count());
    // Where the time went: the slowest dispatches by receiver and event type.
    std::vector<std::pair<double, QString>> slowest;
    for (const auto& [kind, s] : app.slowestByKind)
        slowest.emplace_back(s.ms, kind);
    std::sort(slowest.rbegin(), slowest.rend());
    for (size_t i = 0; i < slowest.size() && i < 6; ++i)
        std::fprintf(stderr, "slowest dispatch %.1f ms: %s\n", slowest[i].first, qPrintable(slowest[i].second));
    return 0;
}
