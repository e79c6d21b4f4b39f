// The main window's and the setting window's hooks for tests: every call is
// noted in order with its unit, the windows handed to the printer entries are
// kept, and the login is granted unless a test refuses it.
#pragma once

#include "monitor/main_disp_qt.h"
#include "settings/setting_window_qt.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

class HookCalls {
public:
    struct Call {
        std::string hook;
        int unit = -1; // -1: a hook without a unit
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::vector<QWidget*> windows; // choosePrinter's parent, printWindow's window

    std::vector<std::string> names() const
    {
        std::vector<std::string> hooks;
        for (const Call& c : calls)
            hooks.push_back(c.hook);
        return hooks;
    }
    std::vector<int> unitsOf(std::string_view hook) const
    {
        std::vector<int> units;
        for (const Call& c : calls)
            if (c.hook == hook)
                units.push_back(c.unit);
        return units;
    }

    // Runs inside receiveUnitSettings, after it was noted (the window is then in its receive).
    std::function<void(int unit)> duringReceive;

protected:
    void note(const char* hook, int unit = -1) { calls.push_back({hook, unit}); }
    void noteWindow(const char* hook, QWidget* window)
    {
        note(hook);
        windows.push_back(window);
    }
    void noteReceive(int unit)
    {
        note("receiveUnitSettings", unit);
        if (duringReceive)
            duringReceive(unit);
    }
};

class RecordingMainDispHooks final : public MainDispHooks, public HookCalls {
public:
    bool loginGranted = true;
    int refreshes = 0; // afterMonitorRefresh runs with every CRTAllMon: counted, not noted

    void openChannelNames() override { note("openChannelNames"); }
    void openSettingWindow() override { note("openSettingWindow"); }
    void openHistory() override { note("openHistory"); }
    void openPasswordRegistration() override { note("openPasswordRegistration"); }
    void openVersion() override { note("openVersion"); }
    void openLineStatus() override { note("openLineStatus"); }
    void openFrameMonitor() override { note("openFrameMonitor"); }
    void openWriteQueue() override { note("openWriteQueue"); }
    void openPublishing() override { note("openPublishing"); }
    void choosePrinter(QWidget* parent) override { noteWindow("choosePrinter", parent); }
    void printWindow(QWidget* window) override { noteWindow("printWindow", window); }
    bool loginGuard() override
    {
        note("loginGuard");
        return loginGranted;
    }
    void openKeypadForPattern(int unit) override { note("openKeypadForPattern", unit); }
    void openKeypadForManualOutput(int unit) override { note("openKeypadForManualOutput", unit); }
    void openTimeSignalNames(int unit) override { note("openTimeSignalNames", unit); }
    void receiveUnitSettings(int unit) override { noteReceive(unit); }
    void afterMonitorRefresh() override { ++refreshes; }
    void requestQuit() override { note("requestQuit"); }
};

class RecordingSettingWindowHooks final : public SettingWindowHooks, public HookCalls {
public:
    void receiveUnitSettings(int unit) override { noteReceive(unit); }
    void choosePrinter(QWidget* parent) override { noteWindow("choosePrinter", parent); }
    void printWindow(QWidget* window) override { noteWindow("printWindow", window); }
    void openUnitCopy() override { note("openUnitCopy"); }
    void openScreenCopy() override { note("openScreenCopy"); }
    void openOneUnitFile() override { note("openOneUnitFile"); }
    void openAllUnitsFile() override { note("openAllUnitsFile"); }
    void openTransfer() override { note("openTransfer"); }
    void openUnitTypes() override { note("openUnitTypes"); }
};

} // namespace vantrel::test
