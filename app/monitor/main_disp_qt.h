// MainDisp: the monitoring window with its views, menus and the logging check.
#pragma once

#include "device/line_owner.h"
#include "monitor/monitor_view_qt.h"
#include "platform/host.h"

#include <QMainWindow>
#include <functional>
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

// What the main window needs from the program around it.
struct MainDispContext {
    ProgramState& state;
    Host& host;
    LineOwner& owner;
    CsvLogger& logger;
    std::string programFolder;
    std::function<void()> requestQuit; // the close question was answered Yes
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

    // Extension points the other windows install.
    std::function<void()> openChannelNames;  // after the login
    std::function<void()> openSettingWindow; // after the login
    std::function<void()> openHistory;
    std::function<void()> openPasswordRegistration;
    std::function<void()> openVersion;
    std::function<void()> openLineStatus;   // "Communication status"
    std::function<void()> openFrameMonitor; // "Frame monitor"
    std::function<void()> openWriteQueue;   // "Writes waiting"
    std::function<void()> openPublishing;   // "Publish to broker"
    std::function<void()> choosePrinter;
    std::function<void()> printWindow;
    std::function<bool()> loginGuard; // true when the one-shot grant was given
    std::function<void(int unit)> openKeypadForPattern;
    std::function<void(int unit)> openKeypadForManualOutput; // a unit in manual output
    std::function<void(int unit)> openTimeSignalNames;       // after the login
    // Receives a unit's settings if they never were (EnsureUnitSettings) when
    // it is chosen in cmbName; returns once the receive has ended.
    std::function<void(int unit)> receiveUnitSettings;
    // After every CRTAllMon: other windows showing monitor state (the setting
    // window's communication-error frame).
    std::function<void()> afterMonitorRefresh;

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
