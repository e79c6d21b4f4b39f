// Vantrel: start-up, the main loop and the end of the program.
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
#include "device/line_messages.h"
#include "device/line_owner.h"
#include "device/line_reconnect.h"
#include "device/std_comm_client.h"
#include "korrin/korrin_comm.h"
#include "monitor/csv_logger.h"
#include "monitor/main_disp_qt.h"
#include "monitor/polling_cycle.h"
#include "monitor/view1_qt.h"
#include "monitor/wait_disp_qt.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"
#include "platform/qt_host_qt.h"
#include "settings/keypad.h"
#include "settings/load_save_qt.h"
#include "settings/screen_copy_qt.h"
#include "settings/setting_copy.h"
#include "settings/setting_files.h"
#include "settings/setting_window_qt.h"
#include "settings/tenkey_qt.h"
#include "settings/transfer_dialog_qt.h"
#include "settings/transfer_jobs.h"
#include "settings/unit_copy_qt.h"
#include "startup/communicate.h"
#include "startup/operator_script_qt.h"
#include "startup/opuning_qt.h"
#include "startup/startup.h"
#include "startup/window_events_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>

using namespace vantrel;

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the program like a confirmed close.
void watchTerminationSignals(QObject* owner, const std::function<void()>& quit)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [quit] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string programDir = fromQt(QCoreApplication::applicationDirPath());
    auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const ProgramFolders folders = chooseProgramFolders(programDir, environment("XDG_DATA_HOME"), environment("HOME"));
    const std::string& programFolder = folders.data;

    QtPrompter prompter;
    if (folders.installed) {
        const std::string failed = prepareUserFolder(programFolder, programDir);
        if (!failed.empty()) {
            std::fprintf(stderr, "Vantrel: %s\n", failed.c_str());
            prompter.message(failed);
            return 1;
        }
    }
    // No one answers a box in an unattended run, from the first one on.
    std::unique_ptr<UnattendedBoxes> unattendedBoxes;
    if (unattendedRun(QCoreApplication::arguments()))
        unattendedBoxes = std::make_unique<UnattendedBoxes>();
    // A second copy in the same folder would log and record into the first
    // one's files: it says so and ends before it touches any of them.
    const FolderLock folderLock(programFolder);
    if (!folderLock.held() && folderLock.error().empty()) {
        const std::string text = alreadyRunningMessage(programFolder, folderLock.holder());
        std::fprintf(stderr, "Vantrel: %s\n", text.c_str());
        prompter.message(text);
        return 1;
    }
    LocalWallClock clock;
    KorrinHostHooks hooks{};
    hooks.context = &prompter;
    hooks.yield = [](void*) { yieldToWindowSystem(); };
    hooks.message = [](void* p, const char* text) { static_cast<QtPrompter*>(p)->message(text); };
    KorrinSetHostHooks(&hooks);

    std::unique_ptr<StdCommClient> comm;
    try {
        comm = std::make_unique<StdCommClient>();
        // A unit on a cable sends its reply at the line's speed; a simulator
        // started without a speed writes it at once and says so with this.
        comm->setLinePaced(!QCoreApplication::arguments().contains("--unpaced-line"));
    } catch (const CommError& e) {
        prompter.message(e.description);
        return 1;
    }

    ProgramState state;
    LineOwner owner(state);
    bool endNow = false;
    ProgressBarSink startupProgress;
    Host host;
    host.prompter = &prompter;
    host.clock = &clock;
    host.yield = yieldToWindowSystem;
    // Ending stops a start-up read or a transfer between two requests.
    auto endProgram = [&] {
        endNow = true;
        owner.requestQuit();
    };
    // The line's boxes wait for no answer: polling and reopening go on under them.
    LineMessageBoxes lineBoxes(state, prompter);
    lineBoxes.endProgram = endProgram;
    owner.listen(lineBoxes);
    // A message box or dialog waiting for an answer would hold the program open
    // after a termination signal: no one is there to answer, so close them.
    QTimer closeModals;
    closeModals.setInterval(50);
    QObject::connect(&closeModals, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    watchTerminationSignals(&app, [&] {
        owner.requestQuit();
        prompter.setQuitting();
        closeModals.start();
    });

    Opuning opuning(state, prompter);
    opuning.endProgram = endProgram;
    startupProgress.setBar(opuning.progress());
    StartupHooks startupHooks;
    startupHooks.showOpuning = [&] {
        opuning.load();
        opuning.show();
    };
    startupHooks.showUnitTypeDialog = [&] {
        if (!owner.quitRequested())
            runUnitTypeDialog(state, prompter, &opuning);
    };
    RunStartupCore(state, host, programFolder, startupHooks);
    opuning.load();
    opuning.show();

    DeviceCommands commands(state, owner, *comm, host);
    PollingCycle polling(commands);
    CsvLogger logger(state, host, programFolder);
    MainDisp mainDisp({state, host, owner, polling, logger, programFolder, [&] { owner.requestQuit(); }});
    prompter.setParent(&mainDisp);
    WaitDisp waitDisp(&mainDisp);
    const WaitDispEvents waitEvents(waitDisp, owner);
    // The setting window is made when the user opens it and unloaded when closed.
    QPointer<SubDisp_Set> settingWindow;
    WindowEvents windowEvents(mainDisp, settingWindow, startupProgress);
    owner.listen(windowEvents);
    // A unit chosen while a transfer holds the line is received when chosen again.
    auto receiveUnitSettings = [&](int unit) {
        if (commands.EnsureUnitSettings(unit) == ReceiveResult::Busy)
            prompter.message(kTransferRunningMessage);
    };
    mainDisp.receiveUnitSettings = receiveUnitSettings;
    Keypad keypad(state, owner, prompter);
    SubDisp_Tenkey tenkey(keypad, &mainDisp);
    mainDisp.openKeypadForPattern = [&](int unit) { tenkey.openRunPattern(unit); };
    mainDisp.openKeypadForManualOutput = [&](int unit) { tenkey.openManualOutput(unit); };
    // Settings transfers and the unit-to-unit copy run on the polling tick.
    TransferDialog transferDialog(state, owner, &prompter);
    UnitCopyDialog copyDialog(state, owner, prompter);
    SettingsTransfer transfer(commands);
    polling.runJob = [&](const LineJob& job) { transfer.runJob(job); };
    auto redrawSettings = [&] {
        if (settingWindow)
            settingWindow->SetDispUpDate();
    };
    // The setting window's dialogs, made once and kept.
    SubDisp_TRS transferWindow(state, transferDialog, owner, &mainDisp);
    SubDisp_Copy copyWindow(state, copyDialog, programFolder, &mainDisp);
    SettingFiles settingFiles(state, host, programFolder, [&] { mainDisp.CRTAllMon(); });
    settingFiles.redrawSettings = redrawSettings;
    SubDisp_LoadSave oneUnitFile(state, settingFiles, &mainDisp);
    SubDisp_AllLoadSave allUnitsFile(state, settingFiles, &mainDisp);
    ScreenCopyDialog screenCopy(state, prompter);
    screenCopy.storeChanged = redrawSettings;
    SubDisp_File screenCopyWindow(state, screenCopy, &mainDisp);

    // The menus' windows.
    mainDisp.loginGuard = [&] { return runLoginGuard(state, &mainDisp, prompter); };
    SubDisp_Name nameDialog(state, prompter, &mainDisp);
    nameDialog.setNamesSaved([&] { mainDisp.NameSet(); });
    mainDisp.openChannelNames = [&] { nameDialog.exec(); };
    SubDisp_Tsname tsNameDialog(state, prompter, &mainDisp);
    tsNameDialog.setNamesSaved([&](int) { mainDisp.Tsnameset(); });
    mainDisp.openTimeSignalNames = [&](int unit) { runTimeSignalNameDialog(tsNameDialog, unit); };
    mainDisp.openPasswordRegistration = [&] { runPasswordRegistration(state, &mainDisp, prompter); };
    SubDisp_History history(state, &mainDisp);
    mainDisp.openHistory = [&] { history.open(); };
    mainDisp.afterMonitorRefresh = [&] {
        if (history.isVisible())
            history.refresh();
        if (settingWindow)
            settingWindow->refreshCommError();
    };
    SubDisp_Version version(&mainDisp);
    mainDisp.openVersion = [&] { version.open(); };
    WindowPrinter printing(prompter, programFolder);
    mainDisp.choosePrinter = [&] { printing.choosePrinter(&mainDisp); };
    mainDisp.printWindow = [&] { printing.print(&mainDisp); };

    mainDisp.openSettingWindow = [&] {
        if (!settingWindow) {
            settingWindow = new SubDisp_Set(state, owner, prompter, tenkey, &mainDisp);
            settingWindow->setAttribute(Qt::WA_DeleteOnClose);
            SettingWindowHooks& h = settingWindow->hooks;
            h.receiveUnitSettings = [&](int unit) {
                const bool polling = mainDisp.tmrComm()->isActive();
                mainDisp.stopPolling();
                receiveUnitSettings(unit);
                if (polling)
                    mainDisp.startPolling();
            };
            h.choosePrinter = [&] { printing.choosePrinter(settingWindow); };
            h.printWindow = [&](QWidget* window) { printing.print(window); };
            // A dialog's modal loop opened inside a running job's yield would hold the job up.
            auto whenIdle = [&](const std::function<void()>& open) {
                return [&, open] {
                    if (owner.checkWriteAllowed(prompter))
                        open();
                };
            };
            // Every dialog starts on the unit (and pattern) the setting window shows.
            h.openTransfer = whenIdle([&] { transferWindow.openModal(settingWindow->shownUnit()); });
            h.openOneUnitFile = whenIdle([&] { oneUnitFile.openModal(settingWindow->shownUnit()); });
            h.openAllUnitsFile = whenIdle([&] { allUnitsFile.openModal(settingWindow->shownUnit()); });
            h.openScreenCopy = whenIdle(
                [&] { screenCopyWindow.openModal(settingWindow->shownUnit(), settingWindow->shownPattern()); });
            h.openUnitCopy = [&] { copyWindow.openWindow(settingWindow->shownUnit()); };
            h.openUnitTypes = whenIdle([&] {
                runUnitTypeDialog(state, prompter, settingWindow, [&] {
                    if (settingWindow)
                        settingWindow->SetDispUpDate();
                    mainDisp.CRTAllMon();
                });
            });
        }
        const int unit = mainDisp.selectedUnit();
        const DeviceRow& d = state.devices[validUnit(unit) ? unit : 0];
        settingWindow->open(unit, shownPattern(d.Status, d.PatternStep, d.RunPattern));
    };

    // The names are read once: for the header of a log resumed now, or below.
    bool namesLoaded = false;
    auto loadNames = [&] {
        if (!std::exchange(namesLoaded, true))
            NameLoad(state, prompter);
    };
    logger.mainWindowLoaded();
    logger.resumeLogging(loadNames);

    // The main loop's first pass: connect, read, then hand the line to the timer.
    yieldToWindowSystem();
    if (!endNow && !owner.quitRequested()) {
        loadNames();
        ConnectAtStartup(state, *comm, commands, prompter);
    }
    if (!endNow && !owner.quitRequested()) {
        mainDisp.NameSet();
        opuning.hide();
        mainDisp.show();
        mainDisp.CRTAllMon();
        // A chart that was plotting when the program ended starts again.
        if (state.chart.ChartRunning)
            mainDisp.oneChannelView()->chart()->auto_run();
        startMonitoring(owner, *comm);
        mainDisp.startPolling();
    }

    // A line that is down (never opened, or lost) is reopened on this timer.
    LineReconnect reconnect(owner, state, [&](std::string& reason) { return ReopenLine(state, *comm, reason); });
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer lineTimer;
    lineTimer.setInterval(500);
    QObject::connect(&lineTimer, &QTimer::timeout, [&] { reconnect.poll(sinceStart.elapsed()); });
    lineTimer.start();
    // An unattended run's scripted operator (--operator-script FILE).
    const auto operatorRun = unattendedBoxes ? startOperatorScript(QCoreApplication::arguments(), state, owner,
                                                                   prompter, transferDialog, *unattendedBoxes)
                                             : nullptr;

    while (!endNow && !owner.quitRequested())
        app.processEvents(QEventLoop::WaitForMoreEvents);

    mainDisp.stopPolling();
    try {
        comm->PortClose();
    } catch (const CommError&) {
    }
    comm.reset();
    return 0;
}
