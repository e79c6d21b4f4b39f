#include "startup/program_qt.h"

#include "config/history_window_qt.h"
#include "config/name_dialogs_qt.h"
#include "config/name_file.h"
#include "config/password_dialogs_qt.h"
#include "config/printing_qt.h"
#include "config/unit_type_dialog_qt.h"
#include "config/version_window_qt.h"
#include "controls/kv_chart_qt.h"
#include "core/unit_bits.h"
#include "device/device_commands.h"
#include "device/line_health.h"
#include "device/line_reconnect.h"
#include "monitor/csv_logger.h"
#include "monitor/frame_log_qt.h"
#include "monitor/frame_monitor_qt.h"
#include "monitor/line_status_qt.h"
#include "monitor/main_disp_qt.h"
#include "monitor/polling_cycle.h"
#include "monitor/publish_qt.h"
#include "monitor/publishing.h"
#include "monitor/view1_qt.h"
#include "monitor/wait_disp_qt.h"
#include "monitor/write_queue_qt.h"
#include "settings/keypad.h"
#include "settings/load_save_qt.h"
#include "settings/screen_copy_qt.h"
#include "settings/setting_copy.h"
#include "settings/setting_files.h"
#include "settings/setting_window_model.h"
#include "settings/setting_window_qt.h"
#include "settings/tenkey_qt.h"
#include "settings/transfer_dialog_qt.h"
#include "settings/transfer_jobs.h"
#include "settings/unit_copy_qt.h"
#include "settings/write_text.h"
#include "startup/communicate.h"
#include "startup/operator_script_qt.h"
#include "startup/opuning_qt.h"
#include "startup/startup.h"
#include "startup/threaded_line_qt.h"
#include "startup/window_events_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStatusBar>

#include <utility>

namespace vantrel {

// Everything made once the program folder's files are read; it answers what
// the main window and the setting window ask of the program.
struct VantrelProgram::Windows final : MainDispHooks, SettingWindowHooks {
    explicit Windows(VantrelProgram& p);
    // The line's thread: the start-up read once it is due, then the polling
    // and, while the line is down, its reopening.
    void lineTick();
    void redrawSettings();
    // A dialog opened only while no job or write holds the line: what it
    // starts would be refused, and the user is told why before, not after.
    bool lineIdle();

    // Asked by both windows.
    void receiveUnitSettings(int unit) override;
    void choosePrinter(QWidget* parent) override;
    void printWindow(QWidget* window) override;
    // MainDispHooks
    void openChannelNames() override;
    void openSettingWindow() override;
    void openHistory() override;
    void openPasswordRegistration() override;
    void openVersion() override;
    void openLineStatus() override;
    void openFrameMonitor() override;
    void openWriteQueue() override;
    void openPublishing() override;
    bool loginGuard() override;
    void openKeypadForPattern(int unit) override;
    void openKeypadForManualOutput(int unit) override;
    void openTimeSignalNames(int unit) override;
    void afterMonitorRefresh() override;
    void requestQuit() override;
    // SettingWindowHooks: every dialog starts on the unit (and pattern) the setting window shows.
    void openUnitCopy() override;
    void openScreenCopy() override;
    void openOneUnitFile() override;
    void openAllUnitsFile() override;
    void openTransfer() override;
    void openUnitTypes() override;

