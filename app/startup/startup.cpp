#include "startup/startup.h"

#include "config/comm_conditions_file.h"
#include "config/poll_options_file.h"
#include "core/setting_defaults.h"
#include "monitor/alarm_history.h"
#include "platform/folder_lock.h"

#include <cstring>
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

std::string programFolderFailedMessage(const std::string& folder)
{
    return "The program folder " + folder + " cannot be opened.";
}

std::string folderFailedMessage(const std::string& folder) { return "The folder " + folder + " cannot be created."; }

std::string historyFileFailedMessage(const std::string& path, int error)
{
    return "The alarm history file " + path + " cannot be written: " + std::strerror(error) +
           ".\nAlarms are shown in the history window, and written to the file again as soon as it can be written.";
}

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

    // These steps come before KV3INIT.DAT is read: an error here is told and
    // must not write the defaults over conditions nobody has looked at yet.
    auto report = [&](const std::string& text) {
        prompter.message(text);
        ++outcome.errorsReported;
    };
    auto makeFolder = [&](const char* name) {
        const bool made = ensureFolder(folder / name);
        if (!made)
            report(folderFailedMessage((folder / name).string()));
        return made;
    };

    state.history.HistoryRow = 1;

    if (::chdir(folder.c_str()) != 0)
        report(programFolderFailedMessage(folder.string()));

    // A read-only folder is said once; what would have been written there is not tried.
    state.ReadOnlyFolder = folderReadOnly(folder.string());
    if (state.ReadOnlyFolder) {
        report(readOnlyFolderMessage(folder.string()));
    } else {
        makeFolder("Logging");
        const bool historyFolder = makeFolder("History");
        // Named even when it cannot be made: one message about the folder is enough.
        // A box that does not wait: a full disk must not hold up the start.
        if (!createHistoryFile(state, host, folder.string()) && historyFolder) {
            prompter.notify(historyFileFailedMessage(state.history.HistoryFileName, state.history.FileErrorTold));
            ++outcome.errorsReported;
        }
        makeFolder("Setdata");
        // Where a port is linked to its device (ports/COM1 -> /dev/ttyUSB0).
        makeFolder("ports");
    }

    // Before the conditions: Opuning shows both as soon as they are read.
    state.pollOptions = loadPollOptions(prompter, state.ReadOnlyFolder, (folder / kPollOptionsFileName).string());

    outcome.conditionsLoad = loadCommConditions(state, prompter, hooks.showOpuning, initPath);
    if (outcome.conditionsLoad != ConditionsLoadResult::Loaded)
        ++outcome.defaultConditionsApplied;

    outcome.typeLoad = TypeLoad(state, prompter, (folder / kTypeFileName).string());
    if (outcome.typeLoad != TypeLoadResult::Loaded) {
        outcome.unitTypeDialogNeeded = true;
        if (hooks.showUnitTypeDialog)
            hooks.showUnitTypeDialog();
    }
    Datainitial(state);

    outcome.chartLoad = loadChartSettings(state, prompter, (folder / kChartFileName).string());
    return outcome;
}

} // namespace vantrel
