// The login password, its file KV3PW.DAT (one 128-byte record: a 16-bit
// little-endian length and that many Windows-1252 bytes), the login check and
// the password registration checks.
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

#include <string>

namespace vantrel {

inline constexpr const char* kPasswordFileName = "KV3PW.DAT";
constexpr int kPasswordRecordSize = 128;
constexpr int kMaxPasswordBytes = kPasswordRecordSize - 2;
// Accepted as the present password by the registration dialog only.
inline constexpr const char* kMasterPassword = "tolvik";

inline constexpr const char* kPasswordWrongMessage =
    "The password you supplied is not correct. Try again.Be sure to tell a capital letter and a small "
    "letter apart.";
inline constexpr const char* kPasswordWrongTitle = "Login";

// The stored password as file bytes. A missing file, or one too short to hold
// a length, is the empty password; a missing file is created empty (mode 0600).
// A length beyond the record or the file counts as the empty password too,
// after the damaged-file message.
std::string readStoredPassword(Prompter& prompter, const std::string& path = kPasswordFileName);

// Opening the login dialog: a grant serves one guarded action only.
void OpenLogin(ProgramState& state);

// The login dialog's OK: true (LoginGranted set, close the dialog) when
// entered equals the stored password; otherwise the message is shown.
bool LoginCheck(ProgramState& state, Prompter& prompter, const std::string& entered,
                const std::string& path = kPasswordFileName);

// The login dialog's Cancel or close, and the registration dialog's Cancel.
void CancelLogin(ProgramState& state);

// The registration dialog's first stage: true when entered equals the stored
// password or the master password (show the new-password boxes); otherwise the message.
bool PresentPasswordCheck(Prompter& prompter, const std::string& entered, const std::string& path = kPasswordFileName);

// The registration dialog's second stage. Registered: written, LoginGranted =
// -1, close. Mismatch: the "not correct" message. WriteFailed: the file message
// (also for a password longer than the record), or the code-page message for a
// character Windows-1252 lacks; the stored password is unchanged.
enum class PasswordRegistration { Registered, Mismatch, WriteFailed };
PasswordRegistration RegisterPassword(ProgramState& state, Prompter& prompter, const std::string& newPassword,
                                      const std::string& confirmation, const std::string& path = kPasswordFileName);

} // namespace vantrel
