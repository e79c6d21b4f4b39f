/*
 * Parses and runs an unattended operator's script. parseOperatorScript turns the text into
 * ScriptLines of the form "at SECONDS VERB UNIT ...", and one bad line rejects the whole script.
 * OperatorScript listens to the line owner and is driven by tick with the elapsed seconds: it runs
 * each due line in order unless that line must wait for a job, for a transfer it opened, or for a
 * file, and it journals each line with its outcome. Operations, transfers, file saves and loads,
 * and keypad-style sets go through the same calls the windows use. writeEnded later journals how
 * each write queued by a set ended, and the time spent on files is summed for takeFileMs.
 */
#include "startup/operator_script.h"

#include "core/setting_codes.h"
#include "core/unit_bits.h"
#include "device/line_messages.h"
#include "platform/binary_file.h"
#include "settings/keypad.h"
#include "settings/setting_files.h"
#include "settings/setting_range_check.h"
#include "settings/setting_window_model.h"
#include "settings/write_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>

namespace vantrel {

namespace {

// The words the op verb accepts, each mapped to the operation it requests.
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
    // The whole word must be a decimal number from 0 to kMaxUnits-1, so "all" or "3x" gives
    // nullopt.
    if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value >= static_cast<int>(kMaxUnits))
        return std::nullopt;
    return value;
}

std::optional<double> seconds(const std::string& word)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must parse as a number, and a negative time is refused.
    if (ec != std::errc() || end != word.data() + word.size() || value < 0)
        return std::nullopt;
    return value;
}

