#include "startup/startup.h"

#include "config/comm_conditions_file.h"
#include "core/setting_defaults.h"
#include "monitor/alarm_history.h"

#include <filesystem>
#include <unistd.h>

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// Answers nothing: start-up must not fail on a host without a prompter.
class SilentPrompter final : public Prompter {
public:
    void message(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&, QuestionIcon) override { return false; }
    std::optional<std::string> saveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> openFileName(const FileDialogRequest&) override { return std::nullopt; }
};

bool ensureFolder(const fs::path& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    return fs::create_directory(folder, error) && !error;
}

} // namespace

StartupOutcome RunStartupCore(ProgramState& state, Host& host, const std::string& programFolder,
                              const StartupHooks& hooks)
{
    SilentPrompter silent;
    Prompter& prompter = host.prompter ? *host.prompter : silent;
    StartupOutcome outcome;

    std::error_code error;
    fs::path folder = fs::absolute(programFolder, error);
    if (error)
        folder = programFolder;
    const std::string initPath = (folder / kCommConditionsFileName).string();
    auto applyDefaults = [&] {
        ApplyDefaultConditions(state, prompter, hooks.showOpuning, initPath);
        ++outcome.defaultConditionsApplied;
    };

    state.QuitRequested = false;
    state.history.HistoryRow = 1;

    if (::chdir(folder.c_str()) != 0)
        applyDefaults();

    if (!ensureFolder(folder / "Logging"))
        applyDefaults();
    if (!ensureFolder(folder / "History"))
        applyDefaults();
    if (!createHistoryFile(state, host, folder.string()))
        applyDefaults();
    if (!ensureFolder(folder / "Setdata"))
        applyDefaults();

    if (const auto conditions = readCommConditions(initPath)) {
        state.conditions = *conditions;
        if (hooks.showOpuning)
            hooks.showOpuning();
    } else {
        applyDefaults();
    }

    state.CommMode = CommModeValue::NotConnected;

    outcome.typeLoad = TypeLoad(state, prompter, (folder / kTypeFileName).string());
    if (outcome.typeLoad != TypeLoadResult::Loaded) {
        outcome.unitTypeDialogNeeded = true;
        if (hooks.showUnitTypeDialog)
            hooks.showUnitTypeDialog();
    }
    Datainitial(state);

    state.CommMode = CommModeValue::NotConnected;
    outcome.chartLoad = loadChartSettings(state, prompter, (folder / kChartFileName).string());
    return outcome;
}

} // namespace vantrel
