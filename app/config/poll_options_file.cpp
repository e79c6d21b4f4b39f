/*
 * Reads and writes the polling options text file. encodePollOptions produces the whole file, and
 * decodePollOptions parses it line by line into a PollOptions that starts from the defaults.
 * loadPollOptions runs at start-up and turns a missing or damaged file into the defaults.
 * ApplyPollOptions writes changed options before they take effect.
 */
#include "config/poll_options_file.h"

#include "platform/binary_file.h"
#include "platform/damaged_copy.h"
#include "platform/file_messages.h"
#include "platform/text_file.h"

#include <cerrno>
#include <filesystem>
#include <sstream>

namespace vantrel {

std::string encodePollOptions(const PollOptions& options)
{
    // Every write produces two comment lines and the one key line.
    return std::string("# Vantrel polling options\n") +
           "# yes: a unit that leaves an item unanswered is asked "
           "no more items in that pass\n" +
           kAskSilentOnceKey + " = " + (options.AskSilentOnce ? "yes" : "no") + "\n";
}

std::optional<PollOptions> decodePollOptions(const std::string& text)
{
    PollOptions options;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string content = trimBlanks(line);
        if (content.empty() || content[0] == '#')
            continue;
        // A non-comment line without '=' fails the whole file.
        const auto eq = content.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        const std::string key = trimBlanks(std::string_view(content).substr(0, eq));
        const std::string value = trimBlanks(std::string_view(content).substr(eq + 1));
        if (key != kAskSilentOnceKey)
            continue; // a later version's option
        // Only the exact lowercase "yes" or "no" is accepted; "Yes" fails. When the key appears
        // twice, the later line wins.
        if (value == "yes")
            options.AskSilentOnce = true;
        else if (value == "no")
            options.AskSilentOnce = false;
        else
            return std::nullopt;
    }
    // An empty file or one with only comments gives the defaults.
    return options;
}

PollOptions loadPollOptions(Prompter& prompter, bool readOnlyFolder, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (bytes) {
        if (const auto options = decodePollOptions(*bytes))
            return *options;
    } else if (!fileExists(path)) {
        return {};
    }
    const std::string name = std::filesystem::path(path).filename().string();
    // In a read-only folder no copy or rewrite is tried; only the message is shown.
    if (readOnlyFolder) {
        prompter.message(damagedFileMessage(name));
        return {};
    }
    const DamagedCopy copy = keepDamagedCopy(path, bytes);
    prompter.message(damagedFileMessage(name, copy));
    // The file is overwritten only when its damaged bytes were kept.
    if (copy.kept && !writeFileAtomically(path, encodePollOptions({})))
        prompter.message(fileFailureMessage(path, errno));
    return {};
}

bool ApplyPollOptions(ProgramState& state, Prompter& prompter, const PollOptions& shown, const std::string& path)
{
    // Unchanged options skip the write entirely.
    if (shown == state.pollOptions)
        return true;
    if (!writeFileAtomically(path, encodePollOptions(shown))) {
        prompter.message(fileFailureMessage(path, errno));
        return false;
    }
    // In-memory options change only after the file write succeeded.
    state.pollOptions = shown;
    return true;
}

} // namespace vantrel
