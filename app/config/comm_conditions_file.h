// The communication conditions, their file KV3INIT.DAT (one 8-byte record of
// four 16-bit little-endian fields) and the logic of both cmdCommOK buttons.
#pragma once

#include "core/program_state.h"
#include "platform/damaged_copy.h"
#include "platform/host.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kCommConditionsFileName = "KV3INIT.DAT";
constexpr int kCommConditionsRecordSize = 8;

inline constexpr std::array<const char*, 8> kPortNames = {"COM1", "COM2", "COM3", "COM4",
                                                          "COM5", "COM6", "COM7", "COM8"};
inline constexpr std::array<const char*, 4> kSpeedNames = {"19200", "9600", "4800", "2400"};
inline constexpr std::array<const char*, 2> kReadSettingsNames = {"Yes", "No"};

inline constexpr const char* kDefaultConditionsMessage =
    "Vantrel is started with default as communication condition.If you want to change the value, "
    "change it after startup, then restart the Vantrel.";
inline constexpr const char* kConditionsChangedMessage =
    "Communication conditions have been changed. \n"
    "The Vantrel will be shut down to make the changes effective.Restart the Vantrel.";
inline constexpr const char* kRestartToApplyMessage =
    "Restarting the software makes the altered contents (except the number of connected units "
    "setting) effective.";

bool sameConditions(const CommConditions& a, const CommConditions& b);

// Every field inside its list (UnitCount 1..32).
bool isValidCommConditions(const CommConditions& conditions);

std::string encodeCommConditions(const CommConditions& conditions);
// nullopt when the record is short or a field is out of range.
std::optional<CommConditions> decodeCommConditions(const std::string& bytes);

// nullopt when the file is missing, short, unreadable or out of range.
std::optional<CommConditions> readCommConditions(const std::string& path = kCommConditionsFileName);
bool writeCommConditions(const CommConditions& conditions, const std::string& path = kCommConditionsFileName);

// Defaults into state.conditions and the file, then showOpuning, then the
// default-conditions message. A failed write also shows the file message.
// Returns whether the file was written.
bool ApplyDefaultConditions(ProgramState& state, Prompter& prompter, const std::function<void()>& showOpuning,
                            const std::string& path = kCommConditionsFileName);

// A damaged file's message: what happened to the file, then the default-conditions text.
std::string damagedConditionsMessage(const DamagedCopy& copy);

// Start-up's read of the file; showOpuning runs in every case.
// Loaded: the file's conditions are in state.conditions.
// Created: there was no file; ApplyDefaultConditions wrote the defaults.
// Damaged: the defaults are in use; the file was copied beside itself, the user
// told, and only then replaced by the defaults (left alone when the copy failed).
// WriteFailed: the defaults are in use; the file message was shown as well.
enum class ConditionsLoadResult { Loaded, Created, Damaged, WriteFailed };
ConditionsLoadResult loadCommConditions(ProgramState& state, Prompter& prompter,
                                        const std::function<void()>& showOpuning,
                                        const std::string& path = kCommConditionsFileName);

// Opuning's OK. Unchanged: disable the controls and hide the button.
// EndProgram: the restart message was shown; close the port and end.
// FileError: the file message was shown; nothing else changes.
enum class OpuningCommOkOutcome { Unchanged, EndProgram, FileError };
OpuningCommOkOutcome OpuningCommOK(ProgramState& state, Prompter& prompter, const CommConditions& shown,
                                   const std::string& path = kCommConditionsFileName);

// The main window's OK. Applied: run NameSet and hide the frame
// (restartMessageShown tells whether the restart note was shown).
// FileError: the file message was shown and the conditions in memory are unchanged.
struct MainCommOkResult {
    bool applied = false;
    bool restartMessageShown = false;
};
MainCommOkResult MainCommOK(ProgramState& state, Prompter& prompter, const CommConditions& shown,
                            const std::string& path = kCommConditionsFileName);

} // namespace vantrel
