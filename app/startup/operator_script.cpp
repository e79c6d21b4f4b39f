#include "startup/operator_script.h"

#include "platform/binary_file.h"
#include "settings/setting_files.h"
#include "settings/setting_range_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>

namespace vantrel {

namespace {

constexpr std::array<std::pair<std::string_view, Operation>, 9> kOperationNames = {{
    {"run", Operation::Run},
    {"stop", Operation::Stop},
    {"runstop", Operation::RunStop},
    {"hold", Operation::Hold},
    {"advance", Operation::Advance},
    {"backadvance", Operation::BackAdvance},
    {"fix", Operation::ProgramFix},
    {"autotune", Operation::AutoTune},
    {"manual", Operation::AutoManual},
}};

std::optional<int> unitNumber(const std::string& word)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value >= static_cast<int>(kMaxUnits))
        return std::nullopt;
    return value;
}

std::optional<double> seconds(const std::string& word)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < 0)
        return std::nullopt;
    return value;
}

// The rest of the line after `count` words, for paths with spaces.
std::string restAfterWords(const std::string& line, int count)
{
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos)
            return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos)
        return {};
    const std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(pos, last + 1 - pos);
}

std::optional<ScriptLine> parseLine(const std::string& text)
{
    std::istringstream in(text);
    std::string at, when, verb, unit;
    if (!(in >> at >> when >> verb >> unit) || at != "at")
        return std::nullopt;
    ScriptLine line;
    line.text = text;
    const auto time = seconds(when);
    if (!time)
        return std::nullopt;
    line.at = *time;
    if (verb == "wait-file") {
        line.action = ScriptAction::WaitFile;
        line.path = restAfterWords(text, 3);
        return line;
    }
    const auto number = unitNumber(unit);
    std::string extra;
    if (verb == "op") {
        std::string name;
        if (!number || !(in >> name) || (in >> extra))
            return std::nullopt;
        bool known = false;
        for (const auto& [word, op] : kOperationNames)
            if (word == name) {
                line.operation = op;
                known = true;
            }
        if (!known)
            return std::nullopt;
        line.action = ScriptAction::Operation;
    } else if (verb == "send" || verb == "receive") {
        if (!number || (in >> extra))
            return std::nullopt;
        line.action = verb == "send" ? ScriptAction::Send : ScriptAction::Receive;
    } else if (verb == "save" || verb == "load") {
        line.action = verb == "save" ? ScriptAction::Save : ScriptAction::Load;
        if (!number && !(unit == "all" && line.action == ScriptAction::Save))
            return std::nullopt;
        line.path = restAfterWords(text, 4);
        if (line.path.empty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    line.unit = number ? *number : -1;
    return line;
}

const char* resultText(SettingFileResult r)
{
    switch (r) {
    case SettingFileResult::Done: return "done";
    case SettingFileResult::Cancelled: return "cancelled";
    case SettingFileResult::WrongKind: return "wrong kind of file";
    case SettingFileResult::BadData: return "bad data";
    case SettingFileResult::WriteFailed: return "write failed";
    case SettingFileResult::NoSuchUnit: return "no such unit";
    }
    return "?";
}

} // namespace

ParsedScript parseOperatorScript(std::string_view text)
{
    ParsedScript parsed;
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#')
            continue;
        auto line = parseLine(raw.substr(first));
        if (!line) {
            parsed.error = "line " + std::to_string(number) + ": " + raw;
            parsed.lines.clear();
            return parsed;
        }
        line->lineNumber = number;
        parsed.lines.push_back(std::move(*line));
    }
    return parsed;
}

OperatorScript::OperatorScript(ProgramState& state, LineOwner& owner, Prompter& prompter,
                               TransferDialog& transferDialog, std::vector<ScriptLine> lines)
    : m_state(state), m_owner(owner), m_prompter(prompter), m_transferDialog(transferDialog), m_lines(std::move(lines))
{}

bool OperatorScript::busy() const { return m_owner.pendingJob() != PendingJobValue::None; }

void OperatorScript::tick(double seconds)
{
    if (busy())
        return;
    if (m_transferOpen) {
        m_transferDialog.cmdTRend(); // back to monitoring
        m_transferOpen = false;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.1f s ", seconds);
        std::string ended = stamp + std::string("transfer ended");
        // Unattended, the journal is where a refused or partial transfer shows.
        if (const auto& outcome = m_transferDialog.lastOutcome())
            ended += ": " + jobResultText(m_state, *outcome);
        m_journal.push_back(ended);
    }
    while (m_next < m_lines.size() && m_lines[m_next].at <= seconds && !busy() && !m_transferOpen) {
        const ScriptLine& line = m_lines[m_next];
        if (line.action == ScriptAction::WaitFile && !fileExists(line.path))
            return;
        ++m_next;
        const std::string outcome = run(line);
        if (outcome == "done" || outcome == "queued")
            ++m_done;
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%.1f s line %d ", seconds, line.lineNumber);
        m_journal.push_back(stamp + line.text + ": " + outcome);
    }
}

double OperatorScript::takeFileMs()
{
    const double ms = m_fileMs;
    m_fileMs = 0;
    return ms;
}

template <class Work> auto OperatorScript::onFiles(Work work)
{
    // A save waits until the file is on the disk, which a busy disk makes long.
    const auto start = std::chrono::steady_clock::now();
    auto result = work();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_fileMs += ms;
    m_longestFileMs = std::max(m_longestFileMs, ms);
    return result;
}

std::string OperatorScript::run(const ScriptLine& line)
{
    switch (line.action) {
    case ScriptAction::Operation:
        return requestOperation(m_state, m_owner, m_prompter, line.unit, line.operation) ? "queued" : "refused";
    case ScriptAction::Send:
    case ScriptAction::Receive:
        m_transferDialog.open(line.unit);
        m_transferDialog.setNameIndex(static_cast<int16_t>(line.unit));
        if (line.action == ScriptAction::Send)
            m_transferDialog.cmdTRsend();
        else
            m_transferDialog.cmdTRecive();
        m_transferOpen = true;
        return busy() ? "queued" : "refused";
    case ScriptAction::Save: {
        const bool saved = onFiles([&] {
            return saveSettingFile(m_state.settings,
                                   line.unit < 0 ? SettingFileKind::AllUnits : SettingFileKind::OneUnit,
                                   std::max(line.unit, 0), m_state.conditions.UnitCount, line.path);
        });
        return resultText(saved ? SettingFileResult::Done : SettingFileResult::WriteFailed);
    }
    case ScriptAction::Load: {
        const SettingFileResult result =
            onFiles([&] { return loadSettingFile(m_state.settings, SettingFileKind::OneUnit, line.unit, line.path); });
        // Loaded as the file has it; a later send of the unit is refused until corrected.
        if (result == SettingFileResult::Done)
            if (const std::string text = loadedRangeText(m_state, line.unit, 1); !text.empty())
                m_prompter.notify(text);
        return resultText(result);
    }
    case ScriptAction::WaitFile: return "done";
    }
    return "?";
}

} // namespace vantrel
