// MainDisp: the monitoring window with its views, menus and the logging check.
#pragma once

#include "device/line_owner.h"
#include "monitor/monitor_view_qt.h"
#include "platform/host.h"

#include <QMainWindow>
#include <memory>

class QTabWidget;
class QTimer;
class QAction;
class QMenu;
class QGroupBox;
class QLabel;

namespace vantrel {

class CsvLogger;
class CommConditionsPanel;
class LogIntervalFrame;
class AllMon32View;
class AllMon8View;
class OneChannelView;

// What the main window opens or asks of the program around it. Every entry
// is pure: a program that leaves one unwired does not compile.
class MainDispHooks {
public:
    virtual ~MainDispHooks() = default;
    virtual void openChannelNames() = 0;  // after the login
    virtual void openSettingWindow() = 0; // after the login
    virtual void openHistory() = 0;
    virtual void openPasswordRegistration() = 0;
    virtual void openVersion() = 0;
    virtual void openLineStatus() = 0;   // "Communication status"
    virtual void openFrameMonitor() = 0; // "Frame monitor"
    virtual void openWriteQueue() = 0;   // "Writes waiting"
    virtual void openPublishing() = 0;   // "Publish to broker", after the login
    virtual void choosePrinter(QWidget* parent) = 0;
    virtual void printWindow(QWidget* window) = 0;
    virtual bool loginGuard() = 0; // true when the one-shot grant was given
    virtual void openKeypadForPattern(int unit) = 0;
    virtual void openKeypadForManualOutput(int unit) = 0; // a unit in manual output
    virtual void openTimeSignalNames(int unit) = 0;       // after the login
    // Receives a unit's settings if they never were (a settings-read job on
    // the line) when it is chosen in cmbName; returns once the job has ended.
    virtual void receiveUnitSettings(int unit) = 0;
    // After every CRTAllMon: other windows showing monitor state (the setting
    // window's communication-error frame).
    virtual void afterMonitorRefresh() = 0;
    virtual void requestQuit() = 0; // the close question was answered Yes
};

// What the main window needs from the program around it.
struct MainDispContext {
    ProgramState& state;
    Host& host;
    LineOwner& owner;
    CsvLogger& logger;
    std::string programFolder;
    MainDispHooks& hooks;
};

class MainDisp final : public QMainWindow, public MonitorActions {
    Q_OBJECT
public:
    explicit MainDisp(MainDispContext context, QWidget* parent = nullptr);
    ~MainDisp() override;

    void CRTAllMon();         // redraw every view in front
    void NameSet();           // unit names on the views and in cmbName
    void Tsnameset();         // the 1 channel screen's time-signal lamps from the selected unit's names
    int selectedUnit() const; // the 1 channel screen's cmbName
    OneChannelView* oneChannelView() const { return m_view1; }

    // MonitorActions
    void operation(int unit, Operation op) override;
    void manualValue(int unit, int16_t value) override;
    void choosePattern(int unit) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildViews();
    void refreshLogMenus();
    void placeFrames();
    void endRequested();
    void showHelp();
    bool guarded();
    void unitChosen(int unit);
    void chooseManualValue(int unit);

    MainDispContext m_ctx;
    QTabWidget* m_tab1 = nullptr;  // SSTab1
    QLabel* m_lineState = nullptr; // lblLineState
    QLabel* m_logState = nullptr;  // lblLogState: logging's file, interval and lines
    QTabWidget* m_tab2 = nullptr;  // SSTab2
    QList<MonitorView*> m_views;
    AllMon32View* m_view32 = nullptr;
    AllMon8View* m_view8 = nullptr;
    OneChannelView* m_view1 = nullptr;
    bool m_receiving = false;
    QTimer* m_tmrLogitv = nullptr;
    QAction *m_logStart = nullptr, *m_logName = nullptr, *m_logNameS = nullptr, *m_logNameD = nullptr,
            *m_logItv = nullptr;
    CommConditionsPanel* m_commPanel = nullptr;
    LogIntervalFrame* m_logFrame = nullptr;
    bool m_closingConfirmed = false;
};

} // namespace vantrel
