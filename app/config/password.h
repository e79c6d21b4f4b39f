// The login password, its file KV3PW.DAT (one 128-byte record: a 16-bit
// little-endian length and that many Windows-1252 bytes), the login check and
// the password registration checks.
#pragma once

#include "core/program_state.h"
#include "platform/damaged_copy.h"
#include "platform/host.h"

#include <optional>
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

// The stored password as file bytes, or nullopt for a damaged file: a length
// that is negative, beyond the record or beyond the file. Fewer than two bytes
// (no length at all) are the empty password.
std::optional<std::string> decodePasswordFile(const std::string& bytes);

// What KV3PW.DAT holds. A missing file reads as the empty password and is
// created empty (mode 0600). A damaged file locks: no login is granted and only
// the master password opens the registration, which writes a new file.
struct StoredPassword {
    bool damaged = false;
    std::string password;                 // file bytes; empty when damaged
    std::optional<std::string> fileBytes; // what was read (nullopt: unreadable)
};
StoredPassword readPasswordFile(const std::string& path = kPasswordFileName);

// Shown instead of the "not correct" message while the file is damaged.
std::string passwordLockedMessage(const DamagedCopy& copy);

// The stored password, with the locked message shown for a damaged file, which
// reads as the empty text here: a check must use readPasswordFile, which tells
// the two apart.
std::string readStoredPassword(Prompter& prompter, const std::string& path = kPasswordFileName);

// Opening the login dialog: a grant serves one guarded action only.
void OpenLogin(ProgramState& state);

// The login dialog's OK: true (LoginGranted set, close the dialog) when
// entered equals the stored password; otherwise the message is shown. A damaged
// file grants nothing: it is copied beside itself and the locked message shown.
bool LoginCheck(ProgramState& state, Prompter& prompter, const std::string& entered,
                const std::string& path = kPasswordFileName);

// The login dialog's Cancel or close, and the registration dialog's Cancel.
void CancelLogin(ProgramState& state);

// The registration dialog's first stage: true when entered equals the stored
// password or the master password (show the new-password boxes); otherwise the
// message. With a damaged file only the master password is accepted (otherwise
// the locked message), and the file is copied beside itself.
bool PresentPasswordCheck(Prompter& prompter, const std::string& entered, const std::string& path = kPasswordFileName);

// The registration dialog's second stage. Registered: written (a damaged file
// is copied beside itself first), LoginGranted = -1, close. Mismatch: the "not
// correct" message. WriteFailed: the file message (also for a password longer
// than the record), or the code-page message for a character Windows-1252
// lacks; the stored password is unchanged.
enum class PasswordRegistration { Registered, Mismatch, WriteFailed };
PasswordRegistration RegisterPassword(ProgramState& state, Prompter& prompter, const std::string& newPassword,
                                      const std::string& confirmation, const std::string& path = kPasswordFileName);

} // namespace vantrel
