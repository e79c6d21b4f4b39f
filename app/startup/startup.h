// The file side of start-up: folders, the history file, the communication
// conditions, the unit types, the setting defaults and the chart and
// logging settings. The window side creates the serial object before and loads
// its windows and enters the main loop after.
#pragma once

#include "config/comm_conditions_file.h"
#include "config/type_file.h"
#include "controls/chart_file.h"
#include "core/program_state.h"
#include "platform/host.h"

#include <functional>
#include <string>

namespace vantrel {

struct StartupHooks {
    // Show the start-up window (may be called more than once).
    std::function<void()> showOpuning;
    // No usable KV3TYPE.DAT: SpcSet(0) and show the unit type dialog
    // modally, before the setting defaults are filled.
    std::function<void()> showUnitTypeDialog;
};

struct StartupOutcome {
    // The unit type dialog must be opened (also when the hook ran it).
    bool unitTypeDialogNeeded = false;
    // How often a missing or damaged KV3INIT.DAT applied the default conditions.
    int defaultConditionsApplied = 0;
    // Folders or files that could not be made (each told to the user).
    int errorsReported = 0;
    ConditionsLoadResult conditionsLoad = ConditionsLoadResult::Created;
    TypeLoadResult typeLoad = TypeLoadResult::Missing;
    ChartLoadResult chartLoad = ChartLoadResult::Created;
};

std::string programFolderFailedMessage(const std::string& folder);
std::string folderFailedMessage(const std::string& folder);
// With the system's reason (`error` an errno value), and that later alarms
// go to the file once it can be written.
std::string historyFileFailedMessage(const std::string& path, int error);

// Makes programFolder current, creates Logging, History, this run's history
// file and Setdata, reads KV3INIT.DAT (or applies the default conditions), sets
// loads KV3TYPE.DAT, runs Datainitial and loads KV3CHART.DAT.
// A folder or file that cannot be made is reported and start-up goes on with
// the next step; the conditions file is only written when missing or damaged
// (a damaged one after it was copied beside itself and the user was told).
StartupOutcome RunStartupCore(ProgramState& state, Host& host, const std::string& programFolder,
                              const StartupHooks& hooks = {});

} // namespace vantrel