    VantrelProgram& p;
    ProgramState& state;
    LineOwner& owner;
    QtPrompter& prompter;
    // The line's side: its boxes are shown by the windows (it has a thread
    // of its own).
    PostedPrompter linePrompter{prompter};
    Host lineHost{&linePrompter, p.m_host.clock};
    // Each unit's counters and the last frames, kept by the line, read by two windows.
    LineHealth lineHealth;
    DeviceCommands commands;
    PollingCycle polling;
    CsvLogger logger;
    MainDisp mainDisp;
    WaitDisp waitDisp{&mainDisp};
    WaitDispEvents waitEvents{waitDisp, owner};
    // The setting window is made when the user opens it and unloaded when closed.
    QPointer<SubDisp_Set> settingWindow;
    WindowEvents windowEvents;
    Keypad keypad{state, owner, prompter};
    SubDisp_Tenkey tenkey{keypad, &mainDisp};
    // Settings transfers and the unit-to-unit copy run on the polling tick.
    TransferDialog transferDialog{state, owner, &prompter};
    UnitCopyDialog copyDialog{state, owner, prompter};
    SettingsTransfer transfer{commands};
    // The setting window's dialogs belong to it: made over it when first
    // opened and gone with it, so none raises the main window over it.
    // What they show and run lives in the logic above and below.
    QPointer<SubDisp_TRS> transferWindow;
    QPointer<SubDisp_Copy> copyWindow;
    SettingFiles settingFiles;
    QPointer<SubDisp_LoadSave> oneUnitFile;
    QPointer<SubDisp_AllLoadSave> allUnitsFile;
    ScreenCopyDialog screenCopy{state, prompter};
    QPointer<SubDisp_File> screenCopyWindow;
    template <class Window, class... Args> Window& overSettingWindow(QPointer<Window>& window, Args&&... args)
    {
        if (!window)
            window = new Window(std::forward<Args>(args)..., settingWindow.data());
        return *window;
    }
    // The keypad serves both windows: it opens over the one that asked.
    void keypadOverMainWindow()
    {
        if (tenkey.parentWidget() != &mainDisp)
            tenkey.setParent(&mainDisp, tenkey.windowFlags());
    }
    // The menus' windows.
    SubDisp_Name nameDialog{state, prompter, &mainDisp};
    SubDisp_Tsname tsNameDialog{state, prompter, &mainDisp};
    SubDisp_History history{state, &mainDisp};
    SubDisp_Version version{&mainDisp};
    LineStatusWindow lineStatus{lineHealth, state, &mainDisp};
    FrameMonitorWindow frameMonitor{lineHealth, state, &mainDisp};
    WriteQueueWindow writeQueue{owner, state, &mainDisp};
    WindowPrinter printing;
    // Publishing to a broker: fed by the line's events on this thread.
    Publishing publishing;
    PublishDialog publishDialog;
    BrokerStateLabel brokerState;
    // A line that is down (never opened, or lost) is reopened by the line's
    // thread, looked at every kReconnectLookMs.
    LineReconnect reconnect;
    static constexpr int64_t kReconnectLookMs = 500;
    QElapsedTimer sinceStart;
    int64_t nextReconnectLookMs = 0;
    // Set by the windows once the program folder's files are read; cleared by
    // the line when the start-up read has ended (both under the gate).
    bool startupDue = false;
    std::unique_ptr<OperatorRun> operatorRun;
    // Last: it stops before anything its thread touches goes.
    ThreadedLine line{owner, commands, [this] { lineTick(); }};
};

VantrelProgram::Windows::Windows(VantrelProgram& program)
    : p(program), state(program.m_state), owner(program.m_owner), prompter(program.m_prompter),
      commands(state, owner, program.m_comm, lineHost), polling(commands),
      logger(state, program.m_host, program.m_programFolder),
      mainDisp({state, program.m_host, owner, logger, program.m_programFolder, *this}),
      windowEvents(owner, mainDisp, settingWindow, program.m_startupProgress),
      settingFiles(state, program.m_host, program.m_programFolder, [this] { mainDisp.CRTAllMon(); }),
      printing(prompter, program.m_programFolder),
      publishing(state, owner, *program.m_host.clock, program.m_programFolder),
      publishDialog(publishing, prompter, &mainDisp), brokerState(publishing, prompter),
      reconnect(owner, state,
                [&program](std::string& reason) { return ReopenLine(program.m_state, program.m_comm, reason); })
{
    prompter.setParent(&mainDisp);
    owner.listen(windowEvents);
    polling.runJob = [this](const LineJob& job) { transfer.runJob(job); };

    settingFiles.redrawSettings = [this] { redrawSettings(); };
    screenCopy.storeChanged = [this] { redrawSettings(); };

    nameDialog.setNamesSaved([this] { mainDisp.NameSet(); });
    tsNameDialog.setNamesSaved([this](int) { mainDisp.Tsnameset(); });
    polling.historyRecorded = [this](const HistoryEntry& entry) { publishing.recorded(entry); };
    mainDisp.statusBar()->addPermanentWidget(&brokerState);

    // Before the line's thread starts: it calls both from then on.
    lineHealth.setFrameListener(frameLogListener());
    commands.setLineHealth(&lineHealth);
    reportFrames(p.m_comm, lineHealth);

    sinceStart.start();
}

void VantrelProgram::Windows::lineTick()
{
    if (startupDue) {
        ConnectAtStartup(state, p.m_comm, commands, linePrompter);
        if (!p.ending())
            startMonitoring(owner, p.m_comm);
        startupDue = false;
        return;
    }
    polling.tick();
    const int64_t now = sinceStart.elapsed();
    if (now >= nextReconnectLookMs) {
        nextReconnectLookMs = now + kReconnectLookMs;
        reconnect.poll(now);
    }
}

void VantrelProgram::Windows::redrawSettings()
{
    if (settingWindow)
        settingWindow->SetDispUpDate();
}

void VantrelProgram::Windows::receiveUnitSettings(int unit)
{
    if (!validUnit(unit) || (state.settings.UnitsVisitedMask & (1u << unit)))
        return;
    if (!ReceiveOnFirstChoose(state, prompter, unit))
        return;
    // A unit chosen while a transfer holds the line is received when chosen again.
    const uint32_t id = owner.submit(PendingJobValue::SettingsRead, unit);
    if (id == 0) {
        prompter.message(kTransferRunningMessage);
        return;
    }
    // The line's thread runs it; the windows stay live (the wait window's
    // Cancel among them) until it has ended.
    ThreadedLine::waitUntil([this, id] {
        const LineJob* held = owner.heldJob();
        return !held || held->id != id || p.ending() || !line.running();
    });
}

bool VantrelProgram::Windows::lineIdle() { return owner.checkWriteAllowed(prompter); }

void VantrelProgram::Windows::choosePrinter(QWidget* parent) { printing.choosePrinter(parent); }
void VantrelProgram::Windows::printWindow(QWidget* window) { printing.print(window); }

void VantrelProgram::Windows::openChannelNames() { nameDialog.exec(); }
void VantrelProgram::Windows::openHistory() { history.open(); }
void VantrelProgram::Windows::openPasswordRegistration() { runPasswordRegistration(state, &mainDisp, prompter); }
void VantrelProgram::Windows::openVersion() { version.open(); }
void VantrelProgram::Windows::openLineStatus() { lineStatus.open(); }
void VantrelProgram::Windows::openFrameMonitor() { frameMonitor.open(); }
void VantrelProgram::Windows::openWriteQueue() { writeQueue.open(); }
void VantrelProgram::Windows::openPublishing() { publishDialog.openModal(); }
bool VantrelProgram::Windows::loginGuard() { return runLoginGuard(state, &mainDisp, prompter); }
void VantrelProgram::Windows::openKeypadForPattern(int unit)
{
    keypadOverMainWindow();
    tenkey.openRunPattern(unit);
}

void VantrelProgram::Windows::openKeypadForManualOutput(int unit)
{
    keypadOverMainWindow();
    tenkey.openManualOutput(unit);
}
void VantrelProgram::Windows::openTimeSignalNames(int unit) { runTimeSignalNameDialog(tsNameDialog, unit); }

void VantrelProgram::Windows::afterMonitorRefresh()
{
    if (history.isVisible())
        history.refresh();
    if (settingWindow)
        settingWindow->refreshCommError();
}

void VantrelProgram::Windows::requestQuit() { owner.requestQuit(); }

void VantrelProgram::Windows::openUnitCopy()
{
    overSettingWindow(copyWindow, state, copyDialog, p.m_programFolder).openWindow(settingWindow->shownUnit());
}

void VantrelProgram::Windows::openScreenCopy()
{
    if (lineIdle())
        overSettingWindow(screenCopyWindow, state, screenCopy)
            .openModal(settingWindow->shownUnit(), settingWindow->shownPattern());
}

void VantrelProgram::Windows::openOneUnitFile()
{
    if (lineIdle())
        overSettingWindow(oneUnitFile, state, settingFiles).openModal(settingWindow->shownUnit());
}

void VantrelProgram::Windows::openAllUnitsFile()
{
    if (lineIdle())
        overSettingWindow(allUnitsFile, state, settingFiles).openModal(settingWindow->shownUnit());
}

void VantrelProgram::Windows::openTransfer()
{
    if (lineIdle())
        overSettingWindow(transferWindow, state, transferDialog, owner).openModal(settingWindow->shownUnit());
}

void VantrelProgram::Windows::openUnitTypes()
{
    if (!lineIdle())
        return;
    runUnitTypeDialog(state, prompter, settingWindow, [this] {
        redrawSettings();
        mainDisp.CRTAllMon();
    });
}

void VantrelProgram::Windows::openSettingWindow()
{
    if (!settingWindow) {
        settingWindow = new SubDisp_Set(state, owner, prompter, tenkey, *this, &mainDisp);
        settingWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    const int unit = mainDisp.selectedUnit();
    const DeviceRow& d = state.devices[validUnit(unit) ? unit : 0];
    settingWindow->open(unit, shownPattern(d.Status, d.PatternStep, d.RunPattern));
}

VantrelProgram::VantrelProgram(StdCommClient& comm, QtPrompter& prompter, WallClock& clock, std::string programFolder,
                               const QStringList& arguments, UnattendedBoxes* boxes)
    : m_comm(comm), m_prompter(prompter), m_programFolder(std::move(programFolder)), m_arguments(arguments),
      m_boxes(boxes), m_owner(m_state), m_lineBoxes(m_state, prompter, writeText)
{
    m_host.prompter = &prompter;
    m_host.clock = &clock;
    m_lineBoxes.endProgram = [this] { endProgram(); };
    m_owner.listen(m_lineBoxes);
    // A message box or dialog waiting for an answer would hold the program
    // open after a termination signal: no one is there to answer, so close them.
    m_closeModals.setInterval(50);
    QObject::connect(&m_closeModals, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

VantrelProgram::~VantrelProgram()
{
    if (m_windows)
        m_windows->line.stop();
    try {
        m_comm.setFrameHook({});
        m_comm.PortClose();
    } catch (const CommError&) {
    }
    // The windows go before the records and the owner they hold on to.
    m_windows.reset();
}

MainDisp* VantrelProgram::mainWindow() { return m_windows ? &m_windows->mainDisp : nullptr; }

void VantrelProgram::endProgram()
{
    // Ending stops a start-up read or a transfer between two requests.
    m_endNow = true;
    m_owner.requestQuit();
}

void VantrelProgram::terminate()
{
    m_owner.requestQuit();
    m_prompter.setQuitting();
    m_closeModals.start();
}

bool VantrelProgram::start()
{
    m_opuning = std::make_unique<Opuning>(m_state, m_prompter);
    m_opuning->endProgram = [this] { endProgram(); };
    m_startupProgress.setBar(m_opuning->progress());
    StartupHooks startupHooks;
    startupHooks.showOpuning = [this] {
        m_opuning->load();
        m_opuning->show();
    };
    startupHooks.showUnitTypeDialog = [this] {
        if (!m_owner.quitRequested())
            runUnitTypeDialog(m_state, m_prompter, m_opuning.get());
    };
    RunStartupCore(m_state, m_host, m_programFolder, startupHooks);
    m_opuning->load();
    m_opuning->show();

    m_windows = std::make_unique<Windows>(*this);
    Windows& w = *m_windows;

    // The names are read once: for the header of a log resumed now, or below.
    bool namesLoaded = false;
    auto loadNames = [&] {
        if (!std::exchange(namesLoaded, true))
            NameLoad(m_state, m_prompter);
    };
    w.logger.mainWindowLoaded();
    w.logger.resumeLogging(loadNames);
    // Publishing starts with the line (it only queues until the broker answers).
    if (const std::string problem = w.publishing.load(); !problem.empty())
        m_prompter.notify(problem + "\nPublishing to the broker stays off until the settings are corrected.",
                          "Publish to broker");

    // The main loop's first pass: the line's thread connects and reads, then
    // polls; the start window stays live meanwhile.
    yieldToWindowSystem();
    if (!ending()) {
        loadNames();
        w.startupDue = true;
    }
    w.line.start();
    ThreadedLine::waitUntil([&] { return !w.startupDue || ending(); });
    if (!ending()) {
        w.mainDisp.NameSet();
        m_opuning->hide();
        w.mainDisp.show();
        w.mainDisp.CRTAllMon();
        // A chart that was plotting when the program ended starts again.
        if (m_state.chart.ChartRunning)
            w.mainDisp.oneChannelView()->chart()->auto_run();
        // For a run that watches the line from the start (a soak, a commissioning).
        if (m_arguments.contains("--line-windows")) {
            w.lineStatus.open();
            w.frameMonitor.open();
        }
    }
    // An unattended run's scripted operator (--operator-script FILE).
    if (m_boxes)
        w.operatorRun = startOperatorScript(m_arguments, m_state, m_owner, m_prompter, w.transferDialog, *m_boxes);
    if (w.operatorRun) {
        w.operatorRun->publishing = &w.publishing;
        w.operatorRun->moreReport = [&w] {
            const bool open = w.lineStatus.isVisible() && w.frameMonitor.isVisible();
            return std::vector<std::string>{
                std::string("line_windows_open: ") + (open ? "yes" : "no"),
                "line_frames_seen: " + std::to_string(w.lineHealth.lastSeq()),
                "frame_monitor_rows: " + std::to_string(w.frameMonitor.model()->heldFrames()),
            };
        };
    }
    return !ending();
}

void VantrelProgram::run()
{
    while (!ending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Between two requests: the line's thread looks at the end after each.
    if (m_windows) {
        m_windows->line.stop();
        // Before the report: its figures are the publisher's last.
        m_windows->publishing.finish();
    }
}

} // namespace vantrel