// The rest of the line after `count` words, for paths with spaces.
std::string restAfterWords(const std::string& line, int count)
{
    // Skips `count` words, then the blanks after them, and returns the rest without trailing
    // blanks or CR. For example, "at 5 save 2 my file.set" with a count of 4 gives "my file.set".
    // The result is empty when the line has fewer words or nothing after them.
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
    // Every line needs four words with "at" first. On a wait-file line the fourth word is the
    // start of the path, which is why the path is taken after three words.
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
        // op takes exactly one name after the unit; any extra word refuses the line.
        if (!number || !(in >> name) || (in >> extra))
            return std::nullopt;
        bool known = false;
        // The names are distinct, so at most one of them matches.
        for (const auto& [word, op] : kOperationNames)
            if (word == name) {
                line.operation = op;
                known = true;
            }
        if (!known)
            return std::nullopt;
        line.action = ScriptAction::Operation;
    } else if (verb == "set") {
        std::string item;
        // set takes an item of exactly four characters and a single value word; that value is
        // checked later, in set.
        if (!number || !(in >> item >> line.value) || (in >> extra) || item.size() != 4)
            return std::nullopt;
        // The item is parsed in base 16, so "1A2F" becomes 6703, and every one of the four
        // characters must be a hex digit.
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), line.item, 16);
        if (ec != std::errc() || end != item.data() + item.size())
            return std::nullopt;
        line.action = ScriptAction::Set;
    } else if (verb == "send" || verb == "receive") {
        if (!number || (in >> extra))
            return std::nullopt;
        line.action = verb == "send" ? ScriptAction::Send : ScriptAction::Receive;
    } else if (verb == "save" || verb == "load") {
        line.action = verb == "save" ? ScriptAction::Save : ScriptAction::Load;
        // "all" is accepted only for save and leaves the unit at -1, which selects the all-units
        // file. A load needs a numbered unit, and both need a non-empty path.
        if (!number && !(unit == "all" && line.action == ScriptAction::Save))
            return std::nullopt;
        line.path = restAfterWords(text, 4);
        if (line.path.empty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // -1 stands for all units.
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
    // The count includes blank and comment lines, so an error names the line as it stands in the
    // file.
    for (int number = 1; std::getline(in, raw); ++number) {
        // Strips the CR left by CRLF line ends.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::size_t first = raw.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank is '#' are skipped.
        if (first == std::string::npos || raw[first] == '#')
            continue;
        auto line = parseLine(raw.substr(first));
        if (!line) {
            parsed.error = "line " + std::to_string(number) + ": " + raw;
            // The script runs as a whole or not at all: on an error no line is kept, and `error`
            // names the offending line.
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
{
    // Registers for write ends so writeEnded is called; the destructor unregisters.
    m_owner.listen(*this);
}

OperatorScript::~OperatorScript() { m_owner.unlisten(*this); }

bool OperatorScript::busy() const { return m_owner.pendingJob() != PendingJobValue::None; }

bool OperatorScript::waits(const ScriptLine& line) const
{
    // While a transfer opened by the script is still open, every line waits; tick closes the
    // dialog once the job ends.
    if (m_transferOpen)
        return true;
    // A set queues behind earlier writes, as the keypad does; a job it cannot join.
    if (line.action == ScriptAction::Set)
        return m_owner.heldJob() != nullptr;
    return busy();
}

void OperatorScript::writeEnded(const WriteRequest& write, WriteEnd end)
{
    // Only writes queued by this script's set lines are in the map, so other writes are ignored.
    const auto it = m_writeLines.find(write.Id);
    if (it == m_writeLines.end())
        return;
    std::string text(writeEndText(end));
    // What the window's box says, for the ends that call for one.
    if (const std::string box = writeEndedMessage(m_state, write, end); !box.empty() && end != WriteEnd::Dropped)
        text += " (\"" + box + "\")";
    char stamp[96];
    // The stamp is the time of the last tick, since write ends arrive between ticks.
    std::snprintf(stamp, sizeof stamp, "%.1f s line %d write %u: ", m_lastSeconds, it->second, write.Id);
    m_journal.push_back(stamp + writeText(m_state, write) + ": " + text);
    m_writeLines.erase(it);
}

void OperatorScript::tick(double seconds)
{
    m_lastSeconds = seconds;
    // No pending job left means the transfer this script started has ended; its outcome goes into
    // the journal.
    if (m_transferOpen && !busy()) {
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
    // Lines run in file order. A line that is not yet due, or that must wait, stops the loop, so
    // later lines wait too even when they are due.
    while (m_next < m_lines.size() && m_lines[m_next].at <= seconds && !waits(m_lines[m_next])) {
        const ScriptLine& line = m_lines[m_next];
        // Returning without advancing m_next retries the wait-file line on each tick until the
        // file exists, and everything after it waits.
        if (line.action == ScriptAction::WaitFile && !fileExists(line.path))
            return;
        ++m_next;
        const std::string outcome = run(line);
        // Only "done" and outcomes beginning "queued", such as "queued as write 7", count as done.
        if (outcome == "done" || outcome.starts_with("queued"))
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

// Times `work`, adds the time to m_fileMs, keeps the longest, and returns work's own result
// unchanged.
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
        // Acts like an operator: opens the dialog on the unit, selects its name index and presses
        // send or receive. If no job started, busy is false, so the line reports refused and the
        // next tick closes the dialog.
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
            // A unit of -1 saves the all-units file; std::max keeps the unit argument
            // non-negative. Any failure is reported only as "write failed".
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
    // A wait-file line reaches run only once tick has seen its file exist.
    case ScriptAction::WaitFile: return "done";
    case ScriptAction::Set: return set(line);
    }
    return "?";
}

namespace {

// VALUE as the keypad would be typed for an item with `decimals` decimals:
// "120.5" with one decimal is 1205. Nullopt for anything else.
std::optional<long long> typedRaw(const std::string& text, int decimals)
{
    // Example: "120.5" with 1 decimal gives digits "1205" and a fraction of 1, so no scaling:
    // 1205. "12" with 2 decimals gives 1200. "1.234" with 2 decimals, "-", "." and "1.2.3" all
    // give nullopt, and a minus counts only as the first character.
    std::string digits;
    bool negative = false;
    int fraction = -1; // digits after the point; -1: no point
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            if (fraction >= 0)
                ++fraction;
        } else {
            return std::nullopt;
        }
    }
    // At most nine digits keeps stoll, even after the scaling below, within range.
    if (digits.empty() || digits.size() > 9 || fraction > decimals)
        return std::nullopt;
    long long raw = std::stoll(digits);
    // Makes up any missing fraction digits with zeros until the value has the item's decimals.
    for (int i = std::max(fraction, 0); i < decimals; ++i)
        raw *= 10;
    return negative ? -raw : raw;
}

const char* keypadResultText(KeypadResult result)
{
    switch (result) {
    case KeypadResult::NoEntry: return "refused: nothing entered";
    case KeypadResult::RefusedAutoTuning: return "refused: the unit is auto-tuning";
    case KeypadResult::RefusedOutOfRange: return "refused: the value is out of the range";
    case KeypadResult::RefusedTransfer: return "refused: the line takes no write now";
    case KeypadResult::Unchanged: return "unchanged: the program holds that value already";
    case KeypadResult::WriteQueued: return "queued";
    }
    return "?";
}

} // namespace

std::string OperatorScript::set(const ScriptLine& line)
{
    char item[8];
    // The item as four uppercase hex digits, for the messages.
    std::snprintf(item, sizeof item, "%04X", static_cast<unsigned>(line.item));
    const std::optional<WritableItem> target = writableItem(line.item);
    if (!target)
        return std::string("refused: no window writes item ") + item;
    // If the owner's last write id has moved on by the time queued runs, this line queued a write;
    // the newest id is mapped to the line for writeEnded.
    const uint32_t before = m_owner.lastWriteId();
    auto queued = [&](std::string outcome) {
        const uint32_t id = m_owner.lastWriteId();
        if (id == before)
            return outcome;
        m_writeLines[id] = line.lineNumber;
        return outcome + " as write " + std::to_string(id);
    };
    const SettingCodeInfo* info = settingCodeInfo(target->code);
    // For a drop-down item the value is a zero-based position in its list.
    if (!info->choices.empty()) {
        int index = 0;
        const auto [end, ec] = std::from_chars(line.value.data(), line.value.data() + line.value.size(), index);
        if (ec != std::errc() || end != line.value.data() + line.value.size() || index < 0 ||
            index >= static_cast<int>(info->choices.size()))
            return "refused: not a position in the item's list";
        const ChoiceChange change =
            ChangeChoice(m_state, m_owner, m_prompter, line.unit, target->pattern, target->code, index);
        if (change.writeQueued)
            return queued("queued");
        return change.refused ? "refused: the line takes no write now"
                              : "unchanged: the program holds that value already";
    }
    // A time is two keypad entries, hours then minutes, as the window has two labels.
    std::vector<std::pair<int, std::string>> parts;
    // "2:05" becomes "2" for time part 0 and "05" for time part 1, each typed with that part's own
    // decimals.
    if (!info->control2.empty()) {
        const std::size_t colon = line.value.find(':');
        if (colon == std::string::npos)
            return "refused: a time is written H:MM";
        parts = {{0, line.value.substr(0, colon)}, {1, line.value.substr(colon + 1)}};
    } else {
        parts = {{0, line.value}};
    }
    // The main window opens the keypad for these only when the unit allows them.
    if (target->code == SettingCode::ManualOutput && !(m_state.devices[line.unit].Status & StatusBit::Manual))
        return "refused: the unit is not in manual output";
    if (target->code == SettingCode::RunPatternSelect && !patternSelectAllowed(m_state, line.unit))
        return "refused: the unit is running or in manual output";
    KeypadOutcome outcome;
    for (const auto& [timePart, typed] : parts) {
        // A fresh keypad for each part, opened just as the window opens it for this code.
        Keypad keypad(m_state, m_owner, m_prompter);
        const bool opened = target->code == SettingCode::RunPatternSelect ? keypad.openRunPattern(line.unit)
                            : target->code == SettingCode::ManualOutput
                                ? keypad.openManualOutput(line.unit)
                                : keypad.openSetting(line.unit, target->pattern, target->code, target->index, timePart);
        if (!opened)
            return "refused: the window does not offer that item now";
        const ItemFacts facts =
            EditedItemFacts(m_state, line.unit, target->pattern, target->code, target->index, timePart);
        // Manual output is always typed with one decimal.
        const int decimals = target->code == SettingCode::ManualOutput ? 1 : facts.decimals;
        const std::optional<long long> raw = typedRaw(typed, decimals);
        if (!raw)
            return "refused: not a value with at most " + std::to_string(decimals) + " decimals";
        // Presses the digits of the absolute value and then the minus key: -15 presses 1, 5,
        // minus.
        for (char digit : std::to_string(*raw < 0 ? -*raw : *raw))
            keypad.pressDigit(digit - '0');
        if (*raw < 0)
            keypad.typeMinus();
        const KeypadOutcome part = keypad.pressOK();
        // Any result other than queued or unchanged ends the set with that part's refusal.
        if (part.result != KeypadResult::WriteQueued && part.result != KeypadResult::Unchanged)
            return keypadResultText(part.result);
        // Once any part has queued a write the outcome stays queued, so a time with an unchanged
        // hour and a changed minute reports queued.
        if (part.result == KeypadResult::WriteQueued || outcome.result != KeypadResult::WriteQueued)
            outcome = part;
    }
    return queued(keypadResultText(outcome.result));
}

} // namespace vantrel
