/*
 * Keeps the four communication settings in a fixed 8-byte file and carries out start-up loading
 * and both OK buttons. Every read goes through decodeCommConditions, which validates with
 * isValidCommConditions, so a record with an out-of-range field counts as damaged just like a
 * short one. Loading and the OK handlers share ProgramState::conditions. The OK handlers change it
 * only after a successful write. Loading puts the defaults there whenever the file is absent or
 * damaged.
 */
#include "config/comm_conditions_file.h"

#include "platform/binary_file.h"
#include "platform/file_messages.h"

#include <cerrno>

namespace vantrel {

namespace {

// Both OK buttons replace the whole file: a damaged one is copied first.
void keepIfDamaged(const std::string& path)
{
    // Only a file that reads but does not decode is copied; a missing or unreadable one is left to
    // the write that follows.
    const auto bytes = readWholeFile(path);
    if (bytes && !decodeCommConditions(*bytes))
        keepDamagedCopy(path, bytes);
}

} // namespace

bool sameConditions(const CommConditions& a, const CommConditions& b)
{
    // All four fields count, UnitCount included, so a changed unit count alone is enough to make
    // Opuning's OK rewrite the file.
    return a.UnitCount == b.UnitCount && a.PortIndex == b.PortIndex && a.SpeedIndex == b.SpeedIndex &&
           a.ReadSettingsIndex == b.ReadSettingsIndex;
}

bool isValidCommConditions(const CommConditions& c)
{
    // With the header's lists, PortIndex lies in 0..7, SpeedIndex in 0..3 and ReadSettingsIndex in
    // 0..1.
    return c.UnitCount >= 1 && c.UnitCount <= kMaxUnits && c.PortIndex >= 0 &&
           c.PortIndex < static_cast<int>(kPortNames.size()) && c.SpeedIndex >= 0 &&
           c.SpeedIndex < static_cast<int>(kSpeedNames.size()) && c.ReadSettingsIndex >= 0 &&
           c.ReadSettingsIndex < static_cast<int>(kReadSettingsNames.size());
}

std::string encodeCommConditions(const CommConditions& c)
{
    std::string bytes;
    // The field order fixes the layout at offsets 0, 2, 4 and 6. For example, 32 units, COM2,
    // 19200 and "No" encode as 20 00 01 00 00 00 01 00.
    appendInt16LE(bytes, c.UnitCount);
    appendInt16LE(bytes, c.PortIndex);
    appendInt16LE(bytes, c.SpeedIndex);
    appendInt16LE(bytes, c.ReadSettingsIndex);
    return bytes;
}

std::optional<CommConditions> decodeCommConditions(const std::string& bytes)
{
    // Shorter input is rejected before any field is read, so all four offsets below lie inside the
    // input; bytes after the eighth are ignored.
    if (bytes.size() < static_cast<std::size_t>(kCommConditionsRecordSize))
        return std::nullopt;
    CommConditions c;
    c.UnitCount = *getInt16LE(bytes, 0);
    c.PortIndex = *getInt16LE(bytes, 2);
    c.SpeedIndex = *getInt16LE(bytes, 4);
    c.ReadSettingsIndex = *getInt16LE(bytes, 6);
    if (!isValidCommConditions(c))
        return std::nullopt;
    return c;
}

std::optional<CommConditions> readCommConditions(const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeCommConditions(*bytes);
}

bool writeCommConditions(const CommConditions& conditions, const std::string& path)
{
    return writeFileAtomically(path, encodeCommConditions(conditions));
}

bool ApplyDefaultConditions(ProgramState& state, Prompter& prompter, const std::function<void()>& showOpuning,
                            const std::string& path)
{
    state.conditions = CommConditions{};
    const bool written = !state.ReadOnlyFolder && writeCommConditions(state.conditions, path);
    // errno is taken straight after the write, before the callback and the prompter can overwrite
    // it.
    const int error = written ? 0 : errno;
    if (showOpuning)
        showOpuning();
    if (!written && !state.ReadOnlyFolder)
        prompter.message(fileFailureMessage(path, error));
    prompter.message(kDefaultConditionsMessage);
    return written;
}

std::string damagedConditionsMessage(const DamagedCopy& copy)
{
    return damagedFileMessage(kCommConditionsFileName, copy) + "\n" + kDefaultConditionsMessage;
}

ConditionsLoadResult loadCommConditions(ProgramState& state, Prompter& prompter,
                                        const std::function<void()>& showOpuning, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    // Bytes that decode are loaded and a missing file gets fresh defaults. Anything else falls
    // through to the damaged path, with bytes possibly empty: bytes that fail to decode, or a file
    // that exists but cannot be read.
    if (bytes) {
        if (const auto conditions = decodeCommConditions(*bytes)) {
            state.conditions = *conditions;
            if (showOpuning)
                showOpuning();
            return ConditionsLoadResult::Loaded;
        }
    } else if (!fileExists(path)) {
        return ApplyDefaultConditions(state, prompter, showOpuning, path) ? ConditionsLoadResult::Created
                                                                          : ConditionsLoadResult::WriteFailed;
    }
    // The file stays as it was until the user has been told: whoever ends the
    // program at this message finds it untouched.
    const DamagedCopy copy = keepDamagedCopy(path, bytes);
    state.conditions = CommConditions{};
    if (showOpuning)
        showOpuning();
    prompter.message(damagedConditionsMessage(copy));
    // Without a kept copy the damaged file is not overwritten, so its content survives.
    if (!copy.kept)
        return ConditionsLoadResult::Damaged;
    // Only after the message and a successful copy is the damaged file replaced by the defaults.
    if (!writeCommConditions(state.conditions, path)) {
        prompter.message(fileFailureMessage(path, errno));
        return ConditionsLoadResult::WriteFailed;
    }
    return ConditionsLoadResult::Damaged;
}

OpuningCommOkOutcome OpuningCommOK(ProgramState& state, Prompter& prompter, const CommConditions& shown,
                                   const std::string& path)
{
    // A missing or damaged file does not hold the shown values either: store them.
    const auto stored = readCommConditions(path);
    // The comparison is against the file, not state.conditions, so values equal to those in memory
    // are still written when the file holds something else.
    if (stored && sameConditions(*stored, shown))
        return OpuningCommOkOutcome::Unchanged;
    // The copy is made only for valid shown values, so an invalid entry leaves the file as it was.
    if (isValidCommConditions(shown))
        keepIfDamaged(path);
    if (!isValidCommConditions(shown)) {
        prompter.message(kFileFailureText);
        return OpuningCommOkOutcome::FileError;
    }
    if (!writeCommConditions(shown, path)) {
        prompter.message(fileFailureMessage(path, errno));
        return OpuningCommOkOutcome::FileError;
    }
    // state.conditions changes only after a successful write; the outcome tells the caller to end
    // the program.
    state.conditions = shown;
    prompter.message(kConditionsChangedMessage);
    return OpuningCommOkOutcome::EndProgram;
}

MainCommOkResult MainCommOK(ProgramState& state, Prompter& prompter, const CommConditions& shown,
                            const std::string& path)
{
    MainCommOkResult result;
    const CommConditions& now = state.conditions;
    // UnitCount is left out of this test because only port, speed and read settings need a
    // restart.
    if (shown.PortIndex != now.PortIndex || shown.SpeedIndex != now.SpeedIndex ||
        shown.ReadSettingsIndex != now.ReadSettingsIndex) {
        prompter.message(kRestartToApplyMessage);
        result.restartMessageShown = true;
    }
    if (isValidCommConditions(shown))
        keepIfDamaged(path);
    if (!isValidCommConditions(shown)) {
        prompter.message(kFileFailureText);
        return result;
    }
    if (!writeCommConditions(shown, path)) {
        prompter.message(fileFailureMessage(path, errno));
        return result;
    }
    // applied is set only here; on any failure state.conditions keeps its old value, even if the
    // restart note was already shown.
    state.conditions = shown;
    result.applied = true;
    return result;
}

} // namespace vantrel
